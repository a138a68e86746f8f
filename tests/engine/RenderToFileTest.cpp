/*
 * Exports drawn gestures with exportAudio(), reads the files back and compares them with the
 * drawing, with live playback or with another export. Tests draw on the fixture's prepared player,
 * call exportAndRead() and inspect the result, reader and samples it returns. Rendering goes in
 * whole blocks, so one second at 48 kHz becomes 94 blocks of 512. The tests also pin down what an
 * export must leave alone: playhead, transport state, mute, device preparation and, when it fails,
 * the files already in the folder.
 */
#include "PlayerFixture.h"

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace
{
using Player = SoundsPlayer;

// Gives the export tests a folder, a steady tone of known level and an export that is read back.
class RenderToFile : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        addReadyTrack (0);
        folder = scratch.getFolder ("renders");
    }

    /** A steady gesture from 0 s to 1 s at 440 Hz and the given amplitude. */
    Gesture* drawSteadyTone (float amplitude = 0.5f)
    {
        auto* gesture = draw ({ { 0.0f, 69.0f }, { 1.0f, 69.0f } });
        auto& envelope = gesture->getAmplitudeEnvelope();
        envelope.clear();
        envelope.addPoint (0.0, amplitude);
        envelope.addPoint (1.0, amplitude);
        return gesture;
    }

    // What one export left behind. The reader stays null and the audio empty when the file cannot
    // be opened, so result has to be checked before either is used.
    struct Rendered
    {
        juce::Result result = juce::Result::ok();
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioBuffer<float> audio;
    };

    Rendered exportAndRead (const juce::String& name, float startSeconds)
    {
        Rendered rendered;
        const auto file = folder.getChildFile (name);
        rendered.result = player->exportAudio (file, startSeconds);

        const juce::SharedResourcePointer<QltAssetManager> audioFormats;
        rendered.reader.reset (audioFormats->createReaderFor (file));

        if (rendered.reader != nullptr)
        {
            const int length = (int) rendered.reader->lengthInSamples;
            rendered.audio.setSize ((int) rendered.reader->numChannels, length);
            rendered.reader->read (&rendered.audio, 0, length, 0, true, true);
        }

        return rendered;
    }

    /** Files in the renders folder, hidden ones included. */
    juce::StringArray listFolder() const
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());

        // The order of a directory search is not defined, so names are sorted to make two listings
        // comparable.
        names.sort (false);
        return names;
    }

    juce::File folder;
};

} // namespace

// The file length is the rest of the piece rounded up to whole blocks of the size given to
// prepareToPlay(). A start at or past the end still succeeds, with zero frames.
TEST_F (RenderToFile, WritesWholeBlocksFromTheStartToTheEndOfThePiece)
{
    drawSteadyTone();   // the piece ends at 1 s: 48000 frames at 48 kHz

    struct Case
    {
        float start;
        int blockSize;
        int frames;
    };

    const Case cases[] = {
        { 0.0f, 512, 94 * 512 },     // 48000 / 512 = 93.75: 94 blocks
        { 0.5f, 512, 47 * 512 },     // 24000 / 512 = 46.875
        { 0.0f, 256, 188 * 256 },
        { 1.0f, 512, 0 },            // nothing left: a file holding only its header
        { 3.0f, 512, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " s, blocks of " + juce::String (c.blockSize));
        player->prepareToPlay (c.blockSize, rate);
        // Read after prepareToPlay(), so that the comparison below measures the export alone.
        const auto playheadBefore = player->getPlayheadSample();
        const auto rendered = exportAndRead ("piece.wav", c.start);
        ASSERT_TRUE (rendered.result.wasOk()) << rendered.result.getErrorMessage();
        ASSERT_NE (rendered.reader, nullptr);

        EXPECT_EQ (rendered.reader->lengthInSamples, c.frames);
        EXPECT_EQ (rendered.reader->sampleRate, rate);
        EXPECT_EQ (rendered.reader->numChannels, 2u);
        EXPECT_EQ (rendered.reader->bitsPerSample, 24u);
        EXPECT_EQ (player->getPlayheadSample(), playheadBefore) << "the rendering gives the playhead back";
        EXPECT_EQ (player->getState(), Player::stopped);
    }
}

TEST_F (RenderToFile, TheFileHoldsTheDrawnPitchAtTheDrawnLevelInEachFormat)
{
    drawSteadyTone (0.5f);

    for (auto* name : { "tone.wav", "tone.aif", "tone.ogg" })
    {
        SCOPED_TRACE (name);
        const auto rendered = exportAndRead (name, 0.0f);
        ASSERT_TRUE (rendered.result.wasOk()) << rendered.result.getErrorMessage();
        ASSERT_EQ (rendered.audio.getNumChannels(), 2);
        ASSERT_GE (rendered.audio.getNumSamples(), 48000);

        // The middle of the gesture, away from its fade-in and fade-out.
        const int start = 4800, length = 38400;
        // Vorbis coding alters the samples, so Ogg gets wider tolerances than WAV and AIFF.
        const bool lossy = juce::String (name).endsWith (".ogg");

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (measureFrequency (rendered.audio, channel, rate, start, length), 440.0, lossy ? 1.0 : 0.05);
            // A sine of amplitude 0.5 has an RMS of about 0.354. The window runs from 0.1 s to 0.9
            // s.
            EXPECT_NEAR (rendered.audio.getRMSLevel (channel, start, length), 0.5 / std::sqrt (2.0), lossy ? 0.01 : 0.001);
        }

        // The gesture ends inside the last block, which fades it out to nothing.
        const int end = rendered.audio.getNumSamples();
        // The last block covers frames 47616 to 48127, and its gain falls to zero over those 512.
        // In the final 32 it is at most 32 / 512 = 1/16, so an amplitude of 0.5 stays below about
        // 0.031.
        EXPECT_LT (rendered.audio.getMagnitude (0, end - 32, 32), lossy ? 0.05f : 0.5f * 32 / 512);
    }
}

TEST_F (RenderToFile, TheFileHoldsWhatPlaybackPlays)
{
    // A glide with a changing amplitude, so that any difference in time shows.
    const auto drawGlide = [this]
    {
        auto* gesture = draw ({ { 0.2f, 55.0f }, { 0.6f, 80.0f }, { 1.1f, 62.0f } });
        auto& envelope = gesture->getAmplitudeEnvelope();
        envelope.clear();
        envelope.addPoint (0.0, 0.1);
        envelope.addPoint (0.4, 0.9);
        envelope.addPoint (1.0, 0.3);
    };

    drawGlide();
    // Playback starts at 0.1 s, as the export below does, so that sample i is the same moment in
    // both buffers.
    player->setPlayheadPosition (0.1);
    player->setState (Player::playing);
    juce::AudioBuffer<float> played (2, 0);
    // 100 blocks of 512 make 51200 samples, enough for the 48000 compared below.
    render (100, &played);
    player->stop (0);

    // A fresh voice (voices keep their phase) renders the same piece to a file.
    mediator->getGestures().clear (true);
    drawGlide();
    const auto rendered = exportAndRead ("glide.wav", 0.1f);
    ASSERT_TRUE (rendered.result.wasOk());
    ASSERT_GE (rendered.audio.getNumSamples(), 48000);
    // Keeps two silent buffers from passing as equal.
    ASSERT_GT (played.getMagnitude (0, 0, 48000), 0.5f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 48000; ++i)
            ASSERT_NEAR (rendered.audio.getSample (channel, i), played.getSample (channel, i), 1.0e-6f) << i;
}

TEST_F (RenderToFile, TheLiveMuteNeverReachesTheFile)
{
    // M silences what the device plays; the file holds the piece all the same.
    drawSteadyTone (0.5f);
    player->perform (juce::ApplicationCommandTarget::InvocationInfo (Player::muteCommand));
    ASSERT_TRUE (player->isMuted());

    const auto rendered = exportAndRead ("muted.wav", 0.0f);
    ASSERT_TRUE (rendered.result.wasOk()) << rendered.result.getErrorMessage();
    ASSERT_GE (rendered.audio.getNumSamples(), 48000);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (rendered.audio.getRMSLevel (channel, 4800, 38400), 0.5 / std::sqrt (2.0), 0.001);

    EXPECT_TRUE (player->isMuted()) << "the monitoring stays muted after the render";
}

TEST_F (RenderToFile, AFailedRenderingSaysSoAndLeavesTheTargetAsItWas)
{
    drawSteadyTone();
    ChangeCount changes (*player);

    const auto existing = folder.getChildFile ("precious.wav");
    ASSERT_TRUE (existing.replaceWithText ("a file the user keeps"));

    struct Case
    {
        const char* what;
        const char* reason;     // part of the message
        juce::File target;
        // before creates the condition that makes the export fail and after removes it; either may
        // be empty.
        std::function<void()> before, after;
    };

    // A full disk is imitated by a limit on file size. It applies to the whole process, so the
    // present limit is kept here for the case to restore.
    rlimit original {};
    getrlimit (RLIMIT_FSIZE, &original);

    folder.getChildFile ("in the way.wav").createDirectory();

    // The piece needs 48128 * 2 * 3 = 288768 bytes as 24-bit stereo, far more than the 64 KiB
    // limit, so writing fails partway. Crossing the limit raises SIGXFSZ, which by default ends
    // the process; with the signal ignored, the write returns an error instead. The other cases
    // fail through the target's name or place alone.
    const Case cases[] = {
        { "an extension no format knows", "\".xyz\"", folder.getChildFile ("precious.xyz"), {}, {} },
        { "a folder that does not exist", "does not exist", folder.getChildFile ("missing/piece.wav"), {}, {} },
        { "a folder where the file should be", "in the way", folder.getChildFile ("in the way.wav"), {}, {} },
        { "a full disk", "disk full", existing,
          [] { std::signal (SIGXFSZ, SIG_IGN); const rlimit small { 64 * 1024, RLIM_INFINITY }; setrlimit (RLIMIT_FSIZE, &small); },
          [original] { setrlimit (RLIMIT_FSIZE, &original); } },
    };

    folder.getChildFile ("precious.xyz").replaceWithText ("not audio, but the user's");
    // Listed once the last prepared file exists, so that any extra name found later comes from an
    // export.
    const auto filesBefore = listFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int changesBefore = changes.count;

        if (c.before)
            c.before();

        const auto result = player->exportAudio (c.target, 0.0f);

        if (c.after)
            c.after();

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.target.getFullPathName())) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_EQ (player->getState(), Player::stopped);
        EXPECT_EQ (existing.loadFileAsString(), "a file the user keeps");
        EXPECT_EQ (folder.getChildFile ("precious.xyz").loadFileAsString(), "not audio, but the user's");
        EXPECT_TRUE (folder.getChildFile ("in the way.wav").isDirectory());
        EXPECT_EQ (listFolder(), filesBefore) << "no temporary file is left behind";

        // The change message arrives through the message loop, so the loop is pumped for up to a
        // second. The wait ends at the first change; the next check requires exactly one per
        // failure.
        MessagePump::until ([&] { return changes.count > changesBefore; }, 1000);
        EXPECT_EQ (changes.count, changesBefore + 1);
    }

    // With room on the disk the same target is replaced.
    const auto rendered = exportAndRead ("precious.wav", 0.0f);
    EXPECT_TRUE (rendered.result.wasOk());
    EXPECT_EQ (rendered.reader->lengthInSamples, 94 * 512);
}

// Here the export falls back to 48 kHz and blocks of 512, while the player goes on reporting 0 for
// both.
TEST_F (RenderToFile, WithoutADeviceItRendersAt48kHzAndLeavesThePlayerUnprepared)
{
    // A player that no device has prepared.
    TestApplication::get().player = nullptr;
    mediator->getGestures().clear (true);
    // The old player goes before its successor is built; assigning over it would have both alive
    // for a moment.
    player.reset();
    player = std::make_unique<SoundsPlayer> (devices, formats);
    TestApplication::get().player = player.get();
    addReadyTrack (0);
    drawSteadyTone();
    ASSERT_EQ (player->getSampleRate(), 0.0);

    const auto rendered = exportAndRead ("unprepared.wav", 0.0f);
    ASSERT_TRUE (rendered.result.wasOk()) << rendered.result.getErrorMessage();
    EXPECT_EQ (rendered.reader->sampleRate, 48000.0);
    EXPECT_EQ (rendered.reader->lengthInSamples, 94 * 512);
    EXPECT_NEAR (measureFrequency (rendered.audio, 0, 48000.0, 4800, 38400), 440.0, 0.05);
    EXPECT_EQ (player->getSampleRate(), 0.0);
    EXPECT_EQ (player->getBlockSize(), 0);
}

TEST_F (RenderToFile, AfterTheDeviceReleasedItsResourcesEveryTrackIsInTheFile)
{
    // Track 0 sounds in the first half second, track 1 in the second.
    addReadyTrack (1);
    auto* first = draw ({ { 0.0f, 69.0f }, { 0.5f, 69.0f } });
    auto* second = draw ({ { 0.5f, 76.0f }, { 1.0f, 76.0f } });
    first->assignToTrack (0);
    second->assignToTrack (1);

    // The device lets go before the export, so the export itself has to make both tracks ready.
    player->releaseResources();

    const auto rendered = exportAndRead ("released.wav", 0.0f);
    ASSERT_TRUE (rendered.result.wasOk()) << rendered.result.getErrorMessage();
    ASSERT_GE (rendered.audio.getNumSamples(), 48000);
    // The windows lie clear of the change at 0.5 s: 0.1 s to 0.4 s for track 0, 0.6 s to 0.9 s for
    // track 1.
    EXPECT_NEAR (measureFrequency (rendered.audio, 0, rate, 4800, 14400), 440.0, 0.5);
    EXPECT_NEAR (measureFrequency (rendered.audio, 0, rate, 28800, 14400), midicsToHertz (76.0), 0.5);
    EXPECT_GT (rendered.audio.getRMSLevel (1, 28800, 14400), 0.1f) << "the second track is missing";

    // The player is left as the device left it: released, its rate remembered.
    EXPECT_EQ (player->getMixer().getLastSampleRate(), 0.0);
    EXPECT_EQ (player->getSampleRate(), rate);
}

TEST_F (RenderToFile, TheDeviceNeverRendersWhileTheFileIs)
{
    const auto drawPiece = [this] { draw ({ { 0.0f, 69.0f }, { 1.0f, 72.0f } }); };
    drawPiece();
    const auto reference = exportAndRead ("reference.wav", 0.0f);
    ASSERT_TRUE (reference.result.wasOk());

    // Drawing anew gives the second export a fresh voice; a used one keeps its phase, and the
    // samples would differ from the reference.
    mediator->getGestures().clear (true);
    drawPiece();

    // The device keeps asking for blocks all along. Its blocks leave the voices
    // and graphs alone while the file renders, so the file comes out the same.
    std::atomic<int> blocksDuringExport { 0 }, loudBlocksDuringExport { 0 };

    // The callback refers to the counters, so they are declared first and outlive the thread. They
    // are atomic because the rendering's hook reads one while the device thread writes it.
    RenderingThread device (*player, blockSize, [&] (juce::AudioBuffer<float>& block) {
        const bool exportingBefore = player->isExporting();
        player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));

        // Only a block with the export running both before and after it counts; one that straddles
        // the start or end proves nothing.
        if (exportingBefore && player->isExporting())
        {
            ++blocksDuringExport;

            if (block.getMagnitude (0, blockSize) > 0.0f)
                ++loudBlocksDuringExport;
        }
    });

    // The rendering's first block waits (within reason) until the device has
    // asked for a few blocks of its own, so that the two surely overlap.
    HookProcessor waitForDevice ([&] {
        // Gives up after 2000 sleeps of 1 ms, so a stalled device fails the count check below
        // instead of hanging the test. Once ten blocks are counted, later calls return at once.
        for (int i = 0; i < 2000 && blocksDuringExport < 10; ++i)
            juce::Thread::sleep (1);
    });
    player->getMixer().addInputProcessor (&waitForDevice, false);

    const auto rendered = exportAndRead ("during.wav", 0.0f);
    // The device thread stops before the mixer changes, and the hook, a local object, leaves the
    // mixer before it is destroyed.
    device.stop();
    player->getMixer().removeInputProcessor (&waitForDevice);

    ASSERT_TRUE (rendered.result.wasOk());
    EXPECT_GE (blocksDuringExport.load(), 10);
    EXPECT_EQ (loudBlocksDuringExport.load(), 0);
    ASSERT_EQ (rendered.audio.getNumSamples(), reference.audio.getNumSamples());

    for (int i = 0; i < rendered.audio.getNumSamples(); ++i)
        ASSERT_EQ (rendered.audio.getSample (0, i), reference.audio.getSample (0, i)) << i;
}
