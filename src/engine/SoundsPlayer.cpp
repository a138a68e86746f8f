#include "engine/SoundsPlayer.h"

#include "engine/GestureAudioSource.h"
#include "model/Gesture.h"
#include "trackgraph/AudioTrackGraph.h"

#include <memory>

SoundsPlayer::SoundsPlayer (juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats)
    : deviceManager (devices), formatManager (formats)
{
}

SoundsPlayer::~SoundsPlayer()
{
    mixer.removeAllInputs();

    const auto allTracks = tracks.getItems();
    tracks.clear();

    for (int i = allTracks.size(); --i >= 0;)
        delete allTracks.getUnchecked (i);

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

    for (auto* graph : tracks.getItems())
        graph->audioTrack.removeGestureSource (voice);

    if (voices.remove (voice))
    {
        voice->releaseResources();
        delete voice;
    }
}

void SoundsPlayer::removeAllVoices()
{
    for (auto* graph : tracks.getItems())
        graph->audioTrack.clearGestureSources();

    const auto owned = voices.getItems();
    voices.clear();

    for (int i = owned.size(); --i >= 0;)
        delete owned.getUnchecked (i);
}

void SoundsPlayer::moveVoiceToTrack (GestureAudioSource* voice, AudioTrackGraph* graph)
{
    const int index = tracks.getItems().indexOf (graph);

    if (voice == nullptr || index < 0 || ! voices.contains (voice))
        return;

    // A voice sounds on one track at a time: out of every other one, then in
    // (once) on this one.
    for (auto* other : tracks.getItems())
        if (other != graph)
            other->audioTrack.removeGestureSource (voice);

    graph->audioTrack.addGestureSource (voice);

    if (auto* gesture = voice->getGesture())
        gesture->setAssignedTrack (index);
}

//==============================================================================
AudioTrackGraph* SoundsPlayer::addTrack (int trackNumber)
{
    auto* graph = new AudioTrackGraph (formatManager, trackNumber);
    tracks.add (graph);
    mixer.addInputProcessor (&graph->audioTrack, false);
    return graph;
}

void SoundsPlayer::removeTrack (AudioTrackGraph* graph)
{
    if (graph == nullptr || ! tracks.contains (graph))
        return;

    // Out of the mixer first, so no block renders it; out of the list next, so
    // no block looks it up; only then is it deleted.
    mixer.removeInputProcessor (&graph->audioTrack);
    tracks.remove (graph);
    delete graph;
}

void SoundsPlayer::clearMixTable()
{
    mixer.removeAllInputs();
}
