#include "model/WriteThroughFileStream.h"

#include "model/WavLayout.h"

#include "FileSizeLimit.h"
#include "ScratchFolders.h"
#include "SmallDisk.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
constexpr int blockSize = 1000, blocks = 20, rate = 44100;

/** Sample values that 16-bit files keep exactly. */
float valueOf (int index)
{
    return (float) ((index % 20000) - 10000) / 32768.0f;
}

struct Written
{
    int blocksAccepted = 0;
    juce::StringArray failures;
};

/** Writes a ramp as a mono 16-bit WAV file through the stream, a block at
    a time, as the recorder's writer does, with the file-size limit (none
    when negative) in force for the whole of it, and the room in hand asked. */
Written writeRamp (const juce::File& file, juce::int64 limit, juce::int64 roomInHand = 0)
{
    Written result;
    std::unique_ptr<FileSizeLimit> limited;

    if (limit >= 0)
        limited = std::make_unique<FileSizeLimit> (limit);

    auto stream = std::make_unique<WriteThroughFileStream> (file, roomInHand);
    EXPECT_TRUE (stream->openedOk());
    stream->onFailure = [&result] (const juce::String& reason) { result.failures.add (reason); };

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer == nullptr)
        return result;

    juce::AudioBuffer<float> block (1, blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            block.setSample (0, i, valueOf (b * blockSize + i));

        result.blocksAccepted += writer->writeFromAudioSampleBuffer (block, 0, blockSize) ? 1 : 0;
    }

    return result;
}
} // namespace

TEST (WriteThroughFileStream, AWavFileCutShortByAFullDiskHoldsExactlyTheWholeSamplesItsHeaderCounts)
{
    ScratchFolders scratch;
    const auto folder = scratch.getFolder ("disk");

    const auto empty = folder.getChildFile ("empty.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new WriteThroughFileStream (empty), rate, 1, 16, {}, 0));
    }
    const auto header = empty.getSize();
    ASSERT_GT (header, 40);

    const struct
    {
        const char* name;
        juce::int64 limit;
        int blocksKept;  // -1: not even the header fits
    } cases[] = {
        { "no limit", -1, blocks },
        { "the header cut", header - 10, -1 },
        { "a block cut at an odd byte", header + 5 * 2 * blockSize + 1001, 5 },
        { "the limit met at a block's end", header + 3 * 2 * blockSize, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name).replace (" ", "-") + ".wav");
        const auto written = writeRamp (file, c.limit);
        const auto layout = WavLayout::of (file);

        // What the writer was told matches what the file holds, and the
        // failure is reported once, with the system's reason.
        if (c.limit < 0)
        {
            EXPECT_TRUE (written.failures.isEmpty());
        }
        else
        {
            ASSERT_EQ (written.failures.size(), 1) << written.failures.joinIntoString ("; ");
            EXPECT_EQ (written.failures[0], "File too large");
            EXPECT_LE (layout.fileSize, c.limit);
        }

        if (c.blocksKept < 0)
        {
            EXPECT_EQ (written.blocksAccepted, 0);
            EXPECT_EQ (layout.dataStart, -1) << "a header cut short is no WAV file: " << layout.describe();
            continue;
        }

        EXPECT_EQ (written.blocksAccepted, c.blocksKept);
        EXPECT_TRUE (layout.headerMatchesFile()) << layout.describe();
        EXPECT_EQ (layout.dataSize, (juce::int64) c.blocksKept * blockSize * 2) << layout.describe();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) c.blocksKept * blockSize);
        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (0, i), valueOf (i)) << "at sample " << i;
    }
}

TEST (WriteThroughFileStream, OnAFullCopyOnWriteDiskTheRoomKeptInHandLetsTheHeaderCountWhatReachedTheDisk)
{
    ScratchFolders scratch;
    constexpr juce::int64 room = 256 * 1024;

    for (const bool keepsRoom : { false, true })
    {
        SCOPED_TRACE (keepsRoom ? "room kept in hand" : "no room kept");

        // Room for the header and about eight of the twenty blocks, beside the room kept.
        const auto folder = scratch.getFolder (keepsRoom ? "kept" : "none");
        SmallDisk disk (folder, (keepsRoom ? room : 0) + 16 * 1024, SmallDisk::Kind::btrfs);

        if (! disk.isMounted())
            GTEST_SKIP() << "No copy-on-write disk to fill: " << disk.getProblem();

        ASSERT_TRUE (disk.getProblem().isEmpty()) << disk.getProblem();
        const auto file = folder.getChildFile ("ramp.wav");
        const auto written = writeRamp (file, -1, keepsRoom ? room : 0);
        const auto layout = WavLayout::of (file);

        ASSERT_EQ (written.failures.size(), 1) << written.failures.joinIntoString ("; ");
        EXPECT_EQ (written.failures[0], "No space left on device");
        ASSERT_GT (written.blocksAccepted, 0);
        ASSERT_LT (written.blocksAccepted, blocks);

        // Without room the disk refuses the header's rewrite too: the fault
        // the room is for, and what makes this disk a fair test of it.
        if (! keepsRoom)
        {
            EXPECT_TRUE (layout.headerHidesFrames()) << layout.describe();
            EXPECT_EQ (layout.framesOnDisk(), (juce::int64) written.blocksAccepted * blockSize) << layout.describe();
            continue;
        }

        EXPECT_TRUE (layout.headerMatchesFile()) << layout.describe();
        EXPECT_EQ (layout.dataSize, (juce::int64) written.blocksAccepted * blockSize * 2) << layout.describe();

        // The room leaves no file behind, and what it took is free again but
        // for the block the header was copied to.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "the filler and the file written";
        EXPECT_GT (disk.getFreeBytes(), room - 16 * 1024);
    }
}
