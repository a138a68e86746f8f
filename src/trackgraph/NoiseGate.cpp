/*
 * Mutes or passes the main channels sample by sample, following a smoothed level of the key
 * channels. The level and the hold countdown carry over from block to block until prepareToPlay
 * zeroes them. The parameters are read once a block, and saved and restored in the same order,
 * threshold before alpha.
 */
#include "trackgraph/NoiseGate.h"
#include "trackgraph/FloatStateBlock.h"

NoiseGate::NoiseGate()
    : BuiltInProcessor (BusesProperties()
                            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                            .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
{
    // The processor owns the parameters once they are added; the members are plain pointers to
    // them.
    addParameter (threshold = new juce::AudioParameterFloat ("threshold", "Threshold", continuousUnitRange(), 0.5f));
    addParameter (alpha = new juce::AudioParameterFloat ("alpha", "Alpha", continuousUnitRange(), 0.8f));
}

void NoiseGate::prepareToPlay (double, int)
{
    lowPassLevel = 0.0f;
    holdCountdown = 0;
}

void NoiseGate::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const float a = alpha->get();
    const float oneMinusAlpha = 1.0f - a;
    const float limit = threshold->get();
    // One second of samples: at 44100 Hz the gate passes 44100 samples, counting the one that last
    // reached the threshold.
    const int holdSamples = (int) getSampleRate();

    // Channel positions come from this processor's own layout; a block that is
    // narrower than that layout is only read and written as far as it goes.
    const int numChannels = buffer.getNumChannels();
    const int numMain = juce::jmin (getMainBusNumInputChannels(), numChannels);
    int keyStart = getMainBusNumInputChannels();
    // Limited to the channels the block really has: a two-channel block leaves 2 - 2 = 0 for the
    // side-chain, and the main input becomes the key.
    int numKey = juce::jlimit (0, juce::jmax (0, numChannels - keyStart), getChannelCountOfBus (true, 1));

    if (numKey == 0)
    {
        keyStart = 0;
        numKey = numMain;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numSamples = buffer.getNumSamples();

    for (int j = 0; j < numSamples; ++j)
    {
        // The key is summed before this sample can be muted below, so a gate keyed on its main
        // input measures the signal as it came in.
        float sum = 0.0f;

        for (int c = 0; c < numKey; ++c)
            sum += channels[keyStart + c][j];

        const float mean = numKey > 0 ? sum / (float) numKey : 0.0f;
        // With alpha 0.8, a steady mean of 1 lifts the level from 0 to 0.2, 0.36, 0.488 and 0.59,
        // reaching a threshold of 0.5 at the fourth sample. A larger alpha reacts more slowly.
        lowPassLevel = mean * oneMinusAlpha + lowPassLevel * a;

        if (lowPassLevel >= limit)
            holdCountdown = holdSamples;

        if (holdCountdown > 0)
        {
            --holdCountdown;
        }
        else
        {
            // Only main channels are silenced; separate side-chain channels stay as they came.
            for (int c = 0; c < numMain; ++c)
                channels[c][j] = 0.0f;
        }
    }
}

juce::AudioProcessorEditor* NoiseGate::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void NoiseGate::getStateInformation (juce::MemoryBlock& destData)
{
    FloatStateBlock::append (destData, { threshold->get(), alpha->get() });
}

void NoiseGate::setStateInformation (const void* data, int sizeInBytes)
{
    FloatStateBlock::restore (data, sizeInBytes, { threshold, alpha });
}

bool NoiseGate::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return hasEqualNonEmptyMainBuses (layouts);
}
