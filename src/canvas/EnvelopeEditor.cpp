/*
 * Draws an envelope as a curve and lets the mouse add, move and remove its points. The conversions
 * between time, value and pixels sit in CurveGeometry, a snapshot of size, margin, value range and
 * envelope, so painting and hit testing agree. Mouse edits go straight to the envelope, whose
 * change messages come back here as repaints; the editor sends its own change message when a press
 * or double click ends. draggedPointIndex links the press to the drags after it and is -1 when no
 * point is held.
 */
#include "canvas/EnvelopeEditor.h"

#include "app/AppServices.h"

namespace
{
/** Limits v to the span between a and b, whichever way round they are; NaN gives the lower end. */
template <typename T>
T clampBetween (T v, T a, T b)
{
    // Callers may pass the ends in reverse: with a margin of 10 and a width of 15, the range from
    // m to w - m runs from 10 to 5 and is taken as 5 to 10.
    const T lo = std::min (a, b), hi = std::max (a, b);
    return v >= lo ? (v <= hi ? v : hi) : lo;
}
} // namespace

// With transparent points, only the green outline of each handle is visible.
EnvelopeEditor::EnvelopeEditor() : EnvelopeEditor (juce::Colours::transparentBlack)
{
}

EnvelopeEditor::EnvelopeEditor (juce::Colour colourOfPoints) : pointColour (colourOfPoints)
{
    setOpaque (false);
}

EnvelopeEditor::~EnvelopeEditor()
{
    // Otherwise the envelope would keep a listener pointer to a destroyed editor.
    if (auto* env = envelope.get())
        env->removeChangeListener (this);
}

void EnvelopeEditor::setEnvelope (EnvelopeType* newEnvelope)
{
    // Has to happen before the assignment, while the old envelope can still be reached. Passing
    // null just detaches the editor.
    if (auto* env = envelope.get())
        env->removeChangeListener (this);

    envelope = newEnvelope;

    if (newEnvelope != nullptr)
        newEnvelope->addChangeListener (this);
}

void EnvelopeEditor::setReadOnly (bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    repaint();
}

// Takes effect at the next paint or conversion, as no repaint is asked for here. A maximum below
// the minimum is accepted and turns the curve upside down.
void EnvelopeEditor::setValueRange (float minimum, float maximum)
{
    minValue = minimum;
    maxValue = maximum;
}

void EnvelopeEditor::setLineColour (juce::Colour colour)
{
    lineColour = colour;
}

//==============================================================================
float EnvelopeEditor::CurveGeometry::lastX() const
{
    return envelope != nullptr ? (float) envelope->getLastX() : 0.0f;
}

float EnvelopeEditor::CurveGeometry::timeToX (double time) const
{
    const float m = margin, w = width;
    const float last = lastX();

    // Without a positive length there is no time scale to divide by, so every time falls on the
    // left margin.
    if (last <= 0.0f)
        return m;

    // With width 220, margin 10 and a last time of 8, time 2 lands at 200 * 0.25 + 10 = 60.
    return clampBetween ((w - 2.0f * m) * ((float) time / last) + m, m, w - m);
}

double EnvelopeEditor::CurveGeometry::xToTime (float x) const
{
    const float m = margin, w = width;
    const float last = lastX();

    if (last <= 0.0f || w - 2.0f * m <= 0.0f)
        return 0.0;

    // The inverse of timeToX: with the same numbers, x = 60 gives 50 * 8 / 200 = 2. Positions in
    // the margins give 0 or the last time.
    return (double) clampBetween ((x - m) * last / (w - 2.0f * m), 0.0f, last);
}

float EnvelopeEditor::CurveGeometry::valueToY (double value) const
{
    const float m = margin, h = height;

    // Equal limits would divide by zero below; the top margin is returned instead.
    if (envelope == nullptr || minValue == maxValue)
        return m;

    // The factor m - (h - m) is negative in a component taller than its margins, which makes
    // larger values go up. With height 100, margin 10 and range 0 to 1, the value 0.75 gives 0.75
    // * -80 + 90 = 30.
    const double y = (value - minValue) * (double) (m - (h - m)) / (maxValue - minValue) + (double) (h - m);
    return clampBetween ((float) y, m, h - m);
}

double EnvelopeEditor::CurveGeometry::yToValue (float y) const
{
    const float m = margin, h = height;

    // A height of exactly two margins would make the divisor below zero.
    if (m - (h - m) == 0.0f)
        return minValue;

    // Undoes valueToY: y = 30 in the same example gives (30 - 90) / -80 = 0.75.
    const double v = minValue + (double) (y - (h - m)) * (maxValue - minValue) / (double) (m - (h - m));
    return clampBetween (v, minValue, maxValue);
}

// The clip range shortens only the sampled curve of mode 2; the other modes go through all points.
// An unknown mode yields an empty path.
juce::Path EnvelopeEditor::CurveGeometry::buildCurve (juce::Range<float> visibleX) const
{
    juce::Path path;
    auto* env = envelope;

    if (env == nullptr)
        return path;

    const float m = margin, w = width;
    const float last = lastX();
    const auto& points = env->getPoints();

    switch (env->getInterpolation())
    {
        case 0:
        {
            // Steps: each value is held until the next point's x, then the line jumps vertically.
            // Heights are cut to whole pixels, and the last value runs on to the right margin.
            float y = (float) (int) valueToY (env->getValueAt (0.0));
            path.startNewSubPath (m, y);

            for (auto& p : points)
            {
                const float x = timeToX (p.x);
                path.lineTo (x, y);
                y = (float) (int) valueToY (p.y);
                path.lineTo (x, y);
            }

            path.lineTo (w - m, y);
            break;
        }

        case 1:
            path.startNewSubPath (m, valueToY (env->getValueAt (0.0)));

            for (auto& p : points)
                path.lineTo (timeToX (p.x), valueToY (p.y));

            break;

        case 2:
        {
            // Sampled every 3 pixels, only where it shows (and one sample
            // beyond on each side): a curve over the whole hour is hundreds
            // of thousands of pixels wide when the view spans seconds.
            const double step = (double) last * 3.0 / (double) (w - 2.0f * m);

            // Catches a zero length and a width of two margins or less, where the step is zero,
            // negative or infinite and the loop could not work. Only a starting point is left.
            if (! (step > 0.0 && std::isfinite (step)))
            {
                path.startNewSubPath (m, valueToY (env->getValueAt (0.0)));
                break;
            }

            const double samples = std::floor ((double) last / step);
            double first = 0.0, end = samples;

            // An empty range asks for the whole curve.
            if (! visibleX.isEmpty())
            {
                first = juce::jlimit (0.0, samples, std::floor (xToTime (visibleX.getStart()) / step) - 1.0);
                end = juce::jlimit (first, samples, std::ceil (xToTime (visibleX.getEnd()) / step) + 1.0);
            }

            path.startNewSubPath (timeToX (first * step), valueToY (env->getValueAt (first * step)));

            // Times are computed from the sample number, not summed up, so samples stay at the
            // same times whichever part is visible and partly repainted pieces join.
            for (double k = first + 1.0; k <= end; k += 1.0)
            {
                const double t = k * step;
                path.lineTo (timeToX (t), valueToY (env->getValueAt (t)));
            }

            break;
        }

        default:
            break;
    }

    return path;
}

void EnvelopeEditor::CurveGeometry::paint (juce::Graphics& g, juce::Colour lineColour, juce::Colour pointColour,
                                           bool withPoints) const
{
    if (envelope == nullptr || lastX() <= 0.0f || ! hasRoomToDraw())
        return;

    g.setColour (lineColour);
    g.strokePath (buildCurve (g.getClipBounds().toFloat().getHorizontalRange()), juce::PathStrokeType (1.0f));

    if (! withPoints)
        return;

    // Drawn after the curve so that the handles cover the line. The offset of 5 centres each
    // 10-pixel circle on its point.
    for (auto& p : envelope->getPoints())
    {
        const juce::Rectangle<float> handle (timeToX (p.x) - 5.0f, valueToY (p.y) - 5.0f, 10.0f, 10.0f);
        g.setColour (pointColour);
        g.fillEllipse (handle);
        g.setColour (juce::Colours::green);
        g.drawEllipse (handle, 1.0f);
    }
}

EnvelopeEditor::CurveGeometry EnvelopeEditor::defaultGeometry (const EnvelopeType& env, int width, int height)
{
    return { &env, (float) width, (float) height, (float) defaultMargin, 0.0, 1.0 };
}

EnvelopeEditor::CurveGeometry EnvelopeEditor::getGeometry() const
{
    // Built anew on each call, so a changed size or range applies at once. It holds a plain
    // pointer to the envelope and is meant for immediate use.
    return { envelope.get(), (float) getWidth(), (float) getHeight(), (float) margin, minValue, maxValue };
}

float EnvelopeEditor::timeToX (double time) const   { return getGeometry().timeToX (time); }
double EnvelopeEditor::xToTime (float x) const      { return getGeometry().xToTime (x); }
float EnvelopeEditor::valueToY (double value) const { return getGeometry().valueToY (value); }
double EnvelopeEditor::yToValue (float y) const     { return getGeometry().yToValue (y); }

int EnvelopeEditor::getPointIndexAt (juce::Point<float> position) const
{
    auto* env = envelope.get();

    if (env == nullptr)
        return -1;

    const auto& points = env->getPoints();

    // Where handles overlap, the first point in the list wins. The distance has to be strictly
    // less than pointSize.
    for (int i = 0; i < points.size(); ++i)
    {
        const juce::Point<float> p (timeToX (points.getReference (i).x), valueToY (points.getReference (i).y));

        if (p.getDistanceFrom (position) < (float) pointSize)
            return i;
    }

    return -1;
}

//==============================================================================
void EnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    // The right button asks the curve's owner for its menu; it edits nothing.
    if (e.mods.isRightButtonDown())
    {
        // Ensures that a drag with the right button moves no point.
        draggedPointIndex = -1;

        // The event is converted to the owner's coordinates, because its mouseDown reads positions
        // relative to itself.
        if (auto* owner = getParentComponent())
            owner->mouseDown (e.getEventRelativeTo (owner));

        return;
    }

    if (getToolMode() == 0)
        readOnly = false;

    auto* env = envelope.get();

    if (env == nullptr || readOnly || ! hasRoomToDraw())
        return;

    draggedPointIndex = getPointIndexAt (e.position);

    if (draggedPointIndex >= 0)
    {
        // Ctrl-click deletes. The index is cleared because it could now refer to a different
        // point, which the next drag would move.
        if (e.mods.isCtrlDown())
        {
            env->removePoint (draggedPointIndex);
            draggedPointIndex = -1;
        }

        toFront (false);
        repaint();
        return;
    }

    const double t = xToTime (e.position.x);
    const double v = env->getValueAt (t);

    // A press close enough to the bare line adds a point at the curve's own value there, not at
    // the pointer's. The returned index is kept so the same drag can move the new point.
    if (std::abs (valueToY (v) - e.position.y) < (float) (pointSize / 2))
    {
        draggedPointIndex = env->addPoint (t, v);
        repaint();
    }
}

void EnvelopeEditor::mouseDrag (const juce::MouseEvent& e)
{
    auto* env = envelope.get();

    if (env == nullptr || readOnly || draggedPointIndex < 0 || ! hasRoomToDraw())
        return;

    // Both conversions limit their result, so dragging outside the component holds the point
    // within the time and value range.
    env->movePoint (draggedPointIndex, xToTime (e.position.x), yToValue (e.position.y));
    repaint();
}

void EnvelopeEditor::mouseUp (const juce::MouseEvent&)
{
    draggedPointIndex = -1;
    // Sent on every release, even if nothing was edited. Listeners to the editor thus hear of a
    // drag once, at its end.
    sendChangeMessage();
}

void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* env = envelope.get();

    if (env == nullptr || readOnly || ! hasRoomToDraw())
        return;

    // Looks the point up afresh, since a release clears draggedPointIndex.
    const int index = getPointIndexAt (e.position);

    if (index >= 0)
        env->removePoint (index);

    repaint();
    sendChangeMessage();
}

bool EnvelopeEditor::hitTest (int x, int y)
{
    auto* env = envelope.get();

    // Between margins that leave no room there is nothing to point at.
    if (readOnly || env == nullptr || ! hasRoomToDraw())
        return false;

    // Only a narrow band above and below the curve takes the mouse; elsewhere, clicks go to
    // whatever lies behind the editor. With a pointSize of 10, for example, the band would reach
    // just under 5 pixels each way.
    const double v = env->getValueAt (xToTime ((float) x));
    return std::abs (valueToY (v) - (float) y) < (float) (pointSize / 2);
}

//==============================================================================
void EnvelopeEditor::paint (juce::Graphics& g)
{
    getGeometry().paint (g, lineColour, pointColour, ! readOnly);
}

juce::String EnvelopeEditor::getTooltip()
{
    // A parameter curve's editor names its curve; the parameter curve component
    // answers that through its own tooltip.
    if (auto* parent = dynamic_cast<juce::TooltipClient*> (getParentComponent()))
        return parent->getTooltip();

    // A gesture's curve has nothing to name.
    return {};
}

// Called for the envelope registered in setEnvelope, so edits made elsewhere show here too.
void EnvelopeEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
