/*
 * Shows a processor's main output channels as a row of buttons coloured by activity. A 500 ms
 * timer drives pollProcessor, which calls updateGUI when the suspended state flips and otherwise
 * compares the processor's answers with activityFlags, so a button is repainted on a change of
 * activity. The processor is reached by a dynamic_cast to ChannelClickListener; one without that
 * interface still gets its buttons, but they keep their default colour and ignore clicks. Entries
 * in channelButtons and activityFlags are indexed by the same channel number.
 */
#include "trackgraph/SurroundEditor.h"
#include "trackgraph/ChannelClickListener.h"

SurroundEditor::SurroundEditor (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    layoutTitleLabel.setText (p.getChannelLayoutOfBus (false, 0).getDescription(), juce::dontSendNotification);
    layoutTitleLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (layoutTitleLabel);
    addAndMakeVisible (noChannelsLabel);
    setSize (600, 100);

    // Storing the opposite of the real state makes the poll below see a change, so the buttons are
    // built at once and not on the first later change.
    lastSuspendedState = ! p.isSuspended();
    pollProcessor();
    startTimer (500);
}

SurroundEditor::~SurroundEditor()
{
    stopTimer();
}

void SurroundEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SurroundEditor::resized()
{
    auto area = getLocalBounds();
    layoutTitleLabel.setBounds (area.removeFromBottom (juce::jmin (16, area.getHeight())));
    noChannelsLabel.setBounds (area);

    if (channelButtons.isEmpty())
        return;

    // Integer division leaves the remainder unused at the right: 600 pixels for 7 channels give 85
    // each and 5 left over. The check above keeps the divisor from being zero.
    const int width = area.getWidth() / channelButtons.size();

    for (auto* button : channelButtons)
        button->setBounds (area.removeFromLeft (juce::jmin (width, area.getWidth())));
}

void SurroundEditor::updateGUI()
{
    const auto layout = processor.getChannelLayoutOfBus (false, 0);

    if (layout == currentLayout)
        return;

    currentLayout = layout;
    layoutTitleLabel.setText (layout.getDescription(), juce::dontSendNotification);
    channelButtons.clear();
    activityFlags.resize (layout.size());

    if (layout.isDisabled())
    {
        noChannelsLabel.setVisible (true);
    }
    else
    {
        for (int i = 0; i < layout.size(); ++i)
        {
            const auto name = juce::AudioChannelSet::getAbbreviatedChannelTypeName (layout.getTypeOfChannel (i));
            auto* button = channelButtons.add (new juce::TextButton (name, name));
            button->onClick = [this, button] { channelButtonClicked (button); };
            addAndMakeVisible (button);
        }

        noChannelsLabel.setVisible (false);
        resized();
    }

    // Stores and shows the state in one step. New buttons have no activity colour yet, and
    // pollProcessor, which reacts to differences, would leave the silent ones uncoloured.
    if (auto* listener = dynamic_cast<ChannelClickListener*> (&processor))
        for (int i = 0; i < activityFlags.size(); ++i)
            showActivity (i, activityFlags.getReference (i) = listener->isOutputChannelActive (i));
}

void SurroundEditor::timerCallback()
{
    pollProcessor();
}

void SurroundEditor::pollProcessor()
{
    const bool suspended = processor.isSuspended();

    if (suspended != lastSuspendedState)
    {
        lastSuspendedState = suspended;
        updateGUI();

        if (suspended)
            return;
    }
    else if (suspended)
    {
        return;
    }

    if (auto* listener = dynamic_cast<ChannelClickListener*> (&processor))
    {
        for (int i = 0; i < activityFlags.size(); ++i)
        {
            const bool active = listener->isOutputChannelActive (i);

            if (active != activityFlags[i])
            {
                activityFlags.set (i, active);
                showActivity (i, active);
            }
        }
    }
}

void SurroundEditor::showActivity (int index, bool active)
{
    if (auto* button = channelButtons[index])
    {
        const auto colourId = active ? juce::Slider::thumbColourId : juce::Slider::trackColourId;
        button->setColour (juce::TextButton::buttonColourId, getLookAndFeel().findColour (colourId));
        button->repaint();
    }
}

void SurroundEditor::channelButtonClicked (juce::TextButton* button)
{
    if (auto* listener = dynamic_cast<ChannelClickListener*> (&processor))
        listener->outputChannelClicked (channelButtons.indexOf (button));
}
