#include "JackTone.h"

#include <jack/jack.h>

#include <cmath>

JackTone::JackTone (double f, float a) : frequency (f), amplitude (a)
{
    jack_status_t status {};
    client = jack_client_open ("quilltone-tone", JackNoStartServer, &status);

    if (client == nullptr)
        return;

    port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, &JackTone::process, this);
    active = port != nullptr && jack_activate (client) == 0;
}

JackTone::~JackTone()
{
    if (client != nullptr)
    {
        if (active)
            jack_deactivate (client);

        jack_client_close (client);
    }
}

bool JackTone::connectTo (const juce::String& inputPort)
{
    return active && jack_connect (client, jack_port_name (port), inputPort.toRawUTF8()) == 0;
}

double JackTone::getSampleRate() const
{
    return client != nullptr ? (double) jack_get_sample_rate (client) : 0.0;
}

int JackTone::process (unsigned int numFrames, void* arg)
{
    auto& self = *static_cast<JackTone*> (arg);
    auto* out = static_cast<float*> (jack_port_get_buffer (self.port, numFrames));

    if (! self.on.load())
    {
        std::fill (out, out + numFrames, 0.0f);
        return 0;
    }

    const double step = 2.0 * juce::MathConstants<double>::pi * self.frequency / (double) jack_get_sample_rate (self.client);

    for (unsigned int i = 0; i < numFrames; ++i)
    {
        out[i] = self.amplitude * (float) std::sin (self.phase);
        self.phase = std::fmod (self.phase + step, 2.0 * juce::MathConstants<double>::pi);
    }

    self.sounded += numFrames;
    return 0;
}
