#include "RunningApp.h"

#include "model/WavLayout.h"

#include "FileSizeLimit.h"
#include "SignalMeasures.h"
#include "SmallDisk.h"

#include <functional>

namespace
{
class RecordingFromTheInput : public RunningApp
{
protected:
    void clickToolbar (QltcToolbar::ButtonId id)
    {
        auto& button = content.getToolbar().getButton (id);
        ASSERT_TRUE (button.isShowing()) << QltcToolbar::getIdentifier (id);
        clickOn (button);
    }

    bool recRisLit() { return content.getToolbar().getButton (QltcToolbar::recButton).getToggleState(); }

    /** Records onto a disk that takes about a second of the take, or not
        even its header (made full by the caller), never pressing STOP: the
        take stops by itself as soon as its file can no longer be written,
        and says so at once; what it says matches the file left, and a file
        that holds nothing is not left. The disk is freed (freeTheDisk) once
        the message shows, before anything else is written. */
    void recordOntoAFullDisk (const JackTone& tone, const juce::String& reason, bool aSecondFits,
                              const std::function<void()>& freeTheDisk)
    {
        clickToolbar (QltcToolbar::recButton);
        auto* question = waitForAlert();
        ASSERT_NE (question, nullptr);
        const auto asked = question->getDescription();

        // With no room for its header the take's report takes the question's place at once.
        answer ("OK");
        juce::AlertWindow* alert = nullptr;
        MessagePump::until ([&] { return (alert = findAlert()) != nullptr && alert->getDescription() != asked; }, 30000);

        const auto take = content.getRecordingFile();
        const auto layout = WavLayout::of (take);
        freeTheDisk();

        ASSERT_NE (alert, nullptr) << "the take's end is told while it records, with no STOP pressed";
        EXPECT_FALSE (content.isRecording()) << "the take stopped";
        ASSERT_TRUE (MessagePump::until ([this] { return ! recRisLit(); }));

        const auto message = alert->getDescription();
        std::cout << "[ full     ] " << message.replace ("\n", " / ") << std::endl;
        DesktopInput::savePng (screenShowing (*alert), DesktopInput::screenshotFile ("recording-onto-a-full-disk-" + reason.replace (" ", "-")
                                                                                        + (aSecondFits ? "" : "-nothing-kept")));
        EXPECT_TRUE (message.contains (reason)) << message;

        if (! aSecondFits)
        {
            EXPECT_TRUE (message.contains ("None of the recording could be written.")) << message;
            EXPECT_FALSE (take.exists()) << "a take that holds nothing is removed";
            ASSERT_TRUE (answer ("OK"));
            return;
        }

        // The header counts exactly the whole samples the file holds.
        EXPECT_TRUE (layout.headerMatchesFile()) << layout.describe();
        const double keptSeconds = (double) layout.dataSize / 2.0 / tone.getSampleRate();
        EXPECT_GT (keptSeconds, 0.5);
        EXPECT_LT (keptSeconds, 1.5);

        // The message says how much of how much was kept.
        ASSERT_TRUE (message.contains ("Only the first ")) << message;
        const double saidKept = message.fromFirstOccurrenceOf ("Only the first ", false, false).getDoubleValue();
        const double saidRecorded = message.fromFirstOccurrenceOf (" s of the ", false, false).getDoubleValue();
        EXPECT_NEAR (saidKept, keptSeconds, 0.006);
        EXPECT_GT (saidRecorded, saidKept);

        ASSERT_TRUE (answer ("OK"));
    }

    static juce::AudioBuffer<float> read (const juce::File& file, double& rate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        return audio;
    }
};
} // namespace

TEST_F (RecordingFromTheInput, RecRecordsWhatTheInputHearsTrimmedToTheSoundIntoNumberedTakes)
{
    JackTone tone (440.0, 0.3f);
    ASSERT_TRUE (tone.isRunning());
    ASSERT_TRUE (tone.connectTo ("JUCEJack:in_1"));
    const auto folder = QltAssetManager::getRecordedSoundsDirectory();

    // Cancelling the question records nothing, from REC or from Play > Record.
    clickToolbar (QltcToolbar::recButton);
    ASSERT_TRUE (answer ("Cancel"));
    ASSERT_TRUE (invoke (SoundsPlayer::recordCommand));
    ASSERT_TRUE (answer ("Cancel"));
    EXPECT_FALSE (content.isRecording());
    EXPECT_FALSE (recRisLit());

    // The first take ends with STOP, the second with PLAY, which then plays.
    for (auto [expectedName, endingButton] : { std::pair ("Snd.wav", QltcToolbar::stopButton),
                                               std::pair ("Snd(2).wav", QltcToolbar::playButton) })
    {
        SCOPED_TRACE (expectedName);
        clickToolbar (QltcToolbar::recButton);
        ASSERT_TRUE (answer ("OK"));
        ASSERT_TRUE (content.isRecording());
        ASSERT_TRUE (MessagePump::until ([this] { return recRisLit(); })) << "REC lights up while recording";

        // Half a second of silence, two of tone, half of silence.
        ASSERT_TRUE (recordInputFor (0.5, tone));
        tone.setOn (true);
        const auto soundedBefore = tone.getSamplesSounded();
        ASSERT_TRUE (recordInputFor (2.0, tone));
        tone.setOn (false);

        // The take is drawn as it comes in, whole, over the drawing area.
        const auto overview = MainContentComponent::computeLayout (content.getWidth(), content.getHeight(), content.isSideBarVisible(), true)
                                  .recordingThumbnail + content.getScreenPosition();
        const auto drawnIn = [&overview] (const juce::Image& shot)
        {
            int drawn = 0;

            for (int y = overview.getY() + 2; y < overview.getBottom() - 2; ++y)
                for (int x = overview.getX() + 2; x < overview.getRight() - 2; ++x)
                    drawn += shot.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

            return drawn;
        };

        const auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) {
            return shot.getBounds().contains (overview) && drawnIn (shot) > 500;
        });
        DesktopInput::savePng (screen, DesktopInput::screenshotFile (juce::String ("recording-") + expectedName));
        ASSERT_TRUE (screen.getBounds().contains (overview));
        const int drawn = drawnIn (screen);

        EXPECT_GT (drawn, 500) << "the tone's waveform in the overview";
        const auto sounded = tone.getSamplesSounded() - soundedBefore;

        // REC again while recording asks nothing and changes nothing.
        clickToolbar (QltcToolbar::recButton);
        EXPECT_EQ (findAlert(), nullptr);
        ASSERT_TRUE (recordInputFor (0.5, tone));

        clickToolbar (endingButton);
        ASSERT_FALSE (content.isRecording());
        EXPECT_EQ (player.isPlaying(), endingButton == QltcToolbar::playButton);
        ASSERT_TRUE (MessagePump::until ([this] { return ! recRisLit(); }));
        EXPECT_EQ (findAlert(), nullptr) << "a good take says nothing";

        const auto take = content.getRecordingFile();
        EXPECT_EQ (take, folder.getChildFile (expectedName));
        double rate = 0.0;
        const auto audio = read (take, rate);
        EXPECT_EQ (rate, tone.getSampleRate());

        // Trimmed to the tone: at most a step and a window of silence before
        // it, two windows after it.
        const int window = (int) (0.1 * rate);
        EXPECT_GE (audio.getNumSamples(), sounded - 512);
        EXPECT_LE (audio.getNumSamples(), sounded + 512 + 2000 + window + 2 * window);

        const auto sounding = SignalMeasures::soundingStretch (audio, 0, 0.1f);
        ASSERT_GE (sounding.getStart(), 0);
        EXPECT_LE (sounding.getStart(), 2000 + window + 2000) << "the fade-in ends in the tone";
        EXPECT_NEAR (SignalMeasures::frequency (audio, 0, rate, sounding.getStart() + 4000, (int) rate), 440.0, 1.0);
        EXPECT_NEAR (SignalMeasures::level (audio, 0, sounding.getStart() + 4000, (int) rate), 0.3 / std::sqrt (2.0), 0.01);
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2) << "no trimmed copies are left";
    clickToolbar (QltcToolbar::stopButton);
}

TEST_F (RecordingFromTheInput, ATakeOntoAFullDiskStopsAtOnceKeepsWhatReachedItAndSaysHowMuch)
{
    JackTone tone (440.0, 0.3f);
    ASSERT_TRUE (tone.isRunning());
    ASSERT_TRUE (tone.connectTo ("JUCEJack:in_1"));
    tone.setOn (true);

    // On btrfs, which copies every block it overwrites, a full disk refuses
    // the header's rewrite as well; the room the take keeps in hand is given
    // back for it. About a second of the take fits beside that room.
    const auto folder = QltAssetManager::getRecordedSoundsDirectory();
    juce::StringArray notMounted;

    for (const auto kind : { SmallDisk::Kind::tmpfs, SmallDisk::Kind::ext4, SmallDisk::Kind::btrfs })
    {
        SCOPED_TRACE (SmallDisk::getName (kind));
        auto disk = std::make_unique<SmallDisk> (folder, AudioRecorder::roomForTheHeader + (juce::int64) tone.getSampleRate() * 2, kind);

        if (! disk->isMounted())
        {
            notMounted.add (SmallDisk::getName (kind) + ": " + disk->getProblem());
            continue;
        }

        ASSERT_TRUE (disk->getProblem().isEmpty()) << disk->getProblem();
        recordOntoAFullDisk (tone, "No space left on device", true, [] {});
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 1) << "the take, and no copy of it";
        disk = nullptr;
    }

    if (notMounted.size() == 3)
        GTEST_SKIP() << "No small disk to fill: " << notMounted.joinIntoString ("; ")
                     << ". The test under a file-size limit shows the same without privileges.";

    for (auto& problem : notMounted)
        std::cout << "[ no disk  ] " << problem << std::endl;
}

TEST_F (RecordingFromTheInput, ATakeOverAFileSizeLimitStopsAtOnceKeepsWhatReachedItAndSaysHowMuch)
{
    JackTone tone (440.0, 0.3f);
    ASSERT_TRUE (tone.isRunning());
    ASSERT_TRUE (tone.connectTo ("JUCEJack:in_1"));
    tone.setOn (true);

    // About a second, cut in the middle of a sample; then not even the
    // header. This process writes no other file as long meanwhile.
    for (const bool aSecondFits : { true, false })
    {
        SCOPED_TRACE (aSecondFits ? "a second fits" : "nothing fits");
        auto limit = std::make_unique<FileSizeLimit> (aSecondFits ? 44 + (juce::int64) tone.getSampleRate() * 2 + 1 : 20);
        recordOntoAFullDisk (tone, "File too large", aSecondFits, [&limit] { limit = nullptr; });
    }
}

TEST_F (RecordingFromTheInput, WhenRecordingCannotStartItSaysWhyAndRecStaysOff)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil, mend;
        const char* messagePart;
    };

    const auto folder = QltAssetManager::getRecordedSoundsDirectory();
    auto* devices = app.getAudioDeviceManager();
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    devices->getAudioDeviceSetup (setup);

    const Case cases[] = {
        // A file where the recordings folder should be: nothing can be written there.
        { "recordings folder unwritable",
          [&] { folder.deleteRecursively(); folder.replaceWithText ("in the way"); },
          [&] { folder.deleteFile(); folder.createDirectory(); },
          "UserRecordedSounds" },
        { "no audio device",
          [&] { devices->closeAudioDevice(); },
          [&] { devices->setAudioDeviceSetup (setup, true); },
          "No audio device" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.spoil();

        clickToolbar (QltcToolbar::recButton);
        auto* question = waitForAlert();
        ASSERT_NE (question, nullptr);
        const auto asked = question->getDescription();
        // The question's box goes and the report's comes: click OK without waiting for no box.
        auto* ok = buttonsOf (*question).getFirst();
        ASSERT_EQ (ok->getButtonText(), "OK");
        DesktopInput::moveMouse (ok->getScreenBounds().getCentre());
        MessagePump::until ([ok] { return ok->isOver(); }, 2000);
        DesktopInput::click (ok->getScreenBounds().getCentre());

        juce::AlertWindow* alert = nullptr;
        MessagePump::until ([&] { alert = findAlert(); return alert != nullptr && alert->getDescription() != asked; });
        ASSERT_NE (alert, nullptr) << "the failure is reported";
        EXPECT_TRUE (alert->getDescription().contains (c.messagePart)) << alert->getDescription();
        DesktopInput::takeScreenshot (DesktopInput::screenshotFile (juce::String ("recording-refused-") + c.name));
        EXPECT_FALSE (content.isRecording());
        EXPECT_FALSE (recRisLit());
        ASSERT_TRUE (answer ("OK"));

        c.mend();
    }

    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false).isEmpty());
}
