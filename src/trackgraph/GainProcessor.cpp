/*
 * Multiplies a whole block by one parameter, in single or double precision, and stores that
 * parameter as its entire state. The gain is read once per block, so a change is heard as a step
 * between blocks.
 */
#include "trackgraph/GainProcessor.h"
#include "trackgraph/FloatStateBlock.h"

GainProcessor::GainProcessor()
    : BuiltInProcessor (BusesProperties()
                            .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                            .withOutput ("Output", juce::AudioChannelSet::stereo(), false))
{
    // The base class owns and deletes the parameter; gain only points to it.
    addParameter (gain = new juce::AudioParameterFloat ("gain", "Gain", continuousUnitRange(), 0.5f));
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain (gain->get());
}

void GainProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    buffer.applyGain ((double) gain->get());
}

juce::AudioProcessorEditor* GainProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void GainProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    FloatStateBlock::append (destData, { gain->get() });
}

void GainProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // With fewer than four bytes the gain becomes 0, which is silence, not the 0.5 default.
    FloatStateBlock::restore (data, sizeInBytes, { gain });
}

bool GainProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return hasEqualNonEmptyMainBuses (layouts);
}
