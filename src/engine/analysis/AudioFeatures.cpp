/*
 * Measures a buffer's loudness and sign changes, giving one number per buffer by averaging over
 * its channels. Each measure works on its own and leaves its input untouched; only the energy goes
 * through the windowed copy. Buffers without channels or samples give zero, which keeps the
 * divisions defined.
 */
#include "engine/analysis/AudioFeatures.h"

#include <cmath>

juce::AudioBuffer<float> makeHannWindowedCopy (const juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    juce::AudioBuffer<float> windowed (buffer.getNumChannels(), numSamples);

    if (numSamples == 0)
        return windowed;

    std::vector<float> window ((size_t) numSamples);
    // Dividing by numSamples rather than numSamples - 1 makes the window periodic: four samples
    // get weights 0, 0.5, 1, 0.5, and the closing zero would belong to the next period.
    for (int j = 0; j < numSamples; ++j)
        window[(size_t) j] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) j / (float) numSamples);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* in = buffer.getReadPointer (channel);
        auto* out = windowed.getWritePointer (channel);

        for (int j = 0; j < numSamples; ++j)
            out[j] = window[(size_t) j] * in[j];
    }

    return windowed;
}

double computeWindowedEnergy (const juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    if (numChannels == 0)
        return 0.0;

    const auto windowed = makeHannWindowedCopy (buffer);
    double sum = 0.0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = windowed.getReadPointer (channel);
        for (int j = 0; j < windowed.getNumSamples(); ++j)
            sum += (double) (samples[j] * samples[j]);
    }

    // The sum is not divided by the sample count, so values compare directly only between buffers
    // of equal length.
    return sum / numChannels;
}

double computeZeroCrossingRate (const juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return 0.0;

    auto sign = [] (float x) { return x > 0.0f ? 1.0 : (x < 0.0f ? -1.0 : 0.0); };
    double total = 0.0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* x = buffer.getReadPointer (channel);
        double crossings = 0.0;

        for (int j = 0; j + 1 < numSamples; ++j)
            crossings += std::trunc (std::abs ((double) x[j + 1] - sign (x[j])));

        total += crossings / (2.0 * numSamples);
    }

    return total / numChannels;
}

double computeMeanRms (const juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return 0.0;

    double total = 0.0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* x = buffer.getReadPointer (channel);
        double sum = 0.0;

        for (int j = 0; j < numSamples; ++j)
            sum += (double) (x[j] * x[j]);

        // Each channel's root is rounded to single precision before averaging. Levels of 0.3 and
        // 0.1 give 0.2, not the root of the pooled mean square.
        total += (double) (float) std::sqrt (sum / numSamples);
    }

    return total / numChannels;
}
