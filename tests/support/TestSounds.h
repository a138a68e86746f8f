#pragma once

#include <juce_core/juce_core.h>

/** Sound files that tests write for themselves. */
namespace TestSounds
{
/** Writes a mono 16-bit WAV sine of amplitude 0.5; false when it cannot. */
bool writeSine (const juce::File& file, double frequency, double seconds, double rate = 44100.0);

/** Writes a mono 16-bit WAV of amplitude 0.5 whose pitch glides evenly (in
    semitones) from one frequency to another; false when it cannot. */
bool writeGlide (const juce::File& file, double fromFrequency, double toFrequency, double seconds, double rate = 44100.0);
} // namespace TestSounds
