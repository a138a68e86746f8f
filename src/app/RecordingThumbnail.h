#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/**
    The waveform of the take being recorded, shown over the drawing area while
    recording. The recorder's writer thread feeds the thumbnail; it repaints on
    the message thread from the thumbnail's change messages.
*/
class RecordingThumbnail : public juce::Component,
                           private juce::ChangeListener
{
public:
    RecordingThumbnail();
    ~RecordingThumbnail() override;

    /** What the recorder feeds. */
    juce::AudioThumbnail& getAudioThumbnail() noexcept { return waveform; }

    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 10 };
    juce::AudioThumbnail waveform { 512, formats, cache };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingThumbnail)
};
