#pragma once

#include "engine/pitch/YinResult.h"

#include <cstdint>
#include <vector>

/**
    The probabilistic Yin pitch estimator.

    One frame of samples gives its difference function, the cumulative-mean
    normalisation of it, and then, in place of a single threshold, a prior
    distribution over 100 thresholds (0.01 .. 1.00): every threshold hands its
    weight to the first dip of the normalised function below it. A frame can
    therefore yield several candidates whose probabilities show how deep and
    how early their dips are.

    The estimator keeps nothing from one frame to the next; analyseFrame() is
    const and estimators run on different threads without locks.
*/
class Yin
{
public:
    Yin (std::uint64_t frameSize, std::uint64_t sampleRate);
    virtual ~Yin() = default;

    /** Frame size n (a power of two); examines the lags 0 .. n/2 - 1. Returns 0. */
    int setFrameSize (std::uint64_t frameSize);

    /** Picks the threshold distribution by the whole part of the value:
        1 .. 7 select their row, anything else the uniform one. Returns 0. */
    int setDistribution (float distribution);

    /** Analyses frameSize samples. */
    YinResult analyseFrame (const double* frame) const;

    std::uint64_t getFrameSize() const noexcept       { return frameSize; }
    std::uint64_t getSampleRate() const noexcept      { return sampleRate; }
    std::uint64_t getDistribution() const noexcept    { return distributionIndex; }
    std::uint64_t getBufferSize() const noexcept      { return bufferSize; }

    static constexpr int numThresholds = 100;

    /** Threshold i (0.01 * i + 0.01), as the estimator compares it. */
    static float getThreshold (int index) noexcept;

    /** Weight of threshold i in distribution d (indices outside 1 .. 7 give the uniform row). */
    static float getDistributionWeight (std::uint64_t distribution, int index) noexcept;

private:
    std::uint64_t frameSize;
    std::uint64_t sampleRate;
    std::uint64_t distributionIndex = 2;
    std::uint64_t bufferSize;
};

/** Writes the Yin difference function d(0) .. d(W-1) of a frame of 2W samples,
    using three complex FFTs of size 2W. 2W must be a power of two. */
void yinDifference (const double* frame, double* difference, std::uint64_t bufferSize);

/** Turns the difference function into its cumulative-mean normalised form, in place. */
void cumulativeMeanNormalise (double* difference, std::uint64_t bufferSize);

/** Per-lag probabilities under the given threshold distribution. */
std::vector<double> thresholdProbabilities (const double* normalised, std::uint64_t distribution,
                                            std::uint64_t bufferSize);

/** The parabolic vertex around lag t (t >= 2). Falls back to the whole lag when the
    three values have no vertex within one lag of t (flat or collinear values), so the
    result is always a finite period of at least 1. */
double refinePeriod (const double* normalised, std::uint64_t lag, std::uint64_t bufferSize);
