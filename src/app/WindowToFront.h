#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Shows a top-level window above every other window of the desktop, with
    the keyboard focus. The framework only asks the window manager to do so,
    and a display without one (or a manager that ignores the request) leaves
    the window where it was, behind the main window; here the window is also
    raised by the display itself. Message thread.
*/
void bringWindowToFront (juce::Component& window);
