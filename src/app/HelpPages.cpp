#include "app/HelpPages.h"

#include "model/QltAssetManager.h"

#include <cstdlib>

namespace HelpPages
{
juce::File getFile (Page page)
{
    return QltAssetManager::getDocumentationDirectory().getChildFile (page == Page::about ? "about.html" : "help.html");
}

juce::String getAddress (Page page)
{
    return juce::URL (getFile (page)).toString (false);
}

bool isWaylandSession()
{
    const char* type = std::getenv ("XDG_SESSION_TYPE");
    return type != nullptr && juce::String (juce::CharPointer_UTF8 (type)) == "wayland";
}

bool openOutside (const juce::String& address)
{
    juce::ChildProcess opener;

    if (! opener.start (juce::StringArray { "xdg-open", address }, 0))
        return false;

    // The opener hands the page to the browser and ends; waiting for that
    // (a moment) lets its process be reaped.
    opener.waitForProcessToFinish (5000);
    return true;
}
} // namespace HelpPages
