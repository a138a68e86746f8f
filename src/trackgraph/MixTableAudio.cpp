/*
 * Sums a list of processors into one block. Changing, preparing and releasing the inputs happen
 * under preparationLock, while rendering goes through a Reader and does not take it. The bits of
 * deleteWhenRemoved run parallel to the list and must move with it. A lastSampleRate above 0 means
 * prepared, which decides whether a newly added input is prepared at once.
 */
#include "trackgraph/MixTableAudio.h"

MixTableAudio::MixTableAudio() = default;

MixTableAudio::~MixTableAudio()
{
    removeAllInputs();
}

//==============================================================================
void MixTableAudio::addInputProcessor (juce::AudioProcessor* input, bool shouldDeleteWhenRemoved)
{
    const juce::ScopedLock sl (preparationLock);

    if (input == nullptr || inputs.contains (input))
        return;

    // Prepared before any block can reach it.
    if (lastSampleRate.load() > 0.0)
        input->prepareToPlay (lastSampleRate.load(), lastBlockSize.load());

    // The size before the append is the index the input is about to get, so the bit has to be set
    // first.
    deleteWhenRemoved.setBit (inputs.size(), shouldDeleteWhenRemoved);
    inputs.add (input);
}

void MixTableAudio::removeInputProcessor (juce::AudioProcessor* input)
{
    bool owned = false;

    {
        const juce::ScopedLock sl (preparationLock);
        const int index = inputs.getItems().indexOf (input);

        if (input == nullptr || index < 0)
            return;

        owned = deleteWhenRemoved[index];

        // Closes the gap in the ownership bits as the list will close its own. Removing input 0
        // from bits 0, 1, 1 leaves 1, 1; without the shift, an input would take over its
        // neighbour's ownership.
        for (int i = index; i < inputs.size() - 1; ++i)
            deleteWhenRemoved.setBit (i, deleteWhenRemoved[i + 1]);

        deleteWhenRemoved.clearBit (inputs.size() - 1);

        // Returns once no block in progress can still render it.
        inputs.remove (input);
    }

    // The lock is already given up, so the processor's own teardown does not hold up preparing or
    // adding.
    input->releaseResources();

    if (owned)
        delete input;
}

void MixTableAudio::removeAllInputs()
{
    juce::Array<juce::AudioProcessor*> owned;

    {
        const juce::ScopedLock sl (preparationLock);
        const auto& items = inputs.getItems();

        // Owned pointers are gathered before the list and its bits are emptied, as nothing would
        // tell afterwards which inputs to delete.
        for (int i = 0; i < items.size(); ++i)
            if (deleteWhenRemoved[i])
                owned.add (items.getUnchecked (i));

        inputs.clear();
        deleteWhenRemoved.clear();
    }

    // Every owned input is released before the first one is deleted.
    for (auto* input : owned)
        input->releaseResources();

    for (auto* input : owned)
        delete input;
}

int MixTableAudio::getNumInputs() const
{
    return inputs.size();
}

juce::AudioProcessor* MixTableAudio::getInput (int index) const
{
    return inputs.getItems()[index];
}

//==============================================================================
void MixTableAudio::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (preparationLock);

    if (tempBuffer.getNumChannels() != 2 || tempBuffer.getNumSamples() != blockSize)
        tempBuffer.setSize (2, blockSize);

    lastSampleRate.store (sampleRate);
    lastBlockSize.store (blockSize);

    const auto& items = inputs.getItems();

    for (int i = items.size(); --i >= 0;)
        items.getUnchecked (i)->prepareToPlay (sampleRate, blockSize);
}

void MixTableAudio::releaseResources()
{
    const juce::ScopedLock sl (preparationLock);
    const auto& items = inputs.getItems();

    for (int i = items.size(); --i >= 0;)
        items.getUnchecked (i)->releaseResources();

    // With a length of 0, addInputOutput returns early, so the second and later inputs are not
    // rendered until the next preparation.
    if (tempBuffer.getNumChannels() != 2 || tempBuffer.getNumSamples() != 0)
        tempBuffer.setSize (2, 0);

    lastSampleRate.store (0.0);
    lastBlockSize.store (0);
}

void MixTableAudio::reset()
{
    // Requests made before the same block merge into one. The block takes the flag with an
    // exchange, so a request arriving during its resets stays set for the block after it.
    resetPending.store (true);
}

//==============================================================================
void MixTableAudio::processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const RealtimeList<juce::AudioProcessor>::Reader reader (inputs);

    // A reset asked for since the last block clears the inputs' state before
    // they render again, on the thread that renders them.
    if (resetPending.exchange (false))
        for (int i = reader.size(); --i >= 0;)
            reader[i]->reset();

    if (reader.isEmpty())
        return;

    // This has to come first: it works on the block itself, whereas the others add to what it
    // leaves there.
    reader[0]->processBlock (block, midi);

    for (int i = 1; i < reader.size(); ++i)
        addInputOutput (*reader[i], block, midi);
}

void MixTableAudio::addInputOutput (juce::AudioProcessor& input, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const int numSamples = block.getNumSamples();
    const int pieceLength = tempBuffer.getNumSamples();
    // A mono block takes only the first channel of each further input, though the input still
    // renders both.
    const int numChannels = juce::jmin (block.getNumChannels(), tempBuffer.getNumChannels());

    if (numSamples == 0 || pieceLength == 0)
        return;

    // The input works on exactly as many samples as the block holds, so that
    // its processors advance in step with the first input.
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = juce::jmin (pieceLength, numSamples - start);
        // A view of tempBuffer's memory, so no sample memory is allocated on the audio thread. A
        // block of 1000 with a prepared size of 512 gives pieces of 512 and 488 samples.
        juce::AudioBuffer<float> piece (tempBuffer.getArrayOfWritePointers(), tempBuffer.getNumChannels(), length);

        input.processBlock (piece, midi);

        // An input that cleared its piece has nothing to add.
        if (piece.hasBeenCleared())
            continue;

        for (int channel = 0; channel < numChannels; ++channel)
            block.addFrom (channel, start, piece, channel, 0, length);
    }
}
