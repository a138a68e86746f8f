/*
 * Paints a marker and turns dragging it sideways into scrubbing. A press sets the player to
 * scrubbing; each drag step moves the component, reads the time at its left edge and hands that
 * one time to the parent area and then to the player; the release sets the player to stopped.
 * Parent and player are looked up anew on each event, and a missing player is skipped.
 */
#include "canvas/PlayheadStartTimeDragger.h"

#include "app/AppServices.h"
#include "canvas/DisplayArea.h"
#include "engine/SoundsPlayer.h"

PlayheadStartTimeDragger::PlayheadStartTimeDragger()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void PlayheadStartTimeDragger::paint (juce::Graphics& g)
{
    const auto parentHeight = (float) (getParentComponent() != nullptr ? getParentComponent()->getHeight() : getHeight());
    const auto flagW = (float) flagWidth, flagH = (float) flagHeight;

    // Flag and bar share one path filled once, so the pixels where they overlap are not tinted
    // twice by the translucent colour.
    juce::Path marker;
    marker.addRectangle (0.0f, parentHeight - flagH, flagW, flagH);
    marker.addRectangle (0.0f, 0.0f, 3.0f, parentHeight);
    g.setColour (juce::Colours::orangered.withAlpha (0.75f));
    g.fillPath (marker);

    juce::Path arrow;
    arrow.addTriangle (0.0f, parentHeight - flagH, 0.0f, parentHeight, flagW, parentHeight - flagH / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (arrow);
}

// At 30 pixels wide, 15 must stay inside the parent, so x runs from -15 to the parent's width
// minus 15.
void PlayheadStartTimeDragger::resized()
{
    // Upright, and with its left edge from half a flag before the area's left
    // edge to half a flag before its right edge.
    constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth() - flagWidth / 2,
                                           getHeight(), getWidth() - flagWidth / 2);
}

bool PlayheadStartTimeDragger::hitTest (int x, int y)
{
    const bool onBar = x >= 0 && x < barWidth;
    const bool onFlag = x >= 0 && x < flagWidth && y >= getHeight() - flagHeight && y < getHeight();
    return onBar || onFlag;
}

float PlayheadStartTimeDragger::timeAtLeftEdge (int x) const
{
    auto* area = dynamic_cast<DisplayArea*> (getParentComponent());

    if (area == nullptr)
        return 0.0f;

    // The marker may stand half a flag before the view's start; at the very
    // start of the piece that is still 0.
    return std::max (0.0f, area->getView().xToTime ((float) x));
}

void PlayheadStartTimeDragger::mouseDown (const juce::MouseEvent&)
{
    if (auto* player = getSoundsPlayer())
        player->setState (SoundsPlayer::scrubbing);
}

void PlayheadStartTimeDragger::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, &constrainer);

    auto* area = dynamic_cast<DisplayArea*> (getParentComponent());

    if (area == nullptr)
        return;

    // Read after the drag, so the time follows the constrained position and not the mouse, which
    // may be far outside the area.
    const float t = timeAtLeftEdge (getX());
    area->setPlayheadStartTime (t);

    if (auto* player = getSoundsPlayer())
        player->setPlayheadPosition ((double) t);
}

void PlayheadStartTimeDragger::mouseUp (const juce::MouseEvent&)
{
    if (auto* player = getSoundsPlayer())
        player->setState (SoundsPlayer::stopped);
}
