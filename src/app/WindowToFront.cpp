// The framework's X11 declarations (its display connection and the Xlib
// functions it loads) come only with this switch, so this file is compiled
// without the shared precompiled header (see src/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/WindowToFront.h"

void bringWindowToFront (juce::Component& window)
{
    window.setVisible (true);

    if (auto* peer = window.getPeer())
    {
        if (peer->isMinimised())
            peer->setMinimised (false);

        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr)
        {
            // Raising a window that is already mapped only restacks it; a
            // window manager receives it as a request and may honour it.
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xMapRaised (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
            juce::X11Symbols::getInstance()->xFlush (display);
        }
    }

    window.toFront (true);
}
