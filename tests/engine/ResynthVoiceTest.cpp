#include "engine/GestureAudioSource.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/Gesture.h"

#include "AllocationCounter.h"
#include "AnalysisTestSignals.h"
#include "BlockingJob.h"
#include "MessagePump.h"
#include "ScratchFolders.h"
#include "VoiceRenderingThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace AnalysisTestSignals;

namespace
{
constexpr double playerRate = 48000.0;
constexpr int blockSize = 512;
constexpr int analysisTimeoutMs = 120000;

/** A voice playing a sample by resynthesis, rendering into a stereo buffer. */
struct ResynthRig
{
    /** preparedFirst: the voice is prepared before it becomes a resynthesis
        voice, as one whose gesture gets a sample later is. */
    explicit ResynthRig (AudioMosaic::Ptr sample, double rate = playerRate, int preparedBlockSize = blockSize,
                         bool preparedFirst = false)
        : sampleRate (rate)
    {
        if (preparedFirst)
            voice.prepareToPlay (preparedBlockSize, rate);

        voice.setSynthesis (GestureAudioSource::resynthesisMethod, {});
        voice.setAudioMosaic (sample);

        if (! preparedFirst)
            voice.prepareToPlay (preparedBlockSize, rate);
    }

    /** Renders blocks of the given length at fixed parameters; returns channel 0 of all of them. */
    std::vector<float> render (int numBlocks, double pitch, double position, double gain = 1.0,
                               int length = blockSize)
    {
        std::vector<float> out;

        for (int b = 0; b < numBlocks; ++b)
            append (out, renderBlock (pitch, position, gain, length));

        return out;
    }

    std::vector<float> renderBlock (double pitch, double position, double gain = 1.0, int length = blockSize)
    {
        if (buffer.getNumSamples() < length)
            buffer.setSize (2, length);

        voice.setParameters (pitch, gain, position);
        buffer.clear();
        voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, length));
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
    }

    /** Plays a gesture of the given duration from its start to its end, as the player does. */
    std::vector<float> playGesture (double seconds, double pitch)
    {
        std::vector<float> out;
        const auto length = (juce::int64) (seconds * sampleRate);

        for (juce::int64 done = 0; done < length; done += blockSize)
            append (out, renderBlock (pitch, (double) done / (double) length));

        return out;
    }

    double sampleRate;
    GestureAudioSource voice { nullptr };
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

/** The frequency (Hz) of the strongest partial between lo and hi, from a
    Hann-windowed scan of single-frequency transforms. */
double dominantFrequency (const std::vector<float>& s, double rate, double lo, double hi)
{
    auto power = [&] (double hz) {
        const double w = 2.0 * M_PI * hz / rate;
        double re = 0.0, im = 0.0;
        const auto n = s.size();

        for (size_t i = 0; i < n; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n);
            re += window * s[i] * std::cos (w * (double) i);
            im -= window * s[i] * std::sin (w * (double) i);
        }

        return re * re + im * im;
    };

    auto scan = [&] (double from, double to, double step) {
        double best = from, bestPower = -1.0;

        for (double hz = from; hz <= to; hz += step)
            if (const double p = power (hz); p > bestPower)
                best = hz, bestPower = p;

        return best;
    };

    const double coarse = scan (lo, hi, 2.0);
    return scan (coarse - 2.0, coarse + 2.0, 0.1);
}

double rms (const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0.0;

    for (size_t i = from; i < to; ++i)
        sum += (double) s[i] * s[i];

    return std::sqrt (sum / (double) (to - from));
}

float peak (const std::vector<float>& s, size_t from, size_t to)
{
    float p = 0.0f;

    for (size_t i = from; i < to; ++i)
        p = std::max (p, std::abs (s[i]));

    return p;
}

class ResynthVoice : public testing::Test
{
protected:
    juce::File write (const juce::String& name, const std::vector<float>& sound, double fileRate)
    {
        auto file = scratch.getFolder ("sounds").getChildFile (name);
        EXPECT_TRUE (writeWav (file, { sound }, fileRate));
        return file;
    }

    /** A sample of the file, queued on the given pool for analysis at the given rate. */
    AudioMosaic::Ptr startAnalysis (const juce::File& file, double analysisRate, juce::ThreadPool& onPool)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return new AudioMosaic ("%*%/" + file.getFileName(), formats.createReaderFor (file), onPool, analysisRate);
    }

    static bool waitUntilAnalysed (const AudioMosaic::Ptr& sample)
    {
        return MessagePump::until ([&] { return sample->isAnalysed() || sample->hasFailed(); }, analysisTimeoutMs)
            && sample->isAnalysed();
    }

    AudioMosaic::Ptr analyse (const juce::File& file, double analysisRate = playerRate)
    {
        auto sample = startAnalysis (file, analysisRate, pool);
        EXPECT_TRUE (waitUntilAnalysed (sample)) << file.getFileName();
        return sample;
    }

    AudioMosaic::Ptr analyse (const juce::String& name, const std::vector<float>& sound, double fileRate,
                              double analysisRate = playerRate)
    {
        return analyse (write (name, sound, fileRate), analysisRate);
    }

    /** Eight half-second sections of a 220 Hz tone whose level alternates
        between 0.8 and 0.2: the level heard tells where in the sample a voice reads. */
    static std::vector<float> alternatingLevels (double fileRate)
    {
        const int section = (int) (0.5 * fileRate);
        std::vector<float> sound;

        for (int k = 0; k < 8; ++k)
        {
            auto part = sine (220.0, fileRate, section, 0.8f, 2.0 * M_PI * 220.0 * (double) (k * section) / fileRate);
            if (k % 2 == 1)
                for (auto& v : part)
                    v *= 0.25f;
            append (sound, part);
        }

        return sound;
    }

    static constexpr float sectionLevel (int k) { return k % 2 == 0 ? 0.8f : 0.2f; }

    ScratchFolders scratch;
    juce::ThreadPool pool { 2 };
};
} // namespace

//==============================================================================
TEST_F (ResynthVoice, SoundsAtTheDrawnPitchWhateverTheRatesOfAnalysisAndDevice)
{
    // A 220 Hz tone drawn at pitch 69 sounds at 440 Hz, at pitch 57 at 220 Hz,
    // also where the sample was analysed at another rate than the device's.
    const auto file = write ("tone220.wav", sine (220.0, 48000.0, 96000, 0.7f), 48000.0);

    struct Case
    {
        double analysisRate, deviceRate, pitch, hz;
        bool preparedFirst = false;
    };

    const Case cases[] = {
        { 48000.0, 48000.0, 69.0, 440.0 },
        { 48000.0, 48000.0, 57.0, 220.0 },
        { 44100.0, 48000.0, 69.0, 440.0 },   // analysed at another device rate, played after the change
        { 44100.0, 48000.0, 57.0, 220.0 },
        { 48000.0, 96000.0, 69.0, 440.0 },
        { 48000.0, 44100.0, 57.0, 220.0 },
        { 48000.0, 48000.0, 69.0, 440.0, true },   // prepared as another kind of voice first
        { 48000.0, 96000.0, 57.0, 220.0, true },
    };

    for (const auto& c : cases)
    {
        auto sample = analyse (file, c.analysisRate);
        ASSERT_TRUE (sample->isAnalysed());

        ResynthRig rig (sample, c.deviceRate, blockSize, c.preparedFirst);
        rig.render (10, c.pitch, 0.4);   // past the fade-in
        const auto out = rig.render ((int) (c.deviceRate / blockSize), c.pitch, 0.4);   // about one second

        EXPECT_NEAR (dominantFrequency (out, c.deviceRate, 100.0, 600.0), c.hz, c.hz * 0.01)
            << "analysed at " << c.analysisRate << ", played at " << c.deviceRate << ", pitch " << c.pitch;
        EXPECT_GT (rms (out, 0, out.size()), 0.3) << c.analysisRate << " / " << c.deviceRate;
    }
}

TEST_F (ResynthVoice, HeldNotesKeepTheirLevelAtEveryPitch)
{
    // Consecutive grains of a held note join in phase whatever the pitch, so
    // the crossfades never cancel: the level per period stays near the source's.
    auto sample = analyse ("held.wav", sine (220.0, 48000.0, 96000, 0.5f), 48000.0);

    for (double pitch : { 45.0, 50.5, 57.0, 58.5, 61.3, 64.5, 69.0, 75.5 })
    {
        ResynthRig rig (sample);
        rig.render (10, pitch, 0.4);
        const auto out = rig.render (40, pitch, 0.4);
        const auto period = (size_t) std::ceil (playerRate / (440.0 * std::pow (2.0, (pitch - 69.0) / 12.0)));
        float quietest = 1.0f;

        for (size_t from = 0; from + period < out.size(); from += period)
            quietest = std::min (quietest, peak (out, from, from + period));

        EXPECT_GT (quietest, 0.5f * 0.7f) << "pitch " << pitch;
        EXPECT_LT (peak (out, 0, out.size()), 0.5f * 1.45f) << "pitch " << pitch;
    }
}

TEST_F (ResynthVoice, RumbleBelowFiftyHertzIsFilteredOut)
{
    // A 110 Hz tone drawn two octaves down (27.5 Hz) falls under the 50 Hz
    // high-pass; drawn at its own pitch it passes.
    auto sample = analyse ("tone110.wav", sine (110.0, 48000.0, 96000, 0.7f), 48000.0);
    ResynthRig own (sample), low (sample);
    own.render (10, 45.0, 0.4);
    low.render (10, 21.0, 0.4);
    const auto atOwnPitch = own.render (50, 45.0, 0.4);
    const auto twoOctavesDown = low.render (50, 21.0, 0.4);

    const double passed = rms (atOwnPitch, 0, atOwnPitch.size());
    EXPECT_GT (passed, 0.45);
    EXPECT_LT (rms (twoOctavesDown, 0, twoOctavesDown.size()), 0.4 * passed);
}

TEST_F (ResynthVoice, GrainsJoinWithoutGapsOrClicks)
{
    // At a held position every grain reads the same window, and 220 Hz fits the
    // 50 ms grain hop exactly: a faultless overlap-add is a steady tone whose
    // level only breathes between the crossfades (1 .. 1.41 of the source).
    auto sample = analyse ("steady.wav", sine (220.0, 48000.0, 96000, 0.5f), 48000.0);
    ResynthRig rig (sample);
    rig.render (4, 57.0, 0.5);
    const auto out = rig.render (100, 57.0, 0.5);

    const size_t period = (size_t) std::lround (playerRate / 220.0);
    float largestStep = 0.0f;

    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));

    EXPECT_LT (largestStep, 0.5f * 1.45f * 2.0f * (float) M_PI * 220.0f / 48000.0f * 1.1f);

    for (size_t from = 0; from + period < out.size(); from += period)
    {
        const float p = peak (out, from, from + period);
        ASSERT_GT (p, 0.5f * 0.95f) << "gap at sample " << from;
        ASSERT_LT (p, 0.5f * 1.45f) << "doubled at sample " << from;
    }
}

TEST_F (ResynthVoice, ABlockDoesNotWaitWhileAnotherThreadReadsTheSamplesPitch)
{
    auto sample = analyse ("held.wav", sine (220.0, 48000.0, 96000, 0.5f), 48000.0);
    ResynthRig rig (sample);
    rig.render (8, 57.0, 0.5);

    // The message thread reads the sample's pitch curve (a gesture building
    // its own from it) just as the audio thread needs the next block.
    juce::WaitableEvent held, release;
    std::atomic<bool> holding { false };
    std::thread reader ([&] {
        const juce::ScopedLock sl (sample->getPitchEnvelope().getLock());
        holding = true;
        held.signal();
        release.wait (10000);
        holding = false;
    });
    ASSERT_TRUE (held.wait (10000));

    const auto out = rig.render (2, 57.0, 0.5);
    EXPECT_TRUE (holding) << "the block waited for the other thread";
    EXPECT_GT (peak (out, 0, out.size()), 0.4f) << "the block went on with the pitch it had";

    release.signal();
    reader.join();
}

TEST_F (ResynthVoice, GrainsStartAtTheSamePhaseOfTheSourceWhereverTheyAreTaken)
{
    // Each grain starts at a rising zero crossing of the source, also where the
    // window begins on a sample of exactly 0 as the tone falls through zero; a
    // grain taken half a period off would cancel its neighbours.
    auto sample = analyse ("phase.wav", sine (220.0, 48000.0, 96000, 0.5f), 48000.0);
    juce::AudioBuffer<float> grain (2, 7200);

    auto firstRisingCrossing = [&] {
        for (int i = 1; i < 4800; ++i)
            if (grain.getSample (0, i - 1) < 0.0f && grain.getSample (0, i) >= 0.0f)
                return i;
        return -1;
    };

    std::vector<int> crossings;

    for (int index = 6000; index < 90000; index += 512)
    {
        ASSERT_EQ (sample->renderPitchedGrain (grain, 2400, index / 96001.0, 57.0), 4800);
        crossings.push_back (firstRisingCrossing());
    }

    const auto [lo, hi] = std::minmax_element (crossings.begin(), crossings.end());
    EXPECT_LE (*hi - *lo, 2);
}

TEST_F (ResynthVoice, PlaysTheWholeSampleOverTheGestureWhateverTheFilesRate)
{
    // Files at 96 kHz, 44.1 kHz and 48 kHz, analysed for a 48 kHz player, drawn
    // as gestures as long as the sound: every eighth of the gesture sounds at the
    // level of the same eighth of the sample, up to the last.
    for (double fileRate : { 96000.0, 44100.0, 48000.0 })
    {
        auto sample = analyse ("levels.wav", alternatingLevels (fileRate), fileRate);
        ASSERT_TRUE (sample->isAnalysed());
        EXPECT_NEAR (sample->getLengthInSeconds(), 4.0, 1e-9);

        ResynthRig rig (sample);
        const auto out = rig.playGesture (4.0, 57.0);
        const size_t eighth = (size_t) (0.5 * playerRate);
        double firstRatio = 0.0;

        for (int k = 0; k < 8; ++k)
        {
            // The middle half of each eighth: grains there read inside one section.
            const double level = rms (out, k * eighth + eighth / 4, k * eighth + 3 * eighth / 4);
            const double ratio = level / sectionLevel (k);

            if (k == 0)
                firstRatio = ratio;

            EXPECT_NEAR (ratio, firstRatio, 0.25 * firstRatio) << fileRate << " Hz file, eighth " << k;
        }

        // The sound fades out over the sample's last blocks.
        EXPECT_LT (peak (out, out.size() - blockSize, out.size()), 0.8f / 4.0f) << fileRate;
    }
}

TEST_F (ResynthVoice, IsSilentBeforeTheAnalysisEndsAndFadesInAfter)
{
    const auto file = write ("late.wav", sine (220.0, 48000.0, 96000, 0.8f), 48000.0);

    // One pool thread, held by another job: the sample waits in the queue.
    juce::ThreadPool busyPool (1);
    auto* blocker = new BlockingJob();
    busyPool.addJob (blocker, true);
    auto sample = startAnalysis (file, playerRate, busyPool);

    // A gesture drawn over it plays through its own voice.
    Gesture gesture (sample, Gesture::Stroke { juce::Point<float> { 0.0f, 60.0f }, juce::Point<float> { 2.0f, 60.0f } });
    auto* voice = gesture.getVoice();
    ASSERT_NE (voice, nullptr);
    ASSERT_EQ (voice->getMethod(), GestureAudioSource::Method::resynthesis);
    voice->prepareToPlay (blockSize, playerRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::AudioSourceChannelInfo region (&buffer, 0, blockSize);

    auto play = [&] {
        voice->setParameters (69.0, 0.9, 0.3);
        buffer.clear();
        buffer.setSample (1, 3, 0.5f);   // whatever the block held goes
        voice->getNextAudioBlock (region);
    };

    for (int b = 0; b < 20; ++b)
    {
        play();
        ASSERT_FALSE (sample->isAnalysed());
        ASSERT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
        ASSERT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f);
        ASSERT_EQ (voice->getLastGain(), 0.0f);
    }

    blocker->release.signal();
    ASSERT_TRUE (waitUntilAnalysed (sample));

    // The first block after the analysis starts from silence and rises (its
    // first grain fades in over 50 ms, and the gain ramps up from 0)...
    play();
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    const float start = buffer.getMagnitude (0, 0, 128), end = buffer.getMagnitude (0, blockSize - 128, 128);
    EXPECT_GT (end, 0.05f);
    EXPECT_LT (start, 0.2f * end);
    EXPECT_EQ (voice->getLastGain(), 0.9f);

    // ...up to the full level once the first grain is in.
    for (int b = 0; b < 5; ++b)
        play();

    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.6f);

    for (int k = 0; k < blockSize; ++k)
        ASSERT_EQ (buffer.getSample (0, k), buffer.getSample (1, k));
}

TEST_F (ResynthVoice, NonTonalPartsFallSilentWithinOneBlock)
{
    // One second of tone, then a second of noise or of silence.
    for (bool noisy : { true, false })
    {
        auto sound = sine (220.0, 48000.0, 48000, 0.7f);
        append (sound, noisy ? whiteNoise (48000, 0.5f) : std::vector<float> (48000, 0.0f));
        auto sample = analyse (noisy ? "then-noise.wav" : "then-silence.wav", sound, 48000.0);

        const auto& segments = sample->getSegments();
        ASSERT_EQ (segments[sample->getSegmentIndexAt (0.25f)]->getFrame (0).kind, FrameKind::tonal);
        ASSERT_NE (segments[sample->getSegmentIndexAt (0.75f)]->getFrame (0).kind, FrameKind::tonal);

        ResynthRig rig (sample);
        const auto tone = rig.render (20, 57.0, 0.25);
        ASSERT_GT (peak (tone, tone.size() - blockSize, tone.size()), 0.5f) << noisy;

        // The first block over the non-tonal part fades what the ring held to 0...
        const auto fading = rig.renderBlock (57.0, 0.75);
        const float before = peak (fading, 0, 64);
        EXPECT_GT (before, 0.3f) << noisy;
        EXPECT_LT (peak (fading, blockSize - 8, blockSize), before * 16.0f / blockSize) << noisy;
        EXPECT_EQ (rig.voice.getLastGain(), 0.0f);

        // ...and it stays silent.
        const auto after = rig.render (20, 57.0, 0.75);
        EXPECT_EQ (peak (after, 0, after.size()), 0.0f) << noisy;

        // Back over the tone it fades in again.
        const auto back = rig.render (10, 57.0, 0.25);
        EXPECT_GT (peak (back, back.size() - blockSize, back.size()), 0.5f) << noisy;
    }
}

TEST_F (ResynthVoice, BlocksLongerThanPreparedArePlayedInPiecesAndTheRingCanShrink)
{
    auto sample = analyse ("long.wav", alternatingLevels (48000.0), 48000.0);

    // The same held position sounds the same whatever the blocks: one voice in
    // prepared blocks, one in oversized blocks (up to beyond the ring's length).
    ResynthRig prepared (sample), oversized (sample);
    prepared.render (8, 57.0, 0.1, 0.7);
    oversized.render (8, 57.0, 0.1, 0.7);

    std::vector<float> a, b;
    const int lengths[] = { 4096, 8292, 30000, 100 };

    for (int length : lengths)
    {
        append (b, oversized.renderBlock (57.0, 0.1, 0.7, length));

        for (int done = 0; done < length; done += blockSize)
            append (a, prepared.renderBlock (57.0, 0.1, 0.7, std::min (blockSize, length - done)));
    }

    ASSERT_EQ (a.size(), b.size());
    EXPECT_GT (peak (b, 0, b.size()), 0.3f);

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-6f) << i;

    // A ring of 3 x 8192 = 24576 whose read position seven blocks of 7000 leave
    // at 24424, then shrunk to 3 x 7200 = 21600 (the grain length) by a shorter
    // block size: the positions must not stay past the new ring's end.
    ResynthRig shrinking (sample, playerRate, 8192);
    for (int block = 0; block < 7; ++block)
        shrinking.renderBlock (57.0, 0.1, 0.7, 7000);

    shrinking.voice.prepareToPlay (blockSize, playerRate);
    const auto afterShrink = shrinking.render (40, 57.0, 0.1, 0.7);
    EXPECT_GT (peak (afterShrink, afterShrink.size() - blockSize, afterShrink.size()), 0.3f);

    // And back to a larger ring, and blocks far larger again.
    shrinking.voice.prepareToPlay (8192, playerRate);
    const auto larger = shrinking.render (3, 57.0, 0.1, 0.7, 30000);
    EXPECT_GT (peak (larger, larger.size() - blockSize, larger.size()), 0.3f);
}

TEST_F (ResynthVoice, MonoAndWideRegions)
{
    auto sample = analyse ("tone.wav", sine (220.0, 48000.0, 96000, 0.7f), 48000.0);
    ResynthRig stereo (sample), mono (sample);
    stereo.render (10, 57.0, 0.4);

    juce::AudioBuffer<float> one (1, blockSize), four (4, blockSize);
    four.clear();
    four.setSample (3, 10, 0.9f);

    for (int b = 0; b < 10; ++b)
    {
        mono.voice.setParameters (57.0, 1.0, 0.4);
        mono.voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&one, 0, blockSize));
    }

    EXPECT_GT (one.getMagnitude (0, 0, blockSize), 0.5f);

    // Channels past the second are cleared; the first two carry the same mono sample.
    stereo.voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&four, 0, blockSize));
    EXPECT_EQ (four.getMagnitude (3, 0, blockSize), 0.0f);
    EXPECT_GT (four.getMagnitude (0, 0, blockSize), 0.5f);

    for (int k = 0; k < blockSize; ++k)
        ASSERT_EQ (four.getSample (0, k), four.getSample (1, k));
}

TEST_F (ResynthVoice, RenderingAllocatesNothing)
{
    auto sound = sine (220.0, 48000.0, 48000, 0.7f);
    append (sound, whiteNoise (48000, 0.5f));
    auto sample = analyse ("mixed.wav", sound, 48000.0);
    ResynthRig rig (sample);
    rig.buffer.setSize (2, 20000);
    const juce::AudioSourceChannelInfo region (&rig.buffer, 0, blockSize), oversized (&rig.buffer, 0, 20000);

    ScopedAllocationCount counting;

    for (auto [pitch, position] : { std::pair { 69.0, 0.2 }, { 69.0, 0.2 }, { 75.0, 0.3 }, { 60.0, 0.75 },
                                    { 60.0, 0.99 }, { 69.0, 1.5 }, { 69.0, 0.2 } })
    {
        for (int b = 0; b < 6; ++b)
        {
            rig.voice.setParameters (pitch, 0.7, position);
            rig.voice.getNextAudioBlock (region);
        }
    }

    rig.voice.getNextAudioBlock (oversized);
    EXPECT_EQ (counting.count(), 0);
}

TEST_F (ResynthVoice, TheSampleCanBeReplacedWhileAnotherThreadRenders)
{
    // Analysed samples whose only reference is handed to the voice: each one
    // replaced is freed right away, while the other thread keeps rendering.
    const auto file = write ("short.wav", sine (220.0, 44100.0, 15000, 0.7f), 44100.0);
    std::vector<AudioMosaic::Ptr> samples;

    for (int i = 0; i < 40; ++i)
        samples.push_back (startAnalysis (file, playerRate, pool));

    for (auto& sample : samples)
        ASSERT_TRUE (waitUntilAnalysed (sample));

    ResynthRig rig (nullptr);

    {
        VoiceRenderingThread audio (rig.voice, [] (GestureAudioSource& voice, int block) {
            voice.setParameters (60.0 + block % 12, 1.0, (block % 100) / 100.0);
        });

        for (auto& sample : samples)
        {
            rig.voice.setAudioMosaic (std::move (sample));
            audio.waitForBlocks (3);
        }

        rig.voice.setAudioMosaic (nullptr);
        EXPECT_GT (audio.getLargestMagnitude(), 0.1f);
        EXPECT_LE (audio.getLargestMagnitude(), 2.0f);
    }
}
