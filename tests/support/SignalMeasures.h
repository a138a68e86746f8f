#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Measurements of captured or rendered sound. */
namespace SignalMeasures
{
/** The frequency of a steady tone, from the rising zero crossings of a
    channel (interpolated between samples); 0 when there are fewer than two.
    The median period counts: a gap of silence in the tone, or a splice where
    a recording left samples out, does not move it. */
double frequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, int start = 0, int length = -1);

/** The RMS level of a channel over a stretch (the rest of the buffer for -1). */
double level (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);

/** The first and last sample whose magnitude on a channel exceeds the
    threshold, or { -1, -1 } when none does. */
juce::Range<int> soundingStretch (const juce::AudioBuffer<float>& buffer, int channel, float threshold);

double midicsToHertz (double midics);
} // namespace SignalMeasures
