#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints what an empty list or library says in place of its rows: centred
    in the area, wrapped on up to four lines rather than squeezed, so a long
    translation stays readable in a narrow side bar. An empty text paints
    nothing. */
void paintEmptyListNote (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text);
