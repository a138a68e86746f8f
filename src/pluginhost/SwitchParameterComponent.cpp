/*
 * Shows a two-valued parameter as a pair of buttons of which one is on. A click reaches the
 * parameter through the right button's state handler, and changes of the parameter return through
 * updateControlFromParameter(); both directions compare against isParameterOn() first, which stops
 * them from answering each other.
 */
#include "pluginhost/SwitchParameterComponent.h"

SwitchParameterComponent::SwitchParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& p,
                                                    juce::ValueTree parameterTree)
    : MyParameterListener (*node->getProcessor(), p),
      toggles (*this, node, p, parameterTree, 0)
{
    for (auto* button : { &leftButton, &rightButton })
    {
        // Within a radio group, switching one button on switches the other off. Hence a handler on
        // the right button alone notices clicks on either.
        button->setRadioGroupId (293847);
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }

    leftButton.setButtonText (parameter.getText (0.0f, 16));
    rightButton.setButtonText (parameter.getText (1.0f, 16));
    leftButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    rightButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    leftButton.setToggleState (true, juce::dontSendNotification);
    updateControlFromParameter();

    rightButton.onStateChange = [this]
    {
        const bool on = rightButton.getToggleState();

        // The handler also runs when the mouse merely enters or presses the button; only a real
        // difference from the parameter goes on to open a gesture.
        if (isParameterOn() == on)
            return;

        parameter.beginChangeGesture();

        // A parameter that lists its value texts is set through the chosen button's text, one that
        // lists none through 0 or 1.
        if (parameter.getAllValueStrings().isEmpty())
            parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
        else
            parameter.setValueNotifyingHost (parameter.getValueForText ((on ? rightButton : leftButton).getButtonText()));

        parameter.endChangeGesture();
    };
}

bool SwitchParameterComponent::isParameterOn() const
{
    const auto texts = parameter.getAllValueStrings();

    if (texts.isEmpty())
        return parameter.getValue() > 0.5f;

    int index = texts.indexOf (parameter.getCurrentValueAsText());

    // A current text missing from the list falls back on the rounded value: 0.7 gives index 1, so
    // on; 0.2 gives index 0, so off.
    if (index < 0)
        index = juce::roundToInt (parameter.getValue());

    return index == 1;
}

void SwitchParameterComponent::resized()
{
    auto area = toggles.layOut (getLocalBounds().reduced (0, 8).withTrimmedLeft (8));
    leftButton.setBounds (area.removeFromLeft (80));
    rightButton.setBounds (area.removeFromLeft (80));
}

void SwitchParameterComponent::updateControlFromParameter()
{
    const bool on = isParameterOn();

    if (rightButton.getToggleState() != on)
    {
        rightButton.setToggleState (on, juce::dontSendNotification);
        leftButton.setToggleState (! on, juce::dontSendNotification);
    }
}
