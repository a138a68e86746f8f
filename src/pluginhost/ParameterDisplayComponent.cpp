/*
 * Builds one parameter row in a fixed sequence: rowKindFor() classifies the parameter once, the
 * constructor creates the matching control, and resized() shares out the width. The kind is
 * constant afterwards, so a row has to be built again if its parameter's steps or texts change.
 * getCurveToggles() finds the toggles through the control's concrete type.
 */
#include "pluginhost/ParameterDisplayComponent.h"

#include "pluginhost/BooleanParameterComponent.h"
#include "pluginhost/ChoiceParameterComponent.h"
#include "pluginhost/SliderParameterComponent.h"
#include "pluginhost/SwitchParameterComponent.h"

ParameterDisplayComponent::RowKind ParameterDisplayComponent::rowKindFor (const juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    const int texts = parameter.getAllValueStrings().size();

    if (parameter.isBoolean())
        return booleanRow;

    if (steps == 2)
        return switchRow;

    // The counts may differ by one either way: 5 steps with 4 texts still give a choice row, 5
    // steps with 3 texts give a slider.
    if (texts > 0 && std::abs (steps - texts) <= 1)
        return choiceRow;

    return sliderRow;
}

// kind is declared before parameter and so is initialised first, which is why it is worked out
// from the argument p.
ParameterDisplayComponent::ParameterDisplayComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& p,
                                                      const juce::ValueTree& parameterTree)
    : kind (rowKindFor (p)), parameter (p)
{
    nameLabel.setText (parameter.getName (128), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (nameLabel);

    unitsLabel.setText (parameter.getLabel(), juce::dontSendNotification);
    addAndMakeVisible (unitsLabel);

    auto tree = parameterTree;

    switch (kind)
    {
        case booleanRow: part = std::make_unique<BooleanParameterComponent> (node, parameter); break;
        case switchRow:  part = std::make_unique<SwitchParameterComponent> (node, parameter, tree); break;
        case choiceRow:  part = std::make_unique<ChoiceParameterComponent> (node, parameter, tree); break;
        case sliderRow:  part = std::make_unique<SliderParameterComponent> (node, parameter, tree); break;
    }

    addAndMakeVisible (*part);
    // setSize() calls resized(), which uses part without a check, so it has to come after the
    // switch.
    setSize (500, 40);
}

CurveToggles* ParameterDisplayComponent::getCurveToggles() const noexcept
{
    if (auto* s = dynamic_cast<SwitchParameterComponent*> (part.get()))  return &s->getCurveToggles();
    if (auto* c = dynamic_cast<ChoiceParameterComponent*> (part.get()))  return &c->getCurveToggles();
    if (auto* s = dynamic_cast<SliderParameterComponent*> (part.get()))  return &s->getCurveToggles();
    return nullptr;
}

void ParameterDisplayComponent::resized()
{
    auto area = getLocalBounds();
    nameLabel.setBounds (area.removeFromLeft (100));
    unitsLabel.setBounds (area.removeFromRight (50));
    part->setBounds (area);
}
