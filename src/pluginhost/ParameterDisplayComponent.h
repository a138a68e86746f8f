#pragma once

#include "pluginhost/CurveToggles.h"

/**
    One row of the generic parameter editor: the parameter's name, a control
    chosen by the kind of parameter, and its unit. Message thread.
*/
class ParameterDisplayComponent : public juce::Component
{
public:
    /** The kinds of row, by the first test that holds. */
    enum RowKind
    {
        booleanRow = 0,  ///< isBoolean
        switchRow = 1,   ///< two steps
        choiceRow = 2,   ///< value texts, and steps that nearly match them
        sliderRow = 3    ///< anything else
    };

    static RowKind rowKindFor (const juce::AudioProcessorParameter& parameter);

    ParameterDisplayComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& parameter,
                               const juce::ValueTree& parameterTree);

    RowKind getRowKind() const noexcept { return kind; }
    juce::Component* getParameterPart() const noexcept { return part.get(); }

    /** The curve toggles of a switch, choice or slider row; null for a boolean row. */
    CurveToggles* getCurveToggles() const noexcept;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    std::unique_ptr<juce::Component> part;
    const RowKind kind;
    juce::AudioProcessorParameter& parameter;
    juce::Label nameLabel, unitsLabel;
};
