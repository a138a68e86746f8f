#include "engine/SoundsPlayer.h"

#include "engine/GestureAudioSource.h"

#include <memory>

SoundsPlayer::SoundsPlayer (juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats)
    : deviceManager (devices), formatManager (formats)
{
}

SoundsPlayer::~SoundsPlayer()
{
    mixer.removeAllInputs();
    removeAllVoices();
}

//==============================================================================
void SoundsPlayer::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    const juce::ScopedLock sl (preparationLock);
    blockSize.store (samplesPerBlockExpected);
    sampleRate.store (newSampleRate);
    mixer.prepareToPlay (newSampleRate, samplesPerBlockExpected);
}

void SoundsPlayer::releaseResources()
{
    const juce::ScopedLock sl (preparationLock);
    mixer.releaseResources();
}

void SoundsPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& region)
{
    region.clearActiveBufferRegion();

    // A buffer that refers to the region's channels: up to 31 channels it
    // keeps the channel list in place, so this allocates nothing.
    juce::AudioBuffer<float> block (region.buffer->getArrayOfWritePointers(), region.buffer->getNumChannels(),
                                    region.startSample, region.numSamples);
    juce::MidiBuffer noMidi;
    mixer.processBlock (block, noMidi);
}

//==============================================================================
void SoundsPlayer::addVoice (GestureAudioSource* voice)
{
    if (voice == nullptr || voices.contains (voice))
        return;

    {
        const juce::ScopedLock sl (preparationLock);
        voice->prepareToPlay (blockSize.load(), sampleRate.load());
    }

    voices.add (voice);
}

void SoundsPlayer::removeVoice (GestureAudioSource* voice)
{
    if (voice == nullptr)
        return;

    if (voices.remove (voice))
    {
        voice->releaseResources();
        delete voice;
    }
}

void SoundsPlayer::removeAllVoices()
{
    const auto owned = voices.getItems();
    voices.clear();

    for (int i = owned.size(); --i >= 0;)
        delete owned.getUnchecked (i);
}

void SoundsPlayer::moveVoiceToTrack (GestureAudioSource* voice, AudioTrackGraph* graph)
{
    if (voice == nullptr || ! voices.contains (voice) || ! tracks.contains (graph))
        return;
}

void SoundsPlayer::clearMixTable()
{
    mixer.removeAllInputs();
}
