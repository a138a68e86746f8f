#include "trackgraph/MixTableAudio.h"

MixTableAudio::MixTableAudio() = default;

MixTableAudio::~MixTableAudio()
{
    removeAllInputs();
}

//==============================================================================
void MixTableAudio::addInputProcessor (juce::AudioProcessor* input, bool shouldDeleteWhenRemoved)
{
    // The list only changes on this thread, so it can be read without the lock.
    if (input == nullptr || inputs.contains (input))
        return;

    double sampleRate = 0.0;
    int blockSize = 0;

    {
        const juce::ScopedLock sl (lock);
        sampleRate = lastSampleRate;
        blockSize = lastBlockSize;
    }

    if (sampleRate > 0.0)
        input->prepareToPlay (sampleRate, blockSize);

    const juce::ScopedLock sl (lock);
    deleteWhenRemoved.setBit (inputs.size(), shouldDeleteWhenRemoved);
    inputs.add (input);
}

void MixTableAudio::removeInputProcessor (juce::AudioProcessor* input)
{
    if (input == nullptr)
        return;

    bool owned = false;

    {
        const juce::ScopedLock sl (lock);
        const int index = inputs.indexOf (input);

        if (index < 0)
            return;

        owned = deleteWhenRemoved[index];

        for (int i = index; i < inputs.size() - 1; ++i)
            deleteWhenRemoved.setBit (i, deleteWhenRemoved[i + 1]);

        deleteWhenRemoved.clearBit (inputs.size() - 1);
        inputs.remove (index);
    }

    input->releaseResources();

    if (owned)
        delete input;
}

void MixTableAudio::removeAllInputs()
{
    juce::Array<juce::AudioProcessor*> owned;

    {
        const juce::ScopedLock sl (lock);

        for (int i = 0; i < inputs.size(); ++i)
            if (deleteWhenRemoved[i])
                owned.add (inputs.getUnchecked (i));

        inputs.clear();
        deleteWhenRemoved.clear();
    }

    for (auto* input : owned)
        input->releaseResources();

    for (auto* input : owned)
        delete input;
}

int MixTableAudio::getNumInputs() const
{
    const juce::ScopedLock sl (lock);
    return inputs.size();
}

juce::AudioProcessor* MixTableAudio::getInput (int index) const
{
    const juce::ScopedLock sl (lock);
    return inputs[index];
}

double MixTableAudio::getLastSampleRate() const
{
    const juce::ScopedLock sl (lock);
    return lastSampleRate;
}

int MixTableAudio::getLastBlockSize() const
{
    const juce::ScopedLock sl (lock);
    return lastBlockSize;
}

//==============================================================================
void MixTableAudio::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (lock);

    if (tempBuffer.getNumChannels() != 2 || tempBuffer.getNumSamples() != blockSize)
        tempBuffer.setSize (2, blockSize);

    lastSampleRate = sampleRate;
    lastBlockSize = blockSize;

    for (int i = inputs.size(); --i >= 0;)
        inputs.getUnchecked (i)->prepareToPlay (sampleRate, blockSize);
}

void MixTableAudio::releaseResources()
{
    const juce::ScopedLock sl (lock);

    for (int i = inputs.size(); --i >= 0;)
        inputs.getUnchecked (i)->releaseResources();

    if (tempBuffer.getNumChannels() != 2 || tempBuffer.getNumSamples() != 0)
        tempBuffer.setSize (2, 0);

    lastSampleRate = 0.0;
    lastBlockSize = 0;
}

void MixTableAudio::reset()
{
    const juce::ScopedLock sl (lock);

    for (int i = inputs.size(); --i >= 0;)
        inputs.getUnchecked (i)->reset();
}

//==============================================================================
void MixTableAudio::processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        // The message thread is changing the inputs right now: this block is
        // silent instead of making the audio thread wait.
        block.clear();
        return;
    }

    if (inputs.isEmpty())
        return;

    inputs.getUnchecked (0)->processBlock (block, midi);

    for (int i = 1; i < inputs.size(); ++i)
        addInputOutput (*inputs.getUnchecked (i), block, midi);
}

void MixTableAudio::addInputOutput (juce::AudioProcessor& input, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const int numSamples = block.getNumSamples();
    const int pieceLength = tempBuffer.getNumSamples();
    const int numChannels = juce::jmin (block.getNumChannels(), tempBuffer.getNumChannels());

    if (numSamples == 0 || pieceLength == 0)
        return;

    // The input works on exactly as many samples as the block holds, so that
    // its processors advance in step with the first input.
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = juce::jmin (pieceLength, numSamples - start);
        juce::AudioBuffer<float> piece (tempBuffer.getArrayOfWritePointers(), tempBuffer.getNumChannels(), length);

        input.processBlock (piece, midi);

        if (piece.hasBeenCleared())
            continue;

        for (int channel = 0; channel < numChannels; ++channel)
            block.addFrom (channel, start, piece, channel, 0, length);
    }
}
