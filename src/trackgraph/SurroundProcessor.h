#pragma once

#include "trackgraph/BuiltInProcessor.h"
#include "trackgraph/ChannelClickListener.h"

#include <array>
#include <atomic>

/**
    "Surround PlugIn": a channel checker. Audio passes through unchanged; a
    channel counts as active for half a second after its smoothed level reached
    0.1 in magnitude, and a click on a channel adds one second of a 440 Hz test
    tone to it.

    The per-channel state lives in fixed-capacity arrays of atomics, so that
    the editor can ask about any channel at any time while the host prepares
    and runs the processor, without locks.
*/
class SurroundProcessor : public BuiltInProcessor,
                          public ChannelClickListener,
                          public juce::AsyncUpdater
{
public:
    /** The most channels whose activity is tracked; further channels pass through. */
    static constexpr int maxTrackedChannels = 64;

    SurroundProcessor();
    ~SurroundProcessor() override;

    const juce::String getName() const override { return "Surround PlugIn"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override { reset(); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using BuiltInProcessor::processBlock;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void outputChannelClicked (int channelIndex) override;
    bool isOutputChannelActive (int channelIndex) override;

    /** How many channels are tracked (the main input's, from the last prepare). */
    int getNumTrackedChannels() const noexcept { return numTracked.load(); }

    void handleAsyncUpdate() override;

private:
    static constexpr int noClick = std::numeric_limits<int>::min();

    std::array<std::atomic<int>, maxTrackedChannels> holdCounters {};
    std::array<std::atomic<float>, maxTrackedChannels> levels {};
    std::atomic<int> numTracked { 0 };

    // A click only posts the channel; the audio thread takes it at the start of
    // a block and restarts the tone there, so a click never races the tone.
    std::atomic<int> requestedChannel { noClick };
    std::atomic<int> clickedChannel { 0 };
    std::atomic<int> tonePosition { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SurroundProcessor)
};
