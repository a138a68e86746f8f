/*
 * Turns a gesture into a stream of finite length. Each block measures the gesture afresh, turns
 * the position into a fraction of that length, reads pitch and amplitude there and lets the voice
 * render.
 */
#include "app/GestureSourceWrapper.h"

#include "engine/analysis/AudioMosaic.h"
#include "model/Gesture.h"

GestureSourceWrapper::GestureSourceWrapper (Gesture& g)
    : gesture (&g), voice (&g), lastPitch (g.getMinMidics())
{
    voice.setAudioMosaic (g.getAudioMosaic());
}

GestureSourceWrapper::~GestureSourceWrapper() = default;

void GestureSourceWrapper::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    sampleRate.store (rate);
    voice.prepareToPlay (samplesPerBlockExpected, rate);
}

juce::int64 GestureSourceWrapper::getTotalLength() const
{
    if (auto* g = gesture.get())
    {
        // Seconds times rate: 2.5 s at 44100 Hz is 110250 samples. Before prepareToPlay the rate
        // is 0, and so is the length.
        const double length = g->getCueLength() * sampleRate.load();

        // Keeps the cast within the range of int64; NaN fails the test as well.
        if (length > 0.0 && length < 1.0e15)
            return (juce::int64) length;
    }

    return 0;
}

void GestureSourceWrapper::getNextAudioBlock (const juce::AudioSourceChannelInfo& region)
{
    const auto total = getTotalLength();
    const auto start = position.load();
    int rendered = 0;

    // Start below total also means total is above 0, so the division is sound.
    if (auto* g = gesture.get(); g != nullptr && start >= 0 && start < total)
    {
        // With 1000 samples in all and blocks of 512, the second block renders 488 and clears 24.
        rendered = (int) juce::jmin ((juce::int64) region.numSamples, total - start);
        const double t = (double) start / (double) total;

        // While an edit holds an envelope the last values stay: the audio
        // thread never waits for the message thread.
        double pitch = lastPitch, gain = lastGain;

        // Both reads must succeed before either value is kept, so pitch and gain stay a pair.
        if (g->tryGetPitchAt (t, pitch) && g->tryGetAmplitudeAt (t, gain))
        {
            lastPitch = pitch;
            lastGain = gain;
        }

        voice.setParameters (lastPitch, lastGain, t);
        voice.getNextAudioBlock ({ region.buffer, region.startSample, rendered });
    }

    for (int ch = 0; ch < region.buffer->getNumChannels(); ++ch)
        region.buffer->clear (ch, region.startSample + rendered, region.numSamples - rendered);

    position.store (start + region.numSamples);
}
