#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The pictures of the eye and loudspeaker toggles, by their image names
    ("EyeOpen.png", "EyeClosed.png", "ToggleLoudspeakerOn.png",
    "ToggleLoudspeakerOff.png"). Drawn here until the program's embedded
    images carry them; an unknown name gives an invalid image.
*/
namespace ToggleImages
{
juce::Image get (const juce::String& name);

/** Draws the named picture stretched over the area, as the toggles do. */
void draw (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area);
} // namespace ToggleImages
