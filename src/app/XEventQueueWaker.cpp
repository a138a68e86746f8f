// The framework's X11 declarations (its display connection and the Xlib
// functions it loads) come only with this switch, so this file is compiled
// without the shared precompiled header (see src/CMakeLists.txt).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/XEventQueueWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A queue that fills and is left within one frame is invisible; checking more
// often costs a lock and a counter read each time.
constexpr int checksPerSecond = 30;

::Display* getFrameworkDisplay()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        return windowSystem->getDisplay();

    return nullptr;
}
} // namespace

XEventQueueWaker::XEventQueueWaker()
{
    if (getFrameworkDisplay() != nullptr)
        startTimerHz (checksPerSecond);
}

XEventQueueWaker::~XEventQueueWaker()
{
    stopTimer();

    if (auto* display = getFrameworkDisplay(); display != nullptr && window != 0)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xDestroyWindow (display, (::Window) window);
    }
}

void XEventQueueWaker::timerCallback()
{
    auto* display = getFrameworkDisplay();

    if (display == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what the connection has already read: this reads nothing from the socket.
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    if (window == 0)
    {
        XSetWindowAttributes attributes {};
        window = x.xCreateWindow (display, x.xDefaultRootWindow (display), 0, 0, 1, 1, 0, 0, InputOnly,
                                  nullptr, 0, &attributes);
    }

    // With no event mask the server delivers it to the window's creator: the
    // framework's own connection, which ignores a message for a window it
    // does not know once it has read it.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) window;
    wake.xclient.message_type = None;
    wake.xclient.format = 32;
    x.xSendEvent (display, (::Window) window, False, NoEventMask, &wake);
    x.xFlush (display);
}
