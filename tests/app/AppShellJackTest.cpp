#include "RunningApp.h"

#include "app/AudioRecorder.h"
#include "canvas/SettingsGUI.h"

#include "AfterShutdown.h"
#include "ForeignTemporaryFolder.h"
#include "JackCapture.h"
#include "SignalMeasures.h"


namespace
{
/** The device selector's list of buffer sizes: the list whose shown text ends in " ms)". */
juce::ComboBox* findBufferSizeList (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* list = dynamic_cast<juce::ComboBox*> (child); list != nullptr && list->getText().endsWith (" ms)"))
            return list;

        if (auto* found = findBufferSizeList (*child))
            return found;
    }

    return nullptr;
}
} // namespace

TEST_F (RunningApp, TheDeviceSelectorNamesItsBufferSizesInTheInterfaceLanguage)
{
    auto& panel = *content.getSettingsGUI();
    const auto expectListIn = [&panel] (const char* word) {
        auto* list = findBufferSizeList (panel.getDeviceSelector());
        ASSERT_NE (list, nullptr) << "a buffer size is chosen and shown";
        EXPECT_TRUE (list->getText().contains (juce::String::fromUTF8 (word))) << list->getText();
        EXPECT_NE (list->getSelectedId(), 0);

        for (int i = 0; i < list->getNumItems(); ++i)
            EXPECT_TRUE (list->getItemText (i).contains (juce::String::fromUTF8 (word))) << list->getItemText (i);
    };

    app.setLanguage ("French");
    expectListIn (" échantillons (");

    // The selector fills its lists again when the device changes.
    app.getAudioDeviceManager()->sendChangeMessage();
    MessagePump::deliverPosted();
    expectListIn (" échantillons (");

    app.setLanguage ("English");
    expectListIn (" samples (");
}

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
    ASSERT_TRUE (capture.recordFor (0.5));
    EXPECT_GT (player.getPlayheadPosition(), startedAt + 0.3) << "the device hands its blocks to the player";
    EXPECT_LT (SignalMeasures::level (capture.copyFrom (silentFrom), 0), 1.0e-5);

    // A gesture added through the project model (which ends the playback, as
    // the pen's test tone does) sounds at its pitch once the playhead meets it.
    const auto at = (float) player.getPlayheadPosition() + 0.3f;
    addGesture (at, at + 1.0f, 69.0f);
    const int toneFrom = capture.getNumRecorded();
    ASSERT_TRUE (invoke (SoundsPlayer::playCommand));
    const auto recorded = capture.recordUntilQuietAfterSound (toneFrom, 0.02f, 0.3);
    const auto sounding = SignalMeasures::soundingStretch (recorded, 0, 0.02f);
    ASSERT_GE (sounding.getStart(), 0) << "the gesture reached the program's JACK outputs";
    EXPECT_TRUE (capture.lastsAbout (sounding + toneFrom, 1.0, 0.05));

    const int middle = sounding.getStart() + (int) (0.2 * rate);
    const int length = (int) (0.6 * rate);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (SignalMeasures::frequency (recorded, channel, rate, middle, length), 440.0, 1.0);
        EXPECT_GT (SignalMeasures::level (recorded, channel, middle, length), 0.1);
    }
}

TEST_F (RunningApp, ShutDownEndsARunningRecordingAndKeepsTheTakeWholeAndReadable)
{
    content.startRecording();
    ASSERT_TRUE (answer ("OK"));
    ASSERT_TRUE (content.isRecording());
    ASSERT_TRUE (DesktopInput::waitUntil ([this] { return content.getRecorder()->getSamplesRecorded() > 24000; }))
        << "the device runs the recorder";

    // The shut-down takes the recorder off the device before deleting it (the
    // sanitizer build would see a block run on a deleted recorder) and closes the take.
    AfterShutdown::add ([take = content.getRecordingFile()] {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.createInputStream().release(), true));

        if (reader == nullptr)
            return "the take " + take.getFullPathName() + " is missing or unreadable";

        if (reader->lengthInSamples < 24000)
            return "the take holds only " + juce::String (reader->lengthInSamples) + " samples";

        return juce::String();
    });
}

TEST_F (RunningApp, QuittingDuringPlaybackShutsDownCleanly)
{
    // A file of the program's name in the shared temporary folder is someone else's.
    auto shared = std::make_shared<ForeignTemporaryFolder> (ForeignTemporaryFolder::getSystemTemporaryFolder(),
                                                            ForeignTemporaryFolder::Kind::plainFile);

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

    AfterShutdown::add ([shared] {
        const auto changes = shared->findChanges();
        return changes.isEmpty() ? juce::String() : "the shut-down changed a file in the shared temporary folder: " + changes;
    });
}
