/*
 * Tracks the last focused component through the desktop's focus messages and, once nothing is
 * focused, uses it to decide whether home takes the focus.
 */
#include "app/KeyboardFocusReturn.h"

KeyboardFocusReturn::KeyboardFocusReturn (juce::Component& homeComponent) : home (homeComponent)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusReturn::~KeyboardFocusReturn()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

bool KeyboardFocusReturn::shouldReturn (const juce::Component* lastFocused, const juce::Component& home)
{
    // The safe pointer turns null when its component is deleted; a closed window that still exists
    // is caught by isShowing().
    const bool wentWithItsWindow = lastFocused == nullptr || ! lastFocused->isShowing();
    return wentWithItsWindow && home.isShowing() && ! home.isCurrentlyBlockedByAnotherModalComponent();
}

void KeyboardFocusReturn::globalFocusChanged (juce::Component* focusedComponent)
{
    if (focusedComponent != nullptr)
    {
        lastFocused = focusedComponent;
        return;
    }

    if (shouldReturn (lastFocused.getComponent(), home))
        home.grabKeyboardFocus();
}
