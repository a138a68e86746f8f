#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    What the program's own processors (gain, noise gate, surround checker,
    reverb) have in common: one program with no name, no MIDI, no tail.
    Each of them is hosted inside an InternalPlugin.
*/
class BuiltInProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The rule of the gain and the gate: the main input and main output carry
        the same, non-empty channel set. Other buses are free. */
    static bool hasEqualNonEmptyMainBuses (const BusesLayout& layouts);

    /** 0 to 1, linear and continuous (no step), for parameters stored as raw floats. */
    static juce::NormalisableRange<float> continuousUnitRange() { return { 0.0f, 1.0f }; }
};
