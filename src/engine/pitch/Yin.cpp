/*
 * Estimates the pitch candidates of an audio frame by weighing many dip thresholds instead of
 * choosing one. analyseFrame() runs a single lag array through yinDifference() and
 * cumulativeMeanNormalise(), which rewrites it in place; thresholdProbabilities() then credits the
 * dips and refinePeriod() turns each credited lag into a fractional period. The order is fixed,
 * because the last two steps read normalised values. The threshold and weight tables are built
 * once and shared read-only, while the FFT buffers belong to the calling thread.
 */
#include "engine/pitch/Yin.h"

#include <vamp-sdk/FFT.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace
{
// Sizes the weight table and bounds the selection in getRow() and setDistribution(). A row counted
// here but not filled in ThresholdTables stays all zero.
constexpr int numDistributions = 8;

using WeightRow = std::array<float, Yin::numThresholds>;

double thresholdAsDouble (int index) noexcept
{
    return 0.01 * index + 0.01;
}

/** Beta(2, beta) evaluated at the thresholds, normalised over them and
    rounded to six decimal places. */
WeightRow makeBetaRow (double beta)
{
    std::array<double, Yin::numThresholds> density {};
    double sum = 0.0;

    for (int i = 0; i < Yin::numThresholds; ++i)
    {
        const auto s = thresholdAsDouble (i);
        // The constant factor of the density is left out, since dividing by the sum cancels it.
        density[(size_t) i] = s * std::pow (1.0 - s, beta - 1.0);
        sum += density[(size_t) i];
    }

    WeightRow row {};
    for (int i = 0; i < Yin::numThresholds; ++i)
        row[(size_t) i] = (float) (std::round (density[(size_t) i] / sum * 1.0e6) / 1.0e6);

    return row;
}

WeightRow makeSingleValueRow (int index)
{
    WeightRow row {};
    row[(size_t) index] = 1.0f;
    return row;
}

WeightRow makeUniformRow()
{
    WeightRow row {};
    row.fill (0.01f);
    return row;
}

struct ThresholdTables
{
    std::array<float, Yin::numThresholds> thresholds {};
    std::array<WeightRow, numDistributions> weights {};

    ThresholdTables()
    {
        for (int i = 0; i < Yin::numThresholds; ++i)
            thresholds[(size_t) i] = (float) thresholdAsDouble (i);

        weights[0] = makeUniformRow();
        // The mean of Beta(2, b) is 2 / (2 + b), so rows 1 to 4 centre near 0.10, 0.15, 0.20 and
        // 0.25.
        weights[1] = makeBetaRow (18.0);
        weights[2] = makeBetaRow (34.0 / 3.0);
        weights[3] = makeBetaRow (8.0);
        weights[4] = makeBetaRow (6.0);
        // Index i stands for threshold 0.01 * i + 0.01, so these three rows put all their weight
        // on 0.10, 0.15 and 0.20.
        weights[5] = makeSingleValueRow (9);
        weights[6] = makeSingleValueRow (14);
        weights[7] = makeSingleValueRow (19);
    }
};

const ThresholdTables& getTables()
{
    static const ThresholdTables tables;
    return tables;
}

const WeightRow& getRow (std::uint64_t distribution)
{
    const auto& tables = getTables();
    return tables.weights[distribution >= 1 && distribution < (std::uint64_t) numDistributions
                              ? (size_t) distribution : 0];
}

std::uint64_t nextPowerOfTwo (std::uint64_t n)
{
    // Gives the smallest power of two not below n, and at least 2: 1000 becomes 1024, 1024 stays.
    std::uint64_t size = 2;
    while (size < n)
        size *= 2;
    return size;
}
} // namespace

//==============================================================================
Yin::Yin (std::uint64_t frameSizeToUse, std::uint64_t sampleRateToUse)
    : frameSize (frameSizeToUse),
      sampleRate (sampleRateToUse),
      bufferSize (frameSizeToUse / 2)
{
    // Builds the shared tables now, so the first analysed frame does not pay for it.
    getTables();
}

int Yin::setFrameSize (std::uint64_t newFrameSize)
{
    frameSize = newFrameSize;
    bufferSize = newFrameSize / 2;
    return 0;
}

// NaN fails both comparisons and so also selects row 0.
int Yin::setDistribution (float distribution)
{
    // Truncation toward zero; a negative value (or one beyond the table) selects the uniform row.
    distributionIndex = distribution >= 1.0f && distribution < (float) numDistributions
                            ? (std::uint64_t) distribution : 0;
    return 0;
}

float Yin::getThreshold (int index) noexcept
{
    // The index is not checked: it must lie in 0 .. numThresholds - 1.
    return getTables().thresholds[(size_t) index];
}

float Yin::getDistributionWeight (std::uint64_t distribution, int index) noexcept
{
    return getRow (distribution)[(size_t) index];
}

YinResult Yin::analyseFrame (const double* frame) const
{
    YinResult result;
    const auto w = bufferSize;

    if (w == 0)
        return result;

    std::vector<double> normalised (w, 0.0);
    yinDifference (frame, normalised.data(), w);
    cumulativeMeanNormalise (normalised.data(), w);

    result.salience = thresholdProbabilities (normalised.data(), distributionIndex, w);

    for (std::uint64_t lag = 0; lag < w; ++lag)
    {
        const auto probability = result.salience[lag];

        // Rows with zero weights can credit a dip with nothing; such lags give no candidate.
        // Otherwise frequency is rate over period: 44100 Hz and a period of 100 give 441 Hz.
        if (probability > 0.0)
        {
            const auto period = refinePeriod (normalised.data(), lag, w);
            result.candidates.emplace_back ((double) sampleRate * (1.0 / period), probability);
        }
    }

    return result;
}

//==============================================================================
void yinDifference (const double* frame, double* difference, std::uint64_t w)
{
    if (w == 0)
        return;

    const auto n = 2 * w;
    // The transforms need a power of two; padding with zeros past the frame
    // leaves the correlations at lags 0 .. W-1 unchanged.
    const auto size = nextPowerOfTwo (n);

    // Planned transforms and working arrays, kept per thread and per size so that
    // a frame costs no allocation; each call zeroes what it uses.
    struct Workspace
    {
        std::uint64_t size = 0;
        std::unique_ptr<Vamp::FFTComplex> fft;
        std::vector<double> input, frameSpectrum, kernelSpectrum, energy;
    };

    thread_local Workspace workspace;

    // Two transform sizes alternating on one thread rebuild the plan and buffers at every switch.
    if (workspace.size != size)
    {
        workspace.fft = std::make_unique<Vamp::FFTComplex> ((unsigned int) size);
        workspace.input.assign (2 * size, 0.0);
        workspace.frameSpectrum.assign (2 * size, 0.0);
        workspace.kernelSpectrum.assign (2 * size, 0.0);
        workspace.size = size;
    }

    auto& energy = workspace.energy;
    // Sized on each call, because different w can share one transform size: 500 and 512 both use
    // 1024.
    energy.assign (w, 0.0);

    for (std::uint64_t j = 0; j < w; ++j)
        energy[0] += frame[j] * frame[j];

    // energy[tau] is the sum of squares over the w samples from tau on. Sliding the window drops
    // one sample and adds one, which avoids a fresh sum per lag.
    for (std::uint64_t tau = 1; tau < w; ++tau)
        energy[tau] = energy[tau - 1] - frame[tau - 1] * frame[tau - 1]
                      + frame[tau + w - 1] * frame[tau + w - 1];

    // Interleaved complex arrays: the frame as real part, zero imaginary part.
    auto* input = workspace.input.data();
    std::fill (workspace.input.begin(), workspace.input.end(), 0.0);
    for (std::uint64_t j = 0; j < n; ++j)
        input[2 * j] = frame[j];

    workspace.fft->forward (input, workspace.frameSpectrum.data());

    // The kernel: the frame's first half reversed.
    std::fill (workspace.input.begin(), workspace.input.end(), 0.0);
    // Convolving with the reversed half is correlating with it: output tau + w - 1 holds the sum
    // of frame[j] * frame[j + tau]. The full result has 3w - 1 values, so wrap-around in a
    // transform of at least 2w reaches only indices up to w - 2, below those read.
    for (std::uint64_t j = 0; j < w; ++j)
        input[2 * j] = frame[w - 1 - j];

    workspace.fft->forward (input, workspace.kernelSpectrum.data());

    const auto* x = workspace.frameSpectrum.data();
    const auto* k = workspace.kernelSpectrum.data();

    for (std::uint64_t bin = 0; bin < size; ++bin)
    {
        const auto xr = x[2 * bin], xi = x[2 * bin + 1];
        const auto kr = k[2 * bin], ki = k[2 * bin + 1];
        input[2 * bin] = xr * kr - xi * ki;
        input[2 * bin + 1] = xr * ki + xi * kr;
    }

    // The frame's spectrum is no longer needed once the product is in input, so its buffer takes
    // the inverse.
    auto* correlation = workspace.frameSpectrum.data();
    workspace.fft->inverse (input, correlation);

    // Expands the sum of (frame[j] - frame[j + tau])^2 into two energies minus twice the
    // correlation, which relies on the inverse transform being scaled by 1 / size.
    for (std::uint64_t tau = 0; tau < w; ++tau)
        difference[tau] = energy[0] + energy[tau] - 2.0 * correlation[2 * (tau + w - 1)];
}

void cumulativeMeanNormalise (double* values, std::uint64_t w)
{
    if (w == 0)
        return;

    values[0] = 1.0;
    double runningSum = 0.0;

    for (std::uint64_t tau = 1; tau < w; ++tau)
    {
        runningSum += values[tau];
        // The value is divided by the mean of lags 1 .. tau: raw values 2 and 4 at lags 1 and 2
        // become 1 and 2 * 4 / 6 = 1.33. A silent frame has a zero sum and gets 1.0, which no
        // threshold exceeds, so it yields no candidates.
        values[tau] = runningSum == 0.0 ? 1.0 : ((double) tau / runningSum) * values[tau];
    }
}

std::vector<double> thresholdProbabilities (const double* y, std::uint64_t distribution, std::uint64_t w)
{
    std::vector<double> probabilities (w, 0.0);

    if (w < 3)
        return probabilities;

    const auto& tables = getTables();
    const auto& weights = getRow (distribution);

    // Thresholds are tried from the highest down in one pass over the lags, as a lower threshold
    // cannot be crossed earlier than a higher one.
    int thresholdIndex = Yin::numThresholds - 1;
    // Only values below a threshold, hence below 1.0, are compared with this, so the first
    // eligible dip replaces it.
    float deepestValue = 42.0f;
    std::uint64_t deepestLag = 0;
    std::uint64_t lag = 2;

    while (lag < w)
    {
        if ((double) tables.thresholds[(size_t) thresholdIndex] > y[lag])
        {
            while (lag + 1 < w && y[lag + 1] < y[lag])
                ++lag;

            // A dip at lag 2 can earn weights but never the leftover share below.
            if (lag != 2 && (double) deepestValue > y[lag])
            {
                deepestValue = (float) y[lag];
                deepestLag = lag;
            }

            probabilities[lag] += (double) weights[(size_t) thresholdIndex];

            // The lag stays put, so one dip collects every threshold above its depth. With uniform
            // weights a first dip of 0.255 takes 1.00 down to 0.26, 75 thresholds or 0.75; the
            // rest wait for a deeper dip.
            if (--thresholdIndex < 0)
                break;
        }
        else
        {
            ++lag;
        }
    }

    double assigned = 0.0;
    for (auto p : probabilities)
        assigned += p;

    // One hundredth of the unassigned weight goes to the deepest dip: 0.75 assigned adds 0.0025. A
    // single-value row whose threshold is never reached thus still gives a candidate, at 0.01.
    if (deepestLag != 0)
        probabilities[deepestLag] += 0.01 * (1.0 - assigned);

    return probabilities;
}

double refinePeriod (const double* y, std::uint64_t lag, std::uint64_t w)
{
    if (lag < 1 || lag >= w)
        return (double) std::max<std::uint64_t> (lag, 1);

    if (lag + 1 < w)
    {
        const auto s0 = (float) y[lag - 1];
        const auto s1 = (float) y[lag];
        const auto s2 = (float) y[lag + 1];
        // Offset of the parabola's vertex from the lag: values 0.4, 0.1, 0.2 give -0.2 / -0.8 =
        // 0.25, towards the lower neighbour.
        const float delta = (s2 - s0) / (2.0f * (2.0f * s1 - s2 - s0));

        // Three equal or collinear values have no vertex; one further away than the
        // neighbours is no refinement of this lag either. Keep the whole lag then, so
        // no NaN or absurd period reaches the pitch.
        if (! std::isfinite (delta) || std::abs (delta) > 1.0f)
            return (double) lag;

        return (double) ((float) lag + delta);
    }

    // The last lag has no right neighbour to fit, so the lower of the final two wins and a tie
    // keeps lag.
    return y[lag - 1] < y[lag] ? (double) (lag - 1) : (double) lag;
}
