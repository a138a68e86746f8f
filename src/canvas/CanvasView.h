#pragma once

#include "model/AudioMediator.h"

#include <juce_graphics/juce_graphics.h>

/**
    What one canvas of the drawing area shows: its visible rectangle in real
    units (x the start time in seconds, y the lowest visible value, width the
    time span, height the value span; the value is a pitch in midics on the
    gesture canvas and a normalised parameter value on the parameter strip)
    and its size in pixels, with the conversions between the two.

    All canvases convert the same way, in single precision: y grows downwards,
    so the top edge shows the highest value; pixel results are truncated
    toward zero; a canvas or a rectangle without size converts to 0 instead of
    dividing by zero.

    Also the rules every view change follows (the limits of the time axis and
    of the pitch range, the view of the whole piece, wheel zooming and
    panning), as plain functions that tests call without a window.
*/
struct CanvasView
{
    /** The time axis: 0 to 3600 s, spans between 3 s and the whole axis. */
    static constexpr float timeAxisEnd = 3600.0f;
    static constexpr float minimumTimeSpan = 3.0f;

    /** The narrowest pitch span a pitch view shows, in midics. */
    static constexpr float minimumPitchSpan = 5.0f;

    /** The pitch limits of the canvases, in midics: 50 Hz and 2000 Hz. */
    static constexpr float lowestMidics = AudioMediator::lowestMidics;
    static constexpr float highestMidics = AudioMediator::highestMidics;

    /** The narrowest view of the whole piece, in seconds. */
    static constexpr float minimumPieceSpan = 25.0f;

    juce::Rectangle<float> realBounds;
    int width = 0, height = 0;

    CanvasView() = default;
    CanvasView (juce::Rectangle<float> visible, int widthInPixels, int heightInPixels)
        : realBounds (visible), width (widthInPixels), height (heightInPixels) {}

    float getStart() const noexcept { return realBounds.getX(); }
    float getSpan() const noexcept { return realBounds.getWidth(); }
    float getLowest() const noexcept { return realBounds.getY(); }
    float getTop() const noexcept { return realBounds.getY() + realBounds.getHeight(); }

    /** Pixel x to seconds; 0 when the canvas has no width. */
    float xToTime (float x) const noexcept;

    /** Pixel y to value (midics); 0 when the canvas has no height. */
    float yToValue (float y) const noexcept;

    /** Seconds to pixel x; 0 when the span is not positive. */
    int timeToX (float seconds) const noexcept;

    /** Value (midics) to pixel y; 0 when the value span is not positive. */
    int valueToY (float value) const noexcept;

    /** (seconds, value) under a pixel position. */
    juce::Point<float> pixelToReal (juce::Point<float> pixel) const noexcept;

    /** The pixel position of (seconds, value). */
    juce::Point<int> realToPixel (juce::Point<float> real) const noexcept;

    //==============================================================================
    /** A rectangle brought inside the limits of the drawing area's and the
        gesture canvas's views: start and lowest pitch not below 0, time span
        3 s to 3600 s, the view ending at 3600 s at the latest (the span kept,
        the start moved back), pitch span at least 5 midics. A value that is
        not a number takes the limit it misses. */
    static juce::Rectangle<float> limitPitchView (juce::Rectangle<float> r) noexcept;

    /** The same for the parameter strip, whose value span has no minimum. */
    static juce::Rectangle<float> limitValueView (juce::Rectangle<float> r) noexcept;

    /** The time range that shows the whole piece, from the earliest start to
        the latest end of its gestures (both 0 without gestures): one second of
        margin on each side, at least 25 s, starting at 0 at the earliest and
        ending on the time axis when the piece allows it. */
    static juce::Range<float> wholePieceTime (double start, double end) noexcept;

    /** The whole piece over the full pitch range (the pitch view's limits applied). */
    static juce::Rectangle<float> wholePieceView (double start, double end) noexcept;

    /** The rectangle spanned by two corners of r scaled by factorX and factorY
        about pivot, each corner's y first brought into [lowestY, highestY]. */
    static juce::Rectangle<float> zoomAbout (juce::Rectangle<float> r, juce::Point<float> pivot,
                                             float factorX, float factorY,
                                             float lowestY, float highestY) noexcept;

    /** The view moved so that anchor (seconds, midics) lies under the pointer
        (pixels): start kept in [0, 3600 − span], lowest pitch at most the top
        pitch limit minus the span and at least the lowest pitch limit. The
        same view when the canvas or the view has no size or nothing moves. */
    juce::Rectangle<float> pannedPitchView (juce::Point<float> anchor, juce::Point<float> pointer) const noexcept;

    /** The parameter strip's form of pannedPitchView: anchor is (seconds,
        value), and the lowest value stays within [0, 1] and at most 1 − the
        value span. */
    juce::Rectangle<float> pannedValueView (juce::Point<float> anchor, juce::Point<float> pointer) const noexcept;

    /** The view moved so that anchor (seconds, value) lies under the pointer
        (pixels): start kept in [0, 3600 − span], lowest value at most
        highestY minus the value span and at least lowestY. */
    juce::Rectangle<float> pannedWithin (juce::Point<float> anchor, juce::Point<float> pointer,
                                         float lowestY, float highestY) const noexcept;

    /** The view moved in time only, so that anchorTime lies under pixel x:
        start kept in [0, 3600 − span]. */
    juce::Rectangle<float> pannedInTime (float anchorTime, float pointerX) const noexcept;
};
