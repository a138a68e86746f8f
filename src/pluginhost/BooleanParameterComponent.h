/*
 * Joins a component and a parameter listener in one row, so that clicks reach the parameter and
 * updateControlFromParameter() brings its value back to the button.
 */
#pragma once

#include "pluginhost/MyParameterListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A parameter that is on or off (on from 0.5): one tick box. */
class BooleanParameterComponent : public juce::Component,
                                  public MyParameterListener
{
public:
    BooleanParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& parameter);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void updateControlFromParameter() override;

    juce::ToggleButton& getButton() noexcept { return button; }

private:
    /* 0.5 reads as on and 0.49 as off, for clicks and refreshes alike. */
    bool isParameterOn() const { return parameter.getValue() >= 0.5f; }

    juce::ToggleButton button;
};
