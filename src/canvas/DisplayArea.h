#pragma once

#include "canvas/CanvasView.h"
#include "canvas/PlayheadStartTimeDragger.h"
#include "model/DisplaySettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DisplayGestures;
class DisplayPluginParam;

/**
    The drawing area of the main window: the gesture canvas on top, the strip
    of plug-in parameter curves along the bottom, and the playback start-time
    marker above both.

    It keeps the time axis of its three parts together: every change of the
    view (the gesture canvas's pans and zooms, the wheel over the marker,
    rewinding, following the playhead) leaves the area, the gesture canvas and
    the parameter strip showing the same time range, so the marker and both
    grids always stand on one time axis.

    It holds the playback start time, and every 30 ms while the piece plays it
    follows the playhead: it moves the playhead lines, brings the playhead back
    into view or pages forward when it leaves the view, and stops playback at
    the end of the time axis (3600 s).

    Everything runs on the message thread; the playhead and the transport
    state are read through the player's atomics.
*/
class DisplayArea : public juce::Component,
                    public juce::DragAndDropTarget,
                    public juce::FileDragAndDropTarget,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    /** The height of the parameter strip along the bottom of a tall area. */
    static constexpr int parameterStripHeight = 250;

    /** The strip's height in an area of that height: 250 pixels, but never
        more than two fifths of the area, so that on a small window the
        gesture canvas keeps the larger part. */
    static int stripHeightFor (int areaHeight) noexcept;

    /** The follower's period. */
    static constexpr int followIntervalMs = 30;

    DisplayArea();
    ~DisplayArea() override;

    DisplayGestures* getDisplayGestures() const noexcept { return displayGestures.get(); }
    DisplayPluginParam* getDisplayPluginParam() const noexcept { return displayPluginParam.get(); }
    PlayheadStartTimeDragger& getStartTimeDragger() noexcept { return startTimeDragger; }

    /** The area's visible rectangle (x start s, y lowest midics, width span s, height pitch span). */
    juce::Rectangle<float> getRealBounds() const noexcept { return realBounds; }
    CanvasView getView() const { return { realBounds, getWidth(), getHeight() }; }

    /** Stores the area's own rectangle within the view limits, places the
        marker again, has the gestures placed again (once, from the message
        loop) and repaints. The canvases are not changed: this is how the
        gesture canvas reports its own changes. */
    void updateAllRealBoundsOfDisplayArea (const juce::Rectangle<float>& r);

    /** Shows the rectangle on the whole area: the gesture canvas takes it (and
        reports it back here), the parameter strip its time range. */
    void setVisibleRectangle (const juce::Rectangle<float>& r);

    /** Moves the view to start at 0, its spans kept. */
    void rewindView();

    /** The playback start time in seconds, shown by the marker. */
    void setPlayheadStartTime (float seconds);
    double getPlayheadStartTime() const noexcept { return playheadStartTime; }

    /** Shows the marker at the start time when that lies in view (or up to 1 s
        before it), else hides it. */
    void updatePlayheadStartTimeDragger();

    /** The columns of a part's time-label band (the 20 pixels along its
        foot) that the start marker covers, in the part's pixels: its bar, and
        its flag where the band reaches the area's foot. Empty while the
        marker is hidden. The part is this area or one of its canvases. */
    juce::Range<int> getStartMarkerSpanOver (const juce::Component& part) const;

    /** Copies the whole record; a loaded project's settings arrive this way. */
    void setDisplaySettings (const DisplaySettings& settings);
    const DisplaySettings& getDisplaySettings() const noexcept { return displaySettings; }

    float getPlayheadPosition() const noexcept { return playheadPosition; }

    /** A drop of a gesture ("%gesture:" + UUID) or a group ("%group:" + number)
        at a pixel position of the area: duplicates it there. Returns false for
        any other description, after telling the user what can be dropped. */
    bool dropDescription (const juce::String& description, juce::Point<int> position);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override {}

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Follows the playhead while the piece plays. */
    void timerCallback() override;

private:
    void setDragOver (bool isOver);

    /** Shows or hides the marker and places it, without painting anything else. */
    void placeStartMarker();

    PlayheadStartTimeDragger startTimeDragger;
    std::unique_ptr<DisplayGestures> displayGestures;
    std::unique_ptr<DisplayPluginParam> displayPluginParam;
    juce::Rectangle<float> realBounds;
    DisplaySettings displaySettings;
    float playheadStartTime = 0.0f;
    bool isDragOver = false;
    float playheadPosition = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayArea)
};
