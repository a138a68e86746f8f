#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>

/**
    The stored state of the gain and the noise gate: their parameter values as
    consecutive little-endian IEEE single-precision floats.
*/
namespace FloatStateBlock
{
/** Appends each value as four little-endian bytes. */
void append (juce::MemoryBlock& destination, std::initializer_list<float> values);

/** The float at position index (0, 1, ...) of the data; 0 when fewer than four
    bytes of it are there, and 0 for a stored not-a-number. */
float read (const void* data, int sizeInBytes, int index);

/** Loads the parameters in order from the data, each limited to 0..1 and set
    with a notification to the host. */
void restore (const void* data, int sizeInBytes, std::initializer_list<juce::AudioParameterFloat*> parameters);
} // namespace FloatStateBlock
