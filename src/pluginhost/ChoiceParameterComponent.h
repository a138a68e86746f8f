#pragma once

#include "pluginhost/CurveToggles.h"
#include "pluginhost/MyParameterListener.h"

/** A parameter with a text for each of its values: a drop-down list, and the
    curve toggles (a curve drives it in steps). */
class ChoiceParameterComponent : public juce::Component,
                                 public MyParameterListener
{
public:
    ChoiceParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& parameter,
                              juce::ValueTree parameterTree);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void updateControlFromParameter() override;

    juce::ComboBox& getBox() noexcept { return box; }
    CurveToggles& getCurveToggles() noexcept { return toggles; }

    /** The item index the parameter's value stands for. */
    int indexForParameter() const;

private:
    juce::ComboBox box;
    CurveToggles toggles;
    const juce::StringArray parameterValues;
};
