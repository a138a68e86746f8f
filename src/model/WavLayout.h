#pragma once

#include <juce_core/juce_core.h>

/**
    Where a WAV file's sound lies, read from its chunks as a strict reader
    reads them: the data chunk's start, and the length its header gives it,
    beside the file's length on the disk. A header that claims more sound
    than the file holds makes a reader take the missing part for silence or
    fail; one that claims less hides what was written.
*/
struct WavLayout
{
    juce::int64 fileSize = 0;
    juce::int64 dataStart = -1;  // -1 when no data chunk was found
    juce::int64 dataSize = -1;
    int bytesPerFrame = 0;       // from the format chunk; 0 when none came before the data

    static WavLayout of (const juce::File& file);

    /** The data chunk found, ending exactly where the file ends. */
    bool headerMatchesFile() const noexcept { return dataStart >= 0 && dataStart + dataSize == fileSize; }

    /** The whole sample frames the file holds after the data chunk's start,
        whatever its header says of them. */
    juce::int64 framesOnDisk() const noexcept
    {
        return dataStart >= 0 && bytesPerFrame > 0 ? juce::jmax ((juce::int64) 0, fileSize - dataStart) / bytesPerFrame : 0;
    }

    /** The header counts fewer whole frames than the file holds. */
    bool headerHidesFrames() const noexcept
    {
        return framesOnDisk() > juce::jmax ((juce::int64) 0, dataSize) / juce::jmax (1, bytesPerFrame);
    }

    juce::String describe() const;
};
