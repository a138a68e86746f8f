/*
 * Carries one float parameter from the host into the audio code of a derived class.
 * prepareToPlay() sets the length of the ramp and reset() jumps to the current setting.
 * followParameter() then moves the target once per block, and the derived class reads the smoothed
 * value while it renders. Saving and loading touch the parameter alone, so a loaded value reaches
 * the sound through the next followParameter() or reset().
 */
#include "SingleParameterProcessor.h"

SingleParameterProcessor::SingleParameterProcessor (const juce::String& parameterID, const juce::String& parameterName,
                                                    juce::NormalisableRange<float> range, float defaultValue,
                                                    const juce::String& label)
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                       .withOutput ("Output", juce::AudioChannelSet::stereo())),
      parameter (addOwnedParameter (*this, std::make_unique<juce::AudioParameterFloat> (
                                               juce::ParameterID { parameterID, 1 }, parameterName, range, defaultValue,
                                               juce::AudioParameterFloatAttributes().withLabel (label))))
{
}

// Static, because it runs in the initialiser list while the members are still being built; only
// the AudioProcessor base is complete by then. The processor owns the parameter afterwards, so the
// reference stays good for the processor's lifetime.
juce::AudioParameterFloat& SingleParameterProcessor::addOwnedParameter (juce::AudioProcessor& processor,
                                                                        std::unique_ptr<juce::AudioParameterFloat> p)
{
    // Taken before release() empties the pointer.
    auto& result = *p;
    processor.addParameter (p.release());
    return result;
}

bool SingleParameterProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void SingleParameterProcessor::prepareToPlay (double sampleRate, int)
{
    // 20 ms is 960 steps at 48 kHz. The ramp length has to be set again whenever the sample rate
    // changes.
    smoothed.reset (sampleRate, 0.02);
    reset();
}

void SingleParameterProcessor::reset()
{
    // toSmoothedValue() is virtual and would resolve to the base version inside this class's
    // constructor, so the derived constructors call reset() themselves.
    smoothed.setCurrentAndTargetValue (toSmoothedValue (parameter.get()));
}

void SingleParameterProcessor::followParameter()
{
    smoothed.setTargetValue (toSmoothedValue (parameter.get()));
}

juce::AudioProcessorEditor* SingleParameterProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void SingleParameterProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // Passing false replaces what the block held. The temporary stream is destroyed at the end of
    // the statement, which trims the block to the four bytes written.
    juce::MemoryOutputStream (destination, false).writeFloat (parameter.get());
}

void SingleParameterProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < (int) sizeof (float))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const float value = stream.readFloat();
    const auto& range = parameter.getNormalisableRange();

    // A NaN would pass through jlimit, as its comparisons are all false. Finite values are
    // clamped: 20 on a range that ends at 12 becomes 12.
    if (std::isfinite (value))
        parameter = juce::jlimit (range.start, range.end, value);
}
