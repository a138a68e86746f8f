#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/*
    What happens to a recorded take: where it is written, and how it is trimmed
    and stored once recording stops. Plain functions, called on the message
    thread.
*/

/** The first free name among Snd.wav, Snd(2).wav, Snd(3).wav... in the folder. */
juce::File nextRecordingFile (const juce::File& folder);

/**
    The take without its quiet start and end, faded in and out.

    Loudness is the RMS of channel 0 over windows of windowSeconds, tested every
    2000 samples. The take starts at the first window louder than the threshold
    (0 when none is) and ends two windows after the start of the last loud one,
    searched over the whole take (its length when none is). The result fades in
    over its first 2000 samples and out over its last 8000; a result shorter
    than 10000 samples fades over the same proportions, a fifth in and the rest
    out. Only channel 0 is kept; other channels come out silent. An empty take
    gives an empty result.
*/
juce::AudioBuffer<float> trimRecording (const juce::AudioBuffer<float>& take, int sampleRate,
                                        float threshold = 0.05f, double windowSeconds = 0.1);

/** What became of a take when recording stopped. */
struct TakeOutcome
{
    enum Kind
    {
        trimmed,         // the trimmed take replaced the take under its name
        keptAsRecorded,  // the take stays as recorded (message says why)
        discarded        // nothing was recorded: the empty take was removed
    };

    Kind kind = keptAsRecorded;
    juce::String message;        // empty when the take was trimmed
    juce::int64 lengthInSamples = 0;  // of the take as it now stands
    juce::int64 foundLength = 0;      // of the take as it was found, before trimming (0: none readable)
};

/**
    Trims a finished take in place: the trimmed copy is written beside it as
    <name>STR.wav (a stale copy of that name is removed first), read back to
    check it, and only then moved over the take. When anything fails the take
    stays as recorded; a take that holds no sample is deleted. A take whose
    header counts fewer samples than the file holds (it could not be brought
    up to date) stays as it is, untrimmed, and the message says where it is;
    its found length is what the file holds.
*/
TakeOutcome finishRecordedTake (const juce::File& take, juce::AudioFormatManager& formats);

/**
    What the user is told of a take whose file could not all be written:
    why, and how much of what was recorded the file kept (the whole samples
    written before the failure), in seconds.
*/
juce::String describeUnwrittenTake (const juce::String& reason, juce::int64 samplesKept, juce::int64 samplesRecorded,
                                    double sampleRate);
