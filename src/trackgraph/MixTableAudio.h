#pragma once

#include "engine/RealtimeList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    The mixer of all tracks. Its inputs are processors (in the program, each
    track's AudioTrack): every block the first input processes the caller's
    block in place, every further input processes a scratch buffer that is
    then added to the block.

    Threads. The audio thread calls processBlock(); the list of inputs changes
    on the message thread. The audio thread reads the inputs as a RealtimeList,
    without a lock: adding or removing a track while the piece plays never
    makes a block wait or come out silent, and an input taken out of the list
    is released (and, when the mixer owns it, deleted) only once no block can
    still reach it.

    prepareToPlay() and releaseResources() are called while no block runs (the
    audio device calls them around its callbacks; a rendering to a file runs
    the blocks itself); they are serialised with adding inputs, so an input is
    prepared exactly once for every preparation whichever comes first. reset()
    may come from any thread at any time: it is carried out by the next block,
    before that block renders anything, so the audio thread never shares an
    input with another thread.

    It derives from the framework's processor graph but uses nothing of it.
*/
class MixTableAudio : public juce::AudioProcessorGraph
{
public:
    MixTableAudio();
    ~MixTableAudio() override;

    //==============================================================================
    /** Appends an input (null and inputs already present are ignored). When the
        mixer is prepared, the input is prepared first with the same settings.
        When deleteWhenRemoved is true the mixer owns it. Message thread. */
    void addInputProcessor (juce::AudioProcessor* input, bool deleteWhenRemoved);

    /** Takes an input out of the list, then releases it (and deletes it when
        owned) once no block can reach it. A processor that is not an input is
        ignored. Message thread. */
    void removeInputProcessor (juce::AudioProcessor* input);

    /** Empties the list; owned inputs are released and deleted, the others are
        dropped without any call. Message thread. */
    void removeAllInputs();

    int getNumInputs() const;
    juce::AudioProcessor* getInput (int index) const;
    double getLastSampleRate() const noexcept { return lastSampleRate.load(); }
    int getLastBlockSize() const noexcept { return lastBlockSize.load(); }

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Asks for every input to be reset (plug-in tails and other state cleared)
        before the next block renders. Any thread. */
    void reset() override;

    /** Audio thread: leaves the sum of all inputs' outputs in the block. A block
        of at most two channels; one longer than the prepared size is processed
        by the second and later inputs in pieces of the prepared size. */
    void processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorGraph::processBlock;

private:
    void addInputOutput (juce::AudioProcessor& input, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);

    RealtimeList<juce::AudioProcessor> inputs;

    // Writing side only: bit i tells whether input i is owned by the mixer.
    juce::BigInteger deleteWhenRemoved;

    // Serialises changing the inputs with preparing and releasing them.
    juce::CriticalSection preparationLock;

    juce::AudioBuffer<float> tempBuffer { 2, 0 };
    std::atomic<double> lastSampleRate { 0.0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<bool> resetPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixTableAudio)
};
