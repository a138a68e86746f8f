/*
 * Wraps a JACK client and watches how regularly the server calls it. activate() puts a small
 * callback in front of the owner's, which notes each cycle's start and adds up the frames skipped
 * between cycles. getTrouble() and getSecondsSkipped() read those notes from outside the callback,
 * through atomics, so the audio thread never waits for a lock.
 */
#include "TestJackClient.h"

#include <jack/jack.h>

#include <cstring>

TestJackClient::TestJackClient (const char* clientName, const juce::String& serverName)
{
    jack_status_t status {};

    // With JackNoStartServer a missing server leaves the client null instead of launching one.
    client = serverName.isEmpty()
                 ? jack_client_open (clientName, JackNoStartServer, &status)
                 : jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                     serverName.toRawUTF8());
}

TestJackClient::~TestJackClient()
{
    if (client != nullptr)
    {
        deactivate();
        jack_client_close (client);
    }
}

bool TestJackClient::activate (Process process, void* arg)
{
    // A second call while active keeps the first callback and argument.
    if (client == nullptr || active)
        return active;

    ownerProcess = process;
    ownerArg = arg;

    // A client JACK never calls is as late as one it stopped calling.
    lastCycleStart = jack_frame_time (client);

    // The callbacks have to be set before jack_activate(), and they hold this object's address.
    jack_set_process_callback (client, [] (jack_nframes_t numFrames, void* self) {
        auto& watch = *static_cast<TestJackClient*> (self);
        const auto start = jack_last_frame_time (watch.client);
        // The signed difference stays right when JACK's 32-bit frame counter wraps round.
        const auto since = (juce::int32) (start - watch.lastCycleStart.exchange (start, std::memory_order_relaxed));

        // With cycles of 1024 frames, a start 3072 after the last one means 2048 were skipped. The
        // first cycle has no predecessor, so it counts none.
        watch.framesSkippedBefore = watch.cycled && since > (juce::int32) numFrames ? since - (juce::int32) numFrames : 0;

        if (watch.framesSkippedBefore > 0)
            watch.framesSkipped.fetch_add (watch.framesSkippedBefore, std::memory_order_relaxed);

        watch.cycled = true;
        return watch.ownerProcess (numFrames, watch.ownerArg);
    }, this);

    // Called on whichever thread finds the server gone: it only takes notes.
    jack_on_info_shutdown (client, [] (jack_status_t, const char* reason, void* self) {
        static_cast<TestJackClient*> (self)->noteShutDown (reason);
    }, this);

    active = jack_activate (client) == 0;
    return active;
}

void TestJackClient::deactivate()
{
    if (active)
        jack_deactivate (client);

    active = false;
}

double TestJackClient::getSampleRate() const
{
    return client != nullptr ? (double) jack_get_sample_rate (client) : 0.0;
}

juce::String TestJackClient::getName() const
{
    return client != nullptr ? juce::String (jack_get_client_name (client)) : juce::String();
}

void TestJackClient::noteShutDown (const char* reason) noexcept
{
    // The reason is copied before the flag is set with release order, so whoever sees the flag
    // through an acquiring read also sees the text.
    std::strncpy (shutDownReason, reason != nullptr ? reason : "", sizeof (shutDownReason) - 1);
    shutDown.store (true, std::memory_order_release);
}

juce::String TestJackClient::getTrouble() const
{
    const juce::String who = "the JACK client \"" + getName() + "\"";

    if (client == nullptr)
        return "no JACK server could be reached";

    // Asked before the active flag, which a shutdown leaves set.
    if (wasShutDown())
        return "the JACK server shut " + who + " down (" + juce::String (shutDownReason) + ")";

    if (! active)
        return who + " is not active";

    // JACK's clock goes on between cycles; a client it still runs is at
    // most a few cycles behind it, even when it is late.
    const auto behind = (juce::int32) (jack_frame_time (client) - lastCycleStart.load (std::memory_order_relaxed));
    // At 48000 Hz, 96000 frames behind make 2 s, which is reported.
    const double seconds = behind / getSampleRate();

    if (seconds > 1.0)
        return "JACK has not called " + who + " for the last " + juce::String (seconds, 1) + " s of its clock";

    return {};
}

double TestJackClient::getSecondsSkipped() const
{
    return client != nullptr ? (double) framesSkipped.load (std::memory_order_relaxed) / getSampleRate() : 0.0;
}
