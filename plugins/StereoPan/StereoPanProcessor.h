#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The panner that every new track chain loads after the gain stage: one
    parameter, "Pan", from -1 (left) through 0 (centre) to +1 (right).

    Equal-power law: with a = (pan + 1) pi / 4 the left channel is scaled by
    cos a and the right by sin a, so a signal keeps its power wherever it is
    placed (both channels at -3 dB in the centre). Changes are smoothed over
    20 ms.
*/
class StereoPanProcessor : public juce::AudioProcessor
{
public:
    StereoPanProcessor();

    /** The left and right gains of a pan position. */
    static std::pair<float, float> panToGains (float pan);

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
    juce::AudioParameterFloat* pan;
    juce::SmoothedValue<float> smoothedPan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoPanProcessor)
};
