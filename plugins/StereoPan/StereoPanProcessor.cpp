/*
 * Scales the left and right channels by gains worked out from the smoothed pan position. The
 * position is smoothed rather than the two gains, and panToGains() turns it into a pair once per
 * block when it is steady, or for each sample while it moves.
 */
#include "StereoPanProcessor.h"

StereoPanProcessor::StereoPanProcessor()
    : SingleParameterProcessor ("pan", "Pan", { -1.0f, 1.0f }, 0.0f)
{
    reset();
}

std::pair<float, float> StereoPanProcessor::panToGains (float position)
{
    // Maps -1..1 to an angle of 0..pi/2: -1 gives gains 1 and 0, and 0 gives pi/4, about 0.707 for
    // both.
    const float angle = (juce::jlimit (-1.0f, 1.0f, position) + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    return { std::cos (angle), std::sin (angle) };
}

void StereoPanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    followParameter();

    // With a single channel there is nothing to pan between, so the block passes unchanged.
    if (buffer.getNumChannels() < 2)
        return;

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (! smoothed.isSmoothing())
    {
        const auto [l, r] = panToGains (smoothed.getTargetValue());
        juce::FloatVectorOperations::multiply (left, l, numSamples);
        juce::FloatVectorOperations::multiply (right, r, numSamples);
        return;
    }

    for (int k = 0; k < numSamples; ++k)
    {
        // Computing the pair per sample keeps the squares of the gains summing to 1 throughout the
        // move.
        const auto [l, r] = panToGains (smoothed.getNextValue());
        left[k] *= l;
        right[k] *= r;
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new StereoPanProcessor();
}
