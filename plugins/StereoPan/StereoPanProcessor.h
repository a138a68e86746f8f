#pragma once

#include "../Common/SingleParameterProcessor.h"

/**
    The panner that every new track chain loads after the gain stage: one
    parameter, "Pan", from -1 (left) through 0 (centre) to +1 (right).

    Equal-power law: with a = (pan + 1) pi / 4 the left channel is scaled by
    cos a and the right by sin a, so a signal keeps its power wherever it is
    placed (both channels at -3 dB in the centre). The position is smoothed.
*/
class StereoPanProcessor : public SingleParameterProcessor
{
public:
    StereoPanProcessor();

    /** The left and right gains of a pan position. */
    static std::pair<float, float> panToGains (float pan);

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
};
