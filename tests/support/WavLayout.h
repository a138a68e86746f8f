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

    static WavLayout of (const juce::File& file);

    /** The data chunk found, ending exactly where the file ends. */
    bool headerMatchesFile() const noexcept { return dataStart >= 0 && dataStart + dataSize == fileSize; }

    juce::String describe() const;
};
