#pragma once

#include "TestJackClient.h"

#include <juce_core/juce_core.h>

#include <atomic>

typedef struct _jack_port jack_port_t;

/**
    A JACK client of the test's own with one output port playing a sine while
    it is switched on, and silence otherwise: the sound a test sings into the
    program's input. Connect its port to an input port of the program.

    Threads: JACK's process thread renders and counts the samples played; the
    test's thread switches the tone and reads the count.
*/
class JackTone
{
public:
    JackTone (double frequency, float amplitude);
    ~JackTone() = default;

    /** False when no JACK server could be reached. */
    bool isRunning() const noexcept { return client.isActive(); }

    /** Connects the tone's output to another client's input port ("client:port"). */
    bool connectTo (const juce::String& inputPort);

    void setOn (bool shouldSound) noexcept { on = shouldSound; }

    /** The samples played with the tone on so far. */
    juce::int64 getSamplesSounded() const noexcept { return sounded.load(); }

    double getSampleRate() const { return client.getSampleRate(); }

    /** Empty while JACK runs the tone; otherwise why it plays no more. */
    juce::String getTrouble() const { return client.getTrouble(); }

private:
    static int process (unsigned int numFrames, void* arg);

    const double frequency;
    const float amplitude;
    jack_port_t* port = nullptr;
    double phase = 0.0;
    std::atomic<bool> on { false };
    std::atomic<juce::int64> sounded { 0 };

    // Last, so that it stops JACK calling process() before the rest goes.
    TestJackClient client;

    JUCE_DECLARE_NON_COPYABLE (JackTone)
};
