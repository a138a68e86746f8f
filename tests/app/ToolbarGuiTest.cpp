/*
 * Drives the toolbar of the running program with real pointer clicks and key presses, then checks
 * the result in the model, the player, the view or the pixels on the screen. The fixture supplies
 * clicking by button id, reading a button's lit state and waiting for an undo step to close.
 * Effects that arrive later through the message loop are waited for, while immediate ones are
 * checked straight after the click. Steps within a test build on each other, so their order
 * matters.
 */
#include "RunningApp.h"

#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"

namespace
{
class ToolbarInTheWindow : public RunningApp
{
protected:
    QltcToolbar& toolbar() { return content.getToolbar(); }

    // Gives the point in screen coordinates, which pointer input aimed at the desktop needs, and
    // not in the toolbar's own.
    juce::Point<int> centreOf (QltcToolbar::ButtonId id)
    {
        return toolbar().getButton (id).getScreenBounds().getCentre();
    }

    void clickButton (QltcToolbar::ButtonId id)
    {
        // A button on the page not shown can't be clicked. The fatal check leaves only this
        // helper, so the calling test runs on after the failure is recorded.
        ASSERT_TRUE (toolbar().getButton (id).isShowing()) << QltcToolbar::getIdentifier (id);
        clickOn (toolbar().getButton (id));
    }

    /** Waits until the model's undo step has closed (on its timer): the next edit starts a step of its own. */
    void waitForTheUndoStepToClose()
    {
        MessagePump::until ([this] { return mediator.getUndoManager().getNumActionsInCurrentTransaction() == 0; });
    }

    bool lit (QltcToolbar::ButtonId id) { return toolbar().getButton (id).getToggleState(); }
};
} // namespace

TEST_F (ToolbarInTheWindow, ThePointerSwitchesPagesAndToolsAndEveryPageIsDrawn)
{
    using T = QltcToolbar;

    // Square cells the height of the strip, from both ends of the window's width.
    const auto strip = toolbar().getBounds();
    EXPECT_EQ (strip.getWidth(), content.getWidth());
    // Bounds are relative to the strip: one 1000 wide and 40 high puts STOP at x 960 and SWITCH at
    // x 0, both 40 by 40.
    EXPECT_EQ (toolbar().getButton (T::stopButton).getBounds(),
               juce::Rectangle<int> (strip.getWidth() - strip.getHeight(), 0, strip.getHeight(), strip.getHeight()));
    EXPECT_EQ (toolbar().getButton (T::switchButton).getBounds(), juce::Rectangle<int> (0, 0, strip.getHeight(), strip.getHeight()));

    clickButton (T::drawButton);
    EXPECT_TRUE (lit (T::drawButton));
    EXPECT_FALSE (lit (T::selectButton));
    // The lit button and the program's tool mode are checked separately, since a button could
    // light without the mode following.
    EXPECT_EQ (getToolMode(), 2);

    clickButton (T::navButton);
    EXPECT_TRUE (lit (T::navButton));
    EXPECT_FALSE (lit (T::drawButton));
    EXPECT_EQ (getToolMode(), 1);

    clickButton (T::switchButton);
    EXPECT_FALSE (toolbar().isDrawingPageShown());
    EXPECT_FALSE (content.isSideBarVisible()) << "SWITCH hides the side bar";
    EXPECT_TRUE (toolbar().getButton (T::openButton).isShowing());
    EXPECT_FALSE (toolbar().getButton (T::navButton).isShowing());
    DesktopInput::savePng (screenShowing (toolbar()), DesktopInput::screenshotFile ("toolbar-file-page"));

    clickButton (T::switchButton);
    EXPECT_TRUE (toolbar().isDrawingPageShown());
    EXPECT_TRUE (lit (T::navButton)) << "the tool stays chosen across pages";
    DesktopInput::savePng (screenShowing (toolbar()), DesktopInput::screenshotFile ("toolbar-drawing-page"));
}

TEST_F (ToolbarInTheWindow, ClearUndoAndRedoActOnTheProjectThroughTheirCommands)
{
    using T = QltcToolbar;
    auto* gesture = addGesture (0.0f, 1.0f, 60.0f);
    mediator.setSelectedGesture (gesture);
    // Closes the step that added the gesture. Otherwise the deletion could join it, and one undo
    // would take back both, leaving 0 gestures where 1 is expected.
    waitForTheUndoStepToClose();

    clickButton (T::clearButton);
    EXPECT_EQ (mediator.getGestures().size(), 0) << "CLEAR deletes the selected gesture";
    EXPECT_EQ (findAlert(), nullptr) << "a single click never asks";

    waitForTheUndoStepToClose();
    clickButton (T::undoButton);
    EXPECT_EQ (mediator.getGestures().size(), 1);
    clickButton (T::redoButton);
    EXPECT_EQ (mediator.getGestures().size(), 0);

    // A double-click on CLEAR asks whether to clear everything.
    clickButton (T::undoButton);
    ASSERT_EQ (mediator.getGestures().size(), 1);
    // Both clicks go to one screen point as a double-click, which two separate clicks on the
    // button might not amount to.
    DesktopInput::doubleClick (centreOf (T::clearButton));
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), TRANS ("Are you sure you want to delete all?"));
    // The question must be gone before the toolbar is clicked again below.
    ASSERT_TRUE (answer ("Cancel"));

    // With gestures in the lasso, CLEAR deletes them all, in one undo step.
    mediator.clearGestures();
    auto* first = addGesture (0.0f, 1.0f, 60.0f);
    auto* second = addGesture (2.0f, 3.0f, 62.0f);
    auto* kept = addGesture (4.0f, 5.0f, 64.0f);
    // The selected gesture is deliberately left out of the lasso, so the result shows which of the
    // two CLEAR follows: 3 gestures less the 2 in the lasso leaves this one.
    mediator.setSelectedGesture (kept);
    auto& lasso = content.getDisplayArea()->getDisplayGestures()->getLassoSelection();
    lasso.addToSelection (first);
    lasso.addToSelection (second);
    waitForTheUndoStepToClose();
    clickButton (T::clearButton);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ (mediator.getGestures().size(), 1);
    EXPECT_EQ (mediator.getGestures()[0], kept);
    clickButton (T::undoButton);
    // One undo bringing the count from 1 back to 3 shows that both deletions shared a step.
    EXPECT_EQ (mediator.getGestures().size(), 3);
}

TEST_F (ToolbarInTheWindow, DoubleClickOnStopRewindsAndResetFitsTheViewToThePiece)
{
    using T = QltcToolbar;
    auto* area = content.getDisplayArea();
    ASSERT_NE (area, nullptr);
    // Somewhere later in the piece, playing from 12 s (no device needed: the transport says so).
    area->setVisibleRectangle ({ 40.0f, 50.0f, 10.0f, 12.0f });
    area->setPlayheadStartTime (12.0f);
    // Reaches past the 12 s start, so there is something to play from there, and its end at 30 is
    // what the reset view must include.
    addGesture (0.0f, 30.0f, 60.0f);
    clickButton (T::playButton);
    ASSERT_TRUE (player.isPlaying());
    // The player's state is checked at once, but the button's light catches up later and has to be
    // waited for.
    EXPECT_TRUE (MessagePump::until ([&] { return lit (T::playButton); })) << "PLAY shows the piece playing";

    // A single click stops and leaves the start where it was.
    clickButton (T::stopButton);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (MessagePump::until ([&] { return ! lit (T::playButton); }));
    EXPECT_DOUBLE_EQ (area->getPlayheadStartTime(), 12.0);

    clickOn (toolbar().getButton (T::stopButton), 2);
    EXPECT_DOUBLE_EQ (area->getPlayheadStartTime(), 0.0);
    // The view spanned 40 to 50 before; rewound, it starts at 0 and is still 10 wide.
    EXPECT_FLOAT_EQ (area->getRealBounds().getX(), 0.0f) << "the view is rewound";
    EXPECT_FLOAT_EQ (area->getRealBounds().getWidth(), 10.0f) << "keeping its span";

    clickButton (T::resetButton);
    const auto fitted = area->getRealBounds();
    EXPECT_LE (fitted.getX(), 0.0f);
    EXPECT_GE (fitted.getRight(), 30.0f) << "the whole gesture is in view";
    // Bounds the fit from above: a view from -1 to 32 passes, while one from -5 to 60 shows
    // everything but is too wide at 65.
    EXPECT_LT (fitted.getWidth(), 60.0f);
}

TEST_F (ToolbarInTheWindow, WhileTheMKeyMutesTheSoundTheToolbarSaysSoInEachLanguage)
{
    using T = QltcToolbar;

    // The free stretch of the strip between the left cells and REC.
    const auto free = toolbar().getButton (T::languageButton).getScreenBounds().withRight (
                                    toolbar().getButton (T::recButton).getScreenX()).withLeft (
                                    toolbar().getButton (T::languageButton).getScreenBounds().getRight());
    // With the language cell at 80 to 120 and REC starting at 500, the stretch runs from 120 to
    // 500, and its width of 380 passes.
    ASSERT_GT (free.getWidth(), 200);

    // Counts the bright pixels in the free stretch. Screen coordinates serve directly as pixel
    // positions, so the screenshot must share the desktop's origin and scale.
    const auto textPixels = [free] (const juce::Image& shot)
    {
        int count = 0;

        for (int y = free.getY(); y < free.getBottom(); ++y)
            for (int x = free.getX(); x < free.getRight(); ++x)
                count += shot.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

        return count;
    };

    // Without a label the text is empty, so a wait for a note simply goes on.
    const auto shownNote = [this]() -> juce::String
    {
        auto* label = findChild<juce::Label> (toolbar());
        return label != nullptr ? label->getText() : juce::String();
    };

    // M toggles the mute, so the test must start with the sound on.
    ASSERT_FALSE (player.isMuted());
    EXPECT_EQ (textPixels (DesktopInput::takeScreenshot()), 0) << "nothing shows while the sound is on";

    // The key press reaches the program only while its window has the keyboard focus.
    ASSERT_TRUE (focusMainWindow());
    pressKeys ("m");
    ASSERT_TRUE (MessagePump::until ([this] { return player.isMuted(); })) << "M mutes";

    const struct { const char* language; const char* note; } cases[] = {
        { "English", "Sound muted: press M to unmute" },
        { "French", "Son coupé : appuyez sur M pour le rétablir" },
        { "Greek", "Σίγαση ήχου: πατήστε M για επαναφορά" },
    };

    // Each language's note is waited for on the screen: it differs from the one before.
    juce::Image previous;

    // Compares only the free stretch and stops at the first differing pixel. The first language
    // has no earlier shot and counts as different.
    const auto differsFromPrevious = [&] (const juce::Image& shot)
    {
        if (! previous.isValid())
            return true;

        for (int y = free.getY(); y < free.getBottom(); ++y)
            for (int x = free.getX(); x < free.getRight(); ++x)
                if (shot.getPixelAt (x, y) != previous.getPixelAt (x, y))
                    return true;

        return false;
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        app.setLanguage (c.language);
        EXPECT_TRUE (MessagePump::until ([&] { return shownNote() == juce::String::fromUTF8 (c.note); })) << shownNote();

        // The label's text can change before it is repainted. If the English note left 900 bright
        // pixels, the count alone would accept it while French is awaited, hence the comparison
        // with the previous shot.
        const auto shot = DesktopInput::waitForScreen ([&] (const juce::Image& s) { return textPixels (s) > 200 && differsFromPrevious (s); });
        DesktopInput::savePng (shot.getClippedImage (toolbar().getScreenBounds()),
                               DesktopInput::screenshotFile (juce::String ("toolbar-muted-") + c.language));
        // Both conditions are tested again on the returned shot, so one that never met them is
        // reported.
        EXPECT_GT (textPixels (shot), 200) << "the note is drawn in the free part of the strip";
        EXPECT_TRUE (differsFromPrevious (shot)) << "the note is drawn anew in the language";
        previous = shot;
    }

    app.setLanguage ("English");
    pressKeys ("m");
    ASSERT_TRUE (MessagePump::until ([this] { return ! player.isMuted(); })) << "M again brings the sound back";
    // The player is unmuted before the strip is necessarily repainted, so the screen is waited for
    // separately.
    const auto shot = DesktopInput::waitForScreen ([&] (const juce::Image& s) { return textPixels (s) == 0; });
    EXPECT_EQ (textPixels (shot), 0) << "the note goes with the mute";
}
