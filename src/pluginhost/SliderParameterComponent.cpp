/*
 * Ties a slider to one plug-in parameter in both directions. Moves of the slider go to the host
 * through onValueChange, inside a change gesture, and changes of the parameter come back through
 * updateControlFromParameter(). The dragging flag links the two: it decides who opens the gesture
 * and holds back updates during a drag.
 */
#include "pluginhost/SliderParameterComponent.h"

double SliderParameterComponent::intervalForSteps (int numSteps)
{
    if (numSteps == juce::AudioProcessor::getDefaultNumParameterSteps() || numSteps <= 1)
        return 0.0;

    // The steps include both ends of the range, so five steps lie 1 / 4 = 0.25 apart.
    return 1.0 / (numSteps - 1);
}

SliderParameterComponent::SliderParameterComponent (juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& p,
                                                    juce::ValueTree& parameterTree)
    : MyParameterListener (*node->getProcessor(), p),
      toggles (*this, node, p, parameterTree, 1)
{
    slider.setRange (0.0, 1.0, intervalForSteps (parameter.getNumSteps()));
    slider.setScrollWheelEnabled (false);
    addAndMakeVisible (slider);

    valueLabel.setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    valueLabel.setBorderSize ({ 1, 1, 1, 1 });
    valueLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (valueLabel);

    updateControlFromParameter();

    slider.onValueChange = [this]
    {
        const auto value = (float) slider.getValue();

        // An unchanged value is not sent again, so it opens no empty gesture.
        if (parameter.getValue() == value)
            return;

        // During a drag onDragStart has already opened the gesture. A change made in another way
        // needs a begin and an end of its own.
        if (! dragging)
            parameter.beginChangeGesture();

        parameter.setValueNotifyingHost (value);
        valueLabel.setText (parameter.getCurrentValueAsText(), juce::dontSendNotification);

        if (! dragging)
            parameter.endChangeGesture();
    };
    slider.onDragStart = [this] { dragging = true; parameter.beginChangeGesture(); };
    slider.onDragEnd = [this] { dragging = false; parameter.endChangeGesture(); };
}

void SliderParameterComponent::resized()
{
    auto area = toggles.layOut (getLocalBounds().reduced (0, 10));
    valueLabel.setBounds (area.removeFromRight (80));
    slider.setBounds (area.withTrimmedLeft (20));
}

void SliderParameterComponent::updateControlFromParameter()
{
    if (dragging)
        return;

    // Setting the slider silently keeps onValueChange from sending the parameter's own change back
    // to it.
    slider.setValue (parameter.getValue(), juce::dontSendNotification);
    valueLabel.setText (parameter.getCurrentValueAsText(), juce::dontSendNotification);
}
