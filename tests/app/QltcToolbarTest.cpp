/*
 * Checks the toolbar in two ways: its cell geometry as a plain calculation, and its behaviour
 * through a host that records calls instead of acting on them. A click is posted to the message
 * queue, pumped until delivered, and ends as lines of text in the host's log, which a test takes
 * and compares in order. The tests of PLAY and REC go the other way: a state is changed, a change
 * message is sent, and the queue is pumped until the button follows. The tool mode lives outside
 * the toolbar, so it is reset before each fixture test.
 */
#include "app/QltcToolbar.h"

#include "engine/SoundsPlayer.h"

#include "MessagePump.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Id = QltcToolbar::ButtonId;

/** A main content that writes down what the toolbar asks of it. */
struct RecordingHost : QltcToolbar::Host, juce::ChangeBroadcaster
{
    void play() override { log ("play"); }
    void stop() override { log ("stop"); }
    void startRecording() override { log ("startRecording"); }
    bool isRecording() const override { return recording; }
    // The host is its own recording broadcaster, so a test reports a recorder change by calling
    // sendChangeMessage() on the host itself.
    juce::ChangeBroadcaster& getRecordingBroadcaster() override { return *this; }
    void closeSideBar() override { log ("closeSideBar"); }
    void showSideBarTab (int tab) override { log ("showSideBarTab " + std::to_string (tab)); }
    void loadProjectDialog() override { log ("loadProjectDialog"); }
    void saveProjectDialog() override { log ("saveProjectDialog"); }
    void exportAudioDialog() override { log ("exportAudioDialog"); }
    // The flag is spelled out in the log so that showing and hiding the window compare as
    // different calls.
    void showSettingsWindow (bool show) override { log (show ? "showSettingsWindow true" : "showSettingsWindow false"); }
    void showAbout() override { log ("showAbout"); }
    void showHelp() override { log ("showHelp"); }
    void closeWebBrowser() override { log ("closeWebBrowser"); }
    void showLanguageSettings (bool show) override { log (show ? "showLanguageSettings true" : "showLanguageSettings false"); }
    void invokeCommand (int id) override { log ("command " + std::to_string (id)); }
    void rewindToStart() override { log ("rewindToStart"); }
    void resetViews() override { log ("resetViews"); }

    void log (const std::string& call) { calls.push_back (call); }
    // Hands over the log and leaves it empty, so that the next expectation sees only the calls
    // made since this one.
    std::vector<std::string> take() { return std::exchange (calls, {}); }

    std::vector<std::string> calls;
    // Changing this tells nobody: the toolbar learns of it only after a change message has been
    // sent and delivered.
    bool recording = false;
};

class ToolbarTest : public ::testing::Test
{
protected:
    // The members are built before this runs, so the toolbar already exists when the mode goes
    // back to 0. TearDown likewise runs while the toolbar and its host are still alive.
    void SetUp() override { TestApplication::get().setToolMode (0); }
    void TearDown() override { TestApplication::get().clearServices(); }

    QltButton& button (Id id) { return toolbar.getButton (id); }

    /** A click as the framework delivers it: the toolbar's listener, then the button's action. */
    void click (Id id)
    {
        // triggerClick() only posts the click. Without the pump below, the host's log would still
        // be empty when the test reads it.
        button (id).triggerClick();
        MessagePump::deliverPosted();
    }

    /** What a user's double-click delivers: two clicks, then the double-click. */
    void doubleClick (Id id)
    {
        click (id);
        click (id);
        // Called directly rather than posted, after both clicks have been delivered, so its calls
        // come last in the log. The 2 is the number of clicks, and the false says that the mouse
        // was not dragged.
        button (id).mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button (id), &button (id),
                                                        juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false));
    }

    std::vector<Id> visibleButtons() const
    {
        // Collected in the order of the ids, not from left to right, so expected lists must follow
        // the ids too: Language comes first although its cell is the last of the drawing page.
        // isVisible() reads the button's own flag, so the toolbar needs no window on the screen.
        std::vector<Id> visible;
        for (int i = 0; i < QltcToolbar::numButtons; ++i)
            if (toolbar.getButton ((Id) i).isVisible())
                visible.push_back ((Id) i);
        return visible;
    }

    // Declared before the toolbar, which is given a reference to it, so that it is destroyed after
    // the toolbar. The null is the player: here PLAY has none to follow.
    RecordingHost host;
    QltcToolbar toolbar { host, nullptr };
};

// What most buttons ask for before their own action. OPEN asks for neither, SETTINGS only for the
// second and HELP only for the first, so their cases are written out in full.
const std::vector<std::string> beforeEveryClick { "showSettingsWindow false", "closeWebBrowser" };

// Joins two lists in call order: the two calls above and { "play" } give three, ending in "play".
// The lists are taken by value, so the shared constant stays as it is.
std::vector<std::string> afterListener (std::vector<std::string> listener, std::vector<std::string> action)
{
    listener.insert (listener.end(), action.begin(), action.end());
    return listener;
}
} // namespace

TEST (ToolbarLayout, CellsAreSquaresFromBothEndsAndShrinkToNothingWhenRoomRunsOut)
{
    struct Case
    {
        int width, height;
        // x and width of: STOP, PLAY, REC, SWITCH, OPEN, ABOUT, RESET, HELP, Language
        std::vector<std::pair<int, int>> cells;
    };

    // The cell side is the height. At 1000 x 72 the right end gives STOP 1000 - 72 = 928, then
    // PLAY 856 and REC 784, while from the left ABOUT, cell 6, starts at 6 * 72 = 432. The right
    // end takes its room first: at width 500 it leaves 284, so ABOUT is held at 284 with no width,
    // and at width 100 PLAY gets the 28 left of STOP and SWITCH nothing.
    const Case cases[] = {
        { 1000, 72, { { 928, 72 }, { 856, 72 }, { 784, 72 }, { 0, 72 }, { 72, 72 }, { 432, 72 }, { 504, 72 }, { 576, 72 }, { 648, 72 } } },
        // The file page's cells run into REC: EXPORT gets what is left, the rest nothing.
        { 500, 72, { { 428, 72 }, { 356, 72 }, { 284, 72 }, { 0, 72 }, { 72, 72 }, { 284, 0 }, { 284, 0 }, { 284, 0 }, { 284, 0 } } },
        { 100, 72, { { 28, 72 }, { 0, 28 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } },
        { 800, 9, { { 791, 9 }, { 782, 9 }, { 773, 9 }, { 0, 9 }, { 9, 9 }, { 54, 9 }, { 63, 9 }, { 72, 9 }, { 81, 9 } } },
        { 0, 0, { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } },
    };
    // In the same order as the pairs in each case: the loop below matches them by index, so a
    // button added here needs a pair in each row.
    const Id checked[] = { QltcToolbar::stopButton, QltcToolbar::playButton, QltcToolbar::recButton,
                           QltcToolbar::switchButton, QltcToolbar::openButton, QltcToolbar::aboutButton,
                           QltcToolbar::resetButton, QltcToolbar::helpButton, QltcToolbar::languageButton };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        // The layout needs only a size, so no toolbar is built. The result is indexed by button
        // id, not by position.
        const auto cells = QltcToolbar::computeLayout (c.width, c.height);

        for (size_t i = 0; i < std::size (checked); ++i)
        {
            SCOPED_TRACE (QltcToolbar::getIdentifier (checked[i]));
            const auto& cell = cells[(size_t) checked[i]];
            EXPECT_EQ (cell.getX(), c.cells[i].first);
            EXPECT_EQ (cell.getWidth(), c.cells[i].second);
            EXPECT_EQ (cell.getY(), 0);
            // A cell squeezed to no width still keeps the full height.
            EXPECT_EQ (cell.getHeight(), c.height);
        }

        // The drawing page's first six buttons sit where the file page's six are.
        const std::pair<Id, Id> shared[] = {
            { QltcToolbar::selectButton, QltcToolbar::openButton }, { QltcToolbar::navButton, QltcToolbar::saveButton },
            { QltcToolbar::drawButton, QltcToolbar::soundLibsButton }, { QltcToolbar::clearButton, QltcToolbar::exportButton },
            { QltcToolbar::undoButton, QltcToolbar::settingsButton }, { QltcToolbar::redoButton, QltcToolbar::aboutButton },
        };
        // Whole rectangles are compared, at each size, so the pairs must also shrink alike when
        // room runs out.
        for (auto [drawing, file] : shared)
            EXPECT_EQ (cells[(size_t) drawing], cells[(size_t) file]) << QltcToolbar::getIdentifier (drawing);
    }
}

TEST_F (ToolbarTest, SwitchHidesTheSideBarThenFlipsBetweenTheDrawingAndFilePages)
{
    const std::vector<Id> drawingPage { QltcToolbar::languageButton, QltcToolbar::playButton, QltcToolbar::stopButton,
                                        QltcToolbar::recButton, QltcToolbar::switchButton, QltcToolbar::selectButton,
                                        QltcToolbar::navButton, QltcToolbar::drawButton, QltcToolbar::clearButton,
                                        QltcToolbar::undoButton, QltcToolbar::redoButton, QltcToolbar::resetButton,
                                        QltcToolbar::helpButton };
    const std::vector<Id> filePage { QltcToolbar::playButton, QltcToolbar::stopButton, QltcToolbar::recButton,
                                     QltcToolbar::switchButton, QltcToolbar::openButton, QltcToolbar::saveButton,
                                     QltcToolbar::soundLibsButton, QltcToolbar::exportButton,
                                     QltcToolbar::settingsButton, QltcToolbar::aboutButton };

    EXPECT_TRUE (toolbar.isDrawingPageShown());
    EXPECT_EQ (visibleButtons(), drawingPage);

    click (QltcToolbar::switchButton);
    EXPECT_EQ (host.take(), afterListener (beforeEveryClick, { "closeSideBar" }));
    EXPECT_FALSE (toolbar.isDrawingPageShown());
    EXPECT_EQ (visibleButtons(), filePage);

    // The calls of this second click are not checked, only the page it brings back.
    click (QltcToolbar::switchButton);
    EXPECT_TRUE (toolbar.isDrawingPageShown());
    EXPECT_EQ (visibleButtons(), drawingPage);
}

TEST_F (ToolbarTest, EachButtonAsksTheMainContentForItsAction)
{
    struct Case
    {
        Id button;
        std::vector<std::string> calls;
    };

    // SWITCH and the three tools are left out, as they have tests of their own. The order within
    // each list counts: SETTINGS closes the help page before it shows its window.
    const Case cases[] = {
        { QltcToolbar::languageButton, afterListener (beforeEveryClick, { "showLanguageSettings true" }) },
        { QltcToolbar::playButton, afterListener (beforeEveryClick, { "play" }) },
        { QltcToolbar::stopButton, afterListener (beforeEveryClick, { "stop" }) },
        { QltcToolbar::recButton, afterListener (beforeEveryClick, { "startRecording" }) },
        // Opening a project leaves an open settings window and help page alone.
        { QltcToolbar::openButton, { "loadProjectDialog" } },
        { QltcToolbar::saveButton, afterListener (beforeEveryClick, { "saveProjectDialog" }) },
        { QltcToolbar::soundLibsButton, afterListener (beforeEveryClick, { "showSideBarTab -1" }) },
        { QltcToolbar::exportButton, afterListener (beforeEveryClick, { "exportAudioDialog" }) },
        { QltcToolbar::settingsButton, { "closeWebBrowser", "showSettingsWindow true" } },
        { QltcToolbar::aboutButton, afterListener (beforeEveryClick, { "showAbout" }) },
        // Clear, undo and redo go through the commands, which stop the sound preview first.
        { QltcToolbar::clearButton, afterListener (beforeEveryClick, { "command 202" }) },
        { QltcToolbar::undoButton, afterListener (beforeEveryClick, { "command 200" }) },
        { QltcToolbar::redoButton, afterListener (beforeEveryClick, { "command 201" }) },
        { QltcToolbar::resetButton, afterListener (beforeEveryClick, { "resetViews" }) },
        { QltcToolbar::helpButton, { "showSettingsWindow false", "showHelp" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (QltcToolbar::getIdentifier (c.button));
        // SWITCH is never clicked here, so the drawing page stays up and the file page's buttons
        // are clicked while hidden. A triggered click needs an enabled button, not a visible one.
        click (c.button);
        EXPECT_EQ (host.take(), c.calls);
    }

    // Neither PLAY nor REC lights up from a click: they follow the player and the recorder.
    EXPECT_FALSE (button (QltcToolbar::playButton).getToggleState());
    // The host only logged "startRecording": its flag is still false and it sent no change
    // message.
    EXPECT_FALSE (button (QltcToolbar::recButton).getToggleState());
}

TEST_F (ToolbarTest, TheThreeToolsAreARadioGroupStartingOnSelect)
{
    auto toggles = [this] {
        return std::vector<bool> { button (QltcToolbar::selectButton).getToggleState(),
                                   button (QltcToolbar::navButton).getToggleState(),
                                   button (QltcToolbar::drawButton).getToggleState() };
    };

    EXPECT_EQ (toggles(), (std::vector<bool> { true, false, false }));

    struct Step
    {
        Id button;
        std::vector<bool> toggles;
        int toolMode;
        std::vector<std::string> sideBar;
    };

    // The steps share one toolbar, and the mode goes from 0 to 2, 2, 1 and 0. Ending on SELECT
    // shows that it writes 0 itself, since the mode was 1 just before.
    const Step steps[] = {
        { QltcToolbar::drawButton, { false, false, true }, 2, { "showSideBarTab -1" } },
        { QltcToolbar::drawButton, { false, false, true }, 2, { "showSideBarTab -1" } },  // again: still on, acts again
        { QltcToolbar::navButton, { false, true, false }, 1, {} },
        { QltcToolbar::selectButton, { true, false, false }, 0, { "showSideBarTab 3" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (QltcToolbar::getIdentifier (step.button));
        click (step.button);
        EXPECT_EQ (toggles(), step.toggles);
        EXPECT_EQ (getToolMode(), step.toolMode);
        EXPECT_EQ (host.take(), afterListener (beforeEveryClick, step.sideBar));
    }
}

TEST_F (ToolbarTest, DoubleClicksOnStopRewindAndOnClearAskToClearEverything)
{
    doubleClick (QltcToolbar::stopButton);
    // Two clicks of three calls each, then the double-click's own "stop" and "rewindToStart",
    // which come without the two calls that precede a click's action.
    EXPECT_EQ (host.take(), (std::vector<std::string> { "showSettingsWindow false", "closeWebBrowser", "stop",
                                                        "showSettingsWindow false", "closeWebBrowser", "stop",
                                                        "stop", "rewindToStart" }));

    doubleClick (QltcToolbar::clearButton);
    EXPECT_EQ (host.take(), (std::vector<std::string> { "showSettingsWindow false", "closeWebBrowser", "command 202",
                                                        "showSettingsWindow false", "closeWebBrowser", "command 202",
                                                        "command 103" }));

    // Other buttons have no double-click action.
    doubleClick (QltcToolbar::playButton);
    // Six calls from the two clicks and nothing after them.
    EXPECT_EQ (host.take(), afterListener (afterListener (beforeEveryClick, { "play" }),
                                           afterListener (beforeEveryClick, { "play" })));
}

TEST_F (ToolbarTest, PlayFollowsThePlayerAndRecFollowsTheRecorder)
{
    // Each object here is used by a later one, so the order of these declarations matters: the
    // toolbar goes first at the end, then the host and the player, and the device and format
    // managers last.
    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    SoundsPlayer player (devices, formats);
    RecordingHost recorderHost;
    QltcToolbar followed (recorderHost, &player);
    auto& play = followed.getButton (QltcToolbar::playButton);
    auto& rec = followed.getButton (QltcToolbar::recButton);

    player.setState (SoundsPlayer::playing);
    player.sendChangeMessage();
    // Change messages are delivered later, from the queue, so the test pumps until the button has
    // changed. It stops on failure, because waiting for the button to go off proves something only
    // once it has been on.
    ASSERT_TRUE (MessagePump::until ([&] { return play.getToggleState(); }));

    player.setState (SoundsPlayer::stopped);
    player.sendChangeMessage();
    ASSERT_TRUE (MessagePump::until ([&] { return ! play.getToggleState(); }));

    // Set before the message is sent: the message says only who changed, so the new value must be
    // there to be read when it arrives.
    recorderHost.recording = true;
    recorderHost.sendChangeMessage();
    ASSERT_TRUE (MessagePump::until ([&] { return rec.getToggleState(); }));

    recorderHost.recording = false;
    recorderHost.sendChangeMessage();
    ASSERT_TRUE (MessagePump::until ([&] { return ! rec.getToggleState(); }));
}
