/*
 * Walks a WAV file's chunk headers from the front until it meets the data chunk. A file that
 * cannot be opened or lacks either tag keeps the defaults beside its length, so
 * headerMatchesFile() is false and framesOnDisk() is 0.
 */
#include "model/WavLayout.h"

WavLayout WavLayout::of (const juce::File& file)
{
    WavLayout layout;
    layout.fileSize = file.getSize();

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.readInt() != (int) juce::ByteOrder::littleEndianInt ("RIFF"))
        return layout;

    in.readInt(); // the RIFF size

    if (in.readInt() != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
        return layout;

    while (in.getPosition() + 8 <= layout.fileSize)
    {
        const auto name = in.readInt();
        // Taken as unsigned: a length of 2 GiB or more would otherwise turn negative and move the
        // walk backwards.
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();

        if (name == (int) juce::ByteOrder::littleEndianInt ("data"))
        {
            layout.dataStart = start;
            layout.dataSize = size;
            break;
        }

        // The block alignment: the bytes of one frame of every channel.
        if (name == (int) juce::ByteOrder::littleEndianInt ("fmt ") && size >= 14)
        {
            in.setPosition (start + 12);
            layout.bytesPerFrame = (int) (juce::uint16) in.readShort();
        }

        // Chunks are padded to an even length: 5 bytes starting at 20 put the next header at 26.
        in.setPosition (start + size + (size & 1));
    }

    return layout;
}

juce::String WavLayout::describe() const
{
    return "file of " + juce::String (fileSize) + " bytes, data chunk at " + juce::String (dataStart) + " claiming "
         + juce::String (dataSize) + " bytes";
}
