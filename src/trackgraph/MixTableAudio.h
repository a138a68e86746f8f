#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The mixer of all tracks. Its inputs are processors (in the program, each
    track's AudioTrack): every block the first input processes the caller's
    block in place, every further input processes a scratch buffer that is
    then added to the block.

    One lock guards the list of inputs and the scratch buffer. The audio thread
    holds it for the whole block, so no input is added, removed, prepared or
    reset while the tracks render; it only ever tries the lock, and when the
    message thread holds it at that instant the block comes out silent rather
    than waiting. Preparing, releasing and resetting hold the lock while they
    call the inputs; adding prepares the new input outside the lock and takes
    it only to append; removing takes it only to change the list, and releases
    (and, for an input added as owned, deletes) the input after letting go.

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
        owned). A processor that is not an input is ignored. Message thread. */
    void removeInputProcessor (juce::AudioProcessor* input);

    /** Empties the list; owned inputs are released and deleted, the others are
        dropped without any call. Message thread. */
    void removeAllInputs();

    int getNumInputs() const;
    juce::AudioProcessor* getInput (int index) const;
    double getLastSampleRate() const;
    int getLastBlockSize() const;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;

    /** Audio thread: leaves the sum of all inputs' outputs in the block. A block
        of at most two channels; one longer than the prepared size is processed
        by the second and later inputs in pieces of the prepared size. */
    void processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorGraph::processBlock;

private:
    void addInputOutput (juce::AudioProcessor& input, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);

    juce::Array<juce::AudioProcessor*> inputs;
    juce::BigInteger deleteWhenRemoved;
    juce::CriticalSection lock;
    juce::AudioBuffer<float> tempBuffer { 2, 0 };
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixTableAudio)
};
