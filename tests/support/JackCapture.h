#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

/**
    A JACK client of the test's own with two input ports, recording whatever
    reaches them into memory (up to capacity samples) from the moment it is
    activated. Connect another client's output ports to it, let the program
    play, then take the recording.

    Threads: JACK's process thread writes the samples and the count; the
    test's thread reads the count and, once the client is deactivated, the
    samples.
*/
class JackCapture
{
public:
    explicit JackCapture (int capacitySamples = 48000 * 20);
    ~JackCapture();

    /** False when no JACK server could be reached. */
    bool isRunning() const noexcept { return active; }

    /** Connects an output port of another client ("client:port") to input channel 0 or 1. */
    bool connect (const juce::String& sourcePort, int channel);

    /** Connects the first two output ports of a client to channels 0 and 1. */
    bool connectOutputsOf (const juce::String& clientName);

    /** The audio output ports of a client, by name. */
    juce::StringArray outputPortsOf (const juce::String& clientName) const;

    double getSampleRate() const;

    /** The number of samples recorded so far. */
    int getNumRecorded() const noexcept { return written.load(); }

    /** A copy of what was recorded from sample start on, while recording goes on. */
    juce::AudioBuffer<float> copyFrom (int start) const;

    /** Waits while the program plays: until, after sample start, channel 0
        has sounded above the threshold and then stayed below it for
        quietSeconds of JACK's clock. Returns what was recorded from start on
        (when no sound came within the polls, all that was recorded meanwhile).
        However late the program starts to play, all of its sound is in it. */
    juce::AudioBuffer<float> recordUntilQuietAfterSound (int start, float threshold, double quietSeconds, int polls = 300);

    /** Stops recording and returns everything recorded. */
    juce::AudioBuffer<float> stopAndTake();

private:
    static int process (unsigned int numFrames, void* arg);

    const int capacity;
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    bool active = false;
    std::vector<float> samples[2];
    std::atomic<int> written { 0 };

    JUCE_DECLARE_NON_COPYABLE (JackCapture)
};
