#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The editor of the channel checker: one button per channel of the
    processor's main output layout, lit while that channel carries sound, and
    the layout's name underneath. A click on a button asks the processor for a
    test tone on that channel. Activity is polled every 500 ms.
*/
class SurroundEditor : public juce::AudioProcessorEditor,
                       private juce::Timer
{
public:
    explicit SurroundEditor (juce::AudioProcessor& processor);
    ~SurroundEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Rebuilds the buttons when the processor's layout changed, then recolours them all. */
    void updateGUI();

    int getNumChannelButtons() const noexcept { return channelButtons.size(); }
    juce::TextButton* getChannelButton (int index) const noexcept { return channelButtons[index]; }
    bool isChannelShownActive (int index) const noexcept { return activityFlags[index]; }

private:
    void timerCallback() override;
    void pollProcessor();
    void showActivity (int index, bool active);
    void channelButtonClicked (juce::TextButton* button);

    juce::AudioChannelSet currentLayout;
    juce::Label noChannelsLabel { "noChannelsLabel", "Input disabled" };
    juce::Label layoutTitleLabel { "LayoutTitleLabel" };
    juce::OwnedArray<juce::TextButton> channelButtons;
    juce::Array<bool> activityFlags;
    bool lastSuspendedState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SurroundEditor)
};
