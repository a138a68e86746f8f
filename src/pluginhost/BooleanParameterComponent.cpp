/*
 * Ties a tick box to a parameter both ways: a click writes 1 or 0, and a parameter update sets the
 * box without a notification, so it does not come back as a click.
 */
#include "pluginhost/BooleanParameterComponent.h"

BooleanParameterComponent::BooleanParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& p)
    : MyParameterListener (*node->getProcessor(), p)
{
    button.setToggleState (isParameterOn(), juce::dontSendNotification);
    button.onClick = [this]
    {
        // A parameter at 0.7 already counts as on, so ticking a box that lagged behind leaves it
        // at 0.7.
        if (isParameterOn() != button.getToggleState())
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (button.getToggleState() ? 1.0f : 0.0f);
            parameter.endChangeGesture();
        }
    };
    addAndMakeVisible (button);
}

void BooleanParameterComponent::resized()
{
    button.setBounds (getLocalBounds().withTrimmedLeft (8).reduced (0, 10));
}

void BooleanParameterComponent::updateControlFromParameter()
{
    button.setToggleState (isParameterOn(), juce::dontSendNotification);
}
