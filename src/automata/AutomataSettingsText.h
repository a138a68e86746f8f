#pragma once

#include "automata/AutomataSettingsData.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/**
    How the automata panel reads what is typed into its rows and what a
    settings tree holds. Pure functions, callable from tests without a window.

    - strict integer: the leading whole number (white space skipped, a sign,
      digits; the rest ignored); none, or one outside the 32-bit range, is no
      value.
    - strict number: the leading decimal number (sign, digits, point,
      exponent); none, one that is not finite, or one too large or too small
      for single precision, is no value.
    - lenient integer: the leading whole number, 0 when there is none, held
      at the 32-bit limits when it lies beyond them.
*/
struct AutomataSettingsText
{
    static std::optional<int> strictInteger (const juce::String& text);
    static std::optional<float> strictNumber (const juce::String& text);
    static int lenientInteger (const juce::String& text);

    /** A pitch band limit held inside the canvases' pitch range. */
    static float clampedPitch (float midics);

    /** The settings a tree holds: texts as they are, numbers converted (a
        garbled number reads as 0); a setting the tree lacks keeps its default. */
    static AutomataSettingsData fromTree (const juce::ValueTree& tree);

    static juce::String toText (const std::string& utf8) { return juce::String::fromUTF8 (utf8.c_str()); }
    static std::string toStd (const juce::String& text) { return text.toStdString(); }
};
