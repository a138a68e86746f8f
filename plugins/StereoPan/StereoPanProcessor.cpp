#include "StereoPanProcessor.h"

StereoPanProcessor::StereoPanProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                       .withOutput ("Output", juce::AudioChannelSet::stereo()))
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "pan", 1 }, "Pan",
                                                                  juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f);
    pan = parameter.get();
    addParameter (parameter.release());
    smoothedPan.setCurrentAndTargetValue (pan->get());
}

std::pair<float, float> StereoPanProcessor::panToGains (float position)
{
    const float angle = (juce::jlimit (-1.0f, 1.0f, position) + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    return { std::cos (angle), std::sin (angle) };
}

bool StereoPanProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void StereoPanProcessor::prepareToPlay (double sampleRate, int)
{
    smoothedPan.reset (sampleRate, 0.02);
    smoothedPan.setCurrentAndTargetValue (pan->get());
}

void StereoPanProcessor::reset()
{
    smoothedPan.setCurrentAndTargetValue (pan->get());
}

void StereoPanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    smoothedPan.setTargetValue (pan->get());

    if (buffer.getNumChannels() < 2)
        return;

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (! smoothedPan.isSmoothing())
    {
        const auto [l, r] = panToGains (smoothedPan.getTargetValue());
        juce::FloatVectorOperations::multiply (left, l, numSamples);
        juce::FloatVectorOperations::multiply (right, r, numSamples);
        return;
    }

    for (int k = 0; k < numSamples; ++k)
    {
        const auto [l, r] = panToGains (smoothedPan.getNextValue());
        left[k] *= l;
        right[k] *= r;
    }
}

juce::AudioProcessorEditor* StereoPanProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void StereoPanProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream (destination, false).writeFloat (pan->get());
}

void StereoPanProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < (int) sizeof (float))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const float value = stream.readFloat();

    if (std::isfinite (value))
        *pan = juce::jlimit (-1.0f, 1.0f, value);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new StereoPanProcessor();
}
