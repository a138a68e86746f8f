#include "RunningApp.h"

#include "AfterShutdown.h"
#include "JackCapture.h"
#include "SignalMeasures.h"

#include <atomic>

namespace
{
/** Waits while JACK's clock runs: the capture grows by the given seconds. */
bool recordFor (JackCapture& capture, double seconds)
{
    const int target = capture.getNumRecorded() + (int) (seconds * capture.getSampleRate());
    return MessagePump::until ([&] { return capture.getNumRecorded() >= target; }, 20000);
}

/** A recorder's stand-in: a device callback that notes every block it gets,
    also while it is being destroyed. The shell must take it off the device
    before it deletes it. */
struct RecorderProbe : juce::AudioIODeviceCallback
{
    static inline std::atomic<int> blocks { 0 }, blocksWhileDeleting { 0 };
    static inline std::atomic<bool> deleted { false };

    ~RecorderProbe() override
    {
        deleting = true;

        // Three blocks' time: a device that still runs the callback would call it meanwhile.
        juce::Thread::sleep (40);
        deleted = true;
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);

        ++blocks;

        if (deleting)
            ++blocksWhileDeleting;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> deleting { false };
};
} // namespace

TEST_F (RunningApp, ChoosesJackAndPlaysThroughThePlayerOnlyWhatTheProjectHolds)
{
    EXPECT_EQ (content.getBackend(), MainContentComponent::Backend::jack);
    auto* device = app.getAudioDeviceManager()->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    JackCapture capture;
    ASSERT_TRUE (capture.isRunning());
    ASSERT_TRUE (capture.connectOutputsOf ("JUCEJack")) << capture.outputPortsOf ("JUCEJack").joinIntoString (", ");
    const double rate = capture.getSampleRate();

    // Playing an empty project: the device runs, the player renders, nothing sounds.
    ASSERT_TRUE (invoke (SoundsPlayer::playCommand));
    const double startedAt = player.getPlayheadPosition();
    const int silentFrom = capture.getNumRecorded();
    ASSERT_TRUE (recordFor (capture, 0.5));
    EXPECT_GT (player.getPlayheadPosition(), startedAt + 0.3) << "the device hands its blocks to the player";
    EXPECT_LT (SignalMeasures::level (capture.copyFrom (silentFrom), 0), 1.0e-5);

    // A gesture added through the project model (which ends the playback, as
    // the pen's test tone does) sounds at its pitch once the playhead meets it.
    const auto at = (float) player.getPlayheadPosition() + 0.3f;
    addGesture (at, at + 1.0f, 69.0f);
    const int toneFrom = capture.getNumRecorded();
    ASSERT_TRUE (invoke (SoundsPlayer::playCommand));
    ASSERT_TRUE (recordFor (capture, 1.6));

    const auto recorded = capture.copyFrom (toneFrom);
    const auto sounding = SignalMeasures::soundingStretch (recorded, 0, 0.02f);
    ASSERT_GE (sounding.getStart(), 0) << "the gesture reached the program's JACK outputs";
    EXPECT_NEAR (sounding.getLength() / rate, 1.0, 0.05);

    const int middle = sounding.getStart() + (int) (0.2 * rate);
    const int length = (int) (0.6 * rate);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (SignalMeasures::frequency (recorded, channel, rate, middle, length), 440.0, 1.0);
        EXPECT_GT (SignalMeasures::level (recorded, channel, middle, length), 0.1);
    }
}

TEST_F (RunningApp, ShutDownTakesARunningRecorderOffTheDeviceBeforeDeletingIt)
{
    content.beginRecording (std::make_unique<RecorderProbe>());
    ASSERT_TRUE (content.isRecording());
    ASSERT_TRUE (MessagePump::until ([] { return RecorderProbe::blocks.load() > 3; }));

    AfterShutdown::add ([] {
        if (! RecorderProbe::deleted)
            return juce::String ("the recorder was never deleted");

        if (RecorderProbe::blocksWhileDeleting > 0)
            return "the device ran the recorder " + juce::String (RecorderProbe::blocksWhileDeleting.load()) + " times while it was deleted";

        return juce::String();
    });
}

TEST_F (RunningApp, QuittingDuringPlaybackShutsDownCleanly)
{
    // A sounding gesture on each track, a saved project, playback running: Ctrl+Q.
    addGesture (0.0f, 30.0f, 60.0f);
    addGesture (0.0f, 30.0f, 67.0f);
    saveAsCurrentProject ("playing.qltxml");

    content.play();
    ASSERT_TRUE (MessagePump::until ([this] { return player.getPlayheadPosition() > 0.3; }));

    ASSERT_TRUE (focusMainWindow());
    pressKeys ("ctrl+q");
    EXPECT_TRUE (MessagePump::until (quitRequested));
    EXPECT_TRUE (player.isPlaying()) << "the shut-down itself stops the playback";

    AfterShutdown::add ([folder = QltAssetManager::getTemporaryDirectory()] {
        return folder.exists() ? juce::String ("the temporary folder is still there") : juce::String();
    });
}
