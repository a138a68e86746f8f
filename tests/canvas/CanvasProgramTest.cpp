#include "DesktopInput.h"
#include "ProgramUnderTest.h"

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
} // namespace

TEST (CanvasProgram, TheDrawingAreaShowsItsGridWithTimeAndPitchLabels)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

    // The main window takes the screen once it is shown.
    for (int i = 0; i < 100 && program.getWindowBounds().getWidth() < 800; ++i)
        program.settle (100);

    program.settle (500);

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
