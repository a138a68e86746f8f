#include "DesktopInput.h"
#include "JackCapture.h"
#include "ProgramUnderTest.h"
#include "SignalMeasures.h"

#include "app/QltcToolbar.h"

#include <gtest/gtest.h>

namespace
{
bool isCanvasBackground (juce::Colour c)
{
    return c.getRed() < 30 && c.getGreen() < 30 && c.getBlue() < 30;
}

bool isGridLine (juce::Colour c)
{
    // The grid's dark slate grey: more green and blue than red.
    return c.getRed() < 70 && c.getGreen() > 60 && c.getGreen() < 100 && c.getBlue() > 60 && c.getBlue() < 100;
}

bool isLabel (juce::Colour c)
{
    return c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180;
}

/** The drawing area in a screenshot of the main window: the dark rectangle
    that the gesture canvas and the parameter strip fill. */
juce::Rectangle<int> findDrawingArea (const juce::Image& window)
{
    const int row = window.getHeight() / 2;
    int left = -1;

    // The canvas's own dark background, past the start marker's bar.
    for (int x = 0; x < window.getWidth() && left < 0; ++x)
        if (isCanvasBackground (window.getPixelAt (x, row)) || isGridLine (window.getPixelAt (x, row)))
            left = x;

    if (left < 0)
        return {};

    const int column = left + (window.getWidth() - left) / 2;
    int top = -1, bottom = -1;

    for (int y = 0; y < window.getHeight(); ++y)
    {
        const auto c = window.getPixelAt (column, y);

        if (isCanvasBackground (c) || isGridLine (c))
        {
            if (top < 0)
                top = y;

            bottom = y;
        }
    }

    return { left, top, window.getWidth() - left, bottom - top + 1 };
}

/** Starts the program and waits until its main window has taken the screen. */
void startProgram (ProgramUnderTest& program)
{
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    DesktopInput::waitUntil ([&] { return program.getWindowBounds().getWidth() >= 800; });
    program.waitForStillPicture (program.getWindowBounds().withZeroOrigin());
}

/** Where things are in the main window, from where its drawing area is. */
struct WindowPlaces
{
    explicit WindowPlaces (ProgramUnderTest& program)
        : window (program.takeScreenshot().getBounds()),
          area (findDrawingArea (program.takeScreenshot())),
          canvas (area.withTrimmedBottom (250))
    {
        // The toolbar takes an eleventh of the main content, which fills the
        // window under the menu bar, and the drawing area the rest.
        toolbarHeight = (int) std::lround ((double) (window.getHeight() - area.getY()) * 1.1) / 11;
        toolbarTop = area.getY() - toolbarHeight;
    }

    /** A point of the gesture canvas, as fractions of its width and height. */
    juce::Point<int> onCanvas (double fx, double fy) const
    {
        return { canvas.getX() + (int) (fx * canvas.getWidth()), canvas.getY() + (int) (fy * canvas.getHeight()) };
    }

    juce::Point<int> button (QltcToolbar::ButtonId id) const
    {
        return QltcToolbar::computeLayout (window.getWidth(), toolbarHeight)[(size_t) id].getCentre().translated (0, toolbarTop);
    }

    /** A row of the side bar's library tree, the first being its top folder. */
    juce::Point<int> treeRow (int row) const
    {
        return { 100, area.getY() + 44 + 22 * row };
    }

    juce::Rectangle<int> window, area, canvas;
    int toolbarHeight = 0, toolbarTop = 0;
};

/** The mean red of the 6 × 6 pixels about a point inside a gesture's frame,
    away from its curve: the frame's fill, brighter when it is selected. */
double fillAt (const juce::Image& shot, juce::Point<int> inside)
{
    double red = 0.0;

    for (int dy = -3; dy < 3; ++dy)
        for (int dx = -3; dx < 3; ++dx)
            red += shot.getPixelAt (inside.x + dx, inside.y + dy).getRed();

    return red / 36.0;
}

/** The pitch in midics of a height on the gesture canvas of a new project,
    which shows the whole pitch range from 50 Hz to 2000 Hz. */
double midicsAtHeight (const juce::Rectangle<int>& canvas, int y)
{
    constexpr double lowest = 31.349958, highest = 95.213097;
    return highest - (highest - lowest) * (double) (y - canvas.getY()) / (double) canvas.getHeight();
}
} // namespace

TEST (CanvasProgram, TheDrawingAreaShowsItsGridWithTimeAndPitchLabels)
{
    ProgramUnderTest program;
    startProgram (program);

    const auto window = program.takeScreenshot (DesktopInput::screenshotFile ("canvas-grid"));
    ASSERT_TRUE (window.isValid());

    const auto area = findDrawingArea (window);
    ASSERT_GT (area.getWidth(), 400) << area.toString();
    ASSERT_GT (area.getHeight(), 400) << area.toString();

    // The gesture canvas above the 250-pixel parameter strip.
    const auto canvas = area.withTrimmedBottom (250);

    // Vertical time lines: grid-coloured at two heights far apart.
    std::vector<int> lines;

    for (int x = canvas.getX() + 5; x < canvas.getRight(); ++x)
        if (isGridLine (window.getPixelAt (x, canvas.getY() + canvas.getHeight() / 3 + 3))
            && isGridLine (window.getPixelAt (x, canvas.getY() + 2 * canvas.getHeight() / 3 + 5)))
            lines.push_back (x);

    ASSERT_GE (lines.size(), 3u);

    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE (lines[i] - lines[i - 1], 20) << "time lines stand apart";

    // Time labels along the canvas's bottom, pitch labels along its left edge.
    const auto countLabelPixels = [&window] (juce::Rectangle<int> r)
    {
        int count = 0;

        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += isLabel (window.getPixelAt (x, y)) ? 1 : 0;

        return count;
    };

    EXPECT_GT (countLabelPixels (canvas.withTop (canvas.getBottom() - 20).withTrimmedLeft (100)), 200);
    EXPECT_GT (countLabelPixels (canvas.withWidth (60).withTrimmedLeft (4).withTrimmedBottom (30)), 200);

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

TEST (CanvasProgram, ARisingPenStrokeSoundsItsPitchesInOrderWherePlayStarts)
{
    ProgramUnderTest program;
    startProgram (program);

    JackCapture capture;
    ASSERT_TRUE (program.connectOutputsTo (capture));

    const WindowPlaces places (program);
    const auto canvas = places.canvas;
    ASSERT_GT (canvas.getHeight(), 200) << canvas.toString();

    // The sine of the synthesis library ("Basic": Expr, Saw, Sine, Square),
    // chosen in the side bar, and the pen, from the toolbar.
    program.chooseTheSineAndThePen ([&] { program.pressKeys ("ctrl+2"); }, places.treeRow (3), places.button (QltcToolbar::drawButton));

    // A straight rising stroke over a sixth of the canvas: about 2 s to 6 s
    // of the new project's 25 s, from a low to a high pitch.
    const juce::Point<int> from { canvas.getX() + canvas.getWidth() / 12, canvas.getY() + canvas.getHeight() * 3 / 4 };
    const juce::Point<int> to { canvas.getX() + canvas.getWidth() / 4, canvas.getY() + canvas.getHeight() / 3 };

    std::vector<juce::Point<int>> path;
    for (int i = 0; i <= 40; ++i)
        path.push_back (from + (to - from) * i / 40);

    program.drag (path);

    // The curve stands where it was drawn: bright pixels along the stroke.
    const auto nearCurve = [&path] (const juce::Image& drawn, int i)
    {
        const auto p = path[(size_t) i];

        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (isLabel (drawn.getPixelAt (p.x + dx, p.y + dy)))
                    return true;

        return false;
    };

    const auto drawn = program.waitForScreenshot ([&] (const juce::Image& shot) {
        return nearCurve (shot, 5) && nearCurve (shot, 20) && nearCurve (shot, 35);
    }, DesktopInput::screenshotFile ("canvas-drawn-gesture"));

    for (int i : { 5, 20, 35 })
        EXPECT_TRUE (nearCurve (drawn, i)) << "the drawn curve at " << path[(size_t) i].toString();

    // Play from the start marker at 0 s, until the gesture has ended.
    const int playFrom = capture.getNumRecorded();
    program.click (places.button (QltcToolbar::playButton));
    const auto sound = capture.recordUntilQuietAfterSound (playFrom, 0.01f, 1.0);
    program.click (places.button (QltcToolbar::stopButton));

    const auto sounding = SignalMeasures::soundingStretch (sound, 0, 0.01f);
    ASSERT_GT (sounding.getLength(), (int) (2.0 * capture.getSampleRate())) << "the gesture sounds for seconds";

    // Its pitch rises through the drawn pitches, in the order drawn.
    double previous = 0.0;

    for (double along : { 0.15, 0.5, 0.85 })
    {
        const int centre = sounding.getStart() + (int) (along * sounding.getLength());
        const int window = (int) (0.1 * capture.getSampleRate());
        const double hertz = SignalMeasures::frequency (sound, 0, capture.getSampleRate(), centre - window / 2, window);
        const double midics = 69.0 + 12.0 * std::log2 (hertz / 440.0);
        const int y = from.y + (int) std::lround (along * (double) (to.y - from.y));

        EXPECT_NEAR (midics, midicsAtHeight (canvas, y), 0.5) << "at " << along << " of the gesture";
        EXPECT_GT (midics, previous);
        previous = midics;
    }

    // With the select tool the pointer over the gesture lights it up, and the
    // right button opens its menu.
    program.click (places.button (QltcToolbar::selectButton));
    const juce::Point<int> inside { from.x + 12, to.y + 4 };   // inside its frame, away from the curve
    const auto before = program.takeScreenshot().getPixelAt (inside.x, inside.y);
    program.moveMouse (inside.translated (1, 1));
    program.moveMouse (inside);
    const auto isLit = [&] (const juce::Image& shot) { return shot.getPixelAt (inside.x, inside.y).getBrightness() > before.getBrightness() + 0.1f; };
    const auto lit = program.waitForScreenshot (isLit, DesktopInput::screenshotFile ("canvas-hovered-gesture")).getPixelAt (inside.x, inside.y);
    EXPECT_GT (lit.getBrightness(), before.getBrightness() + 0.1f) << before.toString() << " " << lit.toString();

    const auto windows = program.getVisibleWindowTitles().size();
    program.click (inside, 3);
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return program.getVisibleWindowTitles().size() > windows; })) << "the gesture's menu opened";
    program.takeScreenshot (DesktopInput::screenshotFile ("canvas-gesture-menu"));
    program.pressKeys ("Escape");
    DesktopInput::waitUntil ([] { return DesktopInput::findVisibleWindows ("^menu$").empty(); });
}

TEST (CanvasProgram, GestureMenusOpenFromEveryPartOfAGestureAndLeaveNothingLitOrFramedBehind)
{
    ProgramUnderTest program;
    startProgram (program);

    const WindowPlaces places (program);
    const auto canvas = places.canvas;
    ASSERT_GT (canvas.getHeight(), 200) << canvas.toString();

    const auto at = [&canvas] (double fx, double fy)
    {
        return juce::Point<int> (canvas.getX() + (int) (fx * canvas.getWidth()), canvas.getY() + (int) (fy * canvas.getHeight()));
    };

    const auto windowCount = [&program] { return program.getVisibleWindowTitles().size(); };
    const auto hasTooltip = [&program] { return program.getVisibleWindowTitles().contains ("tooltip"); };

    // Two rising strokes of the sine.
    program.chooseTheSineAndThePen ([&] { program.pressKeys ("ctrl+2"); }, places.treeRow (3), places.button (QltcToolbar::drawButton));

    for (double left : { 0.1, 0.6 })
    {
        std::vector<juce::Point<int>> path;
        for (int i = 0; i <= 30; ++i)
            path.push_back (at (left + 0.25 * i / 30.0, 0.7 - 0.3 * i / 30.0));

        const auto before = program.takeScreenshot();
        program.drag (path);
        program.waitForChangeIn (juce::Rectangle<int> (path.front(), path.back()).expanded (4), before);
    }

    // The first one pressed with the select tool: its curve becomes editable.
    program.click (places.button (QltcToolbar::selectButton));
    program.waitUntilLit (places.button (QltcToolbar::selectButton));
    const auto firstCurve = at (0.225, 0.55);
    program.click (at (0.3, 0.68));
    program.waitForScreenshot ([&] (const juce::Image& shot) { return fillAt (shot, at (0.3, 0.68)) > 110.0; });

    // Over the editable curve no empty tip shows, and the right button there
    // opens the gesture's menu, as it does anywhere else on the gesture. A
    // watch, not a wait: a tip would show some 700 ms after the pointer rests.
    program.moveMouse (firstCurve.translated (-1, 0));
    program.moveMouse (firstCurve);
    program.settle (1000);
    EXPECT_FALSE (hasTooltip()) << program.getVisibleWindowTitles().joinIntoString (", ");

    const auto before = windowCount();
    program.click (firstCurve, 3);
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return windowCount() > before; })) << "the menu opened from the curve";
    program.takeScreenshot (DesktopInput::screenshotFile ("canvas-menu-from-curve"));
    program.pressKeys ("Escape");
    DesktopInput::waitUntil ([] { return DesktopInput::findVisibleWindows ("^menu$").empty(); });

    // Both in the lasso; the second's menu makes them a group. The lasso
    // tints what it spans while the button is down, and the unlit look is read
    // once its tint has gone from a place between the gestures.
    const auto between = at (0.47, 0.3);
    const auto clear = program.takeScreenshot().getPixelAt (between.x, between.y);
    const auto tinted = [&] (const juce::Image& shot)
    {
        const auto c = shot.getPixelAt (between.x, between.y);
        return std::abs (c.getRed() - clear.getRed()) + std::abs (c.getGreen() - clear.getGreen())
                   + std::abs (c.getBlue() - clear.getBlue()) > 12;
    };
    bool lassoShown = false;
    program.drag ({ at (0.05, 0.2), at (0.5, 0.5), at (0.97, 0.8) }, 1, [&] { return lassoShown = tinted (program.takeScreenshot()); });
    ASSERT_TRUE (lassoShown) << "the lasso showed while the button was down";
    const auto lassoed = program.waitForScreenshot ([&] (const juce::Image& shot) { return ! tinted (shot); });
    ASSERT_FALSE (tinted (lassoed)) << "the lasso went when the button was let go";
    const auto inSecond = at (0.82, 0.62);   // inside its frame, away from its curve
    const auto unlit = lassoed.getPixelAt (inSecond.x, inSecond.y);
    program.click (inSecond, 3);
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return windowCount() > before; })) << "the second gesture's menu opened";
    program.pressKeys ("Down Return");   // its first item
    ASSERT_TRUE (DesktopInput::waitUntil ([] { return DesktopInput::findVisibleWindows ("^menu$").empty(); })) << "the menu closed";

    // The pointer left the gesture while the menu held it: it is not lit any more.
    program.moveMouse (at (0.5, 0.1));
    program.moveMouse (at (0.5, 0.12));
    const auto after = program.waitForScreenshot ([&] (const juce::Image& shot) {
        return std::abs (shot.getPixelAt (inSecond.x, inSecond.y).getBrightness() - unlit.getBrightness()) <= 0.05f;
    }, DesktopInput::screenshotFile ("canvas-after-gesture-menu"));
    EXPECT_NEAR (after.getPixelAt (inSecond.x, inSecond.y).getBrightness(), unlit.getBrightness(), 0.05f)
        << unlit.toString() << " " << after.getPixelAt (inSecond.x, inSecond.y).toString();

    // A sound of the side bar dragged onto the canvas with the select tool is
    // refused with a word of help; the red frame of the drag goes with it.
    const auto synthesisListed = program.takeScreenshot();
    program.pressKeys ("ctrl+1");
    program.waitForRowListed (places.treeRow (4), synthesisListed);
    program.click (places.treeRow (4));
    program.waitForRowChosen (places.treeRow (4));
    program.drag ({ places.treeRow (4), places.treeRow (4).translated (40, 5), at (0.3, 0.3), at (0.5, 0.3) });
    ASSERT_NE (program.waitForWindowTitled ("Oops", 5000), 0ul) << program.getVisibleWindowTitles().joinIntoString (", ");
    program.pressKeys ("Return");
    ASSERT_TRUE (program.waitForNoWindowTitled ("Oops"));
    program.moveMouse (at (0.5, 0.5));

    const auto isDropFrame = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; };
    const auto dropped = program.waitForScreenshot ([&] (const juce::Image& shot) {
        return ! isDropFrame (shot.getPixelAt (canvas.getRight() - 2, canvas.getCentreY()));
    }, DesktopInput::screenshotFile ("canvas-after-refused-drop"));
    const auto edge = dropped.getPixelAt (canvas.getRight() - 2, canvas.getCentreY());
    EXPECT_FALSE (isDropFrame (edge)) << "no drop frame left: " << edge.toString();
}

TEST (CanvasProgram, APressOnTheEmptyCanvasLeavesNothingToDeleteAndAGesturePressedAgainIsSelectedAndDeleted)
{
    ProgramUnderTest program;
    startProgram (program);

    const WindowPlaces places (program);
    ASSERT_GT (places.canvas.getHeight(), 200) << places.canvas.toString();
    const auto at = [&places] (double fx, double fy) { return places.onCanvas (fx, fy); };

    // A rising stroke of the sine.
    program.chooseTheSineAndThePen ([&] { program.pressKeys ("ctrl+2"); }, places.treeRow (3), places.button (QltcToolbar::drawButton));

    std::vector<juce::Point<int>> path;
    for (int i = 0; i <= 30; ++i)
        path.push_back (at (0.1 + 0.25 * i / 30.0, 0.7 - 0.3 * i / 30.0));

    program.drag (path);

    const auto curveShown = [&path] (const juce::Image& shot)
    {
        const auto p = path[15];
        int bright = 0;

        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                bright += isLabel (shot.getPixelAt (p.x + dx, p.y + dy)) ? 1 : 0;

        return bright > 0;
    };

    ASSERT_TRUE (curveShown (program.waitForScreenshot (curveShown))) << "the gesture drawn";

    // Its frame's fill, inside it away from the curve: the canvas's own dark
    // when the pointer is elsewhere, dim orange under the pointer, brighter
    // once it is the selected gesture.
    const auto inside = at (0.3, 0.68);
    const auto fill = [&inside] (const juce::Image& shot) { return fillAt (shot, inside); };

    const auto isDim = [&] (const juce::Image& shot) { return fill (shot) > 40.0 && fill (shot) < 100.0; };
    const auto isSelected = [&] (const juce::Image& shot) { return fill (shot) > 110.0; };
    const auto isDark = [&] (const juce::Image& shot) { return fill (shot) < 35.0; };

    // Pressed, it is selected; a press on the empty canvas lets go of it.
    program.click (places.button (QltcToolbar::selectButton));
    program.moveMouse (inside.translated (1, 1));
    program.click (inside);
    ASSERT_TRUE (isSelected (program.waitForScreenshot (isSelected, DesktopInput::screenshotFile ("canvas-gesture-selected"))))
        << "the pressed gesture shows selected";

    program.click (at (0.7, 0.2));
    ASSERT_TRUE (isDark (program.waitForScreenshot (isDark))) << "nothing lit once the pointer left it";

    // CLEAR with nothing selected deletes nothing: the gesture is still
    // there to light up under the pointer (the click was handled before the
    // pointer came back).
    program.click (places.button (QltcToolbar::clearButton));
    program.moveMouse (inside.translated (1, 1));
    program.moveMouse (inside);
    const auto afterClear = program.waitForScreenshot (isDim, DesktopInput::screenshotFile ("canvas-clear-with-nothing-selected"));
    EXPECT_TRUE (isDim (afterClear)) << "the gesture under the pointer, not selected: " << fill (afterClear);
    EXPECT_TRUE (curveShown (afterClear)) << "the gesture was not deleted";

    // Pressed again, it is selected again, and CLEAR deletes it.
    program.click (inside);
    const auto again = program.waitForScreenshot (isSelected, DesktopInput::screenshotFile ("canvas-gesture-selected-again"));
    EXPECT_TRUE (isSelected (again)) << "pressed again, it shows selected: " << fill (again);

    program.click (places.button (QltcToolbar::clearButton));
    const auto gone = program.waitForScreenshot ([&] (const juce::Image& shot) { return ! curveShown (shot); },
                                                 DesktopInput::screenshotFile ("canvas-selected-gesture-cleared"));
    EXPECT_FALSE (curveShown (gone)) << "the selected gesture was deleted";

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}
