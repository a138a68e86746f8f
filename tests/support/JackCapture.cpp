#include "JackCapture.h"

#include "DesktopInput.h"
#include "SignalMeasures.h"

#include <cerrno>

#include <jack/jack.h>

JackCapture::JackCapture (int capacitySamples) : capacity (capacitySamples)
{
    for (auto& channel : samples)
        channel.assign ((size_t) capacity, 0.0f);

    jack_status_t status {};
    client = jack_client_open ("quilltone-capture", JackNoStartServer, &status);

    if (client == nullptr)
        return;

    for (int channel = 0; channel < 2; ++channel)
        ports[channel] = jack_port_register (client, channel == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    jack_set_process_callback (client, &JackCapture::process, this);
    active = jack_activate (client) == 0;
}

JackCapture::~JackCapture()
{
    if (client != nullptr)
    {
        if (active)
            jack_deactivate (client);

        jack_client_close (client);
    }
}

bool JackCapture::connect (const juce::String& sourcePort, int channel)
{
    if (client == nullptr)
        return false;

    // A connection made already (by an earlier try) holds.
    const int result = jack_connect (client, sourcePort.toRawUTF8(), jack_port_name (ports[channel]));
    return result == 0 || result == EEXIST;
}

bool JackCapture::connectOutputsOf (const juce::String& clientName)
{
    const auto outputs = outputPortsOf (clientName);
    return outputs.size() >= 2 && connect (outputs[0], 0) && connect (outputs[1], 1);
}

juce::StringArray JackCapture::outputPortsOf (const juce::String& clientName) const
{
    juce::StringArray names;

    if (client == nullptr)
        return names;

    if (const char** found = jack_get_ports (client, ("^" + clientName + ":.*").toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
    {
        for (auto** name = found; *name != nullptr; ++name)
            names.add (*name);

        jack_free (found);
    }

    return names;
}

double JackCapture::getSampleRate() const
{
    return client != nullptr ? (double) jack_get_sample_rate (client) : 0.0;
}

juce::AudioBuffer<float> JackCapture::copyFrom (int start) const
{
    const int end = written.load();
    start = juce::jlimit (0, end, start);
    juce::AudioBuffer<float> result (2, end - start);

    for (int channel = 0; channel < 2; ++channel)
        result.copyFrom (channel, 0, samples[channel].data() + start, end - start);

    return result;
}

juce::AudioBuffer<float> JackCapture::recordUntilQuietAfterSound (int start, float threshold, double quietSeconds, int polls)
{
    const int quietSamples = (int) (quietSeconds * getSampleRate());
    juce::AudioBuffer<float> sound;

    DesktopInput::waitUntil ([&] {
        sound = copyFrom (start);
        const auto sounding = SignalMeasures::soundingStretch (sound, 0, threshold);
        return sounding.getStart() >= 0 && sound.getNumSamples() - sounding.getEnd() >= quietSamples;
    }, polls, 50);

    return sound;
}

juce::AudioBuffer<float> JackCapture::stopAndTake()
{
    if (active)
        jack_deactivate (client);

    active = false;
    return copyFrom (0);
}

int JackCapture::process (unsigned int numFrames, void* arg)
{
    auto& self = *static_cast<JackCapture*> (arg);
    const int at = self.written.load();
    const int count = juce::jmin ((int) numFrames, self.capacity - at);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (self.ports[channel], numFrames));
        std::copy (in, in + count, self.samples[channel].data() + at);
    }

    self.written.store (at + count);
    return 0;
}
