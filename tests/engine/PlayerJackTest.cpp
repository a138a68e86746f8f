#include "PlayerFixture.h"

#include "JackCapture.h"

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

    // On a loaded machine JACK may run the capture late, after the program
    // has gone on: it holds the gesture once it has heard it end.
    capture.recordUntilQuietAfterSound (0, 0.05f, 0.2);
    player->setState (SoundsPlayer::stopped);

    devices.removeAudioCallback (&source);
    source.setSource (nullptr);
    devices.closeAudioDevice();

    const double captureRate = capture.getSampleRate();
    const auto recorded = capture.stopAndTake();
    // At least the gesture and the quiet heard after it: the recording leaves
    // out the cycles JACK skipped the capture in, so it can be shorter than
    // the time played.
    ASSERT_GT (recorded.getNumSamples(), (int) (1.2 * captureRate));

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
    EXPECT_TRUE (capture.lastsAbout ({ first, last }, 1.0, 0.03)) << "it sounds as long as it was drawn";

    // Its middle: the drawn pitch, at full level, the same on both sides.
    const int middle = first + (int) (0.1 * captureRate);
    const int length = (int) (0.8 * captureRate);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (measureFrequency (recorded, channel, captureRate, middle, length), midicsToHertz (76.0), 0.5);
        EXPECT_NEAR (recorded.getRMSLevel (channel, middle, length), 1.0 / std::sqrt (2.0), 0.01);
    }
}
