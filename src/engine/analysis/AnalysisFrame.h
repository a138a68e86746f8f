#pragma once

#include "engine/analysis/FrameKind.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    One analysis frame of an analysed sample: a copy of the analysed buffer over
    the frame's span (zeros outside the buffer), its measures and its kind.
    startSample and endSample are the analysed-buffer indices of the span's first
    and last sample; the first frame starts before the sound, at minus the hop.
*/
struct AnalysisFrame
{
    juce::AudioBuffer<float> audio;
    int kind = FrameKind::unclassified;
    double rms = 0.0;
    double energy = 0.0;
    double zeroCrossingRate = 0.0;
    int startSample = 0;
    int endSample = 0;
};
