#pragma once

#include "engine/GestureAudioSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class Gesture;

/**
    Plays one gesture's sound from its start, as a stream the side bar's
    preview transport can play like a sound file: its length is the gesture's
    duration, and it ends once that has been played.

    Threads: the audio thread calls getNextAudioBlock(); the transport sets and
    reads the position from either thread (it is atomic); everything else runs
    on the message thread. The audio thread reads the gesture's timing and
    envelopes through the gesture's audio-thread accessors; the gesture must
    outlive every block, so whoever plays the wrapper lets go of it before the
    gesture is deleted (the side bar's preview does, when the project model
    says a gesture is about to go).
*/
class GestureSourceWrapper : public juce::PositionableAudioSource
{
public:
    explicit GestureSourceWrapper (Gesture& gesture);
    ~GestureSourceWrapper() override;

    Gesture* getGesture() const { return gesture.get(); }
    GestureAudioSource& getVoice() noexcept { return voice; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}

    /** Renders the block at the position: the part inside the gesture sounds,
        the rest is silent, and the position always moves on by the whole block
        so the end of a gesture shorter than a block is reached too. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& region) override;

    void setNextReadPosition (juce::int64 newPosition) override { position.store (newPosition); }
    juce::int64 getNextReadPosition() const override { return position.load(); }

    /** The gesture's duration in samples; 0 once the gesture is gone. */
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }

private:
    juce::WeakReference<Gesture> gesture;
    GestureAudioSource voice;
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<juce::int64> position { 0 };
    double lastPitch = 0.0, lastGain = 0.0;   // audio thread: kept while an edit holds an envelope

    JUCE_DECLARE_NON_COPYABLE (GestureSourceWrapper)
};
