#include "SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SignalMeasures
{
double frequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, int start, int length)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;

    const float* samples = buffer.getReadPointer (channel, start);
    std::vector<double> crossings;

    for (int i = 1; i < length; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back (i - 1 + samples[i - 1] / (double) (samples[i - 1] - samples[i]));   // between the two samples

    if (crossings.size() < 2)
        return 0.0;

    // The periods, between each crossing and the next; the median of them is
    // the tone's period. A stretch where the tone did not come (cycles JACK
    // did not run the program in, on a loaded machine) makes one period far
    // longer than the others, and a splice in a recording (cycles JACK did not
    // run the capture in) one of any length up to twice the others: a mean,
    // even of the periods near the typical one, counts such a period (in a
    // loaded run, a splice moved a 440 Hz tone measured over 0.6 s by 1.16 Hz).
    std::vector<double> periods;

    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back (crossings[i] - crossings[i - 1]);

    std::nth_element (periods.begin(), periods.begin() + (long) periods.size() / 2, periods.end());
    const double typical = periods[periods.size() / 2];
    return typical > 0.0 ? sampleRate / typical : 0.0;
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
