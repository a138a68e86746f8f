/*
 * Turns pointer, wheel, key and drop input on the strip into changes of one visible rectangle,
 * realBounds, from which painting and curve placement are derived. User navigation ends in
 * showView, which limits and stores the rectangle and then passes its time range to the gesture
 * canvas; updateAllRealBoundsOfDisplayPluginParam is the inner step that changes the strip alone.
 * A press leaves an anchor in viewAnchors, drags read it to pan or zoom, and the release clears
 * it. Curves are placed again from a pending update after a view change, but directly on a resize.
 */
#include "canvas/DisplayPluginParam.h"

#include "app/AppServices.h"
#include "canvas/CanvasFont.h"
#include "canvas/DisplayArea.h"
#include "canvas/TimePitchGrid.h"
#include "engine/RealtimeList.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "pluginhost/TrackEditor.h"

namespace
{
// Gives 1, 0 or -1 by subtracting two comparisons: for -7 that is 0 - 1 = -1.
int signOf (int v) noexcept
{
    return (v > 0) - (v < 0);
}

/** A drop on the strip names a time but no pitch: the copies keep theirs. */
constexpr float keepPitch = -1.0f;
} // namespace

DisplayPluginParam::DisplayPluginParam()
{
    // An opaque component must cover its whole area, and paint does so with colour2, so the flag
    // depends on that colour's alpha.
    setOpaque (displaySettings.colour2.isOpaque());
    resetView();
}

DisplayPluginParam::~DisplayPluginParam()
{
    // A pending update would call updateCurveBounds on the strip, so it is dropped before the
    // members go.
    cancelPendingUpdate();
    chooser.close();
}

//==============================================================================
void DisplayPluginParam::updateAllRealBoundsOfDisplayPluginParam (const juce::Rectangle<float>& r)
{
    // Stored before the update is triggered, because the curves read this rectangle when they are
    // placed. Several changes before the next message-loop turn lead to one placement.
    realBounds = CanvasView::limitValueView (r);
    triggerAsyncUpdate();
    repaint();
}

void DisplayPluginParam::setTimeRange (float start, float span)
{
    updateAllRealBoundsOfDisplayPluginParam (realBounds.withX (start).withWidth (span));
}

DisplayGestures* DisplayPluginParam::findGestureCanvas() const
{
    if (auto* area = findParentComponentOfClass<DisplayArea>())
        return area->getDisplayGestures();

    return nullptr;
}

void DisplayPluginParam::showView (const juce::Rectangle<float>& r)
{
    // Comes first so that realBounds already holds the limited range when it is read for the
    // canvas below.
    updateAllRealBoundsOfDisplayPluginParam (r);

    // The gesture canvas leads the time axis: it takes the strip's time range,
    // keeps its pitches, and hands the range (within its own limits, which are
    // the strip's in time) to the drawing area and back to this strip.
    if (auto* canvas = findGestureCanvas())
        canvas->updateAllRealBoundsOfDisplayGestures (canvas->getRealBounds().withX (realBounds.getX())
                                                                             .withWidth (realBounds.getWidth()));
}

void DisplayPluginParam::resetView()
{
    // Both times stay 0 when there is no player, and wholePieceTime then chooses the range from an
    // empty piece.
    double start = 0.0, end = 0.0;

    if (auto* player = getSoundsPlayer())
        player->getStartAndEndTimes (start, end);

    const auto time = CanvasView::wholePieceTime (start, end);
    updateAllRealBoundsOfDisplayPluginParam ({ time.getStart(), 0.0f, time.getLength(), 1.0f });
}

void DisplayPluginParam::panView (juce::Point<float> anchor, juce::Point<float> pointer)
{
    const auto panned = getView().pannedValueView (anchor, pointer);

    // A pan that changes nothing, such as one held at a limit, causes no update of the three
    // views.
    if (panned != realBounds)
        showView (panned);
}

// Works with two anchors: the first is the press, the second the latest zoom position. The press
// point keeps its relative place in the view while the span around it changes.
void DisplayPluginParam::zoomTo (juce::Point<int> pointer, int dx, int dy)
{
    const auto at = pointer.toFloat();

    if (viewAnchors.size() == 1)
    {
        // The first step also records on which side of the press the drag began; later steps zoom
        // only while dx has that same sign.
        viewAnchors.add (new ViewAnchor { at, getView().pixelToReal (at) });
        dragSideX = signOf (dx);
        dragSideY = signOf (dy);
        return;
    }

    // Back across the press point horizontally: no zoom until the pointer returns.
    if (viewAnchors.size() != 2 || signOf (dx) != dragSideX)
        return;

    auto& latest = *viewAnchors[1];
    // An unchanged coordinate keeps the previous direction, so a purely vertical move does not
    // turn a narrowing zoom into a widening one.
    movingRight = at.x > latest.pixel.x ? 1 : at.x < latest.pixel.x ? 0 : movingRight;
    movingDown = at.y > latest.pixel.y ? 1 : at.y < latest.pixel.y ? 0 : movingDown;
    latest.pixel = at;

    const auto pressed = viewAnchors.getFirst()->timePitch;
    const float w = realBounds.getWidth(), h = realBounds.getHeight();
    // The pressed time's share of the current view, 0 at the left edge and 1 at the right.
    const float relX = (pressed.x - realBounds.getX()) / w;
    const float relY = h != 0.0f ? (pressed.y - realBounds.getY()) / h : 0.0f;

    // 0.002 s of span per pixel from the press, narrower while moving right.
    const float change = 0.002f * (float) dragSideX * (float) dx;
    // The whole distance from the press is applied to the current span on each event, so the zoom
    // builds up over a drag. For example, with a 40 s view and the pointer 100 pixels right of the
    // press, change is 0.2 and the span becomes 39.8 s while moving right, or 40.2 s while moving
    // back left.
    float span = movingRight == 1 ? w - change : w + change;
    span = span < 1.0f ? 1.0f : std::min (span, 10.0f * timeSpanAtPress);

    // Solves for the start that leaves the pressed time at relX. With a view from 20 s spanning 40
    // s and a press at 30 s, relX is 0.25; a new span of 39.8 s gives 30 - 9.95 = 20.05 s.
    const float start = juce::jlimit (0.0f, CanvasView::timeAxisEnd, pressed.x - relX * span);
    // The value span shown is set to 1 in any case. When the view already covers 0 to 1, relY
    // equals pressed.y and the lowest value stays 0.
    const float lowest = juce::jlimit (0.0f, 1.0f, pressed.y - relY);

    showView ({ start, lowest, span, 1.0f });
}

void DisplayPluginParam::zoomInTime (float pointerX, float deltaY)
{
    // The pivot is taken from the view before the zoom, so the time under the pointer is the fixed
    // point. A deltaY of 0.1 gives a time factor of 0.9, turning 20 s into 18 s; a negative deltaY
    // widens the span.
    const auto view = getView();
    const auto pivot = juce::Point<float> (view.xToTime (pointerX), 0.0f);

    showView (CanvasView::zoomAbout (realBounds, pivot, 1.0f - deltaY, 1.0f, 0.0f, 1.0f));
}

void DisplayPluginParam::updateCurveBounds()
{
    // The list covers the project's curves, so those that are not children of this strip are
    // skipped.
    if (auto* curves = getParamEnvelopeEditors())
        for (auto* curve : curves->getItems())
            if (curve->getParentComponent() == this)
                curve->updateBounds();
}

void DisplayPluginParam::resized()
{
    updateCurveBounds();
}

// Can run many times as parents change; the null test keeps the strip to one tooltip window.
void DisplayPluginParam::parentHierarchyChanged()
{
    // The tooltip window follows the pointer over every window of the program;
    // it only exists once the strip is on a screen that has a pointer.
    if (tooltipWindow == nullptr && getPeer() != nullptr)
        tooltipWindow = std::make_unique<TipWindow>();
}

juce::String DisplayPluginParam::TipWindow::getTipFor (juce::Component& component)
{
    // An empty text means no floating tip. The test covers an editor itself and anything nested
    // inside one.
    if (dynamic_cast<TrackEditor*> (&component) != nullptr || component.findParentComponentOfClass<TrackEditor>() != nullptr)
        return {};

    return juce::TooltipWindow::getTipFor (component);
}

//==============================================================================
juce::PopupMenu DisplayPluginParam::createPopupMenu()
{
    juce::PopupMenu menu;
    menu.addItem (listOfPluginParametersItem, TRANS ("List Of Plugin Parameters"), true, false);
    return menu;
}

void DisplayPluginParam::showPopupMenu()
{
    popupMenu = std::make_unique<juce::PopupMenu> (createPopupMenu());
    // The call returns at once and the strip may be deleted while the menu is open, hence the safe
    // pointer. Dismissing the menu yields 0, which matches no item.
    popupMenu->showMenuAsync (juce::PopupMenu::Options(),
                              [safeThis = juce::Component::SafePointer<DisplayPluginParam> (this)] (int chosen) {
                                  if (safeThis != nullptr && chosen == listOfPluginParametersItem)
                                      safeThis->openParamPluginChooser();
                              });
}

void DisplayPluginParam::openParamPluginChooser()
{
    if (auto* mediator = getAudioMediator())
        chooser.open (mediator->getTracksTree());
}

//==============================================================================
void DisplayPluginParam::paint (juce::Graphics& g)
{
    const auto view = getView();

    // The fill has to come first, as it would cover the frame, grid and playhead. Child components
    // are painted after this method, which puts the curves on top.
    g.fillAll (displaySettings.colour2);

    if (isDragOver)
    {
        g.setColour (juce::Colours::red);
        g.drawRect (getLocalBounds(), 3);
    }

    g.setFont (CanvasFont::getLabelFont());

    // The labels in the gesture canvas's colour: the lines' own dark colour
    // would leave them unreadable on the strip's background.
    if (displaySettings.gridFlag2)
    {
        // The start marker's span is known only to a drawing area that is the direct parent;
        // otherwise an empty range is passed.
        const auto* area = dynamic_cast<const DisplayArea*> (getParentComponent());
        TimePitchGrid::paintTimeGrid (g, view, displaySettings, displaySettings.colour4, displaySettings.colour5,
                                      area != nullptr ? area->getStartMarkerSpanOver (*this) : juce::Range<int>());
    }

    g.setColour (juce::Colours::orange);
    g.drawVerticalLine (view.timeToX (playheadPosition), 0.0f, (float) getHeight());
}

//==============================================================================
void DisplayPluginParam::mouseDown (const juce::MouseEvent& e)
{
    // An ignored click leaves no anchor, so a navigate drag that follows it neither pans nor
    // zooms.
    if (auto* mediator = getAudioMediator(); mediator != nullptr && mediator->takeIgnoredClick())
        return;

    const auto view = getView();
    const auto pressed = e.getPosition();
    const auto timeValue = view.pixelToReal (pressed.toFloat());

    // Each press starts with exactly one anchor. That count is the state the drag handlers test:
    // one allows a pan or the start of a zoom, two a zoom in progress.
    viewAnchors.clear();
    viewAnchors.add (new ViewAnchor { view.realToPixel (timeValue).toFloat(), timeValue });
    // Kept for the whole drag as the base of zoomTo's upper limit, ten times this span.
    timeSpanAtPress = realBounds.getWidth();

    if (getToolMode() == 2)
        stroke.startAt (pressed);

    if (e.mods.isRightButtonDown())
        showPopupMenu();
}

void DisplayPluginParam::mouseDrag (const juce::MouseEvent& e)
{
    switch (getToolMode())
    {
        case 1:
            // Movements of up to 2 pixels count as a click, so a slightly unsteady press does not
            // shift the view.
            if (e.getDistanceFromDragStart() <= 2)
                break;

            if (zoomKeyDown)
            {
                zoomTo (e.getPosition(), e.getDistanceFromDragStartX(), e.getDistanceFromDragStartY());
            }
            else if (viewAnchors.size() == 1)
            {
                // Only the pixel follows the pointer. The time and value noted at the press stay,
                // which is what keeps that spot under the pointer. Once a zoom has added its
                // second anchor, panning waits for the next press.
                auto& anchor = *viewAnchors.getFirst();
                anchor.pixel = e.getPosition().toFloat();
                panView (anchor.timePitch, anchor.pixel);
            }
            break;

        case 2:
            penDrag (e.getPosition());
            break;

        default:
            break;
    }

    if (auto* area = findParentComponentOfClass<DisplayArea>())
        area->updatePlayheadStartTimeDragger();

    repaint();
}

void DisplayPluginParam::penDrag (juce::Point<int> pointer)
{
    // Collected as on the gesture canvas; a stroke here makes nothing yet.
    const auto view = getView();
    // Before the stroke has a point, the view's left edge stands in as its start time.
    const float firstTime = stroke.points.isEmpty() ? realBounds.getX() : view.xToTime ((float) stroke.points.getFirst().x);

    // Points too far after the first one in time are not offered, while points to its left give a
    // negative difference and pass. The width test comes first so that a strip without width skips
    // the time check.
    if (getWidth() < 1 || view.xToTime ((float) pointer.x) - firstTime < DisplayGestures::maximumStrokeSeconds)
        stroke.offer (pointer);
}

void DisplayPluginParam::mouseUp (const juce::MouseEvent&)
{
    // Zooming ends with the release even if Ctrl is still held; it takes another modifier change
    // to Ctrl alone to set the flag again.
    zoomKeyDown = false;
    viewAnchors.clear();

    if (getToolMode() == 2)
        stroke.isVisible = false;

    repaint();
}

void DisplayPluginParam::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    zoomInTime ((float) e.getPosition().x, wheel.deltaY);
}

void DisplayPluginParam::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // The raw flags also hold mouse buttons and other modifiers, so this matches Ctrl entirely
    // alone. Any other combination leaves the zoom state as it was.
    if (mods.getRawFlags() == juce::ModifierKeys::ctrlModifier)
    {
        zoomKeyDown = true;
    }
    else if (mods.getRawFlags() == 0)
    {
        zoomKeyDown = false;
        viewAnchors.clear();
    }
}

//==============================================================================
bool DisplayPluginParam::dropDescription (const juce::String& description, juce::Point<int> position)
{
    auto* canvas = findGestureCanvas();
    // Only the horizontal position is converted; the negative pitch tells the drop code to leave
    // pitches alone.
    const juce::Point<float> dropPoint (getView().xToTime ((float) position.x), keepPitch);

    if (DisplayGestures::dropAt (description, dropPoint, canvas))
    {
        repaint();
        return true;
    }

    // A refused drop is explained on the gesture canvas, when there is one.
    if (canvas != nullptr)
        canvas->showDropHelp (true);

    return false;
}

void DisplayPluginParam::setDragOver (bool isOver)
{
    isDragOver = isOver;
    repaint();
}

// Item and file drags share one flag, so each way of leaving or dropping has to clear it or the
// red frame would remain.
void DisplayPluginParam::itemDragEnter (const SourceDetails&)                  { setDragOver (true); }
void DisplayPluginParam::itemDragExit (const SourceDetails&)                   { setDragOver (false); }
void DisplayPluginParam::fileDragEnter (const juce::StringArray&, int, int)    { setDragOver (true); }
void DisplayPluginParam::fileDragExit (const juce::StringArray&)               { setDragOver (false); }
void DisplayPluginParam::filesDropped (const juce::StringArray&, int, int)     { setDragOver (false); }

void DisplayPluginParam::itemDropped (const SourceDetails& details)
{
    // The frame goes with the drag, also when the drop is refused.
    setDragOver (false);
    dropDescription (details.description.toString(), details.localPosition);
}
