/*
 * Turns floats into bytes and back, four per value, identified by position alone, so restore must
 * be given its parameters in the order append wrote them.
 */
#include "trackgraph/FloatStateBlock.h"

#include <cmath>
#include <cstring>

namespace FloatStateBlock
{
void append (juce::MemoryBlock& destination, std::initializer_list<float> values)
{
    for (auto value : values)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (bits);
        destination.append (&littleEndian, sizeof (littleEndian));
    }
}

float read (const void* data, int sizeInBytes, int index)
{
    // The size needs its own test: for 3 bytes, (3 - 4) / 4 truncates to 0 and would let index 0
    // through.
    if (data == nullptr || index < 0 || sizeInBytes < 4 || index > (sizeInBytes - 4) / 4)
        return 0.0f;

    const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4 * index);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return std::isnan (value) ? 0.0f : value;
}

void restore (const void* data, int sizeInBytes, std::initializer_list<juce::AudioParameterFloat*> parameters)
{
    int index = 0;

    // A parameter beyond the end of the data becomes 0; it does not keep its value.
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, read (data, sizeInBytes, index++)));
}
} // namespace FloatStateBlock
