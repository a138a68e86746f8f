#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/**
    Reads what a sound file really holds, whatever its header promises.

    A damaged or cut file can claim a length its data does not have; the
    framework's readers then hand out silence for the missing part as if it
    were there. Reading through a reader made by QltAssetManager (whose
    stream is a RegularFileInputStream) tells the two apart: once the reader
    has wanted more than the file holds, the first block that holds only
    silence ends the sound, so the length found is the length of what is
    really there, to within one block (within tailLength of the claimed end,
    silence is taken as the sound's own). A reader that fails to read ends
    the sound where it failed.

    Used on the analysis threads and on the message thread; one reader is
    read by one thread at a time.
*/
class DeliveredSound
{
public:
    /** The frames read at a time, and so the precision of the length found. */
    static constexpr int blockLength = 1024;

    /** How near the length the header claims a silent block may lie without
        ending the sound: decoders that keep sound ahead (Ogg Vorbis keeps
        4096 frames) look past the end of a whole file before handing out its
        last frames. */
    static constexpr int tailLength = 4 * blockLength;

    /** Reads the reader's sound from its start into buffer (resized to the
        reader's channels × the frames read, plus one frame of silence at the
        end), at most maxFrames frames, growing the buffer as the frames
        arrive rather than to what the header claims. Samples that are not
        finite numbers become 0. Returns the number of frames the file
        delivered, or -1 when shouldStop asked to stop. */
    static juce::int64 read (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 maxFrames,
                             const std::function<bool()>& shouldStop = {});

    /** Whether the reader delivers any sound at all (its first block). */
    static bool holdsSound (juce::AudioFormatReader& reader);
};
