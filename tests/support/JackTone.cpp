/*
 * Registers one output port and, from JACK's process callback, fills it with a sine, or with zeros
 * while the tone is off. The client is activated only once the port exists, because process() uses
 * it straight away.
 */
#include "JackTone.h"

#include <jack/jack.h>

#include <cmath>

JackTone::JackTone (double f, float a) : frequency (f), amplitude (a), client ("quilltone-tone")
{
    if (client.get() == nullptr)
        return;

    port = jack_port_register (client.get(), "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

    if (port != nullptr)
        client.activate (&JackTone::process, this);
}

bool JackTone::connectTo (const juce::String& inputPort)
{
    return isRunning() && jack_connect (client.get(), jack_port_name (port), inputPort.toRawUTF8()) == 0;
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

    const double step = 2.0 * juce::MathConstants<double>::pi * self.frequency / self.client.getSampleRate();

    for (unsigned int i = 0; i < numFrames; ++i)
    {
        out[i] = self.amplitude * (float) std::sin (self.phase);
        // The phase carries over from block to block, so the wave joins up without clicks; 440 Hz
        // at 48000 samples a second steps by about 0.0576.
        self.phase = std::fmod (self.phase + step, 2.0 * juce::MathConstants<double>::pi);
    }

    self.sounded += numFrames;
    return 0;
}
