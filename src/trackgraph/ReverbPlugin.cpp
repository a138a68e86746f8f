/*
 * Runs the framework's reverb in place on the caller's buffer, picking its mono or stereo path by
 * the buffer's channel count, after prepareToPlay has fitted it to the sample rate.
 */
#include "trackgraph/ReverbPlugin.h"

ReverbPlugin::ReverbPlugin()
    : BuiltInProcessor (BusesProperties()
                            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

void ReverbPlugin::prepareToPlay (double sampleRate, int)
{
    reverb.setSampleRate (sampleRate);
}

void ReverbPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0)
        return;

    if (numChannels == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
    else
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    // With one or two channels the loop does nothing; with four it clears channels 2 and 3.
    for (int c = 2; c < numChannels; ++c)
        buffer.clear (c, 0, numSamples);
}
