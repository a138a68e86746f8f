/*
 * Passes audio through while it meters the channels and mixes in a test tone on request. In
 * processBlock the metering comes before the tone, so the tone does not light its own channel in
 * that block. Clicks and activity queries from the editor meet the audio thread through atomics.
 * prepareToPlay sets the tracked channel count and then triggers an async update, which lets an
 * open SurroundEditor rebuild its buttons on the message thread.
 */
#include "trackgraph/SurroundProcessor.h"
#include "trackgraph/SurroundEditor.h"

#include <cmath>

SurroundProcessor::SurroundProcessor()
    : BuiltInProcessor (BusesProperties()
                            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

SurroundProcessor::~SurroundProcessor()
{
    // An update still pending would otherwise call back into an object that is being destroyed.
    cancelPendingUpdate();
}

void SurroundProcessor::prepareToPlay (double sampleRate, int)
{
    requestedChannel = noClick;
    clickedChannel = 0;
    // The position at the end of the one-second tone means that none is left to play; zero would
    // sound a tone on channel 0 right after preparing.
    tonePosition = (int) std::ceil (sampleRate);

    const int n = juce::jlimit (0, maxTrackedChannels, getMainBusNumInputChannels());

    // Entries past the tracked count are always zero, so the ones that come
    // into use start from zero and the ones in use keep their values.
    for (int i = n; i < maxTrackedChannels; ++i)
    {
        levels[(size_t) i] = 0.0f;
        holdCounters[(size_t) i] = 0;
    }

    numTracked = n;
    reset();
    triggerAsyncUpdate();
}

void SurroundProcessor::reset()
{
    for (auto& hold : holdCounters)
        hold.store (0, std::memory_order_relaxed);
}

void SurroundProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const double sr = getSampleRate();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numWatched = juce::jmin (numChannels, numTracked.load (std::memory_order_relaxed));
    const int holdLength = (int) (sr * 0.5);

    for (int c = 0; c < numWatched; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        float level = levels[(size_t) c].load (std::memory_order_relaxed);
        int hold = holdCounters[(size_t) c].load (std::memory_order_relaxed);

        for (int k = 0; k < numSamples; ++k)
        {
            // A one-pole low-pass on the signed signal: from 0, a sample of 1.0 gives 0.2, already
            // over the threshold, while fast alternation largely cancels out.
            level = level * 0.8f + samples[k] * 0.2f;

            if (std::abs (level) >= 0.1f)
                hold = holdLength;
        }

        levels[(size_t) c].store (level, std::memory_order_relaxed);
        // The whole block is taken off wherever the peak was in it: at 48 kHz a fresh hold of
        // 24000 leaves a 512-sample block as 23488.
        holdCounters[(size_t) c].store (juce::jmax (hold - numSamples, 0), std::memory_order_relaxed);
    }

    const int request = requestedChannel.exchange (noClick);

    if (request != noClick)
    {
        clickedChannel = request;
        tonePosition = 0;
    }

    const int channel = clickedChannel.load();

    // The unsigned comparison turns a negative channel into a huge number, so one test refuses
    // both ends of the range.
    if ((unsigned int) channel < (unsigned int) numChannels)
    {
        const int position = tonePosition.load();
        // Cuts the last block to what remains: at 44100 Hz, position 44032 leaves 68 samples.
        const int n = juce::jmin (numSamples, (int) std::ceil (sr) - position);

        if (n > 0)
        {
            const float w = (float) (440.0 / sr) * 6.2831855f;
            float* samples = buffer.getWritePointer (channel);

            for (int k = 0; k < n; ++k)
                samples[k] += std::sin (w * (float) (position + k));

            tonePosition = position + n;
        }
    }
}

juce::AudioProcessorEditor* SurroundProcessor::createEditor()
{
    return new SurroundEditor (*this);
}

bool SurroundProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return ! in.isDiscreteLayout() && ! out.isDiscreteLayout() && in == out && in.size() > 0;
}

void SurroundProcessor::outputChannelClicked (int channelIndex)
{
    requestedChannel = channelIndex;
}

bool SurroundProcessor::isOutputChannelActive (int channelIndex)
{
    if ((unsigned int) channelIndex >= (unsigned int) numTracked.load())
        return false;

    return holdCounters[(size_t) channelIndex].load (std::memory_order_relaxed) > 0;
}

void SurroundProcessor::handleAsyncUpdate()
{
    if (auto* editor = dynamic_cast<SurroundEditor*> (getActiveEditor()))
        editor->updateGUI();
}
