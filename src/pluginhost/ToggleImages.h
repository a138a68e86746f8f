#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The pictures of the eye and loudspeaker toggles, by their file names
    ("EyeOpen.png", "EyeClosed.png", "ToggleLoudspeakerOn.png",
    "ToggleLoudspeakerOff.png"), from the program's embedded images. An
    unknown name gives an invalid image.
*/
namespace ToggleImages
{
juce::Image get (const juce::String& fileName);

/** Draws the named picture stretched over the area, as the toggles do. */
void draw (juce::Graphics& g, const juce::String& fileName, juce::Rectangle<float> area);
} // namespace ToggleImages
