/*
 * Fits grey text into the area after a 20-pixel inset on each side, at full horizontal scale.
 */
#include "canvas/EmptyListNote.h"

void paintEmptyListNote (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    if (text.isEmpty())
        return;

    g.setColour (juce::Colours::lightgrey);
    g.setFont (15.0f);
    g.drawFittedText (text, area.reduced (20), juce::Justification::centred, 4, 1.0f);
}
