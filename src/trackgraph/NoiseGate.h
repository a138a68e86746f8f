#pragma once

#include "trackgraph/BuiltInProcessor.h"

/**
    "NoiseGate": passes its main input while the low-passed mean of its
    side-chain has reached "threshold" within the last second, and mutes it
    otherwise. "alpha" is the smoothing factor of the low-pass.

    Buses: main stereo input (channels 0-1 of a block, also the output) and a
    stereo side-chain (channels 2-3). When the side-chain carries no channels
    the gate keys on its main input.
*/
class NoiseGate : public BuiltInProcessor
{
public:
    NoiseGate();

    const juce::String getName() const override { return "NoiseGate"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using BuiltInProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioParameterFloat& getThresholdParameter() const noexcept { return *threshold; }
    juce::AudioParameterFloat& getAlphaParameter() const noexcept { return *alpha; }

private:
    juce::AudioParameterFloat* threshold;
    juce::AudioParameterFloat* alpha;
    float lowPassLevel = 0.0f;
    int holdCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGate)
};
