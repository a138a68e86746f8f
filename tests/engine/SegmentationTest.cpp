/*
 * Checks the analysis that cuts a sound into segments, mostly on small inputs whose right answers
 * can be worked out by hand. The tests follow the order of the analysis: features and kind of one
 * frame, smoothing of the kinds, onset marking, the pitch track of a segment, and the pitch
 * envelope over a list of segments. Helpers build frames from samples or from bare kinds and
 * levels, so each step can run without the ones before it. The frame steps share one job object
 * and change the frames passed to them in place. Most cases use frames and hops of 1024 samples at
 * 48 kHz, so many expected positions are multiples of 1024.
 */
#include "engine/analysis/AudioFeatures.h"
#include "engine/analysis/AudioMosaic.h"
#include "engine/analysis/AudioMosaicJob.h"
#include "AnalysisTestSignals.h"

#include <gtest/gtest.h>

using namespace AnalysisTestSignals;

namespace
{
juce::AudioBuffer<float> bufferOf (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
    return buffer;
}

// The end sample is inclusive: 1024 samples from 5120 end at 6143, and the next frame starts at
// 6144.
AnalysisFrame frameOf (const std::vector<float>& samples, int start = 0)
{
    AnalysisFrame frame;
    frame.audio = bufferOf (samples);
    frame.startSample = start;
    frame.endSample = start + (int) samples.size() - 1;
    return frame;
}

// Frames that carry no audio, for steps that look at kinds and levels. Where the levels list is
// shorter than the kinds, the remaining frames get 0.5, so a case that doesn't depend on levels
// can leave the list empty.
std::vector<AnalysisFrame> framesWithKinds (const std::vector<int>& kinds, const std::vector<double>& levels = {})
{
    std::vector<AnalysisFrame> frames (kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        frames[i].kind = kinds[i];
        frames[i].rms = i < levels.size() ? levels[i] : 0.5;
    }
    return frames;
}

std::vector<int> kindsOf (const std::vector<AnalysisFrame>& frames)
{
    std::vector<int> kinds;
    for (auto& f : frames)
        kinds.push_back (f.kind);
    return kinds;
}

// A job used only for its frame steps: no sample, no reader, never queued.
const AudioMosaicJob& frameSteps()
{
    // Built once and shared by the tests. Handing it out as const limits callers to steps that
    // work on the frames given to them, so the order of the tests doesn't matter.
    static AudioMosaicJob job (nullptr, nullptr);
    return job;
}
} // namespace

TEST (AudioFeatures, MeasuresAndKindsOfTypicalFrames)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        double rms, energy, zeroCrossingRate;  // negative: not checked
        int kind;
    };

    // The sine values follow from theory. A full-scale sine has rms 1 / sqrt(2), and its
    // Hann-windowed energy is 1024 x 1/2 x 3/8 = 192, where 3/8 is the mean of the squared window.
    // At amplitude 0.015 that becomes 0.015^2 x 192 = 0.043. The factor sqrt(3) is the ratio of
    // peak to rms of uniform noise, so it sets the rms to 0.009. The last two cases lie on either
    // side of the silence decision: rms 0.009 is silent, while 0.0106 is not, but has too little
    // energy to be tonal.
    const Case cases[] = {
        { "full-scale 440 Hz", sine (440.0, 48000.0, 1024, 1.0f), 0.7071, 192.0, 0.009, FrameKind::tonal },
        { "white noise", whiteNoise (1024, 1.0f), -1.0, -1.0, 0.25, FrameKind::noisy },
        { "silence", std::vector<float> (1024, 0.0f), 0.0, 0.0, 0.0, FrameKind::silent },
        { "quiet noise at rms 0.009", whiteNoise (1024, 0.009f * std::sqrt (3.0f)), 0.009, -1.0, -1.0, FrameKind::silent },
        { "quiet tone, too little energy", sine (440.0, 48000.0, 1024, 0.015f), 0.0106, 0.043, -1.0, FrameKind::noisy },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto frame = frameOf (c.samples);
        frameSteps().computeFrameFeatures (frame);

        if (c.rms >= 0.0)
        {
            EXPECT_NEAR (frame.rms, c.rms, 0.002 + c.rms * 0.02);
        }
        if (c.energy >= 0.0)
        {
            // The tolerance is relative, with a tiny absolute part so that the silent case, which
            // expects 0, still has some room.
            EXPECT_NEAR (frame.energy, c.energy, 0.02 * c.energy + 1.0e-9);
        }
        if (c.zeroCrossingRate >= 0.0)
        {
            EXPECT_NEAR (frame.zeroCrossingRate, c.zeroCrossingRate, 0.02);
        }
        EXPECT_EQ (frame.kind, c.kind);
    }
}

TEST (AudioFeatures, ZeroCrossingsAndWindowFollowTheirFormulas)
{
    // A sign change at every sample gives about one half.
    std::vector<float> alternating (1000);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? -0.5f : 0.5f;
    // 1000 samples have 999 neighbouring pairs, and the count is divided by twice the number of
    // samples, which is why the rate comes near one half and not one.
    EXPECT_NEAR (computeZeroCrossingRate (bufferOf (alternating)), 999.0 / 2000.0, 1.0e-12);

    // At full scale: a positive sample before exactly -1 counts twice, zero before +-1 once.
    EXPECT_DOUBLE_EQ (computeZeroCrossingRate (bufferOf ({ 0.5f, -1.0f })), 2.0 / 4.0);
    EXPECT_DOUBLE_EQ (computeZeroCrossingRate (bufferOf ({ 0.0f, 1.0f })), 1.0 / 4.0);
    // Falling to zero and rising from it again add one to the count between them, not two, and the
    // pair of zeros adds nothing: 1 / (2 x 4).
    EXPECT_DOUBLE_EQ (computeZeroCrossingRate (bufferOf ({ 0.5f, 0.0f, 0.0f, 0.2f })), 1.0 / 8.0);

    // Channels are averaged, for the rate and for the level.
    juce::AudioBuffer<float> stereo (2, 4);
    stereo.clear();
    const float left[] = { 0.5f, -0.5f, 0.5f, -0.5f };
    stereo.copyFrom (0, 0, left, 4);
    // The left channel changes sign 3 times in 4 samples, giving 3/8, and the silent right channel
    // gives 0. The level averages in the same way: (0.5 + 0) / 2 = 0.25.
    EXPECT_DOUBLE_EQ (computeZeroCrossingRate (stereo), (3.0 / 8.0) / 2.0);
    EXPECT_DOUBLE_EQ (computeMeanRms (stereo), 0.25);

    // The periodic Hann window: 0 at the first sample, 1 in the middle.
    const auto windowed = makeHannWindowedCopy (bufferOf (std::vector<float> (8, 2.0f)));
    EXPECT_FLOAT_EQ (windowed.getSample (0, 0), 0.0f);
    // This value tells the periodic window from the symmetric one: over 8 samples the symmetric
    // form peaks between samples 3 and 4 and would give about 1.9 here.
    EXPECT_FLOAT_EQ (windowed.getSample (0, 4), 2.0f);
    EXPECT_FLOAT_EQ (windowed.getSample (0, 2), 1.0f);
    EXPECT_DOUBLE_EQ (computeWindowedEnergy (juce::AudioBuffer<float>()), 0.0);
}

TEST (Segmentation, ShortRunsAreSmoothedAway)
{
    struct Case { const char* name; std::vector<int> kinds, expected; };
    // In the third case the lone 2 and the lone 0 after it both become 3, the kind of the
    // six-frame run, so a short run never passes its own kind on to the next. In the fourth the
    // two 3s become 0 because the run of five comes after them and kinds are only taken from
    // earlier frames. The last three cases hold the exceptions at the ends of the list, where even
    // a single frame keeps its kind.
    const Case cases[] = {
        { "a two-frame blip after a long silence", { 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0 },
                                                   { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a run of four stays", { 0, 0, 2, 2, 2, 2, 0, 0, 0 }, { 0, 0, 2, 2, 2, 2, 0, 0, 0 } },
        { "takes the kind of the latest long run", { 0, 3, 3, 3, 3, 3, 3, 2, 0, 3, 3, 3, 3 },
                                                   { 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 } },
        { "without a long run yet, frame 0's kind", { 0, 3, 3, 2, 2, 2, 2, 2 }, { 0, 0, 0, 2, 2, 2, 2, 2 } },
        { "the final run is never smoothed", { 0, 0, 0, 0, 0, 0, 3 }, { 0, 0, 0, 0, 0, 0, 3 } },
        { "a run ending at frame 1 is left", { 0, 3, 0, 0, 0, 0 }, { 0, 3, 0, 0, 0, 0 } },
        { "one frame", { 2 }, { 2 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto frames = framesWithKinds (c.kinds);
        frameSteps().smoothFrameKinds (frames);
        EXPECT_EQ (kindsOf (frames), c.expected);
    }
}

TEST (Segmentation, NoisyStretchesStartWithTheirRisingOnsets)
{
    struct Case { const char* name; std::vector<int> kinds; std::vector<double> levels; std::vector<int> expected; };
    // In these lists 2 is noise and 1 is onset. In the first case the level rises from 0.2 to 0.4
    // and then drops to 0.3, so two frames become onset; the later rise to 0.5 doesn't open a new
    // onset, as it lies in the same stretch. The first noisy frame becomes onset even when nothing
    // rises after it, and each separate stretch gets its own, as the single last frame of the
    // second case shows.
    const Case cases[] = {
        { "rising then falling", { 0, 0, 2, 2, 2, 2, 0 }, { 0, 0, 0.2, 0.4, 0.3, 0.5, 0 }, { 0, 0, 1, 1, 2, 2, 0 } },
        { "flat level: one onset frame", { 3, 2, 2, 2, 3, 2 }, { 0.5, 0.3, 0.3, 0.3, 0.5, 0.1 }, { 3, 1, 2, 2, 3, 1 } },
        { "noise to the end, rising", { 0, 2, 2 }, { 0, 0.1, 0.2 }, { 0, 1, 1 } },
        { "no noise", { 0, 3, 3, 0 }, {}, { 0, 3, 3, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto frames = framesWithKinds (c.kinds, c.levels);
        frameSteps().markOnsets (frames);
        EXPECT_EQ (kindsOf (frames), c.expected);
    }
}

TEST (Segmentation, SegmentPitchTrackGivesOnePointPerTrackedFrame)
{
    const double rate = 48000.0;

    // Builds a segment of equal frames that starts at 5120 and not at 0, so a track holding
    // absolute positions instead of offsets from the segment's start would fail.
    auto segmentOf = [&] (int numFrames, int kind, double hz)
    {
        auto segment = std::make_unique<AudioMosaic::Segment> (1, (int) rate);
        // One continuous tone is cut into frames, so the phase runs on across their borders and
        // the tracker sees no jumps when the frames are joined again.
        const auto tone = sine (hz, rate, numFrames * 1024, 0.7f);
        for (int f = 0; f < numFrames; ++f)
        {
            auto frame = frameOf ({ tone.begin() + f * 1024, tone.begin() + (f + 1) * 1024 }, 5120 + f * 1024);
            frame.kind = kind;
            segment->addFrame (frame);
        }
        segment->setKind (kind);
        segment->setStartSample (5120);
        segment->setEndSample (5120 + numFrames * 1024 - 1);
        return segment;
    };

    // m tonal frames give m - 1 tracker values and as many points, from the hop on.
    for (int m : { 2, 3, 8 })
    {
        SCOPED_TRACE (m);
        auto segment = segmentOf (m, FrameKind::tonal, 300.0);
        ASSERT_TRUE (segment->trackPitch (1024));
        EXPECT_EQ (segment->getTrackerOutput().size(), (size_t) (m - 1));

        const auto& track = segment->getPitchTrack();
        ASSERT_EQ (track.size(), (size_t) (m - 1));
        for (size_t k = 0; k < track.size(); ++k)
        {
            EXPECT_FLOAT_EQ (track[k].offset, 1024.0f * (float) (k + 1));
            EXPECT_LT (std::abs (centsBetween (track[k].frequency, 300.0)), 10.0);
        }
        EXPECT_LT (std::abs (centsBetween (segment->getMeanFrequency(), 300.0)), 10.0);
    }

    // One tonal frame: the tracker has no whole block, the point is the 50 Hz default.
    auto single = segmentOf (1, FrameKind::tonal, 300.0);
    single->trackPitch (1024);
    ASSERT_EQ (single->getPitchTrack().size(), 1u);
    EXPECT_FLOAT_EQ (single->getPitchTrack()[0].offset, 1024.0f);
    EXPECT_FLOAT_EQ (single->getPitchTrack()[0].frequency, 50.0f);
    // The raw output keeps the unvoiced marker -1; it is the pitch track that replaces it with 50
    // Hz.
    EXPECT_EQ (single->getTrackerOutput(), std::vector<float> { -1.0f });

    // A noisy segment: the default for every frame, and constant points after them.
    auto noisy = segmentOf (3, FrameKind::noisy, 300.0);
    noisy->trackPitch (1024);
    // The constant points are appended to the track, not put in place of it, and their offsets
    // start again at one hop. The track then holds 3 points at 50 Hz and 3 at 440 Hz, and the mean
    // below counts all six: 245 Hz.
    noisy->addConstantPitchPoints (1024, 440);
    const auto& track = noisy->getPitchTrack();
    ASSERT_EQ (track.size(), 6u);
    EXPECT_FLOAT_EQ (track[2].frequency, 50.0f);
    EXPECT_FLOAT_EQ (track[3].offset, 1024.0f);
    EXPECT_FLOAT_EQ (track[5].frequency, 440.0f);
    EXPECT_FLOAT_EQ (noisy->getMeanFrequency(), (3 * 50.0f + 3 * 440.0f) / 6.0f);

    // Means stay inside the tracked range; a track without points gives its bottom.
    EXPECT_FLOAT_EQ (AudioMosaic::Segment (1, 48000).getMeanFrequency(), 50.0f);
}

TEST (Segmentation, TrackerBlocksStepByTheHopOverEveryWholeBlock)
{
    AudioMosaic::Segment segment (1, 48000);

    // Not more than the minimum: one unvoiced value.
    EXPECT_EQ (segment.runPitchTracker (std::vector<float> (1024, 0.0f), 1024, 1024), std::vector<float> { -1.0f });

    // Appended input is tracked from where the last call stopped; silence is unvoiced.
    const auto values = segment.runPitchTracker (std::vector<float> (4096, 0.0f), 1024, 1024);
    EXPECT_EQ (values, std::vector<float> (4, -1.0f));

    const auto tone = segment.runPitchTracker (sine (500.0, 48000.0, 2048, 0.5f), 1024, 1024);
    ASSERT_EQ (tone.size(), 2u);
    // Only the second value is compared with the tone. Tracking goes on from the earlier input, so
    // the first block may still contain silence from the call before.
    EXPECT_LT (std::abs (centsBetween (tone[1], 500.0)), 10.0);
    // The stored output gathers the values of all three calls, the unvoiced placeholder of the
    // first included: 1 + 4 + 2.
    EXPECT_EQ (segment.getTrackerOutput().size(), 7u);
}

TEST (Segmentation, TrackerEstimatesAreRepairedIntoOnePointPerFrame)
{
    constexpr int t = FrameKind::tonal, n = FrameKind::noisy;

    // Frames of one segment every 1024 samples from 5120, with their kinds.
    auto framesOf = [] (const std::vector<int>& kinds)
    {
        auto frames = framesWithKinds (kinds);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i].startSample = 5120 + 1024 * (int) i;
        return frames;
    };

    struct Case
    {
        const char* name;
        std::vector<int> kinds;
        std::vector<float> estimates;
        std::vector<float> expected;    // one frequency per point, points every 1024 from 1024
    };

    // In the second case the mean of the estimates is 259; 220 is 39 away from it and 420 is 161
    // away, so 200 becomes 220. The first frame then takes that repaired value, and the last takes
    // 230 instead of its own 225. In the third case jumps are measured from the previous point,
    // not the previous estimate: 610 is close to 600 but 305 away from the 305 last written, so it
    // is refused as well.
    const Case cases[] = {
        { "the first frame takes the second estimate, the last tonal frame the one before its own",
          { t, t, t, t }, { 300, 310, 320 }, { 310, 310, 310 } },
        { "200 before 420 takes the neighbour nearer to the mean",
          { t, t, t, t, t, t }, { 220, 200, 420, 230, 225 }, { 220, 220, 420, 230, 230 } },
        { "a jump of more than 250 Hz repeats the previous point",
          { t, t, t, t, t, t }, { 300, 305, 600, 610, 620 }, { 305, 305, 305, 305, 305 } },
        { "estimates outside the tracked range are brought into it",
          { t, t, t, t }, { 40, 30, 30 }, { 50, 50, 50 } },
        { "one tonal frame without an estimate gets the bottom of the range",
          { t }, { -1 }, { 50 } },
        { "once the estimates run out, the frames after get no point",
          { t, t, t, n }, { 300, 300 }, { 300, 300 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The segment's start, 5120, is passed in along with the frames, whose start samples are
        // absolute, while the resulting offsets count from that start.
        const auto track = AudioMosaic::Segment::pitchTrackFromEstimates (c.estimates, framesOf (c.kinds), 5120, 1024);
        ASSERT_EQ (track.size(), c.expected.size());

        for (size_t k = 0; k < track.size(); ++k)
        {
            EXPECT_FLOAT_EQ (track[k].offset, 1024.0f * (float) (k + 1)) << k;
            EXPECT_FLOAT_EQ (track[k].frequency, c.expected[k]) << k;
        }
    }
}

TEST (Segmentation, PitchEnvelopeReplacesTheRangeLimitsByTrustedFrequencies)
{
    // Segments as the analysis leaves them: kind, start sample, pitch track.
    struct Part { int kind; int start; std::vector<float> frequencies; };
    // Each segment's points begin one hop after its start, so the first start of -1024 puts the
    // first point at x = 0. The following starts are chosen so that the points of all segments
    // together run on in steps of 1024, up to 10240.
    const Part parts[] = {
        { FrameKind::silent, -1024, { 50, 50 } },
        { FrameKind::tonal, 1024, { 220, 220 } },
        { FrameKind::noisy, 3072, { 50 } },
        { FrameKind::tonal, 4096, { 330, 50.4f, 2000, 1999.6f, 340 } },
        { FrameKind::silent, 9216, { 50 } },
    };

    juce::OwnedArray<AudioMosaic::Segment> segments;
    std::vector<int> expectedX;

    for (auto& part : parts)
    {
        auto* segment = segments.add (std::make_unique<AudioMosaic::Segment> (1, 48000));
        segment->setKind (part.kind);
        segment->setStartSample (part.start);
        std::vector<PitchPoint> track;

        for (size_t i = 0; i < part.frequencies.size(); ++i)
        {
            track.push_back ({ 1024.0f * (float) (i + 1), part.frequencies[i] });
            expectedX.push_back (part.start + 1024 * (int) (i + 1));
        }

        segment->setPitchTrack (track);
    }

    Envelope<int, double> envelope (1);
    AudioMosaicJob::buildPitchEnvelope (segments, envelope);

    const double meanOfFourth = (330.0 + 50.4 + 2000.0 + 1999.6 + 340.0) / 5.0;
    // The mean used for the noisy part is 4720 / 5 = 944 and includes the values at the limits,
    // although the tonal part's own points replace them. 50.4 counts as the lower limit while
    // 1999.6 doesn't count as the upper one, which fits a comparison of whole parts and not of
    // rounded values.
    const std::vector<double> expectedY {
        220, 220,                   // before any tonal part: the next tonal segment's mean
        220, 220,
        meanOfFourth,               // a noisy part: the next tonal segment's mean
        330, 330, 330, 1999.6, 340, // 50.4 and 2000 sit at the limits: the latest trusted value
        50,                         // nothing tonal follows: the last segment's mean
    };

    const auto points = envelope.getPoints();
    ASSERT_EQ ((size_t) points.size(), expectedY.size());

    for (int i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ (points[i].x, expectedX[(size_t) i]) << i;
        // The track stores floats and the envelope doubles, so values such as 1999.6 differ
        // slightly after the conversion and can't be compared exactly.
        EXPECT_NEAR (points[i].y, expectedY[(size_t) i], 1.0e-3) << i;
    }
}
