#pragma once

#include "../Common/SingleParameterProcessor.h"

/**
    The gain stage that every new track chain loads first: one parameter,
    "Gain", in decibels from -60 (silence) to +12, 0 dB by default; the linear
    gain is smoothed.
*/
class GainStageProcessor : public SingleParameterProcessor
{
public:
    static constexpr float minimumDecibels = -60.0f;
    static constexpr float maximumDecibels = 12.0f;

    GainStageProcessor();

    /** The linear gain of a setting in decibels; the bottom of the range is silence. */
    static float decibelsToGain (float decibels);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    float toSmoothedValue (float decibels) const override { return decibelsToGain (decibels); }
};
