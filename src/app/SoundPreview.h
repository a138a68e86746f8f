#pragma once

#include "model/AudioMediator.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

class GestureSourceWrapper;

/**
    The side bar's preview player: plays a sound of the libraries or one
    gesture's sound on the audio device, beside the main content's own audio
    callback, through a transport whose gain is the preview volume.

    Threads: the audio device's thread pulls the source player, which pulls
    the transport, which pulls the previewed source. Everything else runs on
    the message thread, and the previewed source changes only through the
    transport's setSource, which returns once no block uses the old source any
    more. A previewed gesture is let go of before the project model deletes
    it (the model tells its deletion listeners first), so the audio thread
    never reads a deleted gesture.
*/
class SoundPreview : private juce::ChangeListener,
                     private AudioMediator::GestureDeletionListener
{
public:
    /** Registers the source player with the device manager, which then runs it
        for as long as this object lives. */
    SoundPreview (AudioMediator& mediator, juce::AudioDeviceManager& deviceManager);
    ~SoundPreview() override;

    /** Plays the asset from its start; false (and nothing plays) when no
        format reads it. */
    bool playSound (const AssetReference& sound);

    /** Plays the gesture's sound from its start; false without a gesture. */
    bool playGesture (Gesture* gesture);

    /** Stops and lets go of the source. */
    void stop();

    void setGain (float gain) { transport.setGain (gain); }
    float getGain() const { return transport.getGain(); }

    bool isPlaying() const { return transport.isPlaying(); }

    /** True while the transport holds a source (playing, or ended and not yet let go of). */
    bool isPreviewing() const noexcept { return previewSource != nullptr; }

    /** The gesture being previewed, or null. */
    Gesture* getPreviewedGesture() const;

    /** Called on the message thread after every change of the transport;
        finished is true when the preview came to its end by itself (the
        sound was played to its end, or the previewed gesture was deleted). */
    std::function<void (bool finished)> onStateChange;

    juce::AudioTransportSource& getTransport() noexcept { return transport; }
    juce::AudioSourcePlayer& getSourcePlayer() noexcept { return sourcePlayer; }

private:
    void start (std::unique_ptr<juce::PositionableAudioSource> source, double sourceRate);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void gestureAboutToBeDeleted (Gesture& gesture) override;

    AudioMediator& mediator;
    juce::AudioDeviceManager& deviceManager;
    juce::SharedResourcePointer<QltAssetManager> assetManager;
    std::unique_ptr<juce::PositionableAudioSource> previewSource;
    GestureSourceWrapper* previewedGesture = nullptr;   // previewSource, when it plays a gesture
    juce::AudioTransportSource transport;
    juce::AudioSourcePlayer sourcePlayer;

    JUCE_DECLARE_NON_COPYABLE (SoundPreview)
};
