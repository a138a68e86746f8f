#pragma once

#include <juce_core/juce_core.h>

/** Sound files that tests write for themselves. */
namespace TestSounds
{
/** Writes a mono 16-bit WAV sine of amplitude 0.5; false when it cannot. */
bool writeSine (const juce::File& file, double frequency, double seconds, double rate = 44100.0);
} // namespace TestSounds
