#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The gesture canvas's lasso: a faint sea-green fill inside a thin outline. */
class DisplayGesturesLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DisplayGesturesLookAndFeel();

    void drawLasso (juce::Graphics&, juce::Component& lasso) override;
};
