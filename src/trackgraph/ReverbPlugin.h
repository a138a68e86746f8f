#pragma once

#include "trackgraph/BuiltInProcessor.h"

/**
    "Reverb": the framework's reverb with its default settings over the first
    two channels of each block (one channel: the mono path); further channels
    come out silent. No parameters, no editor, no state.
*/
class ReverbPlugin : public BuiltInProcessor
{
public:
    ReverbPlugin();

    const juce::String getName() const override { return "Reverb"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using BuiltInProcessor::processBlock;
    void reset() override { reverb.reset(); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::Reverb reverb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPlugin)
};
