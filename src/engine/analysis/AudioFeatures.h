#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A copy of the buffer with every channel multiplied by the periodic Hann window. */
juce::AudioBuffer<float> makeHannWindowedCopy (const juce::AudioBuffer<float>& buffer);

/** Sum of the squares of the Hann-windowed samples over all channels and samples,
    divided by the channel count: a per-channel total, not a mean per sample
    (a full-scale sine over 1024 samples gives about 192). 0 without channels. */
double computeWindowedEnergy (const juce::AudioBuffer<float>& buffer);

/** Mean over the channels of the sign changes per sample, halved: a signal that
    changes sign at every sample gives about 0.5. 0 without channels or samples. */
double computeZeroCrossingRate (const juce::AudioBuffer<float>& buffer);

/** Mean over the channels of each channel's RMS level over the whole buffer. */
double computeMeanRms (const juce::AudioBuffer<float>& buffer);
