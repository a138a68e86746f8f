#pragma once

#include "pluginhost/CurveToggles.h"
#include "pluginhost/MyParameterListener.h"

/** Any other parameter: a slider from 0 to 1 with the value's text beside it,
    and the curve toggles (a curve drives it linearly). A drag is one gesture
    of the parameter, and while it lasts the plug-in's own changes do not
    move the slider. */
class SliderParameterComponent : public juce::Component,
                                 public MyParameterListener
{
public:
    SliderParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& parameter,
                              juce::ValueTree& parameterTree);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void updateControlFromParameter() override;

    juce::Slider& getSlider() noexcept { return slider; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    CurveToggles& getCurveToggles() noexcept { return toggles; }

    /** The slider's step for a parameter of that many steps: 0 (continuous)
        for the framework's default count, and for one step or none. */
    static double intervalForSteps (int numSteps);

private:
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label valueLabel;
    bool dragging = false;
    CurveToggles toggles;
};
