#pragma once

#include "trackgraph/BuiltInProcessor.h"

/**
    "Gain PlugIn": one gain stage with the parameter "gain" (0 to 1, default
    0.5). Its stereo buses start disabled; the track chain enables them when it
    places the plug-in. The state is the gain as one little-endian float.
*/
class GainProcessor : public BuiltInProcessor
{
public:
    GainProcessor();

    const juce::String getName() const override { return "Gain PlugIn"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioParameterFloat& getGainParameter() const noexcept { return *gain; }

private:
    juce::AudioParameterFloat* gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
