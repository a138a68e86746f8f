/*
 * Tests AudioMosaic, which analyses a sound in a job on a thread pool: it reads the sound, brings
 * it to the player's rate, sorts its frames into silent, onset and tonal segments and follows its
 * pitch. Most tests write a synthesised sound to a file, open a reader on it and hand that to a
 * new AudioMosaic, then pump messages until the state is final and the job is gone. TestReader can
 * stop the job inside a read, which lets a test look at a state in the middle. Later tests render
 * grains from the analysed buffer, damage encoded files byte by byte and check the normalised
 * pitch curve.
 */
#include "engine/analysis/AudioMosaic.h"
#include "model/AssetReference.h"
#include "model/DeliveredSound.h"
#include "model/QltAssetManager.h"
#include "AnalysisTestSignals.h"
#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace AnalysisTestSignals;

namespace
{
// An upper limit for each wait, so that a job which hangs makes a test fail instead of blocking
// the run.
constexpr int analysisTimeoutMs = 120000;

/** A reader over another one that can hold back its reads, or fail them. */
class TestReader : public juce::AudioFormatReader
{
public:
    // The base class gets no stream, since the samples come from the inner reader. The fields that
    // describe the sound have to be copied, because they are read from this object and not from
    // the one inside.
    explicit TestReader (std::unique_ptr<juce::AudioFormatReader> sourceReader)
        : juce::AudioFormatReader (nullptr, "Test"), source (std::move (sourceReader))
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
    }

    /** A reader that claims whatever a corrupt header might claim, and fails to read. */
    TestReader (double rate, juce::int64 length, unsigned int channels)
        : juce::AudioFormatReader (nullptr, "Broken")
    {
        // There is no inner reader here, so reads must fail; only the claimed rate, length and
        // channels can be looked at.
        sampleRate = rate;
        lengthInSamples = length;
        numChannels = channels;
        usesFloatingPointData = true;
        failReads = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Signalled before the wait at the gate, so a test that has seen it knows that the job is
        // inside a read and stays there until the gate opens.
        entered.signal();
        if (holdReads)
            gate.wait();

        if (failReads || source == nullptr)
            return false;

        return source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

    std::unique_ptr<juce::AudioFormatReader> source;
    // Atomic because the test's thread sets them while a pool thread is reading.
    std::atomic<bool> holdReads { false }, failReads { false };
    // The gate is reset by hand only, so once opened it lets all later reads through too. The
    // other event resets itself after one successful wait.
    juce::WaitableEvent entered, gate { true };
};

// A plain int is enough: a ChangeBroadcaster calls its listeners on the message thread, which is
// the one the tests pump.
struct MessageCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

std::vector<float> silence (int length) { return std::vector<float> ((size_t) length, 0.0f); }

class AnalysedSample : public testing::Test
{
protected:
    juce::File write (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate)
    {
        // A failed write is reported with EXPECT, as ASSERT can only be used in functions that
        // return void.
        auto file = scratch.getFolder ("sounds").getChildFile (name);
        EXPECT_TRUE (writeWav (file, channels, rate));
        return file;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        // For a file that no registered format recognises the result is null. It is passed on as
        // it is, and the test of corrupt files relies on that.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    // Failure counts as an end too; otherwise a sound that cannot be read would keep its test
    // waiting for the whole timeout.
    static bool finished (const AudioMosaic& m) { return m.isAnalysed() || m.hasFailed(); }

    AudioMosaic::Ptr analyse (std::unique_ptr<juce::AudioFormatReader> reader, double rate = 48000.0,
                              const juce::String& path = "%*%/test.wav")
    {
        // The mosaic takes over the reader. The wait asks for a final state and also for no
        // pending job, so the caller gets a sample that no pool thread is still working on.
        AudioMosaic::Ptr mosaic = new AudioMosaic (path, reader.release(), pool, rate);
        EXPECT_TRUE (MessagePump::until ([&] { return finished (*mosaic) && ! mosaic->isJobPending(); }, analysisTimeoutMs));
        return mosaic;
    }

    AudioMosaic::Ptr analyse (const juce::File& file, double rate = 48000.0) { return analyse (open (file), rate); }

    /** The envelope's points inside tonal segments, away from their first and last points. */
    static std::vector<Envelope<int, double>::Point> tonalPoints (const AudioMosaic& m)
    {
        // A point near the edge of a segment is measured on a block that also covers some of the
        // neighbouring sound, so a margin is left out. In a tonal segment from 10240 to 20479 the
        // points from 12289 to 19454 are kept.
        std::vector<Envelope<int, double>::Point> points;
        for (auto* segment : m.getSegments())
            if (segment->getKind() == FrameKind::tonal)
                for (auto& p : m.getPitchEnvelope().getPoints())
                    if (p.x > segment->getStartSample() + 2048 && p.x < segment->getEndSample() - 1024)
                        points.push_back (p);
        return points;
    }

    ScratchFolders scratch;
    // Declared after the scratch folders and therefore destroyed before them, so jobs end before
    // the folders they read from are given up.
    juce::ThreadPool pool { 2 };
};
} // namespace

TEST_F (AnalysedSample, HeldNoteGoesThroughLoadingLoadedAnalysedAndTellsItsListeners)
{
    const int n = 8 * 48000;
    auto left = sine (440.0, 48000.0, n, 0.7f);
    auto file = write ("held.wav", { left, left }, 48000.0);

    auto reader = std::make_unique<TestReader> (open (file));
    auto* gated = reader.get();
    // Has to be set before the mosaic is made, since its job may start reading at once.
    gated->holdReads = true;

    AudioMosaic::Ptr mosaic = new AudioMosaic ("%UserSounds%/held.wav", reader.release(), pool, 48000.0);
    MessageCounter messages;
    mosaic->addChangeListener (&messages);

    // Nothing but the constructor's values before the analysis.
    EXPECT_EQ (mosaic->getPath(), "%UserSounds%/held.wav");
    // These values are known from the reader's header. The job is held at its first read, so
    // nothing below can come from an analysis.
    EXPECT_EQ (mosaic->getLengthInSamples(), n);
    EXPECT_DOUBLE_EQ (mosaic->getLengthInSeconds(), 8.0);
    EXPECT_EQ (mosaic->getSampleRate(), 48000.0);
    EXPECT_FALSE (mosaic->isAnalysed());
    EXPECT_EQ (mosaic->getMidiRange(), juce::Range<double>());

    // Once a read has been entered the job is surely running, so the state must be loading and
    // cannot change until the gate opens.
    ASSERT_TRUE (gated->entered.wait (analysisTimeoutMs));
    EXPECT_EQ (mosaic->getState(), AudioMosaic::loading);

    // Record every state the sample passes through once the reads may go on.
    std::vector<int> seen { mosaic->getState() };
    std::atomic<bool> recording { true };
    // While this thread runs it alone touches the list; the test's thread uses it again only after
    // the join. The states are polled, so the recorder can only see one that lasts for a while,
    // and analysing eight seconds of sound gives it that time.
    std::thread recorder ([&]
    {
        while (recording)
        {
            const int s = mosaic->getState();
            if (s != seen.back())
                seen.push_back (s);
            std::this_thread::yield();
        }
    });

    gated->holdReads = false;
    gated->gate.signal();
    const bool done = MessagePump::until ([&] { return mosaic->isAnalysed() && messages.count > 0; }, analysisTimeoutMs);
    // The recorder is stopped and joined before the result is asserted. A failing ASSERT leaves
    // the function, and destroying a thread that can still be joined ends the whole program.
    recording = false;
    recorder.join();
    ASSERT_TRUE (done);
    // The last change may have come after the recorder's final look.
    if (mosaic->getState() != seen.back())
        seen.push_back (mosaic->getState());

    // The numbers are loading, loaded and analysed, each seen once and in this order.
    EXPECT_EQ (seen, (std::vector<int> { 1, 2, 3 }));
    MessagePump::deliverPosted();   // a second message would have come by now
    EXPECT_EQ (messages.count, 1);
    mosaic->removeChangeListener (&messages);

    // At the player's rate the analysed sound has one sample more than the file.
    EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), n + 1);
    EXPECT_EQ (mosaic->getAnalysedBuffer().getNumChannels(), 2);

    const auto range = mosaic->getMidiRange();
    EXPECT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd()));
    // The range is at least three midics wide even for a held note; the small allowance is for
    // rounding.
    EXPECT_GE (range.getLength(), 3.0 - 1.0e-9);
    EXPECT_TRUE (range.contains (69.0));

    for (auto& p : mosaic->getPitchEnvelope().getPoints())
        ASSERT_TRUE (std::isfinite (p.y) && p.y > 0.0) << p.x;

    const auto points = tonalPoints (*mosaic);
    // Eight seconds are 375 steps of 1024 samples. Asking for more than 300 points keeps the loop
    // below from passing on an empty or very thin list.
    ASSERT_GT (points.size(), 300u);
    for (auto& p : points)
        ASSERT_LT (std::abs (centsBetween (p.y, 440.0)), 10.0) << p.x;
}

TEST_F (AnalysedSample, SinesFromFiftyHertzToTwoKilohertzAreTrackedWithinTenCents)
{
    // Written at 44.1 kHz and analysed at 48 kHz, so the resampling is part of it.
    for (double hz : { 50.0, 73.4, 110.0, 261.6, 440.0, 987.8, 1500.0, 2000.0 })
    {
        SCOPED_TRACE (hz);
        // A tenth of a second of silence comes first, so the tone starts inside the sound and not
        // at its edge.
        auto tone = silence (4410);
        append (tone, sine (hz, 44100.0, 44100, 0.6f));
        auto mosaic = analyse (write ("tone.wav", { tone }, 44100.0), 48000.0);
        ASSERT_TRUE (mosaic->isAnalysed());

        const int n = (int) tone.size();
        // The 4410 + 44100 = 48510 samples are divided by 44100 / 48000, which gives 52800, and
        // one is added.
        EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), (int) (n / (44100.0 / 48000.0) + 1.0));

        const auto points = tonalPoints (*mosaic);
        ASSERT_GT (points.size(), 30u);
        for (auto& p : points)
            ASSERT_LT (std::abs (centsBetween (p.y, hz)), 10.0) << p.x;

        EXPECT_GE (mosaic->getMidiRange().getLength(), 3.0 - 1.0e-9);
        EXPECT_TRUE (mosaic->getMidiRange().contains (midicsOf (hz)));
    }
}

TEST_F (AnalysedSample, SweepIsFollowed)
{
    // Two octaves in three seconds are 2400 / 3 = 800 cents a second, about 17 cents over 1024
    // samples. That is why the points may be 40 cents off here and only 10 for a steady tone.
    const double rate = 48000.0;
    const int n = 3 * 48000;
    auto mosaic = analyse (write ("sweep.wav", { sweep (200.0, 800.0, rate, n, 0.6f) }, rate));
    ASSERT_TRUE (mosaic->isAnalysed());

    const auto points = tonalPoints (*mosaic);
    ASSERT_GT (points.size(), 100u);
    double previous = 0.0;

    for (auto& p : points)
    {
        // The point at x describes the tracker block centred on x.
        const double expected = 200.0 * std::pow (4.0, juce::jlimit (0.0, 1.0, (double) p.x / (n - 1)));
        // Halfway through the sound the expected pitch is 200 * 4^0.5 = 400 Hz. The position is
        // limited to 0 to 1 because a point may lie outside the samples of the file.
        ASSERT_LT (std::abs (centsBetween (p.y, expected)), 40.0) << p.x;
        // The glide only rises, so each point may fall back by no more than 1 Hz. This catches a
        // jump to a lower octave in the middle.
        EXPECT_GE (p.y, previous - 1.0) << p.x;
        previous = p.y;
    }
}

TEST_F (AnalysedSample, SilenceAndNoiseStayUnvoiced)
{
    const std::pair<const char*, std::vector<float>> sounds[] = {
        { "silence", silence (48000) },
        { "noise", whiteNoise (96000, 0.8f) },
    };

    for (auto& [name, samples] : sounds)
    {
        SCOPED_TRACE (name);
        auto mosaic = analyse (write (juce::String (name) + ".wav", { samples }, 48000.0));
        ASSERT_TRUE (mosaic->isAnalysed());
        // Without a segment the loop below would check nothing and pass.
        ASSERT_FALSE (mosaic->getSegments().isEmpty());

        for (auto* segment : mosaic->getSegments())
            for (auto& frame : segment->getFrames())
                EXPECT_NE (frame.kind, FrameKind::tonal) << frame.startSample;

        // Unvoiced sounds still have an envelope, and its values must stay between 50 and 2000 Hz,
        // so that whoever reads it finds a usable frequency.
        for (auto& p : mosaic->getPitchEnvelope().getPoints())
            ASSERT_TRUE (std::isfinite (p.y) && p.y >= 50.0 && p.y <= 2000.0);

        EXPECT_TRUE (std::isfinite (mosaic->getMidiRange().getStart()));
        // With no pitch found the range shrinks to its smallest width, three midics.
        EXPECT_NEAR (mosaic->getMidiRange().getLength(), 3.0, 1.0e-9);
    }
}

TEST_F (AnalysedSample, OnsetsMarkClicksAndNoteStarts)
{
    // Bursts start 100 samples into a frame, so that frame is the first noisy one;
    // frame f of the analysis covers samples (f - 1) * 1024 ... f * 1024 - 1.
    const int frame = 1024, into = 100;
    // The silence ends at sample 8 * 1024 + 100 = 8292, and frame 9 covers 8192 to 9215, so it is
    // the first frame with noise in it.
    std::vector<float> sound = silence (8 * frame + into);                  // frames 1 .. 8 silent
    append (sound, whiteNoise (5 * frame, 0.9f, 1));                       // a click: noisy from frame 9
    append (sound, silence (10 * frame));
    // The second burst starts at 23 * 1024 + 100 = 23652, inside frame 24, which covers 23552 to
    // 24575.
    append (sound, whiteNoise (5 * frame, 0.9f, 2));                       // a note's start: noise from frame 24 ...
    append (sound, sine (330.0, 48000.0, 20 * frame, 0.8f));               // ... then its tone
    append (sound, silence (8 * frame));

    auto mosaic = analyse (write ("onsets.wav", { sound }, 48000.0));
    ASSERT_TRUE (mosaic->isAnalysed());

    std::vector<int> kinds;
    for (auto* segment : mosaic->getSegments())
        for (auto& f : segment->getFrames())
            kinds.push_back (f.kind);

    // Only the first frame of a run of onset frames is noted, so a burst several frames long
    // counts once.
    std::vector<int> onsetStarts;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == FrameKind::onset && (i == 0 || kinds[i - 1] != FrameKind::onset))
            onsetStarts.push_back ((int) i);

    EXPECT_EQ (onsetStarts, (std::vector<int> { 9, 24 }));
    EXPECT_EQ (kinds[0], FrameKind::silent);
    EXPECT_EQ (kinds[5], FrameKind::silent);
    // Frame 35 covers samples 34816 to 35839, well inside the tone, which runs from 28772 to
    // 49251.
    EXPECT_EQ (kinds[35], FrameKind::tonal);
    EXPECT_EQ (kinds[kinds.size() - 3], FrameKind::silent);

    // Segments tile the frames without gaps, from the frame before the sound on.
    const auto& segments = mosaic->getSegments();
    EXPECT_EQ (segments[0]->getStartSample(), -1024);
    EXPECT_EQ (segments[0]->getKind(), FrameKind::silent);
    for (int i = 1; i < segments.size(); ++i)
    {
        // The end sample still belongs to its segment, so the next one starts one later.
        EXPECT_EQ (segments[i]->getStartSample(), segments[i - 1]->getEndSample() + 1);
        EXPECT_EQ (segments[i]->getKind(), segments[i]->getFrame (0).kind);
    }
}

TEST_F (AnalysedSample, ShortSoundsGiveTheirFramesAndOneSilentSegment)
{
    struct Case { int fileSamples; int frames; };
    // A file at the player's rate gives one sample more.
    const Case cases[] = { { 1, 2 }, { 1023, 2 }, { 1024, 3 } };

    // Frame 0 lies before the sound and each further one holds up to 1024 samples. A file of 1023
    // samples becomes 1024 and just fills frame 1; one of 1024 becomes 1025 and needs frame 2.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fileSamples);
        auto mosaic = analyse (write ("short.wav", { silence (c.fileSamples) }, 48000.0));
        ASSERT_TRUE (mosaic->isAnalysed());
        EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), c.fileSamples + 1);

        ASSERT_EQ (mosaic->getSegments().size(), 1);
        auto* segment = mosaic->getSegments()[0];
        EXPECT_EQ (segment->getNumFrames(), c.frames);
        EXPECT_EQ (segment->getStartSample(), -1024);
        EXPECT_EQ (segment->getEndSample(), (c.frames - 1) * 1024 - 1);
        EXPECT_EQ (segment->getKind(), FrameKind::silent);

        const auto range = mosaic->getMidiRange();
        // The envelope of a silent sound stays at 50 Hz, about midic 31.35, and the smallest range
        // of three midics is laid evenly around it.
        EXPECT_NEAR (range.getStart(), midicsOf (50.0) - 1.5, 1.0e-9);
        EXPECT_NEAR (range.getEnd(), midicsOf (50.0) + 1.5, 1.0e-9);
    }

    auto single = analyse (write ("single.wav", { silence (1) }, 48000.0));
    // The envelope reaches past the end of so short a sound: two analysed samples, yet the points
    // go from 0 to 1024.
    const auto& points = single->getPitchEnvelope().getPoints();
    ASSERT_GE (points.size(), 2);
    EXPECT_EQ (points.getFirst().x, 0);
    EXPECT_EQ (points.getLast().x, 1024);
    EXPECT_DOUBLE_EQ (points.getFirst().y, 50.0);

    // A file without a single sample holds nothing to analyse.
    auto empty = analyse (write ("empty.wav", { silence (0) }, 48000.0));
    EXPECT_TRUE (empty->hasFailed());
    EXPECT_TRUE (empty->getReadProblem().isNotEmpty());
}

TEST_F (AnalysedSample, WithoutAPlayerRateAnalysesAtFortyEightKilohertz)
{
    const int n = 22050;
    auto file = write ("rate.wav", { sine (220.0, 22050.0, n) }, 22050.0);

    // The file's own rate is 22050, so a sample rate of 48000 can only be the fallback and not the
    // rate of the file.
    for (double rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        auto mosaic = analyse (file, rate);
        ASSERT_TRUE (mosaic->isAnalysed());
        EXPECT_EQ (mosaic->getSampleRate(), 48000.0);
        EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), (int) (n / (22050.0 / 48000.0) + 1.0));
        // At 48 kHz, sample 24000 is the middle of the one-second tone, far from both ends.
        EXPECT_LT (std::abs (centsBetween (mosaic->getPitchEnvelope().getValueAt (24000), 220.0)), 10.0);
    }
}

TEST_F (AnalysedSample, CorruptAndUnreadableFilesFail)
{
    auto folder = scratch.getFolder ("bad");
    auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF this is not a sound at all");

    // Each entry makes its reader only when its turn comes, as the mosaic takes the reader over.
    // The last one claims 2^30 samples in 64 channels; at four bytes each that is 256 GiB before
    // any change of rate.
    struct Case { const char* name; std::function<std::unique_ptr<juce::AudioFormatReader>()> reader; };
    const Case cases[] = {
        { "no reader", [] { return nullptr; } },
        { "not a sound", [&] { return open (garbage); } },
        { "unreadable data", [&] { return std::make_unique<TestReader> (48000.0, 48000, 2); } },
        { "no channels", [&] { return std::make_unique<TestReader> (48000.0, 48000, 0); } },
        { "no sample rate", [&] { return std::make_unique<TestReader> (0.0, 48000, 1); } },
        { "absurd length", [&] { return std::make_unique<TestReader> (48000.0, (juce::int64) 1 << 40, 2); } },
        { "more than memory holds", [&] { return std::make_unique<TestReader> (8000.0, (juce::int64) 1 << 30, 64); } },
    };

    // One pool thread, held until the listener is in place.
    juce::ThreadPool single (1);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This job occupies the only pool thread, so the mosaic's job cannot start, and cannot
        // send its message, before the listener is added. The event outlives the job that refers
        // to it, because the loop waits for the mosaic's job, which runs after it.
        juce::WaitableEvent listening;
        single.addJob ([&listening] { listening.wait (10000); });
        AudioMosaic::Ptr mosaic = new AudioMosaic ("%*%/bad.wav", c.reader().release(), single, 48000.0);
        MessageCounter messages;
        mosaic->addChangeListener (&messages);
        listening.signal();
        ASSERT_TRUE (MessagePump::until ([&] { return finished (*mosaic) && ! mosaic->isJobPending(); }, analysisTimeoutMs));
        // The result is not checked here, as the count is compared below. Delivering what is still
        // posted afterwards would bring out a second message.
        MessagePump::until ([&] { return messages.count > 0; });   // the failure is told through the message loop
        MessagePump::deliverPosted();

        EXPECT_EQ (mosaic->getState(), AudioMosaic::failed);
        EXPECT_FALSE (mosaic->isAnalysed());
        EXPECT_EQ (messages.count, 1) << "the failure is told once";
        EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), 0);
        EXPECT_TRUE (mosaic->getSegments().isEmpty());
        // Without segments there is no index to give, so the answer is -1 for any position.
        EXPECT_EQ (mosaic->getSegmentIndexAt (0.5f), -1);
        mosaic->removeChangeListener (&messages);
    }
}

TEST_F (AnalysedSample, NonFiniteSamplesOfADamagedFileAreSilenced)
{
    auto tone = sine (440.0, 48000.0, 48000, 0.6f);
    // The step is odd, so the index alternates between even and odd: sample 700 becomes infinite,
    // 5699 NaN, 10698 infinite and so on.
    for (size_t i = 700; i < tone.size(); i += 4999)
        tone[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    auto file = scratch.getFolder ("sounds").getChildFile ("damaged.wav");
    // 32 bits are needed because only float samples can hold NaN or infinity.
    ASSERT_TRUE (writeWav (file, { tone }, 48000.0, 32));
    auto mosaic = analyse (file);
    ASSERT_TRUE (mosaic->isAnalysed());

    const auto& buffer = mosaic->getAnalysedBuffer();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;

    for (auto& p : mosaic->getPitchEnvelope().getPoints())
        ASSERT_TRUE (std::isfinite (p.y) && p.y > 0.0);
    EXPECT_TRUE (mosaic->getMidiRange().contains (69.0));
}

TEST_F (AnalysedSample, QuittingDuringAnAnalysisEndsCleanly)
{
    // A minute of sound keeps a job busy long enough to be interrupted.
    auto file = write ("long.wav", { sweep (100.0, 1000.0, 48000.0, 60 * 48000, 0.5f) }, 48000.0);

    // Shut-down while the sound is being read: the pool goes first, the sample outlives it.
    {
        // A pool of its own can be destroyed while the mosaic is still there, which the shared
        // pool of the fixture cannot.
        auto ownPool = std::make_unique<juce::ThreadPool> (1);
        auto reader = std::make_unique<TestReader> (open (file));
        auto* gated = reader.get();
        gated->holdReads = true;
        AudioMosaic::Ptr mosaic = new AudioMosaic ("%*%/long.wav", reader.release(), *ownPool, 48000.0);
        ASSERT_TRUE (gated->entered.wait (analysisTimeoutMs));

        // The request to stop has to come before the gate opens, so the job finds it as soon as
        // the held read returns. Opening the gate first would let the job run on into the
        // analysis.
        ownPool->removeAllJobs (true, 0); // ask the running job to stop, without waiting
        gated->holdReads = false;
        gated->gate.signal();
        ownPool.reset();

        EXPECT_FALSE (mosaic->isJobPending()); // stopped and deleted by its pool, not killed
        // A load that was interrupted leaves no trace: the state is back at idle and the buffer is
        // empty.
        EXPECT_EQ (mosaic->getState(), AudioMosaic::idle);
        EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), 0);
    }

    // Shut-down during the analysis proper.
    {
        auto ownPool = std::make_unique<juce::ThreadPool> (1);
        AudioMosaic::Ptr mosaic = new AudioMosaic ("%*%/long.wav", open (file).release(), *ownPool, 48000.0);
        // Waits for loaded or anything later, since the state may have moved on between two looks
        // at it.
        ASSERT_TRUE (MessagePump::until ([&] { return mosaic->getState() >= AudioMosaic::loaded; }, analysisTimeoutMs));
        ownPool.reset();

        EXPECT_FALSE (mosaic->isJobPending());
        // Both outcomes are right, as the stop can come before or after the end of the analysis.
        // What must not happen is a half result: while the state is loaded there are no segments
        // and no range.
        if (mosaic->getState() == AudioMosaic::loaded)
        {
            EXPECT_TRUE (mosaic->getSegments().isEmpty());
            EXPECT_EQ (mosaic->getMidiRange(), juce::Range<double>());
        }
        else
        {
            EXPECT_EQ (mosaic->getState(), AudioMosaic::analysed);
        }
    }

    // The last reference goes while the job runs: the sample stops it and waits.
    {
        AudioMosaic::Ptr mosaic = new AudioMosaic ("%*%/long.wav", open (file).release(), pool, 48000.0);
        ASSERT_TRUE (MessagePump::until ([&] { return mosaic->getState() != AudioMosaic::idle; }, analysisTimeoutMs));
        // Dropping the reference has to return only after the job has ended, because that job
        // works on the object being destroyed.
        mosaic = nullptr;
    }

    // A sample whose job is still queued behind others is simply taken off the queue.
    {
        juce::ThreadPool single (1);
        AudioMosaic::Ptr first = new AudioMosaic ("%*%/a.wav", open (file).release(), single, 48000.0);
        // The single thread is taken by the first sample's job, so this one waits in the queue. It
        // is dropped first, while it is still behind the other.
        AudioMosaic::Ptr second = new AudioMosaic ("%*%/b.wav", open (file).release(), single, 48000.0);
        second = nullptr;
        first = nullptr;
    }

    // The shared pool still serves new samples.
    auto after = analyse (write ("after.wav", { sine (330.0, 48000.0, 24000) }, 48000.0));
    EXPECT_TRUE (after->isAnalysed());
}

TEST_F (AnalysedSample, GrainsFollowTheTargetPitchAndThePositionInTheSound)
{
    // A mono 220 Hz tone for the first half, silence for the second, at 96 kHz:
    // positions map onto the analysed (48 kHz) buffer, not onto the file's samples.
    const int n = 96000 * 2;
    // The file has 192000 samples but the analysed buffer only about half as many. A position
    // wrongly scaled by the file's samples would land far beyond the place meant.
    auto sound = sine (220.0, 96000.0, n / 2, 0.7f);
    append (sound, silence (n / 2));
    auto mosaic = analyse (write ("grain.wav", { sound }, 96000.0));
    ASSERT_TRUE (mosaic->isAnalysed());

    const auto& segments = mosaic->getSegments();
    // Position 1 is the end of the sound and must give the last segment, not an index past it.
    EXPECT_EQ (mosaic->getSegmentIndexAt (1.0f), segments.size() - 1);
    EXPECT_EQ (mosaic->getSegmentIndexAt (0.0f), 1); // segment 0 holds only the frame before the sound
    EXPECT_EQ (segments[mosaic->getSegmentIndexAt (0.3f)]->getKind(), FrameKind::tonal);
    EXPECT_EQ (segments[mosaic->getSegmentIndexAt (0.8f)]->getKind(), FrameKind::silent);

    juce::AudioBuffer<float> grain (2, 7200);
    // At 48 kHz this is 50 ms. The pitched grain below uses twice that, and the buffer has room
    // for three times.
    const int c = 2400;

    // Pitch 69 over a 220 Hz source: an octave up, 4800 samples used, identical channels.
    ASSERT_EQ (mosaic->renderPitchedGrain (grain, c, 0.25, 69.0), 4800);
    // Counts the places where the wave rises through zero, one in each period. Two more or fewer
    // are allowed for the ends of the grain, where a period may be cut.
    int rising = 0;
    for (int i = 1; i < 4800; ++i)
        if (grain.getSample (0, i - 1) <= 0.0f && grain.getSample (0, i) > 0.0f)
            ++rising;
    EXPECT_NEAR (rising, 44, 2); // 440 Hz over 0.1 s
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (grain.getSample (0, i), grain.getSample (1, i));


    // Unpitched grains are silent on both channels.
    grain.applyGain (0.0f);
    // The buffer is filled with ones first, so zeros afterwards can only come from the rendering.
    for (int i = 0; i < 7200; ++i)
        grain.setSample (0, i, 1.0f), grain.setSample (1, i, 1.0f);
    const int unpitched = mosaic->renderUnpitchedGrain (grain, c, 0.9, 60.0);
    EXPECT_EQ (unpitched, 4800);
    for (int i = 0; i < unpitched; ++i)
        ASSERT_TRUE (grain.getSample (0, i) == 0.0f && grain.getSample (1, i) == 0.0f);

    // A source frequency outside 20 .. 20000 Hz gives a cleared grain of full length.
    mosaic->getPitchEnvelope().clear();
    // The envelope now says 10 Hz everywhere, below the lowest source frequency that is accepted.
    mosaic->getPitchEnvelope().addPoint (0, 10.0);
    // One sample that is not zero shows that the grain is really cleared and not just left as it
    // was.
    grain.setSample (0, 10, 1.0f);
    EXPECT_EQ (mosaic->renderPitchedGrain (grain, c, 0.25, 69.0), 7200);
    EXPECT_EQ (grain.getMagnitude (0, 7200), 0.0f);
    EXPECT_EQ (mosaic->renderUnpitchedGrain (grain, c, 0.25, 69.0), 7200);
}

TEST_F (AnalysedSample, GrainWindowsStayInsideTheSoundAndStartRising)
{
    // One second of 220 Hz: 48001 analysed samples, a period of about 218.
    auto mosaic = analyse (write ("window.wav", { sine (220.0, 48000.0, 48000, 0.7f) }, 48000.0));
    ASSERT_TRUE (mosaic->isAnalysed());
    const auto& x = mosaic->getAnalysedBuffer();
    const int length = x.getNumSamples();
    // Whole-number division gives 218, and one more covers the fraction of the true period,
    // 218.18.
    const int period = 48000 / 220 + 1;

    struct Case { const char* name; double position, ratio; int from; };
    // With 48001 samples the first three rows start from 24000 - 3600 = 20400, 48001 - 7200 =
    // 40801 and 48001 - 14400 = 33601. At ratio 2 a window of 7200 samples uses up 14400 of the
    // source, so it has to start earlier.
    const Case cases[] = {
        { "centred on the position", 0.5, 1.0, length / 2 - 3600 },
        { "near the end: the latest start where the window fits", 1.0, 1.0, length - 7200 },
        { "reading twice as fast fits only further back", 1.0, 2.0, length - 14400 },
        { "before the start: from the first sample", 0.0, 1.0, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int s = mosaic->findSourceWindow (7200, c.position, c.ratio, true);
        // The start may move on from the given sample by less than one period, to where the wave
        // next passes from below zero to zero or above.
        EXPECT_GE (s, c.from);
        EXPECT_LT (s, c.from + period);
        EXPECT_TRUE (s == 0 || (x.getSample (0, s) >= 0.0f && x.getSample (0, s - 1) < 0.0f)) << s;
    }

    // A sound shorter than the window: every window starts at its first sample
    // (which the resampling leaves at exactly 0, so no scan moves it), also
    // where the centred window would start well inside the sound.
    auto shortSound = analyse (write ("short.wav", { sine (220.0, 48000.0, 6000, 0.7f, 0.5) }, 48000.0));
    // The tone starts at phase 0.5, in the middle of a rise and not at a crossing.
    ASSERT_TRUE (shortSound->isAnalysed());

    // At 0.9 a centred window would start near 5400 - 3600 = 1800, but it must go back to 0 all
    // the same.
    for (double position : { 0.0, 0.9, 1.0 })
        EXPECT_EQ (shortSound->findSourceWindow (7200, position, 1.0, true), 0) << position;
}

TEST_F (AnalysedSample, StereoGrainsResampleEachChannel)
{
    // The right channel is the left one at half the level, upside down.
    auto left = sine (220.0, 44100.0, 44100, 0.7f);
    std::vector<float> right;
    for (auto v : left)
        right.push_back (-0.5f * v);

    auto mosaic = analyse (write ("stereo.wav", { left, right }, 44100.0));
    ASSERT_TRUE (mosaic->isAnalysed());
    ASSERT_EQ (mosaic->getNumChannels(), 2);

    juce::AudioBuffer<float> grain (2, 7200);

    // Midic 57 is the source's own 220 Hz, 64 lies seven semitones higher and 69 a whole octave.
    for (double pitch : { 57.0, 64.0, 69.0 })
    {
        ASSERT_EQ (mosaic->renderPitchedGrain (grain, 2400, 0.4, pitch), 4800);
        // A silent grain would pass the comparison below without showing anything, so the level is
        // checked first.
        EXPECT_GT (grain.getMagnitude (0, 0, 4800), 0.5f);

        // The fixed relation only survives if both channels are read from the same start, at the
        // same speed and under the same fades.
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (grain.getSample (1, i), -0.5f * grain.getSample (0, i), 1.0e-5f) << pitch << " at " << i;
    }
}

namespace
{
/** A whole sound file in memory, as a format writes it. */
juce::MemoryBlock encode (juce::AudioFormat& format, const std::vector<float>& sound, double rate, int bits, int quality = 0)
{
    juce::MemoryBlock bytes;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 1, bits, {}, quality));

    // The empty block is noticed by the caller, which asserts that each encoded file has a size.
    if (writer == nullptr)
        return {};

    stream.release();   // the writer owns it
    const float* channels[] = { sound.data() };
    writer->writeFromFloatArrays (channels, 1, (int) sound.size());
    // Destroying the writer completes the header and lets the stream settle its bytes, so it has
    // to happen before the block is returned.
    writer.reset();
    return bytes;
}

juce::uint32 readLE32 (const juce::MemoryBlock& b, size_t at) { return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at); }
juce::uint32 readBE32 (const juce::MemoryBlock& b, size_t at) { return juce::ByteOrder::bigEndianInt (static_cast<const char*> (b.getData()) + at); }

void writeLE32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    // The lowest byte goes first: 0x7ffffff0 is stored as f0 ff ff 7f. The four bytes must already
    // exist, as the block does not grow.
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

void writeBE32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    // The highest byte goes first here, so 0x7ffffff0 is stored as 7f ff ff f0.
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (24 - 8 * i)) & 0xff);
}

/** The offset of a chunk's header in a RIFF (little-endian) or IFF (big-endian) file. */
size_t chunkOffset (const juce::MemoryBlock& b, const char* tag, bool bigEndian)
{
    // The first 12 bytes are the file's tag, its size and its type; the chunks follow. A chunk is
    // only looked at if its tag and size, 8 bytes together, fit in the block.
    for (size_t at = 12; at + 8 <= b.getSize();)
    {
        if (std::memcmp (static_cast<const char*> (b.getData()) + at, tag, 4) == 0)
            return at;

        const auto size = bigEndian ? readBE32 (b, at + 4) : readLE32 (b, at + 4);
        // Chunks are padded to an even length, and the stored size leaves the padding out: one of
        // 17 bytes takes 8 + 17 + 1 = 26.
        at += 8 + size + (size & 1);
    }

    ADD_FAILURE() << "no chunk " << tag;
    return 0;
}

/** Where a FLAC file's audio frames begin, after its last metadata block. */
size_t flacAudioStart (const juce::MemoryBlock& b)
{
    // Starts behind the four-byte mark of the format. Each block has a header of one byte for its
    // type and three for its length, and the top bit of the first byte marks the last metadata
    // block.
    for (size_t at = 4; at + 4 <= b.getSize();)
    {
        const auto header = (juce::uint8) b[at];
        // Moves on to the end of this block before the flag is tested, so the offset returned is
        // the first byte after the last block.
        at += 4 + ((readBE32 (b, at) & 0xffffff));

        if ((header & 0x80) != 0)
            return at;
    }

    return b.getSize();
}

/** Where an Ogg Vorbis file's first page of sound begins, after its header pages. */
size_t oggAudioStart (const juce::MemoryBlock& b)
{
    const auto* bytes = static_cast<const juce::uint8*> (b.getData());

    // A page starts with 27 fixed bytes: the position in the sound is in bytes 6 to 13, lowest
    // first, and byte 26 counts the segments. A table with one length per segment follows, then
    // the data. With segments of 255 and 40 bytes a page takes 27 + 2 + 295 = 324.
    for (size_t at = 0; at + 27 <= b.getSize();)
    {
        juce::uint64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | bytes[at + 6 + (size_t) i];

        const int segments = bytes[at + 26];
        size_t length = 27 + (size_t) segments;
        for (int s = 0; s < segments; ++s)
            length += bytes[at + 27 + (size_t) s];

        // Header pages have position 0, so the first page with another value carries sound.
        if (granule != 0)
            return at;

        at += length;
    }

    return b.getSize();
}

// A length beyond the end gives the whole block, not a read past it.
juce::MemoryBlock cut (const juce::MemoryBlock& b, size_t length) { return { b.getData(), juce::jmin (length, b.getSize()) }; }
} // namespace

TEST_F (AnalysedSample, DamagedFilesAreAnalysedForWhatTheyHoldOrRefused)
{
    // One second of 440 Hz at 48 kHz in each format, then copies of it damaged
    // as files cut short or broken on a disk are.
    const auto tone = sine (440.0, 48000.0, 48000, 0.5f);
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;
    const auto wav = encode (wavFormat, tone, 48000.0, 16);
    const auto aiff = encode (aiffFormat, tone, 48000.0, 16);
    const auto flac = encode (flacFormat, tone, 48000.0, 16);
    const auto ogg = encode (oggFormat, tone, 48000.0, 16, 4);
    ASSERT_TRUE (wav.getSize() > 0 && aiff.getSize() > 0 && flac.getSize() > 0 && ogg.getSize() > 0);

    // Skips the tag and the size of the chunk. The size field is therefore 4 bytes before this
    // offset, which the case with a false claim uses.
    const auto wavData = chunkOffset (wav, "data", false) + 8;
    // An SSND chunk has two more fields of 4 bytes each before its samples, so its size field is
    // 12 bytes before this offset.
    const auto aiffSound = chunkOffset (aiff, "SSND", true) + 16;
    const auto flacAudio = flacAudioStart (flac);
    const auto oggAudio = oggAudioStart (ogg);

    // The block is taken by value, so the damage goes into a copy and the encoded original stays
    // whole for the next case.
    auto withLE32 = [] (juce::MemoryBlock b, size_t at, juce::uint32 v) { writeLE32 (b, at, v); return b; };
    auto withBE32 = [] (juce::MemoryBlock b, size_t at, juce::uint32 v) { writeBE32 (b, at, v); return b; };

    // What a cut FLAC file really holds: its frames counted one by one, as
    // the framework does for a file whose header gives no length.
    auto flacFramesIn = [] (juce::MemoryBlock b)
    {
        // The first metadata block begins after 4 bytes of mark and 4 of header. Its count of
        // samples takes the low half of byte 13 and all of bytes 14 to 17; zero there means the
        // length is unknown.
        b[8 + 13] = (char) (b[8 + 13] & 0xf0);
        for (size_t i = 14; i < 18; ++i)
            b[8 + i] = 0;

        std::unique_ptr<juce::AudioFormatReader> r (juce::FlacAudioFormat().createReaderFor (new juce::MemoryInputStream (b, true), true));
        return r != nullptr ? (int) r->lengthInSamples : -1;
    };

    constexpr int refused = -1;

    // Quiet means no problem may be reported, told means one must be, and either leaves both open.
    enum Told { quiet, told, either };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int frames;         // what the file really holds, or refused
        int tolerance;
        Told problem = quiet;   // whether the user hears that it was read in part
        bool mayBeRefused = false;
    };

    // The sounds are mono with 16 bits, so 48000 bytes after the start of the samples hold 24000
    // frames. Cases that claim too much change only a size field and keep the sound, which is why
    // two of them still expect all 48000 frames.
    const Case cases[] = {
        { "whole.wav", wav, 48000, 0 },
        { "header only.wav", cut (wav, wavData), refused, 0 },
        { "cut in the middle.wav", cut (wav, wavData + 48000), 24000, DeliveredSound::blockLength, told },
        { "no data chunk.wav", cut (wav, wavData - 8), refused, 0 },
        { "absurd fmt chunk size.wav", withLE32 (wav, chunkOffset (wav, "fmt ", false) + 4, 0x7ffffff0), refused, 0 },
        { "data chunk claiming more than the file.wav", withLE32 (wav, wavData - 4, 0x7ffffff0), 48000, DeliveredSound::blockLength, told },

        { "whole.aif", aiff, 48000, 0 },
        { "header only.aif", cut (aiff, aiffSound), refused, 0 },
        { "cut in the middle.aif", cut (aiff, aiffSound + 48000), 24000, DeliveredSound::blockLength, told },
        { "sound chunk claiming more than the file.aif", withBE32 (aiff, aiffSound - 12, 0x7ffffff0), 48000, DeliveredSound::blockLength },

        { "whole.flac", flac, 48000, 0 },
        { "metadata only.flac", cut (flac, flacAudio), refused, 0 },
        { "cut in the middle.flac", cut (flac, flacAudio + (flac.getSize() - flacAudio) / 2),
          flacFramesIn (cut (flac, flacAudio + (flac.getSize() - flacAudio) / 2)), DeliveredSound::blockLength, told },
        { "metadata block claiming more than the file.flac", withBE32 (flac, 4, (readBE32 (flac, 4) & 0xff000000) | 0xffffff), refused, 0 },

        { "whole.ogg", ogg, 48000, 0 },
        { "metadata only.ogg", cut (ogg, oggAudio), refused, 0 },
        // The framework finds no length in a cut Ogg Vorbis file: refused, or read for what it holds.
        { "cut in the middle.ogg", cut (ogg, oggAudio + (ogg.getSize() - oggAudio) / 2), 24000, 4800, either, true },
    };

    const auto folder = QltAssetManager::getUserSoundsDirectory().getChildFile ("damaged");
    folder.createDirectory();
    QltAssetManager manager;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.frames, -2);
        const auto file = folder.getChildFile (c.name);
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

        // The reference names the file relative to the user's sounds, so the reader comes through
        // the asset manager and not through the fixture's own open.
        const AssetReference sound { juce::String ("damaged/") + c.name, QltAssetManager::UserSounds };
        auto mosaic = analyse (std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (sound)), 48000.0,
                               QltAssetManager::makeAssetPath (sound));

        // A file that may be refused takes this way only if it really failed; otherwise it is
        // checked below like the others.
        if (c.frames == refused || (c.mayBeRefused && mosaic->hasFailed()))
        {
            EXPECT_EQ (mosaic->getState(), AudioMosaic::failed);
            EXPECT_TRUE (mosaic->getReadProblem().contains (file.getFullPathName())) << mosaic->getReadProblem();
            continue;
        }

        ASSERT_TRUE (mosaic->isAnalysed());
        EXPECT_LE (std::abs (mosaic->getLengthInSamples() - c.frames), (juce::int64) c.tolerance)
            << mosaic->getLengthInSamples() << " frames";
        // The seconds must follow the frames really found, so a length taken from a false header
        // would show up here.
        EXPECT_NEAR (mosaic->getLengthInSeconds(), (double) mosaic->getLengthInSamples() / 48000.0, 1.0e-9);
        EXPECT_EQ (mosaic->getAnalysedBuffer().getNumSamples(), (int) mosaic->getLengthInSamples() + 1);

        // Said only when the file held less than its header promised.
        if (c.problem != either)
        {
            EXPECT_EQ (mosaic->isPartlyRead(), c.problem == told);
            EXPECT_EQ (mosaic->getReadProblem().contains (file.getFullPathName()), c.problem == told) << mosaic->getReadProblem();
        }
    }
}

TEST (SamplePitchCurve, IsTheAnalysisNormalisedOverTheSoundsRangeAndSimplified)
{
    // Positions go in as sample indices and frequencies in Hz; the points come out with both axes
    // scaled to 0 to 1.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, double>> detected;   // sample index, Hz
        juce::Range<double> midiRange;
        bool fromAnalysis;
        juce::Range<double> range;
        std::vector<std::pair<double, double>> points;
    };

    const auto octave = juce::Range<double> (57.0, 69.0);

    // In the glide 311.127 Hz is midic 63, half of the octave from 57 to 69, at half of the way.
    // It lies on the straight line from the first point to the last and is dropped. The range 68.5
    // to 69.5 is widened around its middle to 67.5 to 70.5, where 440 Hz, midic 69, becomes 0.5. A
    // single point makes no curve, so there are no points and the range is empty.
    const Case cases[] = {
        { "an octave's glide", { { 0, 220.0 }, { 500, 311.127 }, { 1000, 440.0 } }, octave, true, octave,
          { { 0.0, 0.0 }, { 1.0, 1.0 } } },
        { "a held note over a range narrower than three", { { 0, 440.0 }, { 1000, 440.0 } }, { 68.5, 69.5 }, true,
          { 67.5, 70.5 }, { { 0.0, 0.5 }, { 1.0, 0.5 } } },
        { "a jump kept, the points on the way dropped", { { 0, 220.0 }, { 250, 220.0 }, { 500, 220.0 }, { 501, 440.0 }, { 1000, 440.0 } },
          octave, true, octave, { { 0.0, 0.0 }, { 0.5, 0.0 }, { 0.501, 1.0 }, { 1.0, 1.0 } } },
        { "no pitch at 0 Hz or below", { { 0, 220.0 }, { 300, 0.0 }, { 600, -5.0 }, { 1000, 440.0 } }, octave, true,
          octave, { { 0.0, 0.0 }, { 1.0, 1.0 } } },
        { "a range that is not finite", { { 0, 440.0 }, { 1000, 440.0 } }, { std::nan (""), 69.0 }, true, { 67.5, 70.5 },
          { { 0.0, 0.5 }, { 1.0, 0.5 } } },
        { "a single point", { { 0, 440.0 } }, octave, false, {}, {} },
        { "nothing", {}, octave, false, {}, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Envelope<int, double> detected;

        for (auto& [x, hz] : c.detected)
            detected.addPoint (x, hz);

        const auto curve = AudioMosaic::makePitchCurve (detected, c.midiRange);
        EXPECT_EQ (curve->fromAnalysis, c.fromAnalysis);
        EXPECT_NEAR (curve->range.getStart(), c.range.getStart(), 1e-9);
        EXPECT_NEAR (curve->range.getEnd(), c.range.getEnd(), 1e-9);
        // The loop below reads the curve by the expected indices, so a different count has to stop
        // the test here.
        ASSERT_EQ (curve->points.size(), (int) c.points.size());

        for (size_t i = 0; i < c.points.size(); ++i)
        {
            EXPECT_NEAR (curve->points.getPoints()[(int) i].x, c.points[i].first, 1e-9) << i;
            EXPECT_NEAR (curve->points.getPoints()[(int) i].y, c.points[i].second, 1e-4) << i;
        }
    }
}

TEST_F (AnalysedSample, ItsPitchCurveIsMadeOnceForEveryTaker)
{
    const double rate = 48000.0;
    auto mosaic = analyse (write ("sweep.wav", { sweep (200.0, 800.0, rate, 2 * 48000, 0.6f) }, rate));
    ASSERT_TRUE (mosaic->isAnalysed());

    const auto& first = mosaic->takePitchCurve();
    const auto& second = mosaic->takePitchCurve();
    // Equal addresses show that both takers share one curve and do not get copies.
    EXPECT_EQ (&first, &second);
    // The counter goes up with each taker, although the curve is made only once.
    EXPECT_EQ (mosaic->getNumPitchCurvesTaken(), 2);

    // The curve of the analysis as it stands, made of it as any taker would.
    const auto made = AudioMosaic::makePitchCurve (mosaic->getPitchEnvelope(), mosaic->getMidiRange());
    ASSERT_TRUE (first.fromAnalysis);
    EXPECT_EQ (first.range, made->range);
    ASSERT_EQ (first.points.size(), made->points.size());
    // More than one point is needed for the comparison below to cover a real curve and not an
    // empty one.
    ASSERT_GT (first.points.size(), 1);

    for (int i = 0; i < made->points.size(); ++i)
    {
        // Compared exactly, without a tolerance, because the same function applied to the same
        // envelope and range has to give the same numbers.
        EXPECT_EQ (first.points.getPoints()[i].x, made->points.getPoints()[i].x);
        EXPECT_EQ (first.points.getPoints()[i].y, made->points.getPoints()[i].y);
    }
}
