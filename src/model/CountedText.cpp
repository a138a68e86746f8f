/*
 * Turns a count into translated text.
 */
#include "model/CountedText.h"

juce::String CountedText::format (int count, const char* one, const char* several)
{
    // Lookup comes first: the key contains NNN.
    return TRANS (count == 1 ? one : several).replace ("NNN", juce::String (count));
}
