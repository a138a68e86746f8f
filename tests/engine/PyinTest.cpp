/*
 * Feeds single blocks to a PYIN instance and checks the features, candidate history and parameters
 * that result. Every test builds its own instance, so state carries over only between calls within
 * one test. Two such dependencies matter: getOutputDescriptors() assigns the output numbers, so
 * process() files its features differently before and after that call, and a new threshold
 * distribution reaches the estimator only when initialise() resets it. The inputs are sines of
 * known pitch and level, or silence, so expected values can be worked out in the tests.
 */
#include "engine/pitch/PYIN.h"
#include "AnalysisTestSignals.h"

#include <gtest/gtest.h>

using namespace AnalysisTestSignals;

namespace
{
// Passes one mono block to process(), which takes channel pointers but no length: samples must
// hold at least as many values as the instance's current block size.
PYIN::FeatureSet processOne (PYIN& pyin, const std::vector<float>& samples, Vamp::RealTime time = {})
{
    const float* channels[] = { samples.data() };
    return pyin.process (channels, time);
}
} // namespace

TEST (Pyin, UninitialisedInstanceFilesFourFeaturesUnderOutputZero)
{
    PYIN pyin (48000.0f);
    const auto time = Vamp::RealTime (1, 500000000);
    const auto features = processOne (pyin, sine (440.0, 48000.0, 2048), time);

    ASSERT_EQ (features.size(), 1u);
    ASSERT_EQ (features.count (0), 1u);
    const auto& list = features.at (0);
    ASSERT_EQ (list.size(), 4u);

    // Features are stamped a quarter of the way into the 2048-sample block: 512 / 48000 s = 10.67
    // ms, so about 1.5107 s here.
    const auto expectedTime = time + Vamp::RealTime::frame2RealTime (512, 48000);
    for (auto& f : list)
    {
        EXPECT_TRUE (f.hasTimestamp);
        EXPECT_EQ (f.timestamp, expectedTime);
        EXPECT_FALSE (f.hasDuration);
    }

    const auto& frequencies = list[0].values;
    const auto& probabilities = list[1].values;
    ASSERT_FALSE (frequencies.empty());
    ASSERT_EQ (frequencies.size(), probabilities.size());
    ASSERT_EQ (list[2].values.size(), 1u);
    EXPECT_EQ (list[3].values.size(), 1024u);

    // The voiced probability is the single-precision running sum of the probabilities.
    float sum = 0.0f;
    for (auto p : probabilities)
        sum = (float) ((double) sum + (double) p);
    EXPECT_NEAR (list[2].values[0], sum, 1.0e-6);

    // The lists run in parallel, so the index of the largest probability picks its frequency. Ten
    // cents around 440 Hz is about 2.5 Hz either way.
    const auto best = std::max_element (probabilities.begin(), probabilities.end()) - probabilities.begin();
    EXPECT_LT (std::abs (centsBetween (frequencies[(size_t) best], 440.0)), 10.0);
}

TEST (Pyin, SilenceYieldsEmptyCandidatesAndZeroVoicing)
{
    PYIN pyin (44100.0f);
    // The list is copied out of the temporary feature set; a reference would dangle after this
    // statement.
    const auto list = processOne (pyin, std::vector<float> (2048, 0.0f)).at (0);
    ASSERT_EQ (list.size(), 4u);
    EXPECT_TRUE (list[0].values.empty());
    EXPECT_TRUE (list[1].values.empty());
    EXPECT_EQ (list[2].values, std::vector<float> { 0.0f });
    EXPECT_EQ (list[3].values, std::vector<float> (1024, 0.0f));
}

TEST (Pyin, OutputDescriptorsNumberTheOutputs)
{
    PYIN pyin (48000.0f);
    const auto outputs = pyin.getOutputDescriptors();
    const char* ids[] = { "f0candidates", "f0probs", "voicedprob", "candidatesalience", "smoothedpitchtrack", "notes" };
    ASSERT_EQ (outputs.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (outputs[i].identifier, ids[i]);
        // One value per step of 256 samples, which is 187.5 per second.
        EXPECT_FLOAT_EQ (outputs[i].sampleRate, 48000.0f / 256.0f);
    }
    EXPECT_EQ (outputs[3].binCount, 1024u);
    EXPECT_TRUE (outputs[3].hasFixedBinCount);
    EXPECT_FALSE (outputs[0].hasFixedBinCount);
    EXPECT_EQ (outputs[5].sampleType, PYIN::OutputDescriptor::VariableSampleRate);
    EXPECT_TRUE (outputs[5].hasDuration);
    EXPECT_EQ (outputs[1].description, "Probabilities  of estimated fundamental frequency candidates.");

    // From now on each of the four features has an output of its own.
    const auto features = processOne (pyin, sine (220.0, 48000.0, 2048));
    ASSERT_EQ (features.size(), 4u);
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ (features.at (output).size(), 1u) << output;
    // The counts are unsigned, so a sum of zero means both are zero: process() fills neither the
    // smoothed track nor the notes.
    EXPECT_EQ (features.count (4) + features.count (5), 0u);
}

TEST (Pyin, QuietFramesAreWeightedOnlyInTheHistory)
{
    struct Case { float amplitude; float threshold; };
    // Sine RMS = amplitude / sqrt 2.
    const Case cases[] = { { 0.1f * (float) M_SQRT2, 0.3f }, { 0.3f * (float) M_SQRT2, 0.3f },
                           { 0.1f * (float) M_SQRT2, 0.0f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.amplitude << " / " << c.threshold);
        PYIN pyin (48000.0f);
        pyin.setParameter ("lowampsuppression", c.threshold);

        // 375 Hz: 128 samples per period, so the RMS over 2048 samples is exact.
        const auto list = processOne (pyin, sine (375.0, 48000.0, 2048, c.amplitude)).at (0);
        ASSERT_EQ (pyin.getCandidateHistory().size(), 1u);
        const auto& history = pyin.getCandidateHistory()[0];
        ASSERT_EQ (history.size(), list[1].values.size());
        ASSERT_FALSE (history.empty());

        const double rms = c.amplitude / M_SQRT2;
        // RMS 0.1 under threshold 0.3 gives 0.103 / 0.303 = 0.34. Where RMS equals the threshold
        // the formula also yields 1, so rounding in the second case does no harm. A threshold of 0
        // takes the other branch, which avoids dividing by zero.
        const double weight = c.threshold > rms ? (0.01 * c.threshold + rms) / (1.01 * c.threshold) : 1.0;

        for (size_t i = 0; i < history.size(); ++i)
        {
            // The history pairs pitch in midics with the weighted probability, while the output
            // list keeps the unweighted one.
            EXPECT_NEAR (history[i].second, list[1].values[i] * weight, 1.0e-4);
            EXPECT_NEAR (history[i].first, midicsOf (list[0].values[i]), 1.0e-3);
        }
    }
}

TEST (Pyin, InitialiseAndParameters)
{
    PYIN pyin (48000.0f);
    processOne (pyin, sine (440.0, 48000.0, 2048));
    // Called for its side effect: it assigns the output numbers that the check for four separate
    // outputs below relies on.
    pyin.getOutputDescriptors();

    // Two channels are refused, and the refusal leaves the history of the block above in place.
    EXPECT_FALSE (pyin.initialise (2, 256, 2048));
    EXPECT_EQ (pyin.getCandidateHistory().size(), 1u);

    pyin.setParameter ("threshdistr", 7.9f);
    EXPECT_FLOAT_EQ (pyin.getParameter ("threshdistr"), 7.9f);
    EXPECT_EQ (pyin.getEstimator().getDistribution(), 2u); // not before the next reset
    EXPECT_FLOAT_EQ (pyin.getParameter ("nonsense"), 0.0f);
    pyin.setParameter ("nonsense", 3.0f);

    ASSERT_TRUE (pyin.initialise (1, 1024, 1024));
    EXPECT_EQ (pyin.getBlockSize(), 1024u);
    EXPECT_EQ (pyin.getEstimator().getFrameSize(), 1024u);
    // The stored 7.9 is cut down to 7, not rounded to 8.
    EXPECT_EQ (pyin.getEstimator().getDistribution(), 7u);
    EXPECT_TRUE (pyin.getCandidateHistory().empty());
    EXPECT_TRUE (pyin.getTimestampHistory().empty());
    // The preferred sizes do not follow the 1024 and 1024 now in use.
    EXPECT_EQ (pyin.getPreferredBlockSize(), 2048u);
    EXPECT_EQ (pyin.getPreferredStepSize(), 256u);

    // Output numbers survive the reset: still one output per feature, salience now 512 bins.
    const auto features = processOne (pyin, sine (440.0, 48000.0, 1024));
    EXPECT_EQ (features.size(), 4u);
    EXPECT_EQ (features.at (3)[0].values.size(), 512u);

    const auto params = pyin.getParameterDescriptors();
    ASSERT_EQ (params.size(), 2u);
    EXPECT_EQ (params[0].identifier, "threshdistr");
    EXPECT_EQ (params[0].valueNames.size(), 8u);
    EXPECT_EQ (params[1].valueNames.back(), "Yes, as negative frequencies");
    EXPECT_TRUE (pyin.getRemainingFeatures().empty());
}
