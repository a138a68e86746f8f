#pragma once

#include <juce_core/juce_core.h>

/**
    A text that counts something, in the interface language: the form for one
    or the form for several, each a key of the translation table in which
    "NNN" stands for the number. In English, French and Greek alike one thing
    takes the singular and two or more the plural; callers say "none" in
    their own words, since French would count zero as one.

    The two forms are given as literals marked with NEEDS_TRANS, so that the
    translation files are checked for both.
*/
class CountedText
{
public:
    static juce::String format (int count, const char* one, const char* several);
};
