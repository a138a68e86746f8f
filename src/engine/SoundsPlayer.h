#pragma once

#include "engine/RealtimeList.h"
#include "trackgraph/MixTableAudio.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class AudioTrackGraph;
class GestureAudioSource;

/**
    The playback engine: owns every gesture's voice and every track's plug-in
    chain, and mixes the tracks through its MixTableAudio.

    Voices and tracks are changed on the message thread while the audio thread
    walks them without a lock. Both lists are RealtimeLists: the audio thread
    reads an immutable copy, and every change returns only when no block can
    still see what it took out. So a voice or track is deleted only after the
    last block that could use it has finished, and a removeVoice() that returns
    guarantees that no block touches the voice (or, through it, its gesture)
    any more.
*/
class SoundsPlayer : public juce::AudioSource,
                     public juce::ChangeBroadcaster
{
public:
    /** The transport state, a plain int shared with the canvases and the application. */
    enum TransportState
    {
        stopped = 0,
        scrubbing = 1,
        playing = 2,
        tone = 3,
        exporting = 4
    };

    SoundsPlayer (juce::AudioDeviceManager& deviceManager, juce::AudioPluginFormatManager& formatManager);
    ~SoundsPlayer() override;

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& region) override;

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    //==============================================================================
    // Voices (message thread)

    /** Prepares the voice with the player's block size and rate and takes
        ownership of it. The voice is in no track until moveVoiceToTrack(). */
    void addVoice (GestureAudioSource* voice);

    /** Takes the voice out of every track and deletes it; null does nothing.
        When this returns, no block uses the voice any more. */
    void removeVoice (GestureAudioSource* voice);

    /** Empties every track's voices, then deletes every voice. */
    void removeAllVoices();

    /** Moves the voice into the given track's graph (and out of any other track),
        and records the track's index as its gesture's assigned track. A graph that
        is not one of the player's tracks, or a voice the player does not own,
        changes nothing. */
    void moveVoiceToTrack (GestureAudioSource* voice, AudioTrackGraph* graph);

    int getNumVoices() const { return voices.size(); }
    const juce::Array<GestureAudioSource*>& getVoices() const noexcept { return voices.getItems(); }

    //==============================================================================
    // Tracks (message thread)

    /** Creates a track's plug-in chain, appends it to the tracks and adds its
        processing graph to the mixer. Returns the new graph, owned by the player. */
    AudioTrackGraph* addTrack (int trackNumber);

    /** Takes the track's graph out of the mixer and the tracks, then deletes it;
        a graph that is not a track does nothing. */
    void removeTrack (AudioTrackGraph* graph);

    /** Removes every input of the mixer; the tracks stay in the list. */
    void clearMixTable();

    /** The tracks' chains in track order. */
    const juce::Array<AudioTrackGraph*>& getTracks() const noexcept { return tracks.getItems(); }

    MixTableAudio& getMixer() noexcept { return mixer; }

private:
    juce::AudioDeviceManager& deviceManager;
    juce::AudioPluginFormatManager& formatManager;

    RealtimeList<GestureAudioSource> voices;
    RealtimeList<AudioTrackGraph> tracks;
    MixTableAudio mixer;

    // Serialises preparing the player with preparing the voices it is given.
    juce::CriticalSection preparationLock;
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> blockSize { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPlayer)
};
