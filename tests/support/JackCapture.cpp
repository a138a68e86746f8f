/*
 * Records two JACK input ports into one ring per channel, and lets a test wait for, cut out and
 * time what was played. JACK's thread runs process, which fills the rings and then publishes the
 * running total in written; the test's thread polls that total and reads the rings through
 * copyFrom. Sample positions count from the start of the recording, not of the ring, so they keep
 * their meaning after it wraps. Cycles JACK skipped are kept as splices, with which lastsAbout
 * allows for the missing time.
 */
#include "JackCapture.h"

#include "DesktopInput.h"
#include "SignalMeasures.h"

#include <cerrno>
#include <iostream>

#include <jack/jack.h>

JackCapture::JackCapture (int keptSamples, const juce::String& serverName)
    : capacity (juce::jmax (1, keptSamples)), client ("quilltone-capture", serverName)
{
    // The rings get their full size before activation, so process never has to allocate on JACK's
    // thread.
    for (auto& channel : samples)
        channel.assign ((size_t) capacity, 0.0f);

    if (client.get() == nullptr)
        return;

    for (int channel = 0; channel < 2; ++channel)
        ports[channel] = jack_port_register (client.get(), channel == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    // process fetches both ports' buffers without checking them, so the client is activated only
    // when both exist.
    if (ports[0] != nullptr && ports[1] != nullptr)
        client.activate (&JackCapture::process, this);
}

JackCapture::~JackCapture()
{
    // Not a failure (it happens as ports are connected, and on a loaded
    // machine), but what to look at first when a measurement is off a little.
    if (const auto skipped = client.getSecondsSkipped(); skipped > 0.0)
        std::cout << "[ note     ] JACK skipped the capture in cycles worth " << juce::String (skipped, 3)
                  << " s: the recording is spliced where it did" << std::endl;
}

bool JackCapture::connect (const juce::String& sourcePort, int channel)
{
    if (client.get() == nullptr)
        return false;

    // A connection made already (by an earlier try) holds.
    const int result = jack_connect (client.get(), sourcePort.toRawUTF8(), jack_port_name (ports[channel]));
    return result == 0 || result == EEXIST;
}

bool JackCapture::connectOutputsOf (const juce::String& clientName)
{
    // When the second connection fails the first one stays; calling again still works, because
    // connect accepts a connection that already exists.
    const auto outputs = outputPortsOf (clientName);
    return outputs.size() >= 2 && connect (outputs[0], 0) && connect (outputs[1], 1);
}

juce::StringArray JackCapture::outputPortsOf (const juce::String& clientName) const
{
    juce::StringArray names;

    if (client.get() == nullptr)
        return names;

    // The "^" and the colon pin down the whole client name, so "synth" does not match
    // "synth-2:out". No match gives a null array, and so an empty list.
    if (const char** found = jack_get_ports (client.get(), ("^" + clientName + ":.*").toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
    {
        for (auto** name = found; *name != nullptr; ++name)
            names.add (*name);

        jack_free (found);
    }

    return names;
}

juce::String JackCapture::inputPortName (int channel) const
{
    return ports[channel] != nullptr ? juce::String (jack_port_name (ports[channel])) : juce::String();
}

juce::AudioBuffer<float> JackCapture::copyFrom (int start) const
{
    const int end = getNumRecorded();
    // With a capacity of 100, 250 samples recorded and a start of 120, the copy begins at 150, the
    // oldest sample kept. A start past the end gives an empty buffer.
    const int from = juce::jlimit (juce::jmax (0, end - capacity), end, start);
    juce::AudioBuffer<float> result (2, end - from);

    for (int channel = 0; channel < 2; ++channel)
    {
        // The kept samples in recording order: the ring's tail, then its head.
        const int at = from % capacity;
        // Continuing that example, sample 150 sits at place 50: 50 samples come from there to the
        // ring's end and the other 50 from its beginning.
        const int first = juce::jmin (end - from, capacity - at);
        result.copyFrom (channel, 0, samples[channel].data() + at, first);
        result.copyFrom (channel, first, samples[channel].data(), end - from - first);
    }

    // Asked for, or overwritten while they were copied: samples it no longer keeps.
    const int oldest = juce::jmax (0, getNumRecorded() - capacity);

    if (start < oldest)
        ADD_FAILURE() << "the capture was asked for its sample " << start << ", but it keeps only the last "
                      << capacity / getSampleRate() << " s (from sample " << oldest << " on)";

    return result;
}

juce::String JackCapture::getTrouble() const
{
    const auto trouble = client.getTrouble();

    if (trouble.isEmpty())
        return {};

    return trouble + ", after the capture had recorded " + juce::String (getNumRecorded() / getSampleRate(), 2) + " s";
}

::testing::AssertionResult JackCapture::waitUntil (const std::function<bool()>& condition, int polls, int pollMs) const
{
    const int before = getNumRecorded();

    // A shutdown ends the polling early but still counts as a failure, even when the condition
    // held by then.
    if (DesktopInput::waitUntil ([&] { return condition() || client.wasShutDown(); }, polls, pollMs) && ! client.wasShutDown())
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure();
    failure << "the capture recorded " << (getNumRecorded() - before) / getSampleRate() << " s while the test waited";
    const auto trouble = getTrouble();

    if (trouble.isNotEmpty())
        failure << ": " << trouble;
    else
        failure << ", and JACK runs it";

    return failure;
}

bool JackCapture::waitReportingTrouble (const std::function<bool()>& condition, int polls)
{
    const auto result = waitUntil (condition, polls);

    // A plain timeout with JACK still running only returns false, and the caller decides what that
    // means.
    if (! result && getTrouble().isNotEmpty())
        ADD_FAILURE() << result.message();

    return result;
}

::testing::AssertionResult JackCapture::recordFor (double seconds)
{
    const int target = getNumRecorded() + (int) (seconds * getSampleRate());
    // The allowance grows with the length: 10 s gives 800 polls of 50 ms, at least 40 s of waiting
    // if the wait function takes its full time.
    const auto result = waitUntil ([&] { return getNumRecorded() >= target; }, 400 + (int) (40.0 * seconds));

    if (! result)
        return ::testing::AssertionFailure() << "waiting to record " << seconds << " s: " << result.message();

    return result;
}

juce::AudioBuffer<float> JackCapture::recordUntilQuietAfterSound (int start, float threshold, double quietSeconds, int polls)
{
    const int quietSamples = (int) (quietSeconds * getSampleRate());
    juce::AudioBuffer<float> sound;

    // Each poll copies everything from start again, so the whole stretch must fit in the capacity.
    // At 48000 Hz and 0.5 s of quiet, a sound ending at sample 30000 of the copy is accepted once
    // the copy holds 54000.
    waitReportingTrouble ([&] {
        sound = copyFrom (start);
        const auto sounding = SignalMeasures::soundingStretch (sound, 0, threshold);
        return sounding.getStart() >= 0 && sound.getNumSamples() - sounding.getEnd() >= quietSamples;
    }, polls);

    return sound;
}

juce::AudioBuffer<float> JackCapture::recordSound (int start, float threshold, double seconds, int polls)
{
    const int length = (int) (seconds * getSampleRate());
    juce::AudioBuffer<float> sound;
    int onset = -1;

    // The onset is an index into the copy of the same poll, so both are kept from the last poll
    // and used together below.
    const bool heard = waitReportingTrouble ([&] {
        sound = copyFrom (start);
        onset = SignalMeasures::soundingStretch (sound, 0, threshold).getStart();
        return onset >= 0 && sound.getNumSamples() - onset >= length;
    }, polls);

    if (! heard)
        return {};

    juce::AudioBuffer<float> stretch (2, length);

    for (int channel = 0; channel < 2; ++channel)
        stretch.copyFrom (channel, 0, sound, channel, onset, length);

    return stretch;
}

::testing::AssertionResult JackCapture::lastsAbout (juce::Range<int> stretch, double seconds, double tolerance) const
{
    // The acquire pairs with the release in process: the entries below the count read here are
    // completely written.
    return lastsAbout (stretch, seconds, tolerance, getSampleRate(), skips.data(), numSkips.load (std::memory_order_acquire));
}

::testing::AssertionResult JackCapture::lastsAbout (juce::Range<int> stretch, double seconds, double tolerance,
                                                    double sampleRate, const Splice* splices, int numSplices)
{
    // The stretch runs from its first sample to its last, both sounding: a
    // splice at the sample after the last one may have cut the sound's end.
    const int edge = (int) (0.01 * sampleRate);
    int skipped = 0;

    // At 48000 Hz the edge is 480 samples, so a stretch from 48000 to 96000 counts splices placed
    // from 47520 to 96481.
    for (int i = 0; i < numSplices; ++i)
        if (splices[i].at >= stretch.getStart() - edge && splices[i].at <= stretch.getEnd() + 1 + edge)
            skipped += splices[i].frames;

    const double recorded = stretch.getLength() / sampleRate, splicedOut = skipped / sampleRate;

    // The time played lies between the recorded length and that length plus the skipped time. For
    // 1 s +/- 0.05, a recorded 0.9 s passes with 0.1 s skipped and fails with none; 1.1 s fails
    // whatever was skipped.
    if (recorded <= seconds + tolerance && recorded + splicedOut >= seconds - tolerance)
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure();
    failure << "the stretch lasts " << recorded << " s in the recording, with " << splicedOut
            << " s of JACK's cycles skipped inside it or at its ends, where it should last " << seconds << " s (+/- "
            << tolerance << ")";

    // Where the nearest splices were, to tell a splice just beyond the ends from a sound cut short.
    for (int i = 0; i < numSplices; ++i)
        if (std::abs (splices[i].at - stretch.getStart()) < sampleRate || std::abs (splices[i].at - stretch.getEnd()) < sampleRate)
            failure << "; " << splices[i].frames / sampleRate << " s skipped at " << (splices[i].at - stretch.getStart()) / sampleRate
                    << " s from its start";

    return failure;
}

juce::AudioBuffer<float> JackCapture::stopAndTake()
{
    // Once deactivated, the count stands still, so the oldest kept sample asked for next cannot be
    // overwritten during the copy.
    client.deactivate();
    return copyFrom (juce::jmax (0, getNumRecorded() - capacity));
}

int JackCapture::process (unsigned int numFrames, void* arg)
{
    auto& self = *static_cast<JackCapture*> (arg);
    // Relaxed is enough here, as this thread is the only one that writes the count.
    const int at = self.written.load (std::memory_order_relaxed);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (self.ports[channel], numFrames));

        // The block is split where the ring ends: with a capacity of 100, 32 frames at place 90 go
        // in as 10 and then 22 from place 0. A block longer than the ring goes round more than
        // once.
        for (int done = 0; done < (int) numFrames;)
        {
            const int place = (at + done) % self.capacity;
            const int count = juce::jmin ((int) numFrames - done, self.capacity - place);
            std::copy (in + done, in + done + count, self.samples[channel].data() + place);
            done += count;
        }
    }

    // Published after both channels are copied, so a reader that sees the new count also sees the
    // samples below it.
    self.written.store (at + (int) numFrames, std::memory_order_release);

    if (const int skipped = self.client.getFramesSkippedBeforeThisCycle(); skipped > 0)
    {
        // Beyond the last entry, splices go uncounted: a check then only gets stricter.
        if (const int count = self.numSkips.load (std::memory_order_relaxed); count < (int) self.skips.size())
        {
            // The splice is placed at the count from before this block, which is the first sample
            // recorded after the gap.
            self.skips[(size_t) count] = { at, skipped };
            self.numSkips.store (count + 1, std::memory_order_release);
        }
    }

    return 0;
}
