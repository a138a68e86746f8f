/*
 * Plays one source at a time through a transport that stays connected to the audio device for this
 * object's whole life. Both play methods wrap their sound in a source and pass it to start(),
 * which first stops the previous one. An ending, by itself or through a gesture's deletion,
 * releases the source before onStateChange is told.
 */
#include "app/SoundPreview.h"

#include "app/GestureSourceWrapper.h"

SoundPreview::SoundPreview (AudioMediator& projectModel, juce::AudioDeviceManager& devices)
    : mediator (projectModel), deviceManager (devices)
{
    transport.addChangeListener (this);
    sourcePlayer.setSource (&transport);
    deviceManager.addAudioCallback (&sourcePlayer);
    mediator.addGestureDeletionListener (this);
}

SoundPreview::~SoundPreview()
{
    mediator.removeGestureDeletionListener (this);
    stop();
    transport.removeChangeListener (this);
    deviceManager.removeAudioCallback (&sourcePlayer);
    sourcePlayer.setSource (nullptr);
}

bool SoundPreview::playSound (const AssetReference& sound)
{
    std::unique_ptr<juce::AudioFormatReader> reader (assetManager->createReaderFor (sound));

    if (reader == nullptr)
        return false;

    const double rate = reader->sampleRate;
    // The source takes ownership of the reader, so the rate has to be read before release().
    start (std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true), rate);
    return true;
}

bool SoundPreview::playGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return false;

    auto wrapper = std::make_unique<GestureSourceWrapper> (*gesture);
    auto* raw = wrapper.get();
    start (std::move (wrapper), 0.0);
    // Set after start(), whose call to stop() clears this pointer.
    previewedGesture = raw;
    return true;
}

void SoundPreview::start (std::unique_ptr<juce::PositionableAudioSource> source, double sourceRate)
{
    stop();
    previewSource = std::move (source);
    // No read-ahead and no thread: blocks are read directly on the audio thread. A 44100 Hz file
    // is resampled for a 48000 Hz device, while a rate of 0.0, as for gestures, turns the
    // correction off.
    transport.setSource (previewSource.get(), 0, nullptr, sourceRate, 2);
    transport.start();
}

void SoundPreview::stop()
{
    transport.stop();
    transport.setSource (nullptr, 0, nullptr, 0.0, 2);

    // No block uses the source any more: setSource waited for the one in progress.
    previewedGesture = nullptr;
    previewSource = nullptr;
}

Gesture* SoundPreview::getPreviewedGesture() const
{
    return previewedGesture != nullptr ? previewedGesture->getGesture() : nullptr;
}

void SoundPreview::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The transport reads its source to answer, so ask only while it has one.
    const bool finished = previewSource != nullptr && transport.hasStreamFinished();

    if (finished)
        stop();

    if (onStateChange != nullptr)
        onStateChange (finished);
}

void SoundPreview::gestureAboutToBeDeleted (Gesture& gesture)
{
    if (previewedGesture == nullptr || previewedGesture->getGesture() != &gesture)
        return;

    stop();

    // Reported here because stop() has cleared previewSource, so a later transport message would
    // report finished as false.
    if (onStateChange != nullptr)
        onStateChange (true);
}
