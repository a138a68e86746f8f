#pragma once

#include "pluginhost/CurveToggles.h"
#include "pluginhost/MyParameterListener.h"

/** A parameter of two steps: two joined buttons, and the curve toggles
    (a curve drives it in steps). */
class SwitchParameterComponent : public juce::Component,
                                 public MyParameterListener
{
public:
    SwitchParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& parameter,
                              juce::ValueTree parameterTree);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void updateControlFromParameter() override;

    juce::TextButton& getButton (int index) noexcept { return index == 0 ? leftButton : rightButton; }
    CurveToggles& getCurveToggles() noexcept { return toggles; }

    /** Whether the parameter reads as its second value. */
    bool isParameterOn() const;

private:
    juce::TextButton leftButton, rightButton;
    CurveToggles toggles;
};
