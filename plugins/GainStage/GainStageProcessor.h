#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The gain stage that every new track chain loads first: one parameter,
    "Gain", in decibels from -60 (silence) to +12, 0 dB by default. Changes are
    smoothed over 20 ms so that moving the parameter does not click.
*/
class GainStageProcessor : public juce::AudioProcessor
{
public:
    static constexpr float minimumDecibels = -60.0f;
    static constexpr float maximumDecibels = 12.0f;

    GainStageProcessor();

    /** The linear gain of a setting in decibels; the bottom of the range is silence. */
    static float decibelsToGain (float decibels);

    const juce::String getName() const override { return JucePlugin_Name; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    juce::AudioParameterFloat* gainDecibels;
    juce::SmoothedValue<float> gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainStageProcessor)
};
