/*
 * Keeps the gesture canvas, the parameter strip and the start marker on one visible rectangle, and
 * moves that rectangle along with playback. A view change enters through setVisibleRectangle, goes
 * to the gesture canvas and comes back through updateAllRealBoundsOfDisplayArea, the one place
 * that stores realBounds. The marker is placed again whenever the view, the start time or the size
 * changes. A timer drives the playhead and uses the same route when it has to scroll, so timer,
 * wheel and rewind share one set of limits.
 */
#include "canvas/DisplayArea.h"

#include "app/AppServices.h"
#include "canvas/CanvasFont.h"
#include "canvas/DisplayGestures.h"
#include "canvas/DisplayPluginParam.h"
#include "canvas/TimePitchGrid.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"

DisplayArea::DisplayArea()
{
    // Gives the area a valid view before the canvases exist; the call at the end of the
    // constructor repeats it through the gesture canvas so that the canvases take it too.
    updateAllRealBoundsOfDisplayArea (DisplayGestures::wholePieceView());

    addAndMakeVisible (startTimeDragger);

    displayGestures = std::make_unique<DisplayGestures>();
    addAndMakeVisible (*displayGestures);
    displayPluginParam = std::make_unique<DisplayPluginParam>();
    addAndMakeVisible (*displayPluginParam);

    DisplayGestures::writeDefaultSettings (displaySettings);

    setVisibleRectangle (DisplayGestures::wholePieceView());
    // Started last, because the callback uses both canvases without checking them for null.
    startTimer (followIntervalMs);
}

DisplayArea::~DisplayArea()
{
    // No tick may arrive once the canvases are gone, so the timer stops before they are destroyed.
    stopTimer();
    displayPluginParam.reset();
    displayGestures.reset();
}

//==============================================================================
void DisplayArea::updateAllRealBoundsOfDisplayArea (const juce::Rectangle<float>& r)
{
    realBounds = CanvasView::limitPitchView (r);
    updatePlayheadStartTimeDragger();

    // Null while the constructor makes its first call, before the gesture canvas is created.
    if (displayGestures != nullptr)
        displayGestures->updateGestureBoundsLater();

    repaint();
}

void DisplayArea::setVisibleRectangle (const juce::Rectangle<float>& r)
{
    // Going straight to updateAllRealBoundsOfDisplayArea would move the marker and the area's own
    // grid but leave the canvases on their old view.
    if (displayGestures != nullptr)
        displayGestures->updateAllRealBoundsOfDisplayGestures (r);
    else
        updateAllRealBoundsOfDisplayArea (r);
}

void DisplayArea::rewindView()
{
    setVisibleRectangle (realBounds.withX (0.0f));
}

void DisplayArea::setPlayheadStartTime (float seconds)
{
    playheadStartTime = seconds;
    updatePlayheadStartTimeDragger();
    repaint();
}

void DisplayArea::updatePlayheadStartTimeDragger()
{
    placeStartMarker();
    repaint();
}

void DisplayArea::placeStartMarker()
{
    const double start = realBounds.getX();
    const double end = (double) realBounds.getX() + (double) realBounds.getWidth();
    // The extra second keeps a marker whose left edge is just off the canvas: in a view from 10 s,
    // a start time of 9.5 s still counts and gets a negative x.
    const bool inView = (double) playheadStartTime >= start - 1.0 && (double) playheadStartTime <= end;

    startTimeDragger.setVisible (inView);

    if (inView)
    {
        startTimeDragger.setBounds (getView().timeToX (playheadStartTime), 0,
                                    PlayheadStartTimeDragger::flagWidth, getHeight());
        // The marker was added before the canvases and would otherwise lie beneath them; false
        // raises it without taking the keyboard focus.
        startTimeDragger.toFront (false);
    }
}

juce::Range<int> DisplayArea::getStartMarkerSpanOver (const juce::Component& part) const
{
    if (! startTimeDragger.isVisible())
        return {};

    // A canvas's bounds are already in this area's coordinates, but the area's own bounds are
    // relative to its parent, so its local bounds stand in for them.
    const auto partBounds = &part == this ? getLocalBounds() : part.getBounds();
    const auto band = partBounds.withTop (partBounds.getBottom() - TimePitchGrid::timeLabelBand);
    const auto flag = startTimeDragger.getBounds().withTop (getHeight() - PlayheadStartTimeDragger::flagHeight);
    const int left = startTimeDragger.getX();
    const int width = band.intersects (flag) ? PlayheadStartTimeDragger::flagWidth : PlayheadStartTimeDragger::barWidth;

    // The flag hangs at the area's foot, so a part whose label band ends higher up is covered by
    // the narrower bar alone. Subtracting the part's left edge turns area columns into the part's
    // own.
    return juce::Range<int> (left, left + width) - partBounds.getX();
}

void DisplayArea::setDisplaySettings (const DisplaySettings& settings)
{
    displaySettings = settings;

    // A loaded project's grid is the same on both canvases.
    displayGestures->getDisplaySettings() = settings;
    displayPluginParam->getDisplaySettings() = settings;
    displayGestures->repaint();
    displayPluginParam->repaint();
    repaint();
}

//==============================================================================
int DisplayArea::stripHeightFor (int areaHeight) noexcept
{
    // Multiplying before dividing keeps the integer result exact to the pixel: a height of 500
    // gives 200, and from 625 upwards the strip stays at 250.
    return juce::jlimit (0, parameterStripHeight, areaHeight * 2 / 5);
}

void DisplayArea::resized()
{
    const auto area = getLocalBounds();
    const int stripHeight = stripHeightFor (getHeight());

    // Both canvases meet at the same edge, the area's bottom minus the strip height, so no gap or
    // overlap appears between them.
    displayPluginParam->setBounds (area.withTop (area.getBottom() - stripHeight));
    displayGestures->setBounds (area.withBottom (area.getBottom() - stripHeight));
    // The marker's x depends on the width and its length on the height, so it is placed again
    // after every resize.
    updatePlayheadStartTimeDragger();
}

void DisplayArea::paint (juce::Graphics& g)
{
    const auto view = getView();
    const bool pitchCurvesOnly = displaySettings.onlyPitchCurvesAreDisplayed;

    g.fillAll (pitchCurvesOnly ? juce::Colours::floralwhite : juce::Colours::dimgrey);

    if (isDragOver)
    {
        g.setColour (juce::Colours::red);
        g.drawRect (getLocalBounds(), 3);
    }

    g.setFont (CanvasFont::getLabelFont());

    if (displaySettings.gridFlag2)
        TimePitchGrid::paintTimeGrid (g, view, displaySettings,
                                      pitchCurvesOnly ? juce::Colours::lightgrey : juce::Colours::darkgrey,
                                      juce::Colours::white, getStartMarkerSpanOver (*this));

    // Drawn last so that the line stays on top of the grid.
    g.setColour (juce::Colours::orange);
    g.drawVerticalLine (view.timeToX (playheadPosition), 0.0f, (float) getHeight());
}

//==============================================================================
void DisplayArea::mouseDown (const juce::MouseEvent&)
{
    auto* mediator = getAudioMediator();

    if (mediator != nullptr && mediator->shouldIgnoreNextClick())
    {
        // The request covers a single click, so it is cleared as soon as it has been honoured.
        mediator->setIgnoreNextClick (false);
        return;
    }

    if (getToolMode() == 2 && ! DisplayGestures::hasValidSound())
        displayGestures->showNoSoundMessage (false);
}

void DisplayArea::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto pivot = getView().pixelToReal (e.position.toInt().toFloat());
    // A deltaY of 0.25 gives 0.75 and zooms in; -0.25 gives 1.25 and zooms out. Time and pitch
    // share the factor, and the point under the mouse stays put unless the view limits step in.
    const float factor = 1.0f - wheel.deltaY;

    setVisibleRectangle (CanvasView::zoomAbout (realBounds, pivot, factor, factor,
                                                CanvasView::lowestMidics, CanvasView::highestMidics));
}

//==============================================================================
bool DisplayArea::dropDescription (const juce::String& description, juce::Point<int> position)
{
    // The drop position is converted with the area's own view, so the gesture or group lands at
    // the time and pitch under the pointer.
    const bool handled = DisplayGestures::dropAt (description, getView().pixelToReal (position.toFloat()),
                                                  displayGestures.get());

    if (! handled)
        displayGestures->showDropHelp (true);

    repaint();
    return handled;
}

void DisplayArea::setDragOver (bool isOver)
{
    isDragOver = isOver;
    repaint();
}

void DisplayArea::itemDragEnter (const SourceDetails&)                  { setDragOver (true); }
void DisplayArea::itemDragExit (const SourceDetails&)                   { setDragOver (false); }
void DisplayArea::fileDragEnter (const juce::StringArray&, int, int)    { setDragOver (true); }
void DisplayArea::fileDragExit (const juce::StringArray&)               { setDragOver (false); }
// Dropped files only end the drag frame; nothing is loaded from them here.
void DisplayArea::filesDropped (const juce::StringArray&, int, int)     { setDragOver (false); }

void DisplayArea::itemDropped (const SourceDetails& details)
{
    // The frame goes with the drag, also when the drop is refused.
    setDragOver (false);
    dropDescription (details.description.toString(), details.localPosition);
}

void DisplayArea::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

//==============================================================================
void DisplayArea::timerCallback()
{
    auto* player = getSoundsPlayer();

    if (player == nullptr || ! player->isPlaying())
        return;

    const auto p = (float) player->getPlayheadPosition();
    const auto viewBefore = realBounds;
    // The old line's column has to be read before the position and the view change, or the strip
    // it leaves could not be repainted.
    const int lineBefore = getView().timeToX (playheadPosition);

    playheadPosition = p;
    displayGestures->setPlayheadPosition (p);
    displayPluginParam->setPlayheadPosition (p);

    const float start = realBounds.getX(), span = realBounds.getWidth();

    // The playhead is at or before the left edge, as after a jump back: with a view of 40 to 80 s
    // and the playhead at 20, the view becomes 10 to 50.
    if (start >= p)
    {
        // Back in view, a quarter of the span from the left edge.
        const float from = p - 0.25f * span;
        const float width = std::max (std::min (CanvasView::timeAxisEnd - from, span), 0.0f);
        setVisibleRectangle (realBounds.withX (std::max (from, 0.0f)).withWidth (width));
    }

    // Reads realBounds afresh, since the step above may have moved it. A view of 0 to 40 s turns
    // to 40 to 80, while 3540 to 3580 only advances to 3560 to 3600.
    if (p > realBounds.getX() + realBounds.getWidth() && p < CanvasView::timeAxisEnd)
    {
        // A page forward, never past the end of the time axis.
        const float next = std::min (CanvasView::timeAxisEnd - realBounds.getWidth(),
                                     realBounds.getX() + realBounds.getWidth());
        setVisibleRectangle (realBounds.withX (next));
    }

    if (p >= CanvasView::timeAxisEnd)
        player->stop ((int) playheadStartTime);

    // Used instead of updatePlayheadStartTimeDragger, which repaints the whole area and would undo
    // the narrow repaint below on every tick.
    placeStartMarker();

    // While the view stands still only the playhead line moves: the columns
    // it leaves and enters are painted again, not the whole piece.
    if (realBounds == viewBefore)
    {
        const int lineNow = getView().timeToX (playheadPosition);
        // Three columns wide, one to each side of the line, so the old line is fully erased.
        repaint (lineBefore - 1, 0, 3, getHeight());
        repaint (lineNow - 1, 0, 3, getHeight());
    }
    else
    {
        repaint();
    }
}
