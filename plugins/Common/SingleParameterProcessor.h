#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    What the two shipped plug-ins share: a stereo effect with one parameter,
    whose value (mapped by toSmoothedValue()) is smoothed over 20 ms so that
    moving the parameter does not click, the generic editor, and the
    parameter's value as the plug-in's state.
*/
class SingleParameterProcessor : public juce::AudioProcessor
{
public:
    SingleParameterProcessor (const juce::String& parameterID, const juce::String& parameterName,
                              juce::NormalisableRange<float> range, float defaultValue,
                              const juce::String& label = {});

    const juce::String getName() const override { return JucePlugin_Name; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;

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

    /** The state is the parameter's value; anything unreadable changes nothing. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

protected:
    /** What gets smoothed, from the parameter's value (the value itself by default). */
    virtual float toSmoothedValue (float parameterValue) const { return parameterValue; }

    /** Call at the start of each block: aims the smoothing at the parameter's current value. */
    void followParameter();

    juce::AudioParameterFloat& parameter;
    juce::SmoothedValue<float> smoothed;

private:
    static juce::AudioParameterFloat& addOwnedParameter (juce::AudioProcessor& processor,
                                                         std::unique_ptr<juce::AudioParameterFloat> parameter);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleParameterProcessor)
};
