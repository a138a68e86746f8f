/*
 * A picture button that hands double-clicks to a callback, which may be left empty.
 */
#include "app/QltButton.h"

QltButton::QltButton (const juce::String& id)
    : identifier (id)
{
}

void QltButton::setPictures (const juce::Image& normal, const juce::Image& down)
{
    const auto none = juce::Colours::transparentBlack;
    // No hover picture: the normal one stays. The zero threshold makes transparent parts clickable
    // too.
    setImages (false, true, true,
               normal, 1.0f, none,
               {}, 1.0f, none,
               down, 1.0f, none,
               0.0f);
}

void QltButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}
