#pragma once

#include <juce_core/juce_core.h>

/**
    The help and about pages: local HTML files installed with the program
    (there is no network), shown in the main window's web view, or handed to
    the desktop's opener under Wayland, where the embedded view cannot show.
*/
namespace HelpPages
{
enum class Page
{
    help,
    about
};

/** The page's file under the installed documentation folder. */
juce::File getFile (Page page);

/** The page's address, a file URL. */
juce::String getAddress (Page page);

/** True when the session type (XDG_SESSION_TYPE) is "wayland". */
bool isWaylandSession();

/** Starts "xdg-open" on the address, given as its one argument (no shell
    reads it); false when the opener cannot be started. */
bool openOutside (const juce::String& address);
} // namespace HelpPages
