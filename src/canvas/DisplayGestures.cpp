/*
 * Turns mouse, wheel, modifier and drag-and-drop events into changes of three pieces of state: the
 * visible time and pitch rectangle, the lasso selection and the pen stroke. Panning, zooming and
 * fitting all end in updateAllRealBoundsOfDisplayGestures, which limits and stores the rectangle,
 * passes it to the parent area and schedules the placing of the gestures. A press lays down the
 * anchor and the per-tool state that the drag handlers read; the release clears the anchors and,
 * for the pen, asks the mediator for a gesture. Mediator, player and gesture list are fetched at
 * each use and may be null, and then that step is skipped.
 */
#include "canvas/DisplayGestures.h"

#include "app/AppServices.h"
#include "canvas/CanvasFont.h"
#include "canvas/DisplayArea.h"
#include "canvas/DisplayPluginParam.h"
#include "canvas/TimePitchGrid.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/TimeLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
const juce::String gesturePrefix ("%gesture:");
const juce::String groupPrefix ("%group:");

// Gives -1, 0 or 1 by subtracting two comparisons: for -7 it is 0 - 1 = -1. zoomDrag relies on the
// 0 for a drag with no movement along an axis.
int signOf (int v) noexcept
{
    return (v > 0) - (v < 0);
}

// An unset DISPLAY and an empty one both count as no display; the default message box is then left
// out.
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// Copies the pointers into a list of its own, so callers loop over a snapshot and not over the
// project's container. Without a gesture list the result is empty and their loops do nothing.
juce::Array<Gesture*> projectGestures()
{
    juce::Array<Gesture*> result;

    if (auto* gestures = getGestures())
        for (auto* gesture : *gestures)
            result.add (gesture);

    return result;
}
} // namespace

//==============================================================================
void DisplayGestures::DrawnStroke::startAt (juce::Point<int> point)
{
    outline.clear();
    // clearQuick keeps the allocated storage for the points of the next stroke.
    points.clearQuick();
    outline.startNewSubPath (point.toFloat());
    points.add (point);
    isVisible = true;
}

bool DisplayGestures::DrawnStroke::offer (juce::Point<int> point)
{
    if (! points.isEmpty())
    {
        const auto last = points.getLast();

        // From (100, 50), the point (103, 52) is about 3.6 pixels away and refused, while (105,
        // 50) is taken. Refusing x at or left of the last point keeps the times of the stroke
        // strictly rising.
        if ((int) last.getDistanceFrom (point) < 4 || point.x <= last.x)
            return false;
    }

    if (points.isEmpty() || outline.isEmpty())
        outline.startNewSubPath (point.toFloat());
    else
        outline.lineTo (point.toFloat());

    points.add (point);
    return true;
}

void DisplayGestures::GestureSelection::addToSelection (Gesture* gesture)
{
    // The insert both tests and records membership: a gesture already in the index gives second ==
    // false, so a repeat sends no message and is not listed twice.
    if (gesture == nullptr || ! index.insert (gesture).second)
        return;

    // sendChangeMessage only posts the message. Listeners are called later from the message loop
    // and find the list and the mark already updated.
    sendChangeMessage();
    items.add (gesture);
    gesture->setLassoSelected();
}

void DisplayGestures::GestureSelection::deselect (Gesture* gesture)
{
    // Erasing from the index doubles as the membership test, so a null or unselected gesture ends
    // here, before any message is sent.
    if (index.erase (gesture) == 0)
        return;

    sendChangeMessage();
    items.removeFirstMatchingValue (gesture);
    gesture->clearLassoSelected();
}

void DisplayGestures::GestureSelection::deselect (const ItemArray& gestures)
{
    // Sorting the given list once lets each selected gesture be looked up by halves, instead of
    // searching the whole given list for every one of them.
    const auto given = sortedCopy (gestures);
    const auto isLeaving = [&given] (const Gesture* g) { return contains (given, g); };

    // Checked ahead of the message, so that listeners hear nothing when none of the given gestures
    // is selected.
    if (std::none_of (items.begin(), items.end(), isLeaving))
        return;

    sendChangeMessage();
    letGo (isLeaving);
}

void DisplayGestures::GestureSelection::deselectAll()
{
    if (items.isEmpty())
        return;

    sendChangeMessage();
    index.clear();

    // Taking from the end moves no other element, and each gesture is out of both the index and
    // the list before its mark is cleared.
    while (! items.isEmpty())
        items.removeAndReturn (items.size() - 1)->clearLassoSelected();
}

// Works out the difference instead of rebuilding: holding A, B and given B, C, it lets go of A,
// leaves B and its mark untouched, and takes in C.
void DisplayGestures::GestureSelection::setItems (const ItemArray& gestures)
{
    if (gestures == items)
        return;

    sendChangeMessage();

    // A lasso grown by a drag holds what it held and a few more: only those
    // few are new to the index.
    const auto wanted = sortedCopy (gestures);
    const auto isUnwanted = [&wanted] (const Gesture* g) { return ! contains (wanted, g); };

    // letGo rebuilds the whole list, so it is left out when nothing has to leave, as while a lasso
    // grows.
    if (std::any_of (items.begin(), items.end(), isUnwanted))
        letGo (isUnwanted);

    for (auto* gesture : gestures)
    {
        // The index is updated inside the loop, so a repeat later in the given list finds itself
        // there and is skipped, as is a null.
        if (gesture != nullptr && index.count (gesture) == 0)
        {
            index.insert (gesture);
            items.add (gesture);
            gesture->setLassoSelected();
        }
    }
}

// Orders by address. That order means nothing for the selection; it is there for the binary search
// in contains.
std::vector<const Gesture*> DisplayGestures::GestureSelection::sortedCopy (const ItemArray& gestures)
{
    std::vector<const Gesture*> sorted (gestures.begin(), gestures.end());
    std::sort (sorted.begin(), sorted.end());
    return sorted;
}

// The list must come from sortedCopy: on an unsorted one the binary search may miss a gesture that
// is there.
bool DisplayGestures::GestureSelection::contains (const std::vector<const Gesture*>& sorted, const Gesture* gesture)
{
    return std::binary_search (sorted.begin(), sorted.end(), gesture);
}

// Sends no message itself; the callers do that first. The list and the index are both brought up
// to date before the first mark is cleared, so the two agree by the time any gesture is called.
void DisplayGestures::GestureSelection::letGo (const std::function<bool (const Gesture*)>& isLeaving)
{
    ItemArray kept, gone;
    kept.ensureStorageAllocated (items.size());

    for (auto* gesture : items)
        (isLeaving (gesture) ? gone : kept).add (gesture);

    // After the swap, kept holds the former list and frees it on return.
    items.swapWith (kept);

    for (auto* gesture : gone)
        index.erase (gesture);

    for (int i = gone.size(); --i >= 0;)
        gone.getUnchecked (i)->clearLassoSelected();
}

//==============================================================================
DisplayGestures::DisplayGestures()
{
    // Captures nothing of the canvas, so it can be replaced or copied freely.
    showMessage = [] (const juce::String& title, const juce::String& message)
    {
        if (hasDisplay())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message);
    };

    // An opaque component promises to cover all of its area. paint fills with colour2, so the
    // promise holds just when that colour has no transparency.
    setOpaque (displaySettings.colour2.isOpaque());

    lookAndFeel = std::make_unique<DisplayGesturesLookAndFeel>();
    lasso.setLookAndFeel (lookAndFeel.get());

    writeDefaultSettings (displaySettings);
    // The canvas has no parent yet, so this stores the rectangle and hands it to no drawing area.
    updateAllRealBoundsOfDisplayGestures (wholePieceView());
}

DisplayGestures::~DisplayGestures()
{
    // An AsyncUpdater must not be destroyed with an update still pending.
    cancelPendingUpdate();

    // The gestures outlive the canvas (the project model owns them).
    lassoSelection.deselectAll();
    // The lasso does not own its look-and-feel. Members are destroyed in reverse order of
    // declaration, so lookAndFeel goes before lasso, and the lasso must have let go of it by then.
    lasso.setLookAndFeel (nullptr);
}

//==============================================================================
juce::Rectangle<float> DisplayGestures::wholePieceView()
{
    // Without a player both times stay 0, and CanvasView gets an empty span to make a view from.
    double start = 0.0, end = 0.0;

    if (auto* player = getSoundsPlayer())
        player->getStartAndEndTimes (start, end);

    return CanvasView::wholePieceView (start, end);
}

// The constructor calls this, so building a canvas writes its settings into the project. The two
// line counts are handed over as whole numbers.
void DisplayGestures::writeDefaultSettings (const DisplaySettings& settings)
{
    auto* mediator = getAudioMediator();

    if (mediator == nullptr)
        return;

    mediator->setDisplaySetting (DisplaySettings::vertLinesPerSecKey.toString(), (int) settings.vertLinesPerSec);
    mediator->setDisplaySetting (DisplaySettings::horizLinesPerOctKey.toString(), (int) settings.horizLinesPerOct);
    mediator->setDisplaySetting (DisplaySettings::pitchStyleKey.toString(), settings.pitchStyle);
    mediator->setDisplaySetting (DisplaySettings::onlyPitchCurvesAreDisplayedKey.toString(), settings.onlyPitchCurvesAreDisplayed);
    mediator->setDisplaySetting (DisplaySettings::shouldShowGridKey.toString(), settings.shouldShowGrid);
}

// Without a mediator there is no selected sound, which counts as an invalid one.
bool DisplayGestures::hasValidSound()
{
    auto* mediator = getAudioMediator();
    return mediator != nullptr && QltAssetManager::assetExists (mediator->getSelectedSound());
}

void DisplayGestures::showNoSoundMessage (bool translated)
{
    // Calling an empty std::function throws, so a cleared showMessage means silence.
    if (! showMessage)
        return;

    // TRANS looks a text up by its English wording, so changing a literal here also changes the
    // key that the translations must contain.
    if (translated)
        showMessage (TRANS ("No valid sound selected"), TRANS ("Please select a sound before drawing!"));
    else
        showMessage ("No valid sound selected", "Please select a sound before drawing!");
}

void DisplayGestures::showDropHelp (bool translated)
{
    if (! showMessage)
        return;

    if (translated)
        showMessage (TRANS ("Oops!"),
                     TRANS ("For using a sound, please select the Pen tool. If you intend to drag & drop something, "
                            "it should be an already created gesture from the gestures list."));
    else
        showMessage ("Oops!",
                     "For using a sound, please select the Pen tool. If you intend to drag & drop something, "
                     "it should be an already created gesture from the gestures list.");
}

// The result tells whether the description was of a known kind, not whether anything was copied: a
// known prefix with an unknown UUID still gives true, and so itemDropped shows no help box.
bool DisplayGestures::dropAt (const juce::String& description, juce::Point<float> timePitch, DisplayGestures* canvas)
{
    auto* mediator = getAudioMediator();

    if (description.startsWith (gesturePrefix))
    {
        if (mediator != nullptr)
        {
            const juce::Uuid uuid (description.substring (gesturePrefix.length()));

            if (auto* gesture = uuid.isNull() ? nullptr : mediator->findGestureByUuid (uuid))
            {
                // The copy stays on the time axis: dropped near its end, it ends there.
                const double start = gesture->getCueTime();
                // The drop is turned into a shift of the original's span. A gesture from 10 s to
                // 14 s dropped at 50 s asks for a shift of 40 s; if that is granted in full, the
                // copy starts at 10 + 40 = 50 s.
                const double time = start + TimeLimits::shiftWithinAxis ((double) timePitch.x - start, start,
                                                                         start + gesture->getCueLength());
                // Passing the undo manager makes the added copy a step the user can undo.
                mediator->getGesturesTree().appendChild (gesture->createDuplicateState (time, timePitch.y),
                                                         &mediator->getUndoManager());
            }
        }

        return true;
    }

    if (description.startsWith (groupPrefix))
    {
        // getIntValue gives 0 for text that is not a number, and the test for a positive group
        // then refuses it: "%group:12" gives 12, "%group:abc" gives 0.
        const int group = description.substring (groupPrefix.length()).getIntValue();

        if (mediator != nullptr && group > 0)
            for (auto* copy : mediator->duplicateGroupAt (group, timePitch))
                if (canvas != nullptr)
                    canvas->showOnCanvas (copy);

        return true;
    }

    return false;
}

//==============================================================================
void DisplayGestures::updateAllRealBoundsOfDisplayGestures (const juce::Rectangle<float>& r)
{
    // Stored before anything else, since the parent, the strip, the placing and the painting must
    // all work from the limited rectangle and not from r.
    realBounds = CanvasView::limitPitchView (r);

    if (auto* area = dynamic_cast<DisplayArea*> (getParentComponent()))
    {
        area->updateAllRealBoundsOfDisplayArea (realBounds);

        // The strip below follows in time, so that both grids and the start
        // marker stand on one axis.
        if (auto* strip = area->getDisplayPluginParam())
            strip->setTimeRange (realBounds.getX(), realBounds.getWidth());
    }

    // Placing visits every gesture of the project. Calls made before the message loop gets to it
    // collapse into one pass, which keeps a fast drag or wheel cheap.
    updateGestureBoundsLater();
    repaint();
}

void DisplayGestures::resetView()
{
    updateAllRealBoundsOfDisplayGestures (wholePieceView());
}

void DisplayGestures::panView (juce::Point<float> anchor, juce::Point<float> pointer)
{
    const auto panned = getView().pannedPitchView (anchor, pointer);

    // A pan that leaves the rectangle as it was costs no update of the parent, no placing and no
    // repaint.
    if (panned != realBounds)
        updateAllRealBoundsOfDisplayGestures (panned);
}

void DisplayGestures::showGesture (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    const auto r = gesture->getRealBounds();
    const bool shows = ! r.isEmpty() && ! realBounds.isEmpty() && r.intersects (realBounds);

    // A gesture at 10 s lasting 2 s gives a view from 8 s to 14 s, with the gesture in the middle
    // third. One at 1 s would start the view at -1 s, so it starts at 0 instead. Pitch is framed
    // the same way and left to the setter to limit.
    if (! shows)
        updateAllRealBoundsOfDisplayGestures ({ std::max (r.getX() - r.getWidth(), 0.0f), r.getY() - r.getHeight(),
                                                std::max (3.0f * r.getWidth(), 0.0f), std::max (3.0f * r.getHeight(), 0.0f) });

    // False leaves the keyboard focus where it is.
    gesture->toFront (false);
}

void DisplayGestures::updateGestureBounds()
{
    for (auto* gesture : projectGestures())
        if (gesture->getParentComponent() == this)
            gesture->updateBounds();
}

void DisplayGestures::showOnCanvas (Gesture* gesture)
{
    if (gesture == nullptr)
        return;

    // addChildComponent adds without showing. The bounds are set next and visibility comes last,
    // so the gesture does not appear at a stale place.
    if (gesture->getParentComponent() != this)
        addChildComponent (gesture);

    gesture->updateBounds();
    gesture->setVisible (true);
}

// Detaches the gestures without deleting them.
void DisplayGestures::takeOffCanvas (const juce::Array<Gesture*>& leaving)
{
    // A sorted list searched by halves: thousands of gestures leave at once.
    std::vector<const juce::Component*> gone;
    gone.reserve ((size_t) leaving.size());
    bool anySelected = false;

    for (auto* gesture : leaving)
    {
        if (gesture != nullptr && gesture->getParentComponent() == this)
        {
            gone.push_back (gesture);
            // The mark stands for membership in the selection, so the selection need not be
            // searched when no leaving gesture bears it.
            anySelected = anySelected || gesture->isLassoSelected();
        }
    }

    if (gone.empty())
        return;

    std::sort (gone.begin(), gone.end());
    const auto isGone = [&gone] (const juce::Component* c) { return std::binary_search (gone.begin(), gone.end(), c); };

    if (anySelected)
        lassoSelection.deselect (leaving);

    // From the last child to the first: those leaving at the end (the whole
    // canvas, or what an operation appended) go without moving the others,
    // where each one's own removal would search the children from the start.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (isGone (getChildComponent (i)))
            removeChildComponent (i);
}

void DisplayGestures::resized()
{
    // Done at once and not later: the view's pixel scale follows the canvas size, so the old
    // bounds are out of date as soon as the size changes.
    updateGestureBounds();
}

//==============================================================================
void DisplayGestures::findLassoItemsInArea (juce::Array<Gesture*>& found, const juce::Rectangle<int>& area) const
{
    // Appends to found without clearing it, so the caller starts with an empty list. Gesture
    // bounds and area are both in canvas pixels.
    for (auto* gesture : projectGestures())
        if (gesture->getParentComponent() == this && gesture->isVisible() && area.contains (gesture->getBounds()))
            found.add (gesture);
}

//==============================================================================
void DisplayGestures::paint (juce::Graphics& g)
{
    const auto view = getView();
    const auto* area = dynamic_cast<const DisplayArea*> (getParentComponent());

    g.fillAll (displaySettings.colour2);

    if (isDragOver)
    {
        g.setColour (juce::Colours::red);
        g.drawRect (getLocalBounds(), 3);
    }

    g.setFont (CanvasFont::getLabelFont());

    // gridFlag2 governs the time grid and gridFlag1 the pitch grid. Under a parent that is no
    // DisplayArea there is no start marker, and an empty range is passed.
    if (displaySettings.gridFlag2)
        TimePitchGrid::paintTimeGrid (g, view, displaySettings, displaySettings.colour4, displaySettings.colour5,
                                      area != nullptr ? area->getStartMarkerSpanOver (*this) : juce::Range<int>());

    if (displaySettings.gridFlag1)
        TimePitchGrid::paintPitchGrid (g, view, displaySettings, displaySettings.colour4, displaySettings.colour2);

    g.setColour (juce::Colours::orange);
    // setPlayheadPosition stores the time without repainting, so the line moves at the next
    // repaint.
    g.drawVerticalLine (view.timeToX (playheadPosition), 0.0f, (float) getHeight());

    if (stroke.isVisible)
    {
        g.setColour (displaySettings.colour5);
        g.strokePath (stroke.outline, juce::PathStrokeType (1.0f));
    }
}

//==============================================================================
void DisplayGestures::mouseDown (const juce::MouseEvent& e)
{
    if (auto* mediator = getAudioMediator(); mediator != nullptr && mediator->shouldIgnoreNextClick())
    {
        // The flag is good for one press. That press lays no anchor, so dragging on from it does
        // not pan.
        mediator->setIgnoreNextClick (false);
        return;
    }

    const auto view = getView();
    const auto pressed = e.getPosition();
    const auto timePitch = view.pixelToReal (pressed.toFloat());

    viewAnchors.clear();
    // A press leaves exactly one anchor. The handlers tell their state by the count: one means pan
    // or start a zoom, two means a zoom is under way.
    viewAnchors.add (new ViewAnchor { view.realToPixel (timePitch).toFloat(), timePitch });
    // zoomDrag limits zooming out to ten times this span.
    timeSpanAtPress = realBounds.getWidth();

    // Mode 0 selects, 1 navigates and 2 draws, matching the cases in mouseDrag. Navigating needs
    // nothing beyond the anchor above.
    switch (getToolMode())
    {
        case 2:
            if (hasValidSound())
                stroke.startAt (pressed);
            else
                showNoSoundMessage (true);
            break;

        case 0:
            // Added hidden; the first lassoDrag makes it visible, so a plain click shows no
            // rectangle.
            addChildComponent (lasso);

            for (auto* gesture : projectGestures())
            {
                gesture->clearLassoSelected();
                gesture->deselect();
            }

            // Nothing stays selected behind the user's back: what Delete
            // and CLEAR remove is what shows selected.
            if (auto* mediator = getAudioMediator())
                mediator->setSelectedGesture (nullptr);

            lassoSelection.deselectAll();
            lasso.setSize (0, 0);
            lassoing = true;
            break;

        default:
            break;
    }
}

void DisplayGestures::mouseDrag (const juce::MouseEvent& e)
{
    switch (getToolMode())
    {
        case 2: drawToolDrag (e); break;
        case 0: lassoDrag (e); break;
        case 1: navigateToolDrag (e); break;
        default: break;
    }

    repaint();
}

void DisplayGestures::lassoDrag (const juce::MouseEvent& e)
{
    if (! lassoing)
        return;

    // Built from two opposite corners, so dragging up or to the left gives a proper rectangle too.
    lasso.setBounds (juce::Rectangle<int> (e.getMouseDownPosition(), e.getPosition()));
    lasso.setVisible (true);

    // The press emptied the selection, so no modifier key has anything to
    // add to or take from: the lasso holds what it surrounds.
    juce::Array<Gesture*> found;
    findLassoItemsInArea (found, lasso.getBounds());
    lassoSelection.setItems (found);
}

void DisplayGestures::drawToolDrag (const juce::MouseEvent& e)
{
    const auto view = getView();
    const auto pointer = e.getPosition();

    if (auto* player = getSoundsPlayer(); player != nullptr && ! player->isMuted())
    {
        const float m = view.yToValue ((float) pointer.y);
        // Equal temperament with 69 at 440 Hz: 81 gives 880 Hz and 57 gives 220 Hz. The tone
        // follows the pointer even where the stroke takes no further point.
        const auto frequency = (float) (440.0 * std::pow (2.0, ((double) m - 69.0) / 12.0));
        player->playTone (frequency, toneLevel);
    }

    const float firstTime = stroke.points.isEmpty() ? realBounds.getX()
                                                    : view.xToTime ((float) stroke.points.getFirst().x);

    // A stroke begun at 10 s takes no point from 45 s on. The width is tested because without one
    // there is no pixel scale to read a time from.
    if (getWidth() > 0 && view.xToTime ((float) pointer.x) - firstTime >= maximumStrokeSeconds)
        return;

    // A pointer dragged past the canvas's right edge may stand past the end
    // of the time axis, where nothing plays.
    if (getWidth() > 0 && view.xToTime ((float) pointer.x) > CanvasView::timeAxisEnd)
        return;

    stroke.offer (pointer);
}

void DisplayGestures::navigateToolDrag (const juce::MouseEvent& e)
{
    // Movement of up to 2 pixels counts as a click, so an unsteady hand does not shift the view.
    if (e.getDistanceFromDragStart() <= 2)
        return;

    if (zoomKeyDown)
    {
        zoomDrag (e);
        return;
    }

    if (viewAnchors.size() != 1)
        return;

    auto& anchor = *viewAnchors.getFirst();
    // The pixel follows the pointer while timePitch stays as pressed; panning brings that same
    // time and pitch back under the pointer.
    anchor.pixel = e.getPosition().toFloat();
    panView (anchor.timePitch, anchor.pixel);
}

void DisplayGestures::zoomDrag (const juce::MouseEvent& e)
{
    const int dx = e.getDistanceFromDragStartX(), dy = e.getDistanceFromDragStartY();
    const auto pointer = e.getPosition().toFloat();

    if (viewAnchors.size() == 1)
    {
        // The first zoom event changes no view: it lays the second anchor and fixes on which side
        // of the press the drag runs.
        viewAnchors.add (new ViewAnchor { pointer, getView().pixelToReal (pointer) });
        dragSideX = signOf (dx);
        dragSideY = signOf (dy);
        return;
    }

    // Zooming pauses while the pointer is on the other side of the press. A drag that starts
    // straight up or down has side 0, so it goes on only in the pressed column and changes pitch
    // alone.
    if (viewAnchors.size() != 2 || signOf (dx) != dragSideX)
        return;

    auto& latest = *viewAnchors[1];

    // An unchanged coordinate keeps the former direction. The comparison needs the previous pixel,
    // so latest is overwritten only afterwards.
    if (pointer.x > latest.pixel.x)      movingRight = 1;
    else if (pointer.x < latest.pixel.x) movingRight = 0;

    if (pointer.y > latest.pixel.y)      movingDown = 1;
    else if (pointer.y < latest.pixel.y) movingDown = 0;

    latest.pixel = pointer;

    const auto& a0 = viewAnchors.getFirst()->timePitch;
    // Where the pressed point lies within the view, as a fraction. Reusing that fraction with the
    // new span keeps the point in place.
    const float relX = (a0.x - realBounds.getX()) / realBounds.getWidth();
    const float relY = (a0.y - realBounds.getY()) / realBounds.getHeight();

    // 0.002 per pixel from the press: rightwards narrows time, upwards narrows pitch.
    const float timeChange = 0.002f * (float) dragSideX * (float) dx;
    const float pitchChange = 0.002f * (float) dragSideY * (float) dy;

    // Applied to the current span at each event, so the effect adds up. With a view of 0 to 20 s
    // pressed at 5 s and dragged 50 pixels right, the change is 0.1 and the span 19.9; the start
    // becomes 5 - 0.25 * 19.9 = 0.025, and 5 s stays a quarter of the way in.
    float span = movingRight == 1 ? realBounds.getWidth() - timeChange : realBounds.getWidth() + timeChange;
    span = span < 1.0f ? 1.0f : std::min (span, 10.0f * timeSpanAtPress);

    float pitchSpan = movingDown == 0 ? realBounds.getHeight() - pitchChange : realBounds.getHeight() + pitchChange;
    pitchSpan = pitchSpan < 1.0f ? 1.0f : std::min (pitchSpan, CanvasView::highestMidics - CanvasView::lowestMidics);

    const float start = juce::jlimit (0.0f, CanvasView::timeAxisEnd, a0.x - relX * span);
    const float lowest = juce::jlimit (CanvasView::lowestMidics, CanvasView::highestMidics, a0.y - relY * pitchSpan);

    updateAllRealBoundsOfDisplayGestures ({ start, lowest, span, pitchSpan });
}

void DisplayGestures::mouseUp (const juce::MouseEvent&)
{
    zoomKeyDown = false;
    viewAnchors.clear();

    switch (getToolMode())
    {
        case 2:
            drawToolRelease();
            break;

        case 0:
            lassoing = false;
            lasso.endLasso();
            // Detaches the member component until the next press; the selection it made stays.
            removeChildComponent (&lasso);
            break;

        default:
            break;
    }

    repaint();
}

void DisplayGestures::drawToolRelease()
{
    stroke.isVisible = false;

    // Stopped before the early return below, so the tone also ends for a stroke too short to keep.
    if (auto* player = getSoundsPlayer())
        player->stopTone();

    auto* mediator = getAudioMediator();

    // A plain click leaves a single point and makes no gesture.
    if (mediator == nullptr || stroke.points.size() < 3)
        return;

    // Stroke points are kept in pixels and become seconds and midics here, against the view as it
    // is at the release.
    const auto view = getView();
    juce::Array<juce::Point<float>> points;

    for (auto& p : stroke.points)
        points.add (view.pixelToReal (p.toFloat()));

    showOnCanvas (mediator->createGestureFromDrawing (mediator->getSelectedSound(), points));
}

void DisplayGestures::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto pivot = getView().pixelToReal (e.getPosition().toFloat());
    // A deltaY of 0.1 gives 0.9 and one of -0.1 gives 1.1, the same factor for time and pitch.
    const float factor = 1.0f - wheel.deltaY;

    // The strip below takes the new time range with it (see the setter).
    updateAllRealBoundsOfDisplayGestures (CanvasView::zoomAbout (realBounds, pivot, factor, factor,
                                                                 CanvasView::lowestMidics, CanvasView::highestMidics));
}

void DisplayGestures::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // The whole flag set is compared, so Ctrl together with Shift or a mouse button does not
    // match. mouseUp also ends zoom mode, and another change to Ctrl alone is needed to enter it
    // again.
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
void DisplayGestures::setDragOver (bool isOver)
{
    isDragOver = isOver;
    repaint();
}

void DisplayGestures::itemDragEnter (const SourceDetails&)                  { setDragOver (true); }
void DisplayGestures::itemDragExit (const SourceDetails&)                   { setDragOver (false); }
void DisplayGestures::fileDragEnter (const juce::StringArray&, int, int)    { setDragOver (true); }
void DisplayGestures::fileDragExit (const juce::StringArray&)               { setDragOver (false); }
// The drop takes the red frame off itself and does not wait for an exit call.
void DisplayGestures::filesDropped (const juce::StringArray&, int, int)     { setDragOver (false); }

void DisplayGestures::itemDropped (const SourceDetails& details)
{
    // The frame goes with the drag, also when the drop is refused.
    setDragOver (false);

    if (! dropAt (details.description.toString(), getView().pixelToReal (details.localPosition.toFloat()), this))
        showDropHelp (false);
}
