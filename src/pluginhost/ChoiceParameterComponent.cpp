/*
 * Keeps a drop-down list and a parameter in step by comparing texts, and leaves the right end of
 * the row to the curve toggles.
 */
#include "pluginhost/ChoiceParameterComponent.h"

ChoiceParameterComponent::ChoiceParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& p,
                                                    juce::ValueTree parameterTree)
    : MyParameterListener (*node->getProcessor(), p),
      toggles (*this, node, p, parameterTree, 0),
      parameterValues (p.getAllValueStrings())
{
    box.addItemList (parameterValues, 1);
    updateControlFromParameter();
    box.onChange = [this]
    {
        const auto text = box.getText();

        // Selecting an item in updateControlFromParameter() also notifies, so this can run without
        // a user's choice; when the texts agree, nothing is written back.
        if (parameter.getCurrentValueAsText() != text)
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (parameter.getValueForText (text));
            parameter.endChangeGesture();
        }
    };
    addAndMakeVisible (box);
}

int ChoiceParameterComponent::indexForParameter() const
{
    const int index = parameterValues.indexOf (parameter.getCurrentValueAsText());

    if (index >= 0)
        return index;

    // The current text is not in the list, so the value's place between 0 and 1 picks the item:
    // with 5 texts, 0.5 gives 0.5 * 4 = index 2, the third.
    return juce::roundToInt (parameter.getValue() * (float) (parameterValues.size() - 1));
}

void ChoiceParameterComponent::resized()
{
    // The toggles stand at the height of the other rows' toggles.
    box.setBounds (toggles.layOut (getLocalBounds().withTrimmedLeft (8).reduced (0, 10)));
}

void ChoiceParameterComponent::updateControlFromParameter()
{
    box.setSelectedItemIndex (indexForParameter());
}
