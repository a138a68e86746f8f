/*
 * Checks the arithmetic that maps a rectangle of time and pitch onto pixels, without opening a
 * window. In that rectangle x is the first second shown, y the lowest pitch, and width and height
 * are the spans; pixel y runs the other way, with the highest pitch at 0. The tests go from plain
 * conversions to the limits of a view, and then to views built within those limits: the whole
 * piece, a zoom about a point and a pan under a pointer. They share no state, so their order does
 * not matter.
 */
#include "canvas/CanvasView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Accepts a difference of 0.001 on each value, since floats near 3600 are about 0.00024 apart and
// a few roundings add up. A NaN in the result still fails, because no comparison with it holds.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const std::string& what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3) << what;
}
} // namespace

TEST (CanvasView, ConvertsBetweenPixelsAndTimeAndPitchWithZeroForDegenerateSizes)
{
    // 0..10 s over 1000 pixels, 40..80 midics over 400 pixels (80 at the top).
    const CanvasView view ({ 0.0f, 40.0f, 10.0f, 40.0f }, 1000, 400);

    EXPECT_FLOAT_EQ (view.xToTime (250.0f), 2.5f);
    EXPECT_FLOAT_EQ (view.yToValue (0.0f), 80.0f);
    EXPECT_FLOAT_EQ (view.yToValue (100.0f), 70.0f);
    EXPECT_FLOAT_EQ (view.yToValue (400.0f), 40.0f);

    // 2.5049 s lies at 250.49 and gives 250; -0.0049 s lies at -0.49 and gives 0, where rounding
    // down would give -1.
    struct ToPixel { float real; int pixel; };

    // Truncated toward zero, also before the view's start.
    for (auto c : { ToPixel { 2.5f, 250 }, { 2.5049f, 250 }, { -1.0f, -100 }, { -0.0049f, 0 }, { 10.0f, 1000 } })
        EXPECT_EQ (view.timeToX (c.real), c.pixel) << c.real;

    for (auto c : { ToPixel { 70.0f, 100 }, { 80.0f, 0 }, { 40.0f, 400 }, { 85.0f, -50 } })
        EXPECT_EQ (view.valueToY (c.real), c.pixel) << c.real;

    // Pixel positions far outside any canvas stay defined.
    EXPECT_EQ (view.timeToX (1.0e30f), 1000000000);
    // Converting NaN to an int is undefined in C++, so it needs a result of its own.
    EXPECT_EQ (view.timeToX (notANumber), 0);

    struct Degenerate { CanvasView view; const char* what; };

    // The views start at 5 s and 40 midics, so an expected 0 cannot be confused with the view's
    // own corner.
    const Degenerate degenerate[] = {
        { { { 5.0f, 40.0f, 10.0f, 40.0f }, 0, 400 }, "no width" },
        { { { 5.0f, 40.0f, 10.0f, 40.0f }, 1000, 0 }, "no height" },
        { { { 5.0f, 40.0f, 0.0f, 40.0f }, 1000, 400 }, "no time span" },
        { { { 5.0f, 40.0f, 10.0f, 0.0f }, 1000, 400 }, "no pitch span" },
        { { { 5.0f, 40.0f, -10.0f, -40.0f }, -3, -3 }, "negative sizes" },
    };

    for (auto& d : degenerate)
    {
        const auto& v = d.view;
        const bool noWidth = v.width <= 0, noHeight = v.height <= 0;
        const bool noSpan = ! (v.getSpan() > 0.0f), noPitchSpan = ! (v.realBounds.getHeight() > 0.0f);

        // Reads as "no width implies zero": a row passes where the condition does not apply to it.
        // Pixels to time depends on the width and time to pixels on the span, which is why the two
        // are tested apart.
        EXPECT_TRUE (! noWidth || v.xToTime (100.0f) == 0.0f) << d.what;
        EXPECT_TRUE (! noHeight || v.yToValue (100.0f) == 0.0f) << d.what;
        EXPECT_TRUE (! noSpan || v.timeToX (7.0f) == 0) << d.what;
        EXPECT_TRUE (! noPitchSpan || v.valueToY (60.0f) == 0) << d.what;
        EXPECT_TRUE (std::isfinite (v.xToTime (100.0f)) && std::isfinite (v.yToValue (100.0f))) << d.what;
    }
}

TEST (CanvasView, ViewLimitsBringEveryRectangleOntoTheTimeAxisAndPitchRange)
{
    // The two limits differ in height alone: a pitch view is raised to at least 5 midics, while a
    // value view keeps small heights down to 0.
    struct Case { juce::Rectangle<float> in, pitchView, valueView; };

    // The start is fitted to the span once that lies within 3 to 3600 s. With 20 s the latest
    // start is 3600 - 20 = 3580; 5000 s become 3600, which leaves 0 as the start. An infinite
    // start means as late as possible, an infinite height counts as 0.
    const Case cases[] = {
        { { 10.0f, 40.0f, 20.0f, 30.0f }, { 10.0f, 40.0f, 20.0f, 30.0f }, { 10.0f, 40.0f, 20.0f, 30.0f } },
        { { 10.0f, 40.0f, 1.0f, 2.0f },   { 10.0f, 40.0f, 3.0f, 5.0f },   { 10.0f, 40.0f, 3.0f, 2.0f } },
        { { -4.0f, -1.0f, 5000.0f, 500.0f }, { 0.0f, 0.0f, 3600.0f, 500.0f }, { 0.0f, 0.0f, 3600.0f, 500.0f } },
        { { notANumber, notANumber, notANumber, notANumber },     { 0.0f, 0.0f, 3.0f, 5.0f },     { 0.0f, 0.0f, 3.0f, 0.0f } },
        { { inf, 50.0f, inf, inf },       { 0.0f, 50.0f, 3600.0f, 5.0f }, { 0.0f, 50.0f, 3600.0f, 0.0f } },
        { { 20.0f, 0.25f, 10.0f, 0.5f },  { 20.0f, 0.25f, 10.0f, 5.0f },  { 20.0f, 0.25f, 10.0f, 0.5f } },
        // Views end at the end of the time axis at the latest, keeping their span.
        { { 3590.0f, 40.0f, 20.0f, 30.0f }, { 3580.0f, 40.0f, 20.0f, 30.0f }, { 3580.0f, 40.0f, 20.0f, 30.0f } },
        { { 3000.0f, 40.0f, 1000.0f, 30.0f }, { 2600.0f, 40.0f, 1000.0f, 30.0f }, { 2600.0f, 40.0f, 1000.0f, 30.0f } },
        { { inf, 40.0f, 10.0f, 30.0f },   { 3590.0f, 40.0f, 10.0f, 30.0f }, { 3590.0f, 40.0f, 10.0f, 30.0f } },
    };

    for (auto& c : cases)
    {
        expectRect (CanvasView::limitPitchView (c.in), c.pitchView, "pitch view of " + c.in.toString().toStdString());
        expectRect (CanvasView::limitValueView (c.in), c.valueView, "value view of " + c.in.toString().toStdString());
    }
}

TEST (CanvasView, TheWholePieceViewSpansThePieceWithAOneSecondMargin)
{
    struct Case { double start, end; float x, width; };

    // A second is added at both ends, then the span is raised to at least 25 s and fitted to the
    // axis. For 3590 to 3600 the start would be 3589 and the end 3614, so the view moves back to
    // 3575.
    const Case cases[] = {
        { 0.0, 0.0, 0.0f, 25.0f },          // an empty project
        { 10.0, 40.0, 9.0f, 32.0f },        // 9 s to 41 s
        { 0.0, 100.0, 0.0f, 101.0f },
        { 1000.0, 1010.0, 999.0f, 25.0f },  // the piece's span, not its end
        { 3590.0, 3600.0, 3575.0f, 25.0f }, // ends on the time axis
        { 0.0, 5000.0, 0.0f, 3600.0f },
    };

    for (auto& c : cases)
        expectRect (CanvasView::wholePieceView (c.start, c.end),
                    { c.x, CanvasView::lowestMidics, c.width, CanvasView::highestMidics - CanvasView::lowestMidics },
                    std::to_string (c.start) + " to " + std::to_string (c.end));
}

TEST (CanvasView, WheelZoomScalesAboutThePivotAndPanningStopsAtTheLimits)
{
    const juce::Rectangle<float> view { 100.0f, 40.0f, 20.0f, 30.0f };

    // One step of 0.2 about 110 s: 20 s become 16 s, the pivot stays.
    const auto zoomed = CanvasView::zoomAbout (view, { 110.0f, 55.0f }, 0.8f, 0.8f, CanvasView::lowestMidics, CanvasView::highestMidics);
    // The distance from the pivot to the lower edges shrinks by 0.8: 110 - 10 × 0.8 = 102 and 55 -
    // 15 × 0.8 = 43.
    expectRect (zoomed, { 102.0f, 43.0f, 16.0f, 24.0f }, "zoom in");

    // The pitch range is cut to the limits before scaling.
    const auto wide = CanvasView::zoomAbout ({ 0.0f, 0.0f, 20.0f, 200.0f }, { 10.0f, 60.0f }, 1.0f, 1.0f,
                                             CanvasView::lowestMidics, CanvasView::highestMidics);
    expectRect (wide, { 0.0f, CanvasView::lowestMidics, 20.0f, CanvasView::highestMidics - CanvasView::lowestMidics }, "cut");

    // Panning: 1000 × 400 pixels over 20 s and 30 midics (20 ms and 0.075 midics a pixel).
    const CanvasView canvas (view, 1000, 400);

    // The anchor is the time and pitch that should come to lie under the pointer, which is in
    // pixels; x and y are the corner of the resulting view.
    struct Pan { juce::Point<float> anchor, pointer; float x, y; };

    const Pan pans[] = {
        { { 110.0f, 55.0f }, { 600.0f, 200.0f }, 98.0f, 40.0f },                   // 100 pixels right: 2 s earlier
        { { 110.0f, 55.0f }, { 500.0f, 100.0f }, 100.0f, 32.5f },                  // 100 pixels up: 7.5 midics lower
        { { 101.0f, 55.0f }, { 1.0e6f, 200.0f }, 0.0f, 40.0f },                    // not before 0
        { { 119.0f, 55.0f }, { -1.0e6f, 200.0f }, 3580.0f, 40.0f },                // not past 3600 − span
        { { 110.0f, 41.0f }, { 500.0f, 0.0f }, 100.0f, CanvasView::lowestMidics }, // not below the lowest pitch
        { { 110.0f, 69.0f }, { 500.0f, 400.0f }, 100.0f, CanvasView::highestMidics - 30.0f },
    };

    for (auto& p : pans)
    {
        const auto panned = canvas.pannedPitchView (p.anchor, p.pointer);
        EXPECT_NEAR (panned.getX(), p.x, 1e-3) << p.pointer.toString();
        EXPECT_NEAR (panned.getY(), p.y, 1e-3) << p.pointer.toString();
        // Exact, unlike the corner: a pan must not rescale the view, or tiny changes would add up
        // over a long drag.
        EXPECT_EQ (panned.getWidth(), view.getWidth());
        EXPECT_EQ (panned.getHeight(), view.getHeight());
    }

    // Without a width there are no seconds per pixel, so the view comes back whole, its pitch
    // range included.
    EXPECT_EQ (CanvasView (view, 0, 400).pannedPitchView ({ 110.0f, 55.0f }, { 0.0f, 0.0f }), view);
    EXPECT_NEAR (canvas.pannedInTime (110.0f, 600.0f).getX(), 98.0f, 1e-3);
}
