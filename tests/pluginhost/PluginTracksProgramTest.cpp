// The plug-in tracks window in the real program, driven with the pointer:
// plug-ins added from a chain's menu, bypassed and deleted from a block's
// menu, moved along the chain by dragging, and a plug-in's windows opened
// from its block.

#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using DesktopInput::brightness;

/** The program with its plug-in tracks window raised above the main window. */
class PluginTracksProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
        program.waitForFullSize();

        tracks = program.raiseWindow ("Plugin Tracks");
        ASSERT_FALSE (tracks.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");
    }

    void TearDown() override
    {
        EXPECT_TRUE (program.isRunning()) << program.getErrors();
        program.kill();
    }

    ProgramUnderTest program;
    juce::Rectangle<int> tracks;
};
} // namespace

TEST (PluginTracksWindowProgram, ShowPluginTracksBringsTheWindowInFrontWithTheKeyboard)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    program.waitForFullSize();

    const auto tracksWindow = program.waitForWindowTitled ("Plugin Tracks");
    ASSERT_NE (tracksWindow, 0u);
    const auto tracks = DesktopInput::getWindowBounds (tracksWindow);

    // The first track's line (orange-red, dimmed by the veil, along its foot)
    // shows only where the window is in front: at start-up the full-size main
    // window covers it.
    const auto firstTrackLine = tracks.getPosition() + juce::Point<int> (tracks.getWidth() / 2, tracks.getHeight() / 2 - 2);
    const auto showsTracks = [&] (const juce::Image& shot)
    {
        const auto c = shot.getPixelAt (firstTrackLine.x, firstTrackLine.y);
        return c.getRed() > 180 && c.getGreen() > 60 && c.getGreen() < 120 && c.getBlue() < 80;
    };
    ASSERT_FALSE (showsTracks (DesktopInput::takeScreenshot())) << "the main window covers the tracks window";

    // Plugins > "Show Plugin Tracks", chosen with the keyboard from the main
    // window's menu bar (the seventh menu, its first item).
    DesktopInput::run ({ "xdotool", "windowfocus", "--sync", juce::String ((juce::int64) program.getWindow()) });
    program.click ({ 20, 10 });
    DesktopInput::waitUntil ([] { return ! DesktopInput::findVisibleWindows ("^menu$").empty(); });

    for (int i = 0; i < 6; ++i)
        program.pressKeys ("Right");

    program.pressKeys ("Down");
    program.pressKeys ("Return");

    const auto screen = DesktopInput::waitForScreen (showsTracks);
    DesktopInput::savePng (screen, DesktopInput::screenshotFile ("program-show-plugin-tracks"));
    EXPECT_TRUE (showsTracks (screen)) << "the tracks window is in front";

    const auto focused = [&] { return DesktopInput::run ({ "xdotool", "getwindowfocus" }).trim().getLargeIntValue(); };
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return focused() == (juce::int64) tracksWindow; }))
        << "the keyboard goes to the tracks window, not to " << focused();

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}

TEST_F (PluginTracksProgram, ChainsAreEditedWithThePointer)
{
    // Each track editor takes half the window's height. A chain starts with
    // its input, the gain and the pan (blocks of 200 pixels from x 72); a new
    // plug-in goes before the output, in the third block's place.
    const int rowHeight = tracks.getHeight() / 2;
    const auto inRow = [&] (int track, int x) { return tracks.getPosition() + juce::Point<int> (x, track * rowHeight + rowHeight / 2); };
    const auto newBlock = [&] (int track) { return juce::Rectangle<int> (110, 20).withCentre (inRow (track, 570)); };

    // Over a block its tip shows in its own track's status line (above the
    // track's line), and neither floats over the blocks nor shows in the other track.
    // A watch, not a wait: a floating tip would show some 700 ms after the pointer rests.
    DesktopInput::moveMouse (inRow (0, 160));
    DesktopInput::moveMouse (inRow (0, 170));
    program.settle (1000);
    EXPECT_FALSE (program.getVisibleWindowTitles().contains ("tooltip")) << program.getVisibleWindowTitles().joinIntoString (", ");

    const auto statusLine = [&] (int track) { return juce::Rectangle<int> (42, (track + 1) * rowHeight - 4 - 14, 400, 14).reduced (0, 2) + tracks.getPosition(); };
    const auto textPixels = [] (const juce::Image& shot, juce::Rectangle<int> r)
    {
        int count = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += shot.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return count;
    };

    auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return textPixels (shot, statusLine (0)) > 100; });
    DesktopInput::savePng (screen, DesktopInput::screenshotFile ("program-block-tip"));
    EXPECT_GT (textPixels (screen, statusLine (0)), 100) << "the tip in the first track's line";
    EXPECT_EQ (textPixels (screen, statusLine (1)), 0) << "nothing in the second track's line";

    const double emptyChain = brightness (screen, newBlock (0));
    const auto blockShown = [&] (int track) { return [&, track] (const juce::Image& shot) { return brightness (shot, newBlock (track)) > emptyChain + 60.0; }; };

    // A right click on a chain's background offers the plug-ins: the reverb
    // first, the noise gate second. Each block is waited for before the next
    // menu opens, as a user sees one plug-in arrive before choosing another.
    for (int track = 0; track < 2; ++track)
    {
        ASSERT_TRUE (program.pickFromMenu (inRow (track, tracks.getWidth() - 200), 3, track));
        DesktopInput::waitForScreen (blockShown (track));
    }

    screen = DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("program-plugin-tracks"));
    const double added = brightness (screen, newBlock (0));
    EXPECT_GT (added, emptyChain + 60.0) << "a block in the reverb's place";
    EXPECT_GT (brightness (screen, newBlock (1)), emptyChain + 60.0) << "a block in the noise gate's place";

    // The reverb's block menu: "Toggle Bypass" dims it, "Delete this filter" takes it away.
    ASSERT_TRUE (program.pickFromMenu (inRow (0, 570), 3, 1));
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return brightness (shot, newBlock (0)) < added - 20.0; });
    DesktopInput::savePng (screen, DesktopInput::screenshotFile ("program-plugin-bypassed"));
    EXPECT_LT (brightness (screen, newBlock (0)), added - 20.0) << "a bypassed block is dimmed";

    ASSERT_TRUE (program.pickFromMenu (inRow (0, 570), 3, 0));
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return brightness (shot, newBlock (0)) < emptyChain + 20.0; });
    EXPECT_LT (brightness (screen, newBlock (0)), emptyChain + 20.0) << "the block is gone";
    EXPECT_GT (brightness (screen, newBlock (1)), emptyChain + 60.0) << "the other track keeps its gate";

    // The gain's block menu shows all its parameters (after the separator);
    // a double click on the pan opens its own window.
    program.raiseWindow ("Plugin Tracks");
    ASSERT_TRUE (program.pickFromMenu (inRow (0, 170), 3, 4, 1));
    const auto parameters = program.raiseWindow ("Quilltone Gain");
    ASSERT_FALSE (parameters.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");
    DesktopInput::savePng (DesktopInput::takeScreenshot().getClippedImage (parameters),
                           DesktopInput::screenshotFile ("program-gain-parameters"));

    program.raiseWindow ("Plugin Tracks");
    DesktopInput::pointAt (inRow (1, 370), juce::Rectangle<int> (60, 14).withCentre (inRow (1, 370)));
    DesktopInput::doubleClick (inRow (1, 370));
    EXPECT_NE (program.waitForWindowTitled ("Quilltone Pan"), 0u) << program.getVisibleWindowTitles().joinIntoString (", ");
}

TEST_F (PluginTracksProgram, ABlockDraggedAlongTheRowMovesInTheChain)
{
    // The first track's chain: input, gain, pan, then the reverb and the
    // noise gate in the third and fourth blocks' places (200 pixels each).
    const int rowHeight = tracks.getHeight() / 2;
    const auto inRow = [&] (int x) { return tracks.getPosition() + juce::Point<int> (x, rowHeight / 2); };
    const auto block = [&] (int index) { return juce::Rectangle<int> (110, 20).withCentre (inRow (170 + 200 * index)); };

    ASSERT_TRUE (program.pickFromMenu (inRow (tracks.getWidth() - 200), 3, 0));
    ASSERT_TRUE (program.pickFromMenu (inRow (tracks.getWidth() - 200), 3, 1));

    // The gate bypassed (dimmed) tells the two blocks apart on the screen.
    ASSERT_TRUE (program.pickFromMenu (block (3).getCentre(), 3, 1));
    DesktopInput::moveMouse (inRow (tracks.getWidth() - 100));
    auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot)
                                               { return brightness (shot, block (2)) > brightness (shot, block (3)) + 20.0; });
    const double gateDimmed = brightness (screen, block (3));
    ASSERT_GT (brightness (screen, block (2)), gateDimmed + 20.0);

    // The gate dragged with the pointer onto the reverb's place: the row,
    // which shows the chain's order once the drag ends, has the gate third.
    std::vector<juce::Point<int>> path;

    for (int i = 0; i <= 20; ++i)
        path.push_back (block (3).getCentre() - juce::Point<int> (10 * i, 0));

    // The button is let go once the row shows the drag has reached the
    // reverb's place (the reverb moved aside into the gate's), as a hand lets
    // go when it sees the gap open.
    DesktopInput::drag (path, 1, [&] { return brightness (DesktopInput::takeScreenshot(), block (3)) > gateDimmed + 20.0; });
    DesktopInput::moveMouse (inRow (tracks.getWidth() - 100));

    // The row shows the new order once the drag has ended and it is laid out again.
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot)
                                          { return std::abs (brightness (shot, block (2)) - gateDimmed) <= 10.0; });
    DesktopInput::savePng (screen, DesktopInput::screenshotFile ("program-block-dragged"));
    EXPECT_NEAR (brightness (screen, block (2)), gateDimmed, 10.0) << "the gate went before the reverb";
    EXPECT_GT (brightness (screen, block (3)), gateDimmed + 20.0) << "the reverb follows it";
    EXPECT_NEAR (brightness (screen, block (1)), brightness (screen, block (0)), 10.0) << "the pan stays in place";
}

TEST_F (PluginTracksProgram, AClosedMenuLeavesNoPictureOfItself)
{
    // The gain's block menu opens over the second track and the main window
    // below; its last item saves and loads the plug-in's state, which changes
    // nothing on the screen. There the windows show again what they showed
    // before the menu opened, without the pointer moving on to make them draw.
    const int rowHeight = tracks.getHeight() / 2;
    const auto gainBlock = tracks.getPosition() + juce::Point<int> (170, rowHeight / 2);
    DesktopInput::click (gainBlock);
    program.settle (300);   // the picture to compare with is read once the click is handled, which shows no sure sign
    const auto before = DesktopInput::takeScreenshot();

    juce::Rectangle<int> menu;
    ASSERT_TRUE (program.pickFromMenu (gainBlock, 3, 6, 2, &menu));

    // The first track's row shows the block's tip only while the pointer rests on it.
    const auto uncovered = menu.withTop (tracks.getY() + rowHeight + 10).getIntersection (before.getBounds());
    ASSERT_GT (uncovered.getHeight(), 50) << menu.toString();

    const auto pixelsChanged = [&] (const juce::Image& shot)
    {
        int count = 0;
        for (int y = uncovered.getY(); y < uncovered.getBottom(); ++y)
            for (int x = uncovered.getX(); x < uncovered.getRight(); ++x)
            {
                const auto a = shot.getPixelAt (x, y), b = before.getPixelAt (x, y);
                count += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                             + std::abs (a.getBlue() - b.getBlue()) > 24 ? 1 : 0;
            }
        return count;
    };

    const auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return pixelsChanged (shot) == 0; });
    DesktopInput::savePng (screen, DesktopInput::screenshotFile ("program-menu-closed"));
    EXPECT_EQ (pixelsChanged (screen), 0) << "of the " << uncovered.getWidth() * uncovered.getHeight()
                                          << " pixels the menu covered";
}

TEST (PluginTracksProgramQuit, APluginAddedInTheTracksWindowIsAskedAboutBeforeQuitting)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    program.waitForFullSize();

    const auto tracks = program.raiseWindow ("Plugin Tracks");
    ASSERT_FALSE (tracks.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");

    // The reverb, first in a chain's menu, added to the first track; its
    // block shows in the place before the output.
    const int rowHeight = tracks.getHeight() / 2;
    const auto inRow = [&] (int x) { return tracks.getPosition() + juce::Point<int> (x, rowHeight / 2); };
    const auto newBlock = juce::Rectangle<int> (110, 20).withCentre (inRow (570));
    const double emptyChain = brightness (DesktopInput::takeScreenshot(), newBlock);

    ASSERT_TRUE (program.pickFromMenu (inRow (tracks.getWidth() - 200), 3, 0));
    const auto added = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return brightness (shot, newBlock) > emptyChain + 60.0; });
    ASSERT_GT (brightness (added, newBlock), emptyChain + 60.0) << "the reverb's block";

    // Ctrl+Q in the tracks window asks about the changed chain.
    program.pressKeys ("ctrl+q");
    const auto question = program.waitForWindowTitled ("Quit Quilltone");
    ASSERT_NE (question, 0u) << "quitting after a plug-in was added asks first; windows: "
                             << program.getVisibleWindowTitles().joinIntoString (", ");
    const auto box = DesktopInput::getWindowBounds (question);
    DesktopInput::savePng (DesktopInput::takeScreenshot().getClippedImage (box), DesktopInput::screenshotFile ("program-quit-after-plugin"));

    // Discard, the middle of its three buttons, quits without saving.
    const juce::Point<int> discard { box.getCentreX(), box.getBottom() - 38 };
    DesktopInput::pointAt (discard, juce::Rectangle<int> (40, 12).withCentre (discard));
    DesktopInput::click (discard);
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}
