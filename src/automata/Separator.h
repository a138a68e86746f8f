#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An empty spacer of the automata panel; it draws nothing. */
class Separator : public juce::Component
{
public:
    void paint (juce::Graphics&) override {}
};
