#include "PlayerFixture.h"

#include <jack/jack.h>

#include <atomic>
#include <vector>

namespace
{
/** A JACK client of the test's own with two input ports, recording whatever
    reaches them into memory from the moment it is activated. */
class JackCapture
{
public:
    static constexpr int capacity = 48000 * 8;

    JackCapture()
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

    ~JackCapture()
    {
        if (client != nullptr)
        {
            if (active)
                jack_deactivate (client);

            jack_client_close (client);
        }
    }

    bool isRunning() const { return active; }

    /** Connects an output port of another client to input channel 0 or 1. */
    bool connect (const juce::String& sourcePort, int channel)
    {
        return jack_connect (client, sourcePort.toRawUTF8(), jack_port_name (ports[channel])) == 0;
    }

    /** The output ports of a client, by name. */
    juce::StringArray outputPortsOf (const juce::String& clientName) const
    {
        juce::StringArray names;

        if (const char** found = jack_get_ports (client, (clientName + ":.*").toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
        {
            for (auto** name = found; *name != nullptr; ++name)
                names.add (*name);

            jack_free (found);
        }

        return names;
    }

    double getSampleRate() const { return (double) jack_get_sample_rate (client); }

    /** What was recorded so far, once recording has stopped. */
    juce::AudioBuffer<float> stopAndTake()
    {
        if (active)
            jack_deactivate (client);

        active = false;
        const int length = written.load();
        juce::AudioBuffer<float> result (2, length);

        for (int channel = 0; channel < 2; ++channel)
            result.copyFrom (channel, 0, samples[channel].data(), length);

        return result;
    }

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<JackCapture*> (arg);
        const int at = self.written.load();
        const int count = juce::jmin ((int) numFrames, capacity - at);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (self.ports[channel], numFrames));
            std::copy (in, in + count, self.samples[channel].data() + at);
        }

        self.written.store (at + count);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    bool active = false;
    std::vector<float> samples[2];
    std::atomic<int> written { 0 };
};
} // namespace

/**
    A small project played live through the JACK server: the player renders
    the device's blocks, a second JACK client records the program's output
    ports, and the recording holds the drawn pitch for the drawn time.
*/
TEST_F (PlayerFixture, APlayedProjectReachesTheJackOutputsAtTheDrawnPitch)
{
    ASSERT_NE (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}), juce::String())
        << "the JACK fixture names its server in JACK_DEFAULT_SERVER";

    addReadyTrack (0);
    draw ({ { 0.2f, 76.0f }, { 1.2f, 76.0f } });   // one second of 659.26 Hz, full amplitude

    // The program's output: the JACK device type, as the application picks it
    // when JACK lists a device.
    devices.initialise (0, 2, nullptr, true);
    devices.setCurrentAudioDeviceType ("JACK", true);
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK device opened";
    ASSERT_EQ (device->getTypeName(), "JACK");

    JackCapture capture;
    ASSERT_TRUE (capture.isRunning());
    const auto outputs = capture.outputPortsOf ("JUCEJack");
    ASSERT_GE (outputs.size(), 2) << outputs.joinIntoString (", ");
    ASSERT_TRUE (capture.connect (outputs[0], 0));
    ASSERT_TRUE (capture.connect (outputs[1], 1));

    juce::AudioSourcePlayer source;
    source.setSource (player.get());
    devices.addAudioCallback (&source);
    EXPECT_EQ (player->getSampleRate(), device->getCurrentSampleRate());

    player->setPlayheadPosition (0.0);
    player->setState (SoundsPlayer::playing);
    ASSERT_TRUE (MessagePump::until ([this] { return player->getPlayheadPosition() > 1.5; }, 20000))
        << "the playhead stands at " << player->getPlayheadPosition() << " s";
    player->setState (SoundsPlayer::stopped);

    devices.removeAudioCallback (&source);
    source.setSource (nullptr);
    devices.closeAudioDevice();

    const double captureRate = capture.getSampleRate();
    const auto recorded = capture.stopAndTake();
    ASSERT_GT (recorded.getNumSamples(), (int) (1.5 * captureRate));

    // Where the gesture sounds in the recording.
    int first = -1, last = -1;

    for (int i = 0; i < recorded.getNumSamples(); ++i)
    {
        if (std::abs (recorded.getSample (0, i)) > 0.05f)
        {
            if (first < 0)
                first = i;

            last = i;
        }
    }

    ASSERT_GE (first, 0) << "nothing reached the program's output ports";
    EXPECT_NEAR ((last - first) / captureRate, 1.0, 0.03) << "it sounds as long as it was drawn";

    // Its middle: the drawn pitch, at full level, the same on both sides.
    const int middle = first + (int) (0.1 * captureRate);
    const int length = (int) (0.8 * captureRate);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (measureFrequency (recorded, channel, captureRate, middle, length), midicsToHertz (76.0), 0.5);
        EXPECT_NEAR (recorded.getRMSLevel (channel, middle, length), 1.0 / std::sqrt (2.0), 0.01);
    }
}
