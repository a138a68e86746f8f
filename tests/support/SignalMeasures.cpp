#include "SignalMeasures.h"

#include <cmath>

namespace SignalMeasures
{
double frequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, int start, int length)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;

    const float* samples = buffer.getReadPointer (channel, start);
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < length; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // The crossing's position between the two samples.
            const double at = i - 1 + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    return crossings > 0 ? sampleRate * crossings / (last - first) : 0.0;
}

double level (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;

    return length > 0 ? (double) buffer.getRMSLevel (channel, start, length) : 0.0;
}

juce::Range<int> soundingStretch (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    int first = -1, last = -1;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (std::abs (buffer.getSample (channel, i)) > threshold)
        {
            if (first < 0)
                first = i;

            last = i;
        }
    }

    return { first, last };
}

double midicsToHertz (double midics)
{
    return 440.0 * std::pow (2.0, (midics - 69.0) / 12.0);
}
} // namespace SignalMeasures
