#include "app/MainContentComponent.h"
#include "app/QltcToolbar.h"
#include "canvas/DisplayArea.h"

#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using DesktopInput::countPixels;

/** Where the drawing area lies in a window of that size, in the window's pixels. */
juce::Rectangle<int> drawingAreaIn (juce::Rectangle<int> window)
{
    const int menuBar = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
    const auto layout = MainContentComponent::computeLayout (window.getWidth(), window.getHeight() - menuBar, true, false);
    return layout.drawingArea.translated (0, menuBar);
}

/** Where the parameter strip lies on the screen: the bottom of the drawing area. */
juce::Rectangle<int> stripOnScreen (juce::Rectangle<int> window)
{
    const auto area = drawingAreaIn (window).translated (window.getX(), window.getY());
    return area.withTop (area.getBottom() - DisplayArea::stripHeightFor (area.getHeight()));
}

bool isBackground (juce::Colour c)
{
    return c.getRed() < 30 && c.getGreen() < 30 && c.getBlue() < 30;
}


/** The rows of a screenshot's rectangle that a horizontal line crosses: at
    least 90% of the columns are not the strip's background there. */
std::vector<int> horizontalLines (const juce::Image& image, juce::Rectangle<int> r)
{
    std::vector<int> rows;

    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        int drawn = 0, columns = 0;

        for (int x = r.getX(); x < r.getRight(); x += 4, ++columns)
            drawn += isBackground (image.getPixelAt (x, y)) ? 0 : 1;

        if (drawn * 10 >= columns * 9)
            rows.push_back (y);
    }

    return rows;
}

bool isGridLine (juce::Colour c)
{
    // The grid's dark slate grey: more green and blue than red.
    return c.getRed() < 70 && c.getGreen() > 60 && c.getGreen() < 100 && c.getBlue() > 60 && c.getBlue() < 100;
}

bool isRowColour (juce::Colour c)
{
    // A row of the list in the default group colour (orange), over the list's dark grey.
    return c.getRed() > 90 && c.getRed() > c.getBlue() + 50;
}

/** How many pixels of two images of one size differ. */
int countDifferences (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

bool isDrawn (juce::Colour c)
{
    return ! isBackground (c) && ! isGridLine (c);
}

bool isHandleRim (juce::Colour c)
{
    // The green rim of a curve point's handle, over the strip's dark background.
    return c.getGreen() > 60 && c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 40;
}

/** The columns of an image's row, between two x, that a time line of the grid crosses. */
std::vector<int> gridColumns (const juce::Image& image, int row, int fromX, int toX)
{
    std::vector<int> columns;

    for (int x = fromX; x < toX; ++x)
        if (isGridLine (image.getPixelAt (x, row)) && (columns.empty() || columns.back() != x - 1))
            columns.push_back (x);

    return columns;
}

/** The middle column of the handle rims in a band of rows either side of a
    curve's line (not on it: the line may be of any colour), near a column;
    -1 when there is none. */
int handleColumnNear (const juce::Image& image, int lineY, int nearX, int reach)
{
    int sum = 0, count = 0;

    for (int y = lineY - 7; y <= lineY + 7; ++y)
    {
        if (std::abs (y - lineY) < 3)
            continue;

        for (int x = nearX - reach; x <= nearX + reach; ++x)
        {
            if (isHandleRim (image.getPixelAt (x, y)))
            {
                sum += x;
                ++count;
            }
        }
    }

    return count > 0 ? (int) std::lround ((double) sum / count) : -1;
}

/** The distance from a column to the nearest of some columns. */
int distanceToNearest (int x, const std::vector<int>& columns)
{
    int nearest = std::numeric_limits<int>::max();

    for (int c : columns)
        nearest = std::min (nearest, std::abs (c - x));

    return nearest;
}

/** A rising gesture drawn with the synthesis library's sine, from 2 s to
    about 3 s. */
void drawSineGesture (ProgramUnderTest& program)
{
    program.drawWithTheSine ({ { 400, 288 }, { 420, 280 }, { 440, 272 }, { 460, 264 }, { 480, 256 }, { 500, 248 }, { 520, 240 } });
}
} // namespace

TEST (StripProgram, TheStripsMenuOpensFromWhereverTheRightButtonPressesAndACurveIsDrawnAndEditedOnItsTimes)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    const auto window = program.waitForFullSize();
    const auto strip = stripOnScreen (window);

    // A gesture in the list beside it all.
    drawSineGesture (program);
    program.click ({ 231, 107 });
    const auto rowShown = [] (const juce::Image& image) { return countPixels (image, { 10, 128, 290, 20 }, isRowColour) > 300; };
    ASSERT_TRUE (rowShown (program.waitForScreenshot (rowShown))) << "the gesture's row in the side bar";

    // The strip's right button offers the table of curve parameters; asked
    // twice (beside the table that opens in the screen's middle), one table is open.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (program.pickFromMenu ({ strip.getRight() - 100, strip.getCentreY() }, 3, 0));

    ASSERT_NE (program.waitForWindowTitled ("Select plugin parameter"), 0u);
    EXPECT_EQ (DesktopInput::findVisibleWindows ("^Select plugin parameter$").size(), 1u);
    program.takeScreenshot (DesktopInput::screenshotFile ("strip-parameter-table"));
    program.minimiseWindow ("Select plugin parameter");

    // The first track's gain: its block's menu shows all its parameters, and
    // the sliding toggle of the "Gain" row lets a curve drive it.
    const auto tracks = program.raiseWindow ("Plugin Tracks");
    ASSERT_FALSE (tracks.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");
    ASSERT_TRUE (program.pickFromMenu (tracks.getPosition() + juce::Point<int> (170, tracks.getHeight() / 4), 3, 4, 1));

    const auto gain = program.raiseWindow ("Quilltone Gain");
    ASSERT_FALSE (gain.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");
    const auto toggle = juce::Point<int> (gain.getRight() - 67, gain.getY() + 46);
    DesktopInput::pointAt (toggle, juce::Rectangle<int> (40, 16).withCentre (toggle));
    DesktopInput::click (toggle);

    // Back to the main window: the flat curve crosses the strip at the gain's value.
    const auto inside = strip.translated (-window.getX(), -window.getY()).reduced (40, 15).withTrimmedBottom (30);
    const auto curveShown = [&] (const juce::Image& image) { return ! horizontalLines (image, inside).empty(); };
    program.raiseWindow();
    const auto screen = program.waitForScreenshot (curveShown, DesktopInput::screenshotFile ("strip-curve"));
    ASSERT_TRUE (screen.isValid());

    const auto lines = horizontalLines (screen, inside);
    ASSERT_FALSE (lines.empty()) << "a curve across the strip";
    EXPECT_LT (lines.front() - inside.getY(), inside.getHeight() / 2) << "in the strip's upper half: the gain sits at 0.83";
    EXPECT_TRUE (rowShown (screen)) << "the gesture's row in the side bar";

    // With the select tool, the right button pressed close to the curve's
    // line opens the strip's menu too, and the curve stays as editable as before.
    const int curveY = lines.front();
    program.click ({ 102, 58 });
    const auto nearLine = juce::Point<int> (inside.getX() + 150, curveY + 5);
    ASSERT_TRUE (program.pickFromMenu (nearLine + window.getPosition(), 3, 0)) << "the strip's menu from beside the curve";
    ASSERT_NE (program.waitForWindowTitled ("Select plugin parameter"), 0u);
    program.takeScreenshot (DesktopInput::screenshotFile ("strip-menu-from-curve"));
    program.minimiseWindow ("Select plugin parameter");
    program.raiseWindow();

    // A press on the curve in the strip's middle adds a point there and
    // drags it down: the curve falls to it and stays low after it, while its
    // start keeps the gain's value.
    const int middleX = inside.getCentreX();
    const int dropped = juce::jmin (curveY + 110, inside.getBottom() - 10);
    program.drag ({ { middleX, curveY }, { middleX, curveY + 4 }, { middleX, curveY + 30 }, { middleX, curveY + 70 },
                    { middleX, dropped }, { middleX, dropped } });

    // The pointer off the strip in two moves, as a hand leaves it, so its
    // tooltip leaves the picture.
    program.moveMouse ({ middleX, inside.getY() - 50 });
    program.moveMouse ({ middleX + 50, inside.getY() - 150 });

    const auto nearRow = [&] (const juce::Image& image, int x, int y) { return countPixels (image, { x - 6, y - 6, 12, 13 }, isDrawn); };
    const auto edited = program.waitForScreenshot ([&] (const juce::Image& image) {
        return nearRow (image, middleX, dropped) > 3 && nearRow (image, inside.getRight() - 60, curveY) == 0;
    }, DesktopInput::screenshotFile ("strip-curve-edited"));
    ASSERT_TRUE (edited.isValid());
    EXPECT_GT (nearRow (edited, middleX, dropped), 3) << "the dragged point";
    EXPECT_GT (nearRow (edited, inside.getRight() - 60, dropped), 3) << "the curve after it";
    EXPECT_EQ (nearRow (edited, inside.getRight() - 60, curveY), 0) << "nothing left at the old height";
    EXPECT_GT (nearRow (edited, inside.getX() - 20, curveY), 3) << "the start";

    // A point added on one of the strip's time lines stands on it, and stays
    // on it when the wheel zooms in about it: the curve's times are the grid's.
    const int gridRow = strip.getY() - window.getY() + 12;   // above every curve's value 1
    const auto before = gridColumns (edited, gridRow, middleX + 60, inside.getRight() - 80);
    ASSERT_GE (before.size(), 2u);
    const int gridX = before.front();
    const int spacing = before[1] - before[0];

    program.click ({ gridX, dropped });
    program.scroll ({ gridX, dropped }, 4);

    // Zoomed (the time lines stand apart otherwise) and done: the same
    // picture twice, the curve placed on the new view as the grid is.
    const auto zoomedIn = [&] (const juce::Image& image) {
        const auto columns = gridColumns (image, gridRow, gridX - 3 * spacing, gridX + 3 * spacing);
        return columns.size() >= 2 && columns[1] - columns[0] != spacing && handleColumnNear (image, dropped, gridX, 80) >= 0;
    };
    juce::Image previous;
    const auto zoomed = program.waitForScreenshot ([&] (const juce::Image& image) {
        const bool settled = previous.isValid() && countDifferences (image, previous) == 0;
        previous = image.createCopy();
        return settled && zoomedIn (image);
    }, DesktopInput::screenshotFile ("strip-point-on-time-line"));
    ASSERT_TRUE (zoomedIn (zoomed)) << "zoomed in, with the new point's handle in view: time lines "
                                    << gridColumns (zoomed, gridRow, gridX - 3 * spacing, gridX + 3 * spacing).size()
                                    << " about x " << gridX << " (" << spacing << " apart before), handle at "
                                    << handleColumnNear (zoomed, dropped, gridX, 80) << ", curve at y " << dropped;

    const int handleX = handleColumnNear (zoomed, dropped, gridX, 80);
    const auto after = gridColumns (zoomed, gridRow, gridX - 3 * spacing, gridX + 3 * spacing);
    EXPECT_LE (distanceToNearest (handleX, after), 2) << "the point at x " << handleX << " beside the time lines";

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}

TEST (StripProgram, OnAnEightHundredBySixHundredWindowTheGestureCanvasKeepsTheLargerPart)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    program.waitForFullSize();

    DesktopInput::run ({ "xdotool", "windowsize", juce::String ((juce::int64) program.getWindow()), "800", "600" });
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return program.getWindowBounds().getWidth() == 800
                                                    && program.getWindowBounds().getHeight() == 600; }));

    const auto window = program.getWindowBounds().withZeroOrigin();
    const auto area = drawingAreaIn (window);

    // A gesture with the sine, drawn over the canvas's middle.
    const int toolbarTop = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
    const auto pen = QltcToolbar::computeLayout (window.getWidth(), area.getY() - toolbarTop)[(size_t) QltcToolbar::drawButton]
                         .getCentre().translated (0, toolbarTop);
    program.chooseTheSineAndThePen ([&] { program.pressKeys ("ctrl+2"); }, { 100, area.getY() + 44 + 22 * 3 }, pen);

    std::vector<juce::Point<int>> stroke;

    for (int i = 0; i <= 20; ++i)
        stroke.push_back ({ area.getX() + 60 + 8 * i, area.getY() + 150 - 2 * i });

    program.drag (stroke);

    // The canvas's pitch lines run across it down to its foot: the lowest
    // one marks where the strip begins (within one line's spacing).
    const auto lowestPitchLine = [&] (const juce::Image& image)
    {
        const auto rows = horizontalLines (image, area.withTrimmedLeft (100));
        int lowest = -1;

        for (int y : rows)
            if (isGridLine (image.getPixelAt (area.getRight() - 20, y)))
                lowest = std::max (lowest, y);

        return lowest;
    };

    const auto drawn = [&] (const juce::Image& image) { return countPixels (image, { stroke.front().x, stroke.back().y - 8, 160, 56 }, isDrawn) > 40; };
    const auto shot = program.waitForScreenshot ([&] (const juce::Image& image) { return drawn (image) && lowestPitchLine (image) > 0; },
                                                 DesktopInput::screenshotFile ("strip-800x600"));
    ASSERT_TRUE (drawn (shot)) << "the gesture on the canvas";

    const int canvasHeight = lowestPitchLine (shot) - area.getY();
    EXPECT_GT (canvasHeight, area.getHeight() * 55 / 100) << "canvas " << canvasHeight << " of " << area.getHeight();
    EXPECT_LT (area.getHeight() - canvasHeight, area.getHeight() * 42 / 100) << "strip of " << area.getHeight();

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}


TEST (GestureListProgram, GesturesAreListedDraggedOntoBothCanvasesAndTheSettingsReachTheStrip)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    const auto window = program.waitForFullSize();
    const auto strip = stripOnScreen (window).translated (-window.getX(), -window.getY());

    drawSineGesture (program);

    // The Gestures tab lists it; the select tool, then its row dragged onto
    // the gesture canvas and onto the parameter strip.
    const auto rowShown = [] (const juce::Image& image, int row)
    {
        return countPixels (image, { 10, 128 + row * 26, 290, 20 }, isRowColour) > 300;
    };

    program.click ({ 231, 107 });
    ASSERT_TRUE (rowShown (program.waitForScreenshot ([&] (const juce::Image& i) { return rowShown (i, 0); }), 0))
        << "the Gestures tab lists the gesture";
    program.click ({ 102, 58 });
    program.waitUntilLit ({ 102, 58 });

    const std::vector<juce::Point<int>> toCanvas { { 250, 138 }, { 260, 140 }, { 300, 160 }, { 400, 200 }, { 600, 300 }, { 800, 400 }, { 810, 400 } };
    const std::vector<juce::Point<int>> toStrip { { 250, 138 }, { 260, 140 }, { 400, 300 }, { 700, 500 }, { 1000, strip.getCentreY() }, { 1010, strip.getCentreY() } };
    program.drag (toCanvas);
    program.waitForScreenshot ([&] (const juce::Image& i) { return rowShown (i, 1); });
    program.drag (toStrip);

    auto shot = program.waitForScreenshot ([&] (const juce::Image& i) { return rowShown (i, 2); },
                                           DesktopInput::screenshotFile ("gesture-list-drops"));
    ASSERT_TRUE (shot.isValid());

    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE (rowShown (shot, row)) << "row " << row;

    EXPECT_LT (countPixels (shot, { 10, 128 + 3 * 26, 290, 20 }, isRowColour), 100) << "three rows";

    // The canvas copy lies at the drop point; the strip's copy at its drop
    // time, at the pitch of the original (y 240 to 288), not at the bottom
    // (down to the band of time labels, which ends the canvas at y 526).
    EXPECT_GT (countPixels (shot, { 800, 360, 140, 70 }, isDrawn), 50);
    EXPECT_GT (countPixels (shot, { 1000, 230, 130, 65 }, isDrawn), 50);
    EXPECT_LT (countPixels (shot, { 1000, 400, 200, 105 }, isDrawn), 10);

    // The first row's name edited in place, as the gesture's name on the
    // canvas shows, and Ctrl+Z right after brings the old name back.
    const juce::Rectangle<int> nameOnCanvas { 430, 278, 80, 18 };
    const auto named = shot.getClippedImage (nameOnCanvas).createCopy();
    const auto listed = program.takeScreenshot();
    program.click ({ 40, 138 });
    program.waitForChangeIn ({ 10, 128, 290, 20 }, listed);   // the name's editor opens
    program.pressKeys ("ctrl+a");
    program.typeText ("Bell");
    program.pressKeys ("Return");
    const auto nameDiffers = [&] (const juce::Image& image) { return countDifferences (image.getClippedImage (nameOnCanvas), named); };
    const auto renamed = program.waitForScreenshot ([&] (const juce::Image& i) { return nameDiffers (i) > 20; },
                                                    DesktopInput::screenshotFile ("gesture-list-renamed"));
    EXPECT_GT (countDifferences (renamed.getClippedImage (nameOnCanvas), named), 20) << "the canvas shows the new name";

    program.pressKeys ("ctrl+z");
    shot = program.waitForScreenshot ([&] (const juce::Image& i) { return nameDiffers (i) == 0; },
                                      DesktopInput::screenshotFile ("gesture-list-rename-undone"));
    EXPECT_EQ (countDifferences (shot.getClippedImage (nameOnCanvas), named), 0) << "the old name is back";

    // The settings' "Show grid" off: the strip's grid goes with the gesture canvas's.
    const auto gridIn = [&] (const juce::Image& image, juce::Rectangle<int> r) { return countPixels (image, r, isGridLine); };
    const auto stripRow = strip.withTrimmedLeft (40).withY (strip.getCentreY()).withHeight (1);
    const auto canvasRow = stripRow.withY (strip.getY() - 60);
    ASSERT_GT (gridIn (shot, stripRow), 3);
    ASSERT_GT (gridIn (shot, canvasRow), 3);

    ASSERT_TRUE (program.pickFromMenu (window.getPosition() + juce::Point<int> (304, 11), 1, 0));
    const auto settings = program.raiseWindow ("Settings");
    ASSERT_FALSE (settings.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("display-settings"));
    const auto showGrid = settings.getPosition() + juce::Point<int> (273, 79);
    DesktopInput::pointAt (showGrid, juce::Rectangle<int> (24, 16).withCentre (showGrid));
    DesktopInput::click (showGrid);
    program.minimiseWindow ("Settings");
    program.raiseWindow();

    shot = program.waitForScreenshot ([&] (const juce::Image& i) { return gridIn (i, stripRow) == 0 && gridIn (i, canvasRow) == 0; },
                                      DesktopInput::screenshotFile ("gesture-list-no-grid"));
    EXPECT_EQ (gridIn (shot, stripRow), 0);
    EXPECT_EQ (gridIn (shot, canvasRow), 0);

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}
