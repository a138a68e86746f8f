#include "GainStageProcessor.h"

GainStageProcessor::GainStageProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                       .withOutput ("Output", juce::AudioChannelSet::stereo()))
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "gain", 1 }, "Gain",
        juce::NormalisableRange<float> (minimumDecibels, maximumDecibels), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB"));

    gainDecibels = parameter.get();
    addParameter (parameter.release());
    gain.setCurrentAndTargetValue (decibelsToGain (gainDecibels->get()));
}

float GainStageProcessor::decibelsToGain (float decibels)
{
    return juce::Decibels::decibelsToGain (decibels, minimumDecibels);
}

bool GainStageProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == layouts.getMainInputChannelSet()
        && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void GainStageProcessor::prepareToPlay (double sampleRate, int)
{
    gain.reset (sampleRate, 0.02);
    gain.setCurrentAndTargetValue (decibelsToGain (gainDecibels->get()));
}

void GainStageProcessor::reset()
{
    gain.setCurrentAndTargetValue (decibelsToGain (gainDecibels->get()));
}

void GainStageProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    gain.setTargetValue (decibelsToGain (gainDecibels->get()));

    const int numChannels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    const int numSamples = buffer.getNumSamples();

    if (! gain.isSmoothing())
    {
        buffer.applyGain (0, numSamples, gain.getTargetValue());
        return;
    }

    // The same ramp on every channel.
    const float start = gain.getCurrentValue();
    const float end = gain.skip (numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        buffer.applyGainRamp (channel, 0, numSamples, start, end);
}

juce::AudioProcessorEditor* GainStageProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void GainStageProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream (destination, false).writeFloat (gainDecibels->get());
}

void GainStageProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < (int) sizeof (float))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const float decibels = stream.readFloat();

    if (std::isfinite (decibels))
        *gainDecibels = juce::jlimit (minimumDecibels, maximumDecibels, decibels);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainStageProcessor();
}
