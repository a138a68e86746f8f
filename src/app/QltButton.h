#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A toolbar picture button that also answers double-clicks.

    Single clicks go through onClick and the button listeners as for any
    button, so a double-click runs the click action of each of its two presses
    and then, once, onDoubleClick. The identifier names the button in the
    toolbar ("PLAY", "STOP"...); the button shows no text.
*/
class QltButton : public juce::ImageButton
{
public:
    explicit QltButton (const juce::String& identifier);

    const juce::String& getIdentifier() const noexcept { return identifier; }

    /** Sets the normal picture and the one shown while held down or toggled on;
        both are drawn to fit the button, keeping their proportions. */
    void setPictures (const juce::Image& normal, const juce::Image& down);

    std::function<void()> onDoubleClick;

    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    const juce::String identifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QltButton)
};
