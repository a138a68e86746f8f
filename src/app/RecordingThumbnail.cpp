#include "app/RecordingThumbnail.h"

RecordingThumbnail::RecordingThumbnail()
{
    formats.registerBasicFormats();
    waveform.addChangeListener (this);
}

RecordingThumbnail::~RecordingThumbnail()
{
    waveform.removeChangeListener (this);

    // The cache's thread would be given two seconds to stop and then killed,
    // which ends the program: on a busy machine it is waited for instead.
    cache.getTimeSliceThread().stopThread (-1);
}

void RecordingThumbnail::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (85, 85, 85));
    g.setColour (juce::Colour (211, 211, 211));

    const double length = waveform.getTotalLength();

    if (length > 0.0)
    {
        // At least 30 s wide, so a short take grows from the left.
        waveform.drawChannels (g, getLocalBounds().reduced (2), 0.0, juce::jmax (length, 30.0), 1.0f);
    }
    else
    {
        g.setFont (14.0f);
        g.drawFittedText ("(No file recorded)", getLocalBounds(), juce::Justification::centred, 2);
    }
}

void RecordingThumbnail::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &waveform)
        repaint();
}
