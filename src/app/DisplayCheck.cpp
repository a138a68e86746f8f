// The framework's Xlib functions (loaded with the library it opens the
// display with) come only with this switch, so this file is compiled without
// the shared precompiled header (see src/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/DisplayCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

juce::String DisplayCheck::findProblem()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return "Quilltone needs an X11 display, and DISPLAY is not set.\n"
               "Start it from a desktop session, or under a virtual display (make run does this).";

    // The same library and calls the framework opens its display with; the
    // threads are set up first, as the framework's first Xlib call does.
    auto* x11 = juce::X11Symbols::getInstance();

    if (x11->loadAllSymbols() && x11->xInitThreads() != 0)
    {
        if (auto* display = x11->xOpenDisplay (name))
        {
            x11->xCloseDisplay (display);
            return {};
        }
    }

    // The program ends here; the framework, which would free the library, never starts.
    juce::X11Symbols::deleteInstance();

    return "Quilltone could not open the X11 display \"" + juce::String (name) + "\" that DISPLAY names: no X server "
           "answers there, or it does not let this program in.\n"
           "Start it from a desktop session, or under a virtual display (make run does this).";
}
