#pragma once

#include "TestJackClient.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

typedef struct _jack_port jack_port_t;

/**
    A JACK client of the test's own with two input ports, recording whatever
    reaches them from the moment it is activated. Connect another client's
    output ports to it, let the program play, then wait for the sound the
    test checks and take it.

    It records for as long as JACK runs it: samples are counted from the
    start, and the latest keptSamples of them are kept (older ones make room),
    so a slow test never fills it up. A wait for sound that does not come
    says in the test's failure message when JACK stopped running the capture.

    Threads: JACK's process thread writes the samples and then the count;
    the test's thread reads the count and the samples below it.
*/
class JackCapture
{
public:
    /** An empty server name means JACK's default server. */
    explicit JackCapture (int keptSamples = 48000 * 120, const juce::String& serverName = {});
    /** Says in the test's output when JACK skipped the capture in some cycles. */
    ~JackCapture();

    /** False when no JACK server could be reached. */
    bool isRunning() const noexcept { return client.isActive(); }

    /** Connects an output port of another client ("client:port") to input channel 0 or 1. */
    bool connect (const juce::String& sourcePort, int channel);

    /** Connects the first two output ports of a client to channels 0 and 1. */
    bool connectOutputsOf (const juce::String& clientName);

    /** The audio output ports of a client, by name. */
    juce::StringArray outputPortsOf (const juce::String& clientName) const;

    /** This client's input port of a channel, by name. */
    juce::String inputPortName (int channel) const;

    double getSampleRate() const { return client.getSampleRate(); }

    /** The number of samples recorded so far (it goes on growing). */
    int getNumRecorded() const noexcept { return written.load (std::memory_order_acquire); }

    /** A copy of what was recorded from sample start on, while recording
        goes on. Asking for samples the capture no longer keeps is a failure
        of the test; the copy then starts at the oldest one kept. */
    juce::AudioBuffer<float> copyFrom (int start) const;

    /** Empty while JACK runs the capture; otherwise why it recorded nothing
        more, in a sentence that also says how much it had recorded. */
    juce::String getTrouble() const;

    /** Polls (DesktopInput::waitUntil, its wait function between polls)
        until the condition on what was recorded holds. A failure says how
        much was recorded meanwhile and whether JACK still ran the capture;
        a capture the server shut down ends the wait at once. */
    ::testing::AssertionResult waitUntil (const std::function<bool()>& condition, int polls = 300, int pollMs = 50) const;

    /** Waits while JACK's clock runs until the capture has grown by the
        given seconds: for stretches that should stay silent. To wait for
        sound, wait for the sound. */
    ::testing::AssertionResult recordFor (double seconds);

    /** Waits while the program plays: until, after sample start, channel 0
        has sounded above the threshold and then stayed below it for
        quietSeconds of JACK's clock. Returns what was recorded from start on
        (when no sound came within the polls, all that was recorded meanwhile).
        However late the program starts to play, all of its sound is in it.
        When JACK stopped running the capture meanwhile, that is a failure of
        the test (a silence it recorded would prove nothing). */
    juce::AudioBuffer<float> recordUntilQuietAfterSound (int start, float threshold, double quietSeconds, int polls = 300);

    /** Waits until, after sample start, channel 0 has sounded above the
        threshold and the given seconds have been recorded from there on;
        returns those seconds from where the sound began (empty when no sound
        came, a failure of the test when JACK stopped running the capture). */
    juce::AudioBuffer<float> recordSound (int start, float threshold, double seconds, int polls = 300);

    /** Whether a stretch of the recording (samples numbered as copyFrom and
        getNumRecorded number them) lasts the seconds given, to within the
        tolerance, once the cycles JACK skipped the capture in inside it are
        allowed for: each splice makes the recording shorter there than the
        time played, never longer. */
    ::testing::AssertionResult lastsAbout (juce::Range<int> stretch, double seconds, double tolerance) const;

    /** A place where a recording is spliced: the first sample recorded after
        the cycles JACK skipped, and the frames skipped there. */
    struct Splice
    {
        int at, frames;
    };

    /** The check of lastsAbout, for a recording spliced at the places given.
        A stretch's ends are where its sound first and last rises above a
        threshold, which can be a little way from where the sound began or
        ended (up to half a period of a low tone): a splice that close to
        either end may have cut the sound there, and counts as inside. */
    static ::testing::AssertionResult lastsAbout (juce::Range<int> stretch, double seconds, double tolerance,
                                                  double sampleRate, const Splice* splices, int numSplices);

    /** Stops recording and returns everything it keeps. */
    juce::AudioBuffer<float> stopAndTake();

private:
    static int process (unsigned int numFrames, void* arg);

    /** Waits for the condition; a failure when it did not hold and JACK stopped running the capture. */
    bool waitReportingTrouble (const std::function<bool()>& condition, int polls);

    const int capacity;
    jack_port_t* ports[2] {};
    std::vector<float> samples[2];
    std::atomic<int> written { 0 };

    // Where the recording is spliced. JACK's process thread writes an entry
    // and then the count.
    std::array<Splice, 4096> skips {};
    std::atomic<int> numSkips { 0 };

    // Last, so that it stops JACK calling process() before the samples go.
    TestJackClient client;

    JUCE_DECLARE_NON_COPYABLE (JackCapture)
};
