/*
 * Checks a YIN pitch detector from its parts up to whole frames. The threshold weights, the
 * difference function, the scan that shares probability among dips and the refinement of a lag to
 * a fractional period are called directly, on arrays small or simple enough to work out the
 * results independently. The later tests pass silence and sines of known frequency through
 * analyseFrame, which returns pairs of frequency and probability plus a salience value per lag.
 * The number of lags is half the frame size, which limits the lowest pitch a frame can show.
 */
#include "engine/pitch/Yin.h"
#include "AnalysisTestSignals.h"

#include <gtest/gtest.h>

#include <map>

using namespace AnalysisTestSignals;

namespace
{
/** The most probable candidate's frequency, or 0 without candidates. */
double bestFrequency (const YinResult& result)
{
    // Starting below zero lets even a candidate of probability 0 win over having none; of equal
    // candidates the first stays.
    double best = 0.0, bestProbability = -1.0;
    for (auto& [hz, probability] : result.candidates)
        if (probability > bestProbability)
            std::tie (best, bestProbability) = std::tie (hz, probability);
    return best;
}
} // namespace

TEST (Yin, ThresholdDistributionsMatchTheirReferenceRows)
{
    // The at fields are weights at fixed threshold indices; firstZero is the index from which
    // every weight is 0.
    struct Row { int index; float at0, at9, at14, at19, largest; int largestAt, firstZero; };
    const Row rows[] = {
        { 1, 0.028911f, 0.057199f, 0.032470f, 0.015446f, 0.071877f, 5, 59 },
        { 2, 0.012614f, 0.047110f, 0.039147f, 0.027898f, 0.047528f, 8, 75 },
        { 3, 0.006715f, 0.034458f, 0.034643f, 0.030217f, 0.035332f, 12, 86 },
        { 4, 0.003996f, 0.024809f, 0.027963f, 0.027535f, 0.028135f, 16, 93 },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.index);
        auto w = [&] (int i) { return Yin::getDistributionWeight ((std::uint64_t) row.index, i); };
        EXPECT_FLOAT_EQ (w (0), row.at0);
        EXPECT_FLOAT_EQ (w (9), row.at9);
        EXPECT_FLOAT_EQ (w (14), row.at14);
        EXPECT_FLOAT_EQ (w (19), row.at19);

        double sum = 0.0;
        int argMax = 0;
        for (int i = 0; i < Yin::numThresholds; ++i)
        {
            sum += w (i);
            // The strict comparison keeps the first index if the largest weight occurs twice.
            if (w (i) > w (argMax))
                argMax = i;
            EXPECT_EQ (w (i) > 0.0f, i < row.firstZero) << "threshold " << i;
        }
        EXPECT_NEAR (sum, 1.0, 3.1e-6); // the tables are rounded to six places
        EXPECT_EQ (argMax, row.largestAt);
        EXPECT_FLOAT_EQ (w (argMax), row.largest);
    }

    // Uniform for 0 and anything beyond the table; single values for 5 .. 7.
    EXPECT_FLOAT_EQ (Yin::getDistributionWeight (0, 42), 0.01f);
    EXPECT_FLOAT_EQ (Yin::getDistributionWeight (8, 0), 0.01f);
    // Index i stands for the threshold (i + 1) / 100, so index 14 is 0.15, and this distribution
    // puts its whole weight there.
    EXPECT_FLOAT_EQ (Yin::getDistributionWeight (6, 14), 1.0f);
    EXPECT_FLOAT_EQ (Yin::getDistributionWeight (6, 13), 0.0f);
}

TEST (Yin, SettersFollowTheWholePartOfTheirArguments)
{
    Yin yin (2048, 48000);
    EXPECT_EQ (yin.getDistribution(), 2u);
    EXPECT_EQ (yin.getBufferSize(), 1024u);

    EXPECT_EQ (yin.setDistribution (7.9f), 0);
    EXPECT_EQ (yin.getDistribution(), 7u);
    // Negative and far too large values must both end at distribution 0, the uniform one, not at
    // whatever an out-of-range conversion to an integer gives.
    yin.setDistribution (-3.0f);
    EXPECT_EQ (yin.getDistribution(), 0u);
    yin.setDistribution (1.0e30f);
    EXPECT_EQ (yin.getDistribution(), 0u);

    // An odd frame size is halved downwards: 1025 gives 512 lags.
    EXPECT_EQ (yin.setFrameSize (1025), 0);
    EXPECT_EQ (yin.getBufferSize(), 512u);
}

TEST (Yin, DifferenceFunctionEqualsTheDirectSum)
{
    // The sum reads up to frame[j + tau], at most index 255 + 255 = 510, so the frame needs two
    // windows of samples.
    const std::uint64_t w = 256;
    auto frame = toDouble (whiteNoise ((int) (2 * w), 0.5f, 11));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] += 0.4 * std::sin (0.07 * (double) i);

    std::vector<double> d (w);
    yinDifference (frame.data(), d.data(), w);

    for (std::uint64_t tau = 0; tau < w; ++tau)
    {
        double direct = 0.0;
        for (std::uint64_t j = 0; j < w; ++j)
            direct += (frame[j] - frame[j + tau]) * (frame[j] - frame[j + tau]);
        // The added 1 keeps an absolute tolerance at lag 0, where the direct sum is exactly 0 and
        // a purely relative one would allow no rounding error.
        ASSERT_NEAR (d[tau], direct, 1.0e-9 * (1.0 + direct)) << "lag " << tau;
    }
}

// Each threshold gives its weight to the first dip below it; thresholds that no dip meets give 1 %
// of theirs to the deepest dip. With uniform weights a dip of 0.355 gets 0.36 to 1.00, 65
// thresholds or 0.65, plus 0.35 * 0.01, in all 0.6535. With dips of 0.305 and then 0.055, the
// first gets 70 thresholds, the second the 25 from 0.06 to 0.30 plus 0.05 * 0.01, so 0.2505.
TEST (Yin, ThresholdScanCreditsTheRightDips)
{
    struct Case
    {
        const char* name;
        std::uint64_t distribution;
        std::map<std::uint64_t, double> dips;      // lag -> value; every other lag is 1
        std::map<std::uint64_t, double> expected;  // lag -> probability; every other lag 0
    };

    // The last two cases pin the behaviour at equality: 0.2 is credited by 81 thresholds, its own
    // included, but 0.35 by only 65. Computing or rounding the thresholds differently can change
    // either result.
    const Case cases[] = {
        { "one dip at 0.355", 0, { { 9, 0.6 }, { 10, 0.355 }, { 11, 0.6 } }, { { 10, 0.6535 } } },
        { "a later, deeper dip takes the low thresholds", 0,
          { { 7, 0.5 }, { 8, 0.305 }, { 9, 0.5 }, { 14, 0.5 }, { 15, 0.055 }, { 16, 0.5 } },
          { { 8, 0.70 }, { 15, 0.2505 } } },
        { "beta prior, one deep dip", 2, { { 20, 0.055 } }, { { 20, 0.857565 } } },
        { "single-value prior credits zeros, the deepest dip still gets 1 %", 5,
          { { 20, 0.305 } }, { { 20, 0.01 } } },
        { "single-value prior, a dip below it takes everything", 5,
          { { 20, 0.305 }, { 30, 0.05 } }, { { 30, 1.0 } } },
        { "a dip at lag 2 gets no share of the rest", 0, { { 2, 0.305 }, { 3, 0.5 } }, { { 2, 0.70 } } },
        { "0.2 counts as below the threshold 0.20", 0, { { 12, 0.2 } }, { { 12, 0.8119 } } },
        { "0.35 does not count as below 0.35", 0, { { 12, 0.35 } }, { { 12, 0.6535 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<double> y (64, 1.0);
        for (auto& [lag, value] : c.dips)
            y[lag] = value;

        const auto p = thresholdProbabilities (y.data(), c.distribution, y.size());

        for (std::uint64_t lag = 0; lag < y.size(); ++lag)
        {
            const auto it = c.expected.find (lag);
            EXPECT_NEAR (p[lag], it == c.expected.end() ? 0.0 : it->second, 2.0e-6) << "lag " << lag;
        }
    }
}

TEST (Yin, FramesWithoutDipsHaveNoCandidates)
{
    Yin yin (2048, 48000);
    const std::vector<double> silence (2048, 0.0);
    const auto result = yin.analyseFrame (silence.data());
    EXPECT_TRUE (result.candidates.empty());
    ASSERT_EQ (result.salience.size(), 1024u);
    for (auto s : result.salience)
        EXPECT_EQ (s, 0.0);

    // Fewer than three lags: nothing is examined.
    Yin tiny (4, 48000);
    // A frame of four leaves only lags 0 and 1, so this signal's period of 2 is out of reach, yet
    // salience still has an entry for each lag.
    const double four[] = { 0.5, -0.5, 0.5, -0.5 };
    const auto small = tiny.analyseFrame (four);
    EXPECT_TRUE (small.candidates.empty());
    EXPECT_EQ (small.salience, std::vector<double> (2, 0.0));
}

TEST (Yin, AWholeNumberPeriodGivesOneExactCandidate)
{
    // The period is 100 samples, so lag 200 fits among the 256 lags as well. Lag 100 comes first
    // and takes every threshold, which leaves no second candidate; its probability is the sum of
    // the rounded default weights, just short of 1.
    Yin yin (512, 8000);
    const auto frame = toDouble (sine (80.0, 8000.0, 512));
    const auto result = yin.analyseFrame (frame.data());

    ASSERT_EQ (result.candidates.size(), 1u);
    EXPECT_NEAR (result.candidates[0].first, 80.0, 80.0 * 1.0e-4);
    EXPECT_NEAR (result.candidates[0].second, 0.999997, 1.0e-6);
}

TEST (Yin, SinesFromFiftyHertzToTwoKilohertzWithinTenCents)
{
    // 50 Hz has a period of 960 samples, close to the limit of 1024 lags. At the high end whole
    // lags are too coarse: 1760 Hz has a period of 27.27 samples, and 27 would be about 17 cents
    // off, so this also tests the refinement.
    Yin yin (2048, 48000);
    for (double hz : { 50.0, 61.7, 98.0, 147.3, 220.0, 330.0, 440.0, 523.25, 880.0, 1234.5, 1760.0, 2000.0 })
    {
        const auto frame = toDouble (sine (hz, 48000.0, 2048, 0.7f, 0.3));
        const auto result = yin.analyseFrame (frame.data());
        ASSERT_FALSE (result.candidates.empty()) << hz;
        EXPECT_LT (std::abs (centsBetween (bestFrequency (result), hz)), 10.0) << hz;

        for (auto& [candidate, probability] : result.candidates)
        {
            EXPECT_TRUE (std::isfinite (candidate) && candidate > 0.0) << hz;
            EXPECT_TRUE (probability > 0.0 && probability <= 1.0 + 1.0e-6) << hz;
        }
    }
}

TEST (Yin, PeriodRefinementStaysFiniteOnFlatAndCollinearValues)
{
    // Three equal or collinear values have no curvature, so a parabola through them has no vertex
    // and its formula would divide by zero or nearly so; the whole lag must come back.
    const double flat[] = { 1.0, 0.5, 0.5, 0.5, 0.5 };
    EXPECT_DOUBLE_EQ (refinePeriod (flat, 2, 5), 2.0);

    const double collinear[] = { 1.0, 0.3, 0.2, 0.1, 0.5 };
    EXPECT_DOUBLE_EQ (refinePeriod (collinear, 2, 5), 2.0);

    // A real vertex is found between the neighbours.
    const double vertex[] = { 1.0, 0.9, 0.4, 0.1, 0.2, 0.9 };
    // The parabola through 0.4, 0.1 and 0.2 at lags 2 to 4 has its lowest point at 3.25, towards
    // the lower neighbour.
    const double refined = refinePeriod (vertex, 3, 6);
    EXPECT_GT (refined, 3.0);
    EXPECT_LT (refined, 3.5);

    // The last lag has no right neighbour: it keeps its whole period, or the one before when lower.
    EXPECT_DOUBLE_EQ (refinePeriod (vertex, 5, 6), 4.0);
    const double falling[] = { 1.0, 0.9, 0.8, 0.7 };
    EXPECT_DOUBLE_EQ (refinePeriod (falling, 3, 4), 3.0);

    // A dip that runs down to the last lag is credited there with that whole period.
    std::vector<double> y (32, 1.0);
    // The values fall from 0.9 at lag 20 to 0.35 at lag 31, so the array ends before any rise that
    // would mark the bottom of the dip.
    for (std::uint64_t lag = 20; lag < 32; ++lag)
        y[lag] = 0.9 - 0.05 * (double) (lag - 20);
    const auto p = thresholdProbabilities (y.data(), 0, 32);
    EXPECT_GT (p[31], 0.0);
    EXPECT_DOUBLE_EQ (refinePeriod (y.data(), 31, 32), 31.0);
}
