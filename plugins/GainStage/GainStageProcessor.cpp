/*
 * Scales a block by the linear gain that the base class smooths. Each block first aims the
 * smoothing at the parameter, then takes either the constant path or one straight ramp shared by
 * the channels.
 */
#include "GainStageProcessor.h"

GainStageProcessor::GainStageProcessor()
    : SingleParameterProcessor ("gain", "Gain", { minimumDecibels, maximumDecibels }, 0.0f, "dB")
{
    // Repeated here because only now does toSmoothedValue() convert decibels; 0 dB starts as gain
    // 1.
    reset();
}

float GainStageProcessor::decibelsToGain (float decibels)
{
    // At -60 dB or below the result is exactly 0, not 0.001.
    return juce::Decibels::decibelsToGain (decibels, minimumDecibels);
}

bool GainStageProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Wider than the base class: mono to mono is accepted too, but input and output must match.
    const auto out = layouts.getMainOutputChannelSet();
    return out == layouts.getMainInputChannelSet()
        && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void GainStageProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    followParameter();

    const int numChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    const int numSamples = buffer.getNumSamples();

    if (! smoothed.isSmoothing())
    {
        buffer.applyGain (0, numSamples, smoothed.getTargetValue());
        return;
    }

    // The same ramp on every channel.
    const float start = smoothed.getCurrentValue();
    // Advances the smoothing once for the whole block, outside the channel loop. A 960-step ramp
    // in blocks of 512 ends within the second block.
    const float end = smoothed.skip (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        buffer.applyGainRamp (channel, 0, numSamples, start, end);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainStageProcessor();
}
