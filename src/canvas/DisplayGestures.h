#pragma once

#include "canvas/CanvasView.h"
#include "canvas/DisplayGesturesLookAndFeel.h"
#include "model/DisplaySettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class Gesture;

/**
    The canvas on which gestures are drawn, selected and shown: the parent of
    every Gesture component, which places and paints itself against the
    canvas's visible rectangle.

    Its visible rectangle leads the drawing area's view: every change is handed
    to the drawing area, which keeps the parameter strip on the same time axis.
    It carries the three tools of the toolbar: select (a lasso over the
    gestures), navigate (drag to pan, Ctrl-drag to zoom) and draw (a pen stroke
    that sounds a test tone and becomes a gesture on release); the wheel zooms
    about the pointer in every tool. It duplicates gestures and groups dropped
    from the gesture list, fits the view to the whole piece, brings a gesture
    into view, and paints the background, the grids, the playhead line and the
    stroke being drawn.

    The lasso selection and the gestures' lasso marks are one thing: a gesture
    is marked exactly while it is in the selection. The canvas drives the
    lasso rectangle itself and hands what it finds to the selection in one
    pass, so that a lasso around thousands of gestures costs no more than
    looking at each of them once.

    Message thread only.
*/
class DisplayGestures : public juce::Component,
                        public juce::DragAndDropTarget,
                        public juce::FileDragAndDropTarget,
                        public juce::ChangeListener,
                        private juce::AsyncUpdater
{
public:
    /** A point the current mouse gesture holds on to, in pixels and in real
        units (seconds, midics). */
    struct ViewAnchor
    {
        juce::Point<float> pixel;
        juce::Point<float> timePitch;
    };

    /** The pen stroke being drawn: pixel points, each at least 4 pixels from
        the previous one and strictly to its right. */
    struct DrawnStroke
    {
        juce::Array<juce::Point<int>> points;
        bool isVisible = false;
        juce::Path outline;

        void startAt (juce::Point<int> point);

        /** Adds the point when it lies far enough to the right of the last one. */
        bool offer (juce::Point<int> point);
    };

    /** The lasso selection: the gestures in the order they were taken in,
        with a hashed index beside them, so that asking whether a gesture is
        in it, and taking in or letting go of many at once, never searches
        the list. It marks each gesture it takes in and unmarks each one it
        lets go, and sends a change message whenever it changes (the calls
        and their order are those of juce::SelectedItemSet). */
    class GestureSelection : public juce::ChangeBroadcaster
    {
    public:
        using ItemArray = juce::Array<Gesture*>;

        const ItemArray& getItemArray() const noexcept { return items; }
        int getNumSelected() const noexcept { return items.size(); }
        bool isSelected (const Gesture* gesture) const { return index.count (gesture) > 0; }
        Gesture* const* begin() const noexcept { return items.begin(); }
        Gesture* const* end() const noexcept { return items.end(); }

        void addToSelection (Gesture* gesture);
        void deselect (Gesture* gesture);

        /** Lets go of every one of these that is selected, in one pass. */
        void deselect (const ItemArray& gestures);
        void deselectAll();

        /** Makes the selection exactly these, in their order (a repeat counts
            once): those that are not among them are let go, the last first,
            then the new ones are taken in. Nothing happens, and no message
            goes, when the list is the same. */
        void setItems (const ItemArray& gestures);

    private:
        /** Drops the gestures that are leaving from the list, in one pass,
            and unmarks them from the last to the first. */
        void letGo (const std::function<bool (const Gesture*)>& isLeaving);

        static std::vector<const Gesture*> sortedCopy (const ItemArray& gestures);
        static bool contains (const std::vector<const Gesture*>& sorted, const Gesture* gesture);

        ItemArray items;
        std::unordered_set<const Gesture*> index;
    };

    /** The longest stroke, in seconds of the view. */
    static constexpr float maximumStrokeSeconds = 35.0f;

    /** The pen's test tone level. */
    static constexpr double toneLevel = 0.1;

    DisplayGestures();
    ~DisplayGestures() override;

    //==============================================================================
    /** Stores the rectangle within the view limits and hands it to the drawing
        area when that is the parent; the gestures are placed again (once, from
        the message loop); repaints. */
    void updateAllRealBoundsOfDisplayGestures (const juce::Rectangle<float>& r);

    juce::Rectangle<float> getRealBounds() const noexcept { return realBounds; }
    CanvasView getView() const { return { realBounds, getWidth(), getHeight() }; }

    /** Fits the view to the whole piece. */
    void resetView();

    /** Moves the view so that anchor (seconds, midics) lies under the pointer (pixels). */
    void panView (juce::Point<float> anchor, juce::Point<float> pointer);

    /** Brings a gesture into view (three times its size around it) unless
        some of it shows already; either way it comes to the front. */
    void showGesture (Gesture* gesture);

    void setPlayheadPosition (float seconds) noexcept { playheadPosition = seconds; }
    float getPlayheadPosition() const noexcept { return playheadPosition; }

    DisplaySettings& getDisplaySettings() noexcept { return displaySettings; }

    const DrawnStroke& getStroke() const noexcept { return stroke; }
    bool isZoomKeyDown() const noexcept { return zoomKeyDown; }

    /** Places every gesture on the canvas now, or once from the message loop. */
    void updateGestureBounds();
    void updateGestureBoundsLater() { triggerAsyncUpdate(); }

    /** Adds a gesture of the project as a visible child and places it. */
    void showOnCanvas (Gesture* gesture);

    /** Takes gestures that leave the project off the canvas and out of the
        lasso selection, all in one pass: those that are not children are
        ignored. */
    void takeOffCanvas (const juce::Array<Gesture*>& leaving);

    //==============================================================================
    // Shared with the drawing area

    /** The view of the whole piece from the player's gestures. */
    static juce::Rectangle<float> wholePieceView();

    /** Writes the grid and page settings into the project (without undo). */
    static void writeDefaultSettings (const DisplaySettings& settings);

    /** Whether the sound selected in the side bar exists. */
    static bool hasValidSound();

    /** A "%gesture:" + UUID or "%group:" + number description dropped at
        (seconds, midics): the gesture or the whole group is duplicated there
        (group copies shown on the canvas when one is given). False for any
        other description; a gesture or group that does not exist is ignored. */
    static bool dropAt (const juce::String& description, juce::Point<float> timePitch, DisplayGestures* canvas);

    /** How the canvas and its drawing area tell the user something: an
        information box by default. Tests replace it. */
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

    /** "Please select a sound before drawing!"; the drawing area shows its
        box untranslated, the canvas its own translated. */
    void showNoSoundMessage (bool translated);

    /** What may be dropped on the canvases; the drawing area's box is
        translated, the canvas's not. */
    void showDropHelp (bool translated);

    //==============================================================================
    GestureSelection& getLassoSelection() noexcept { return lassoSelection; }

    /** The gestures on the canvas whose bounds lie wholly inside the area, in
        the project's order. */
    void findLassoItemsInArea (juce::Array<Gesture*>& found, const juce::Rectangle<int>& area) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    void handleAsyncUpdate() override { updateGestureBounds(); }
    void setDragOver (bool isOver);

    void lassoDrag (const juce::MouseEvent&);
    void drawToolDrag (const juce::MouseEvent&);
    void drawToolRelease();
    void navigateToolDrag (const juce::MouseEvent&);
    void zoomDrag (const juce::MouseEvent&);

    juce::OwnedArray<ViewAnchor> viewAnchors;
    int movingRight = 1, movingDown = 1;
    float timeSpanAtPress = 25.0f;
    int dragSideX = 1, dragSideY = 1;
    juce::Rectangle<float> realBounds;
    DisplaySettings displaySettings;
    GestureSelection lassoSelection;
    juce::LassoComponent<Gesture*> lasso;   // the rectangle only: the canvas drives it
    bool lassoing = false;
    DrawnStroke stroke;
    bool isDragOver = false;
    bool zoomKeyDown = false;
    float playheadPosition = 0.0f;
    std::unique_ptr<DisplayGesturesLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayGestures)
};
