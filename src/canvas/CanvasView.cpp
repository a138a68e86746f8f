/*
 * Maps between canvas pixels and real units, and computes the rectangles that zooming, panning and
 * whole-piece views ask for. Nothing here changes a view: each function returns a new value, and
 * the caller decides whether to adopt it. Panning builds on the pixel conversions, while zoomAbout
 * leaves its result unlimited, so it has to pass through limitPitchView or limitValueView before
 * being shown.
 */
#include "canvas/CanvasView.h"

#include <cmath>
#include <limits>

namespace
{
/** v, or lowest when v is below it or not a number. */
float atLeast (float v, float lowest) noexcept
{
    return v >= lowest ? v : lowest;
}

/** v, or highest when v is above it. */
float atMost (float v, float highest) noexcept
{
    // Not-a-number fails the comparison and so comes out as highest.
    return v <= highest ? v : highest;
}

/** Truncation toward zero that stays defined for any float: pixels far
    outside a canvas are still far outside it. */
int truncateToPixel (float v) noexcept
{
    // Well inside the range of int, so the cast below cannot overflow.
    constexpr float limit = 1.0e9f;

    // Only not-a-number differs from itself; it has to go before the clamp, which would let it
    // through to an undefined cast.
    if (! (v == v))
        return 0;

    return (int) std::trunc (juce::jlimit (-limit, limit, v));
}
} // namespace

float CanvasView::xToTime (float x) const noexcept
{
    if (width <= 0)
        return 0.0f;

    return getStart() + getSpan() * x / (float) width;
}

float CanvasView::yToValue (float y) const noexcept
{
    if (height <= 0)
        return 0.0f;

    // Row 0 is the top value and row height the lowest: with values 4000 to 8000 on 400 pixels, y
    // = 100 gives 8000 - 4000 * 100 / 400 = 7000.
    return getTop() - realBounds.getHeight() * y / (float) height;
}

int CanvasView::timeToX (float seconds) const noexcept
{
    if (! (getSpan() > 0.0f))
        return 0;

    return truncateToPixel ((seconds - getStart()) * (float) width / getSpan());
}

int CanvasView::valueToY (float value) const noexcept
{
    if (! (realBounds.getHeight() > 0.0f))
        return 0;

    // Numerator and divisor are both negative for a visible value, so the row is positive: 7000 in
    // a view of 4000 to 8000 on 400 pixels gives -1000 * 400 / -4000 = 100.
    return truncateToPixel ((value - getTop()) * (float) height / (getLowest() - getTop()));
}

juce::Point<float> CanvasView::pixelToReal (juce::Point<float> pixel) const noexcept
{
    return { xToTime (pixel.x), yToValue (pixel.y) };
}

juce::Point<int> CanvasView::realToPixel (juce::Point<float> real) const noexcept
{
    return { timeToX (real.x), valueToY (real.y) };
}

//==============================================================================
juce::Rectangle<float> CanvasView::limitValueView (juce::Rectangle<float> r) noexcept
{
    // The span is settled first because the latest allowed start depends on it: a start of 3590
    // with a span of 100 moves back to 3500.
    const float w = atMost (atLeast (r.getWidth(), minimumTimeSpan), timeAxisEnd);

    // The view ends at the end of the time axis at the latest: a view zoomed
    // out or moved past it shows the same span, ending there.
    const float x = atMost (atLeast (r.getX(), 0.0f), timeAxisEnd - w);
    const float y = atLeast (r.getY(), 0.0f);
    const float h = std::isfinite (r.getHeight()) ? r.getHeight() : 0.0f;

    return { std::isfinite (x) ? x : 0.0f, std::isfinite (y) ? y : 0.0f, w, h };
}

juce::Rectangle<float> CanvasView::limitPitchView (juce::Rectangle<float> r) noexcept
{
    auto limited = limitValueView (r);
    return limited.withHeight (atLeast (limited.getHeight(), minimumPitchSpan));
}

juce::Range<float> CanvasView::wholePieceTime (double start, double end) noexcept
{
    if (! std::isfinite (start)) start = 0.0;
    if (! std::isfinite (end))   end = start;

    // The span of the piece, not its end: a piece far along the time axis
    // still fills the view.
    float from = atLeast ((float) start - 1.0f, 0.0f);
    // A piece from 100 to 110 s starts its view at 99 and needs 12 s, which is widened to 25,
    // giving 99 to 124.
    const float span = juce::jlimit (minimumPieceSpan, timeAxisEnd, (float) end + 1.0f - from);

    // Widening can run past the axis: a piece from 3595 to 3600 s would show 3594 to 3619, so the
    // start moves back to 3575.
    if (from + span > timeAxisEnd)
        from = atLeast (timeAxisEnd - span, 0.0f);

    return { from, from + span };
}

juce::Rectangle<float> CanvasView::wholePieceView (double start, double end) noexcept
{
    const auto time = wholePieceTime (start, end);
    return limitPitchView ({ time.getStart(), lowestMidics, time.getLength(), highestMidics - lowestMidics });
}

juce::Rectangle<float> CanvasView::zoomAbout (juce::Rectangle<float> r, juce::Point<float> pivot,
                                              float factorX, float factorY,
                                              float lowestY, float highestY) noexcept
{
    const float low = juce::jlimit (lowestY, highestY, r.getY());
    const float top = juce::jlimit (lowestY, highestY, r.getBottom());

    const auto scale = juce::AffineTransform::scale (factorX, factorY, pivot.x, pivot.y);
    const auto a = juce::Point<float> (r.getX(), low).transformedBy (scale);
    const auto b = juce::Point<float> (r.getRight(), top).transformedBy (scale);

    // A negative factor swaps the corners; taking the smaller coordinate and the absolute distance
    // still gives a rectangle with a non-negative size.
    return { std::min (a.x, b.x), std::min (a.y, b.y), std::abs (b.x - a.x), std::abs (b.y - a.y) };
}

juce::Rectangle<float> CanvasView::pannedWithin (juce::Point<float> anchor, juce::Point<float> pointer,
                                                 float lowestY, float highestY) const noexcept
{
    if (width <= 0 || height <= 0 || ! (getSpan() > 0.0f) || ! (realBounds.getHeight() > 0.0f))
        return realBounds;

    const auto under = pixelToReal (pointer);
    // How far the view must move, not the pointer: with the anchor at 12 s and the pointer over 10
    // s, the view starts 2 s later and 12 s lies under the pointer.
    const float dt = anchor.x - under.x;
    const float dy = anchor.y - under.y;

    if (dt == 0.0f && dy == 0.0f)
        return realBounds;

    const float start = std::min (timeAxisEnd - getSpan(), std::max (getStart() + dt, 0.0f));
    // The lower limit is applied last, so it wins when the view is taller than the allowed range.
    const float lowest = atLeast (std::min (getLowest() + dy, highestY - realBounds.getHeight()), lowestY);

    return realBounds.withPosition (start, lowest);
}

juce::Rectangle<float> CanvasView::pannedPitchView (juce::Point<float> anchor, juce::Point<float> pointer) const noexcept
{
    return pannedWithin (anchor, pointer, lowestMidics, highestMidics);
}

juce::Rectangle<float> CanvasView::pannedValueView (juce::Point<float> anchor, juce::Point<float> pointer) const noexcept
{
    return pannedWithin (anchor, pointer, 0.0f, 1.0f);
}

juce::Rectangle<float> CanvasView::pannedInTime (float anchorTime, float pointerX) const noexcept
{
    const float start = getStart() + anchorTime - xToTime (pointerX);
    return realBounds.withX (atLeast (std::min (start, timeAxisEnd - getSpan()), 0.0f));
}
