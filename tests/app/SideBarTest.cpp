/*
 * Runs the side bar inside the test process, over a scratch install with a few short sounds, and
 * checks its libraries, the pen's sound, the Play button and the preview. The fixture builds a
 * mediator and a side bar on it; tests choose entries or click Play, then pump messages, because
 * listings, clicks and some button texts arrive through the message loop. Where a preview has to
 * run, a separate thread pulls audio blocks from the preview's player as a sound card would, and
 * atomics carry the loudest sample and the block count back to the test. That thread has to end
 * before the side bar it calls into, which the fixture's teardown sees to.
 */
#include "app/GestureSourceWrapper.h"
#include "app/SideBar.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/Gesture.h"

#include "MessagePump.h"
#include "ScratchFolders.h"
#include "TestApplication.h"
#include "TestSounds.h"
#include "ThreadHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Files, device thread and gesture lengths share these two numbers, so seconds convert directly
// into blocks: one block is 512 / 48000 s, about 10.7 ms.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// A failed ASSERT leaves only this helper: the test is marked as failed, but its caller carries
// on.
void writeSine (const juce::File& file, double frequency, double seconds)
{
    ASSERT_TRUE (TestSounds::writeSine (file, frequency, seconds, rate));
}

/** Runs an audio callback block after block on a thread of its own, as the
    audio device does (about ten times faster than real time), and keeps the
    loudest sample it produced. */
class DeviceThread
{
public:
    // The player must outlive this object, which keeps only a reference to it. It is prepared
    // before the thread starts, so the first block already finds a sample rate and block size.
    explicit DeviceThread (juce::AudioSourcePlayer& player) : callback (player)
    {
        player.prepareToPlay (rate, blockSize);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, blockSize);

            while (running)
            {
                // No input channels, two output channels.
                callback.audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, blockSize, {});
                loudest = std::max (loudest.load(), buffer.getMagnitude (0, 0, blockSize));
                ++blocks;
                // A block stands for 10.7 ms of sound and takes little more than this 1 ms, hence
                // the speed of about ten times real time.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    // The flag is cleared first, since join would otherwise wait for a loop that does not end.
    // After this no callback runs any more, and the player may go.
    ~DeviceThread()
    {
        running = false;
        thread.join();
    }

    // Reads the peak and resets it to zero in one atomic step, so that the next reading is about
    // later blocks.
    float takeLoudest() { return loudest.exchange (0.0f); }

    // Returns once that many more blocks are finished. The block under way at the call counts too:
    // called at 10 with a count of 3 it waits for 13, and block 11 may have begun earlier. No
    // messages are delivered on the calling thread meanwhile.
    void waitForBlocks (int count) const
    {
        const int target = blocks + count;

        while (blocks < target)
            std::this_thread::yield();
    }

private:
    juce::AudioSourcePlayer& callback;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<float> loudest { 0.0f };
    std::thread thread;
};

/**
    A side bar over a small install: a factory sound, a folder of factory
    sounds, the synthesis library and one recording; the project model hands
    out its messages to the test instead of showing them.
*/
class SideBarTest : public ::testing::Test
{
protected:
    // The order matters: the install root is set before any folder is asked for, the files are
    // there before the side bar is built, and the mediator is registered with the application
    // before the side bar uses it.
    void SetUp() override
    {
        QltAssetManager::setInstallRootOverride (scratch.getFolder ("install"));
        QltAssetManager().createUserFolders();

        writeSine (factory ("Tones/Tone A4.wav"), 440.0, 2.0);
        writeSine (QltAssetManager::getRecordedSoundsDirectory().getChildFile ("Snd.wav"), 220.0, 2.0);

        // Both files hold the same text, as the tests tell them apart by path alone.
        // Basic/Sine.txt is also the sound that drawSine draws with.
        for (auto* name : { "Basic/Sine.txt", "Basic/Saw.txt" })
        {
            auto file = QltAssetManager::getSynthesisLibraryDirectory().getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("sin(x)");
        }

        mediator = std::make_unique<AudioMediator>();
        // Keeps the titles only, so tests compare titles and not the longer texts.
        mediator->showMessage = [this] (const juce::String& title, const juce::String&) { messages.add (title); };
        TestApplication::get().mediator = mediator.get();

        sideBar = std::make_unique<SideBar> (*mediator, devices, settings);
        sideBar->setSize (320, 600);
    }

    // Takes things down against the order of their use: first the thread that calls into the
    // preview's player, then the side bar that was built on the mediator, then the mediator. The
    // install root goes back to its default last, when nothing built on the scratch folder is
    // left.
    void TearDown() override
    {
        device = nullptr;
        sideBar = nullptr;
        mediator = nullptr;
        TestApplication::get().clearServices();
        QltAssetManager::setInstallRootOverride ({});
    }

    static juce::File factory (const juce::String& path)
    {
        return QltAssetManager::getFactorySoundsDirectory().getChildFile (path);
    }

    /** Selects an entry in a tree as a click does, once the tree lists it. */
    bool select (SideBar::Tab tab, const juce::File& entry)
    {
        auto& tree = sideBar->getTree (tab);
        // The folders are listed in the background, so each try opens what has appeared so far and
        // then attempts the selection. It returns false if the entry never turns up in time.
        return MessagePump::until ([&] {
            tree.getFileTree().getRootItem()->setOpenness (juce::TreeViewItem::Openness::opennessOpen);

            // The number of rows is read anew on each turn, so that rows revealed by opening a
            // folder are visited in the same pass: opening "Tones" at row 0 can bring its files in
            // at row 1 and below.
            for (int row = 0; row < tree.getFileTree().getNumRowsInTree(); ++row)
                tree.getFileTree().getItemOnRow (row)->setOpen (true);

            return tree.selectEntry (entry);
        });
    }

    /** Clicks Play on a tab: the click flips the button, then runs the preview action. */
    void clickPlay (SideBar::Tab tab)
    {
        // The tab comes first because it decides what Play previews. triggerClick only posts the
        // click; delivering the posted messages makes it happen before this returns, so callers
        // can check the button and the preview at once.
        sideBar->getTabs().setCurrentTabIndex (tab);
        sideBar->getPlayButton().triggerClick();
        MessagePump::deliverPosted();
    }

    // Until this runs nothing pulls audio from the preview, so a started sound would neither be
    // heard nor reach its end.
    void startDevice() { device = std::make_unique<DeviceThread> (sideBar->getPreview().getSourcePlayer()); }

    // Draws through start, middle and end, with time in seconds as x: drawSine (1.0f, 0.5f) gives
    // points at 1.0, 1.25 and 1.5. The mediator keeps the gesture, so the pointer is good only
    // until the gesture is cleared, deleted or undone.
    Gesture* drawSine (float startTime, float length)
    {
        juce::Array<juce::Point<float>> points;
        points.add ({ startTime, 60.0f });
        points.add ({ startTime + length * 0.5f, 62.0f });
        points.add ({ startTime + length, 64.0f });
        return mediator->createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, points);
    }

    ScratchFolders scratch;
    DisplaySettings settings;
    juce::AudioDeviceManager devices;
    std::unique_ptr<AudioMediator> mediator;
    // Declared after the settings, the devices and the mediator it is built with, so that these
    // would outlive it even without the explicit teardown.
    std::unique_ptr<SideBar> sideBar;
    std::unique_ptr<DeviceThread> device;
    juce::StringArray messages;
};
} // namespace

TEST_F (SideBarTest, EachLibraryShowsItsFolder)
{
    // The last three locations have no library folder of their own and must give an empty file.
    const struct { QltAssetManager::Location location; juce::File folder; } cases[] = {
        { QltAssetManager::FactorySounds, QltAssetManager::getFactorySoundsDirectory() },
        { QltAssetManager::SynthesisLib, QltAssetManager::getSynthesisLibraryDirectory() },
        { QltAssetManager::RecordedSounds, QltAssetManager::getRecordedSoundsDirectory() },
        { QltAssetManager::UserSounds, QltAssetManager::getUserSoundsDirectory() },
        { QltAssetManager::Absolute, {} },
        { QltAssetManager::ProjectFiles, {} },
        { QltAssetManager::Documentation, {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (SoundLibsFileTreeView::getRootFolder (c.location), c.folder) << (int) c.location;

    // A location without a folder lists nothing, not the working folder.
    SoundLibsFileTreeView nowhere (QltAssetManager::ProjectFiles, *mediator, settings);
    // The text is waited for before the files are counted: a count of 0 right after construction
    // could simply mean that the listing is not done.
    EXPECT_TRUE (MessagePump::until ([&] { return nowhere.getEmptyText() == "This library is empty."; }));
    EXPECT_EQ (nowhere.getDirectoryList().getNumFiles(), 0);

    // A library that lists something says nothing over it.
    auto& recordings = sideBar->getTree (SideBar::recordingsTab);
    EXPECT_TRUE (MessagePump::until ([&] { return recordings.getDirectoryList().getNumFiles() == 1; }));
    EXPECT_EQ (recordings.getEmptyText(), "");
}

TEST_F (SideBarTest, ALibraryTreeEndsWhileItsScanningThreadWaitsLongForAProcessor)
{
    // Held longer than the framework's stop would wait for it (two seconds)
    // before it kills the thread, which ends the whole program.
    std::unique_ptr<SoundLibsFileTreeView> tree;
    // Exactly one new thread is expected, the one that scans the folder. The tree is declared
    // outside the lambda so that it lives on until the reset below.
    const auto threads = ThreadHold::threadsStartedBy ([&] {
        tree = std::make_unique<SoundLibsFileTreeView> (QltAssetManager::UserSounds, *mediator, settings);
    });
    ASSERT_EQ (threads.size(), 1u);

    ThreadHold held (2500);
    ASSERT_TRUE (held.hold (threads));
    // The tree is destroyed while its thread cannot run, so the destructor has to sit out the 2.5
    // seconds.
    tree.reset();
    // Two separate demands: nobody killed the thread, and it did come to its end rather than being
    // left behind.
    EXPECT_EQ (held.getThreadsKilled(), 0);
    EXPECT_TRUE (ThreadHold::waitUntilEnded (threads));
}

TEST_F (SideBarTest, SelectingAnEntrySetsThePenSoundAndTheDragDescription)
{
    // A folder is a valid choice as well as a file. The pen's sound is a path relative to its
    // library, while the drag description is the full path.
    const struct { SideBar::Tab tab; juce::File entry; AssetReference sound; } cases[] = {
        { SideBar::soundsTab, factory ("Tones/Tone A4.wav"), { "Tones/Tone A4.wav", QltAssetManager::FactorySounds } },
        { SideBar::soundsTab, factory ("Tones"), { "Tones", QltAssetManager::FactorySounds } },
        { SideBar::synthesisTab, QltAssetManager::getSynthesisLibraryDirectory().getChildFile ("Basic/Saw.txt"),
          { "Basic/Saw.txt", QltAssetManager::SynthesisLib } },
        { SideBar::recordingsTab, QltAssetManager::getRecordedSoundsDirectory().getChildFile ("Snd.wav"),
          { "Snd.wav", QltAssetManager::RecordedSounds } },
    };

    // Before anything is selected, the description is this plain text and names no file.
    for (auto tab : { SideBar::soundsTab, SideBar::synthesisTab, SideBar::recordingsTab })
        EXPECT_EQ (sideBar->getTree (tab).getFileTree().getDragAndDropDescription(), "Dragged from FileTreeView");

    for (auto& c : cases)
    {
        ASSERT_TRUE (select (c.tab, c.entry)) << c.entry.getFullPathName();
        EXPECT_EQ (mediator->getSelectedSound(), c.sound) << c.sound.path;
        EXPECT_EQ (sideBar->getTree (c.tab).getFileTree().getDragAndDropDescription(), c.entry.getFullPathName());
    }
}

TEST_F (SideBarTest, AClickOnTheEntryStillHighlightedInItsLibraryTakesThePenBack)
{
    const auto sine = QltAssetManager::getSynthesisLibraryDirectory().getChildFile ("Basic/Sine.txt");
    const auto tone = factory ("Tones/Tone A4.wav");
    const auto recording = QltAssetManager::getRecordedSoundsDirectory().getChildFile ("Snd.wav");

    // A click as the tree reports it to its listeners.
    const auto clickOn = [&] (SideBar::Tab tab, const juce::File& entry) {
        // The click message goes straight to the tree's listeners and leaves the selection alone.
        // As the entry is highlighted already, no change of selection can do the work: only the
        // handling of the click can give the pen its sound.
        auto& tree = sideBar->getTree (tab).getFileTree();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &tree, &tree, now, {}, now, 1, false);
        tree.sendMouseClickMessage (entry, click);
    };

    // Each library highlights its own entry; the last chosen is the pen's.
    const struct { SideBar::Tab highlightedTab; juce::File highlighted; SideBar::Tab otherTab; juce::File other; AssetReference sound; } cases[] = {
        { SideBar::synthesisTab, sine, SideBar::soundsTab, tone, { "Basic/Sine.txt", QltAssetManager::SynthesisLib } },
        { SideBar::soundsTab, tone, SideBar::recordingsTab, recording, { "Tones/Tone A4.wav", QltAssetManager::FactorySounds } },
        { SideBar::synthesisTab, sine, SideBar::recordingsTab, recording, { "Basic/Sine.txt", QltAssetManager::SynthesisLib } },
    };

    for (auto& c : cases)
    {
        ASSERT_TRUE (select (c.highlightedTab, c.highlighted));
        ASSERT_TRUE (select (c.otherTab, c.other));
        // Makes sure that the other library really took the pen; otherwise the checks after the
        // click would pass even if the click did nothing.
        ASSERT_NE (mediator->getSelectedSound(), c.sound);

        clickOn (c.highlightedTab, c.highlighted);
        EXPECT_EQ (mediator->getSelectedSound().path, c.sound.path);
        EXPECT_EQ (mediator->getSelectedSound().location, c.sound.location) << c.sound.path;
        EXPECT_EQ (sideBar->getTree (c.highlightedTab).getFileTree().getSelectedFile(), c.highlighted);
        EXPECT_EQ (sideBar->getTree (c.otherTab).getFileTree().getSelectedFile(), c.other) << "the other library keeps its highlight";
    }
}

TEST_F (SideBarTest, ThePenLibrariesOpenTheirFirstFolder)
{
    for (auto tab : { SideBar::soundsTab, SideBar::synthesisTab })
    {
        auto& tree = sideBar->getTree (tab).getFileTree();
        // Row 0 has no item until the listing arrives, hence the null check before asking whether
        // it is open.
        EXPECT_TRUE (MessagePump::until ([&] { return tree.getItemOnRow (0) != nullptr && tree.getItemOnRow (0)->isOpen(); }))
            << tab;
    }
}

TEST_F (SideBarTest, PlayWithoutAnExistingSoundSaysSoAndPlaysNothing)
{
    startDevice();
    const auto tone = factory ("Tones/Tone A4.wav");

    // Nothing selected; a folder selected; a file selected, then deleted.
    const std::function<void()> selections[] = {
        [] {},
        [&] { mediator->setSelectedSound ({ "Tones", QltAssetManager::FactorySounds }); },
        [&] { mediator->setSelectedSound ({ "Tones/Tone A4.wav", QltAssetManager::FactorySounds }); tone.deleteFile(); },
    };

    // Each click says so once, and the button goes back to "Play": it shows
    // that nothing plays, and the next click asks again.
    for (auto& select : selections)
    {
        messages.clear();
        // The third selection deletes the tone's file, so it has to come last, and the file is
        // written again after the loop.
        select();

        // Coming back to the sounds tab shows that an earlier refusal, on either tab, does not use
        // up or block the next click.
        for (auto tab : { SideBar::soundsTab, SideBar::gesturesTab, SideBar::soundsTab })
        {
            clickPlay (tab);
            // Joining the titles makes this an exact check: a message shown twice would read "No
            // valid sound selected|No valid sound selected" and fail.
            EXPECT_EQ (messages.joinIntoString ("|"), "No valid sound selected");
            messages.clear();
            EXPECT_FALSE (sideBar->getPreview().isPlaying());
            EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
            EXPECT_EQ (sideBar->getPlayButton().getButtonText(), "Play");
        }
    }

    // Once a sound exists, one click plays it.
    writeSine (tone, 440.0, 2.0);
    mediator->setSelectedSound ({ "Tones/Tone A4.wav", QltAssetManager::FactorySounds });
    clickPlay (SideBar::soundsTab);
    EXPECT_TRUE (sideBar->getPreview().isPlaying());
    EXPECT_TRUE (sideBar->getPlayButton().getToggleState());
}

TEST_F (SideBarTest, AStoppedPreviewShowsPlayAndOneClickPlaysAgain)
{
    // What the main content does before every command (an undo, a menu item).
    startDevice();
    mediator->setSelectedSound ({ "Tones/Tone A4.wav", QltAssetManager::FactorySounds });
    auto& button = sideBar->getPlayButton();

    // The second round starts from a stopped preview, so its single click shows that the button
    // was not left a click behind.
    for (int round = 0; round < 2; ++round)
    {
        clickPlay (SideBar::soundsTab);
        ASSERT_TRUE (sideBar->getPreview().isPlaying()) << round;
        // "Pause" may arrive with a later message and is waited for. After stopPreview the text is
        // checked at once, with no messages delivered, so stopping must set it directly.
        EXPECT_TRUE (MessagePump::until ([&] { return button.getButtonText() == "Pause"; })) << round;

        sideBar->stopPreview();
        EXPECT_FALSE (sideBar->getPreview().isPlaying());
        EXPECT_FALSE (button.getToggleState()) << round;
        EXPECT_EQ (button.getButtonText(), "Play") << round;

        // The transport's own change message, which comes later, leaves it so.
        MessagePump::deliverPosted();
        EXPECT_FALSE (button.getToggleState()) << round;
        EXPECT_EQ (button.getButtonText(), "Play") << round;
    }
}

TEST_F (SideBarTest, AFileThatHoldsNoSoundIsRefusedAndTheButtonGoesBack)
{
    startDevice();
    ASSERT_TRUE (factory ("Tones/Broken.wav").replaceWithText ("RIFF, but nothing a sound is made of"));
    mediator->setSelectedSound ({ "Tones/Broken.wav", QltAssetManager::FactorySounds });

    clickPlay (SideBar::soundsTab);

    // The file exists, so the refusal comes from trying to read it, not from the check for a
    // missing sound. Comparing the whole list also demands that only one message was shown.
    EXPECT_EQ (messages, juce::StringArray ("The sound could not be read"));
    EXPECT_FALSE (sideBar->getPreview().isPreviewing());
    EXPECT_FALSE (sideBar->getPlayButton().getToggleState());
    EXPECT_EQ (sideBar->getPlayButton().getButtonText(), "Play");
}

TEST_F (SideBarTest, PlayPreviewsTheSelectionOfTheCurrentTab)
{
    startDevice();
    auto* gesture = drawSine (1.0f, 0.5f);
    ASSERT_NE (gesture, nullptr);

    // The last two cases differ only in whether the gesture is selected: on the gestures tab that
    // decides, not the pen's sound.
    const struct { SideBar::Tab tab; AssetReference sound; bool selectGesture; bool plays; } cases[] = {
        { SideBar::soundsTab, { "Tones/Tone A4.wav", QltAssetManager::FactorySounds }, false, true },
        { SideBar::recordingsTab, { "Snd.wav", QltAssetManager::RecordedSounds }, false, true },
        // A synthesis file has no audio reader, and without a selected
        // gesture there is none to play: nothing plays, and the button says so.
        { SideBar::synthesisTab, { "Basic/Sine.txt", QltAssetManager::SynthesisLib }, false, false },
        { SideBar::gesturesTab, { "Basic/Sine.txt", QltAssetManager::SynthesisLib }, false, false },
        { SideBar::gesturesTab, { "Basic/Sine.txt", QltAssetManager::SynthesisLib }, true, true },
    };

    auto& button = sideBar->getPlayButton();

    for (auto& c : cases)
    {
        mediator->setSelectedSound (c.sound);
        mediator->setSelectedGesture (c.selectGesture ? gesture : nullptr);

        clickPlay (c.tab);
        device->waitForBlocks (3);
        // Throws away the peak gathered so far, which may still hold the previous case's sound.
        // Only the three blocks after it are judged, so a silent case is not taken for a playing
        // one.
        device->takeLoudest();
        device->waitForBlocks (3);

        EXPECT_EQ (device->takeLoudest() > 0.01f, c.plays) << c.tab << " " << c.sound.path;
        EXPECT_EQ (button.getToggleState(), c.plays) << c.tab;
        EXPECT_TRUE (MessagePump::until ([&] { return button.getButtonText() == (c.plays ? "Pause" : "Play"); })) << c.tab;

        // Its second click stops it.
        if (c.plays)
        {
            // The same tab is clicked again with the button down, so this click turns it off and
            // stops the sound.
            clickPlay (c.tab);
            EXPECT_FALSE (sideBar->getPreview().isPlaying());
            EXPECT_FALSE (button.getToggleState());
            EXPECT_TRUE (MessagePump::until ([&] { return button.getButtonText() == "Play"; }));
        }
    }
}

TEST_F (SideBarTest, APreviewEndsByItselfAndTheButtonFollows)
{
    startDevice();
    sideBar->getVolumeSlider().setValue (0.5);
    mediator->setSelectedSound ({ "Tones/Tone A4.wav", QltAssetManager::FactorySounds });

    clickPlay (SideBar::soundsTab);
    EXPECT_TRUE (MessagePump::until ([&] { return sideBar->getPlayButton().getButtonText() == "Pause"; }));
    EXPECT_FLOAT_EQ (sideBar->getPreview().getGain(), 0.5f);

    // The tone's 2 s are 96000 samples, or 187.5 blocks. At a little over 1 ms a block it is over
    // after roughly 0.2 s, and nobody clicks: the end of the sound alone must bring the button
    // back.
    EXPECT_TRUE (MessagePump::until ([&] { return ! sideBar->getPlayButton().getToggleState(); }));
    EXPECT_EQ (sideBar->getPlayButton().getButtonText(), "Play");
    EXPECT_FALSE (sideBar->getPreview().isPlaying());
}

TEST_F (SideBarTest, TheCloseTabStopsThePreviewAndHidesTheSideBar)
{
    juce::Component parent;
    // The fixture still owns the side bar; the parent only shows it, and it is taken out again at
    // the end, before the parent goes.
    parent.addAndMakeVisible (*sideBar);
    startDevice();
    mediator->setSelectedSound ({ "Tones/Tone A4.wav", QltAssetManager::FactorySounds });
    clickPlay (SideBar::soundsTab);
    ASSERT_TRUE (sideBar->getPreview().isPlaying());

    // The close button is a tab like the others, so the click goes to the tab bar and is only
    // posted until the next line delivers it.
    sideBar->getTabs().getTabbedButtonBar().getTabButton (SideBar::closeTab)->triggerClick();
    MessagePump::deliverPosted();

    EXPECT_FALSE (sideBar->isVisible());
    EXPECT_FALSE (sideBar->getPreview().isPlaying());
    EXPECT_EQ (sideBar->getTabs().getCurrentTabIndex(), SideBar::closeTab);
    parent.removeChildComponent (sideBar.get());
}

TEST_F (SideBarTest, TheVolumeStartsAtNinetyPercent)
{
    // The comparison is exact, so the slider's value must reach the preview unscaled.
    EXPECT_TRUE (MessagePump::until ([&] { return sideBar->getPreview().getGain() == 0.9f; }));
}

TEST_F (SideBarTest, ANewRecordingIsListedAndSelected)
{
    const auto take = QltAssetManager::getRecordedSoundsDirectory().getChildFile ("Snd(2).wav");
    // The first listing has to be over before the new file is written. Otherwise that scan could
    // find the file by itself, and the test would not show that refreshRecordings does.
    ASSERT_TRUE (MessagePump::until ([&] { return sideBar->getTree (SideBar::recordingsTab).getDirectoryList().getNumFiles() == 1; }));
    writeSine (take, 330.0, 0.2);

    sideBar->refreshRecordings (take);

    // The new file can be selected only once the renewed listing holds it, so the pen's sound
    // changes some time after the call.
    EXPECT_TRUE (MessagePump::until ([&] { return mediator->getSelectedSound() == AssetReference ("Snd(2).wav", QltAssetManager::RecordedSounds); }));
}

TEST_F (SideBarTest, LayoutKeepsThePlayRowBelowTheTabs)
{
    // The play row takes 24 pixels with a margin of 2: at height 600 the tabs get 576 and the row
    // starts at 578. At width 60 the button shrinks to 56 and the slider to 0. At height 10 the
    // tabs stop at 0, not -14, while the row moves above the top, to -12.
    const struct { int w, h; juce::Rectangle<int> tabs, play, volume; } cases[] = {
        { 320, 600, { 0, 0, 320, 576 }, { 2, 578, 76, 20 }, { 82, 578, 236, 20 } },
        { 60, 100, { 0, 0, 60, 76 }, { 2, 78, 56, 20 }, { 62, 78, 0, 20 } },
        { 0, 10, { 0, 0, 0, 0 }, { 2, -12, 0, 20 }, { 2, -12, 0, 20 } },
    };

    for (auto& c : cases)
    {
        sideBar->setSize (c.w, c.h);
        EXPECT_EQ (sideBar->getTabs().getBounds(), c.tabs) << c.w;
        EXPECT_EQ (sideBar->getPlayButton().getBounds(), c.play) << c.w;
        EXPECT_EQ (sideBar->getVolumeSlider().getBounds(), c.volume) << c.w;
    }
}

//==============================================================================
TEST_F (SideBarTest, AGesturePreviewEndsAfterTheGesture)
{
    // Shorter than one block (the shortest a gesture can be), exactly two blocks, and longer.
    for (double seconds : { Gesture::minimumDuration, 2.0 * blockSize / rate, 0.25 })
    {
        auto* gesture = drawSine (0.0f, (float) seconds);
        ASSERT_NE (gesture, nullptr);
        ASSERT_NEAR (gesture->getCueLength(), seconds, 1.0e-6);

        // The test pulls the blocks itself, without the side bar or the device thread, so that
        // they can be counted exactly.
        juce::AudioTransportSource transport;
        // The block size comes first here and the rate second, the other way round than for the
        // player in DeviceThread.
        transport.prepareToPlay (blockSize, rate);
        GestureSourceWrapper wrapper (*gesture);
        transport.setSource (&wrapper);
        transport.start();

        const auto length = wrapper.getTotalLength();
        // One sample of tolerance, as the length in seconds went through a float and is rounded to
        // whole samples.
        EXPECT_NEAR ((double) length, seconds * rate, 1.0);

        juce::AudioBuffer<float> buffer (2, blockSize);
        float loudest = 0.0f;
        int blocks = 0;

        // The limit of 100 blocks turns a stream that never finishes into a failed check instead
        // of an endless loop.
        while (! transport.hasStreamFinished() && blocks < 100)
        {
            transport.getNextAudioBlock ({ &buffer, 0, blockSize });
            // A gesture shorter than a block fills only the block's beginning, so the level is
            // taken over at most its own length.
            loudest = std::max (loudest, buffer.getMagnitude (0, 0, (int) std::min<juce::int64> (blockSize, length)));
            ++blocks;
        }

        EXPECT_TRUE (transport.hasStreamFinished()) << seconds;
        // For 0.25 s the length is 12000 samples: 12000 / 512 is 23 in whole numbers, so at most
        // 25 blocks. That leaves one for the partly filled last block and one for the transport to
        // notice the end.
        EXPECT_LE (blocks, length / blockSize + 2) << seconds;
        EXPECT_GT (loudest, 0.01f) << seconds;
        // The transport was declared before the wrapper and so outlives it; it must let go of the
        // wrapper here, before that is destroyed.
        transport.setSource (nullptr);
        mediator->clearGestures();
    }
}

TEST_F (SideBarTest, APreviewedGestureIsLetGoOfBeforeItIsDeleted)
{
    // The ways a gesture goes while it may be previewed: CLEAR, UNDO of its drawing, a new project.
    const std::function<void()> deletions[] = {
        [&] { mediator->deleteSelectedGesture(); },
        [&] { mediator->getUndoManager().undo(); },
        [&] { mediator->clearGestures(); },
    };

    /** Notes whether the preview still held the gesture when it was deleted. */
    struct DeletionWatch : juce::ComponentListener
    {
        // Watches the gesture as a component: the callback comes from within its deletion, the
        // last moment at which the preview's hold on it can be observed.
        explicit DeletionWatch (SoundPreview& p) : preview (p) {}
        void componentBeingDeleted (juce::Component&) override
        {
            deleted = true;
            heldWhenDeleted = preview.isPreviewing();
        }
        SoundPreview& preview;
        // Both flags are needed: heldWhenDeleted also stays false when no deletion happened at
        // all, so the test has to check deleted first.
        bool deleted = false, heldWhenDeleted = false;
    };

    startDevice();
    mediator->setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });

    for (auto& deleteIt : deletions)
    {
        // Gives the drawing a transaction of its own, so that the undo case takes back this
        // gesture and nothing done in an earlier round.
        mediator->getUndoManager().beginNewTransaction();
        // At ten times real time, 30 s still play for about 3 s, so the preview cannot end by
        // itself before the deletion and make the test pass for the wrong reason.
        auto* gesture = drawSine (2.0f, 30.0f);
        ASSERT_NE (gesture, nullptr);
        mediator->setSelectedGesture (gesture);
        // Closes the drawing's transaction, so that whatever the deletion records is not merged
        // with it.
        mediator->getUndoManager().beginNewTransaction();

        DeletionWatch watch (sideBar->getPreview());
        gesture->addComponentListener (&watch);

        clickPlay (SideBar::gesturesTab);
        // Lets the device thread really play the gesture first, so that the deletion meets a
        // preview in use.
        device->waitForBlocks (4);
        ASSERT_TRUE (sideBar->getPreview().isPlaying());

        deleteIt();
        // More blocks run after the deletion, so a player that still reached for the gesture would
        // do so here, within the test.
        device->waitForBlocks (4);

        ASSERT_TRUE (watch.deleted);
        EXPECT_FALSE (watch.heldWhenDeleted);
        EXPECT_FALSE (sideBar->getPreview().isPlaying());
        EXPECT_TRUE (MessagePump::until ([&] { return ! sideBar->getPlayButton().getToggleState()
                                                      && sideBar->getPlayButton().getButtonText() == "Play"; }));
    }
}
