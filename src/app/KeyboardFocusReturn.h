#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Gives the keyboard focus back to the main window when the window that held
    it goes: a file chooser, a question or message box, an auxiliary window
    closed or hidden. Left alone, nothing of the program would hold the focus
    then (on a display without a window manager, no window at all), and the
    main window's keys would do nothing until the user clicked into it.

    Only a focus that went away with its window comes back. When the user
    moves to another program, the component that had the focus is still on
    screen, and the focus stays where the user took it. While a modal box
    blocks the main window, the box keeps the focus; it comes back once the
    last such box has gone.

    The framework tells of focus changes asynchronously, so the focus comes
    back once the message loop runs again after the window went.

    Message thread only.
*/
class KeyboardFocusReturn : private juce::FocusChangeListener
{
public:
    /** The component that takes the focus back: the main window's content,
        where the key mappings listen. */
    explicit KeyboardFocusReturn (juce::Component& home);
    ~KeyboardFocusReturn() override;

    /** True when, with nothing of the program focused, the focus should go
        back home: the component that had it last is gone or off screen, and
        home is on screen and not blocked by a modal box. */
    static bool shouldReturn (const juce::Component* lastFocused, const juce::Component& home);

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component& home;
    juce::Component::SafePointer<juce::Component> lastFocused;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusReturn)
};
