#include "model/DeliveredSound.h"
#include "model/RegularFileInputStream.h"

#include <cmath>
#include <limits>

namespace
{
bool isSilent (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel, start);

        for (int i = 0; i < length; ++i)
            if (samples[i] != 0.0f)
                return false;
    }

    return true;
}

/** A damaged floating-point file can hold NaN or infinite samples: they
    become silence rather than reach the analysis and the voices. */
void silenceNonFinite (juce::AudioBuffer<float>& buffer, int start, int length)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel, start);

        for (int i = 0; i < length; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

juce::int64 DeliveredSound::read (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 maxFrames,
                                  const std::function<bool()>& shouldStop)
{
    const int channels = (int) reader.numChannels;

    if (channels <= 0)
        return 0;

    const auto limit = juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max() - 2 * blockLength,
                                     juce::jmin (maxFrames, reader.lengthInSamples));
    auto* file = dynamic_cast<RegularFileInputStream*> (reader.input);

    if (file != nullptr)
        file->forgetAskingPastItsEnd();

    buffer.setSize (channels, 1);
    buffer.clear();

    juce::int64 delivered = 0;
    bool heardSound = false;

    while (delivered < limit)
    {
        if (shouldStop && shouldStop())
            return -1;

        const int start = (int) delivered;
        const int count = (int) juce::jmin ((juce::int64) blockLength, limit - delivered);

        // Grown as the frames arrive, never to what a header merely claims.
        if (buffer.getNumSamples() < start + count + 1)
        {
            const auto size = juce::jmin (limit + 1, juce::jmax ((juce::int64) start + count + 1,
                                                                 2 * (juce::int64) buffer.getNumSamples(),
                                                                 (juce::int64) 64 * blockLength));
            buffer.setSize (channels, (int) size, true, true, true);
        }

        if (! reader.read (&buffer, start, count, start, true, true))
            break;

        // Once the reader has wanted more than the file holds, what it hands
        // out is silence it made up: the first block of it ends the sound.
        // (Near the claimed end a decoder may look past the file while the
        // sound it has kept is still coming: a silent ending stays there.)
        const bool silent = isSilent (buffer, start, count);

        if (silent && file != nullptr && file->wasAskedPastItsEnd()
            && (reader.lengthInSamples - delivered > tailLength || ! heardSound))
            break;

        silenceNonFinite (buffer, start, count);
        heardSound = heardSound || ! silent;
        delivered += count;
    }

    buffer.setSize (channels, (int) delivered + 1, true, true, true);
    buffer.clear ((int) delivered, 1);
    return delivered;
}

bool DeliveredSound::holdsSound (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> firstBlock;
    return read (reader, firstBlock, blockLength) > 0;
}
