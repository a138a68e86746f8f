#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The face the canvases draw their grid labels in, chosen once for the whole
    program from the faces installed: a narrow sans-serif first, so that a
    time label such as "3600.00 s" still fits between two grid lines.
*/
struct CanvasFont
{
    /** The label font at the canvases' label height (18), plain. */
    static juce::Font getLabelFont();

    /** The typeface name and style the label font uses. */
    static const juce::String& getTypefaceName();
    static const juce::String& getTypefaceStyle();
};
