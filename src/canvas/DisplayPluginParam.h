#pragma once

#include "canvas/CanvasView.h"
#include "canvas/DisplayGestures.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "model/DisplaySettings.h"
#include "pluginhost/ParamPluginChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The strip along the bottom of the drawing area on which plug-in parameter
    curves are drawn over the gesture canvas's time axis: time in seconds
    across, the normalised parameter value 0 (bottom) to 1 (top) upwards.

    The curves (ParamEnvelopeEditor) are its children and place themselves
    against its visible rectangle. The strip draws the time grid and the
    playhead behind them. Its time range is always the gesture canvas's: the
    canvas hands every change down here, and every pan, zoom and wheel step
    made on the strip goes to the canvas, so both grids and the start marker
    stand on one time axis. Its value range (normally 0 to 1) is its own.

    With the navigate tool a drag pans and a Ctrl-drag zooms; the wheel zooms
    time about the pointer in every tool. The right button opens a menu with
    "List Of Plugin Parameters", the table that chooses which parameters
    curves drive. Gestures and groups dragged from the gesture list are
    copied at the drop time, keeping their pitches. The strip also owns the
    program's tooltip window.

    Message thread only.
*/
class DisplayPluginParam : public juce::Component,
                           public juce::DragAndDropTarget,
                           public juce::FileDragAndDropTarget,
                           public juce::ChangeListener,
                           public ParamEnvelopeEditor::Canvas,
                           private juce::AsyncUpdater
{
public:
    /** The id of the menu's only item. */
    static constexpr int listOfPluginParametersItem = 1;

    DisplayPluginParam();
    ~DisplayPluginParam() override;

    //==============================================================================
    /** Stores the rectangle with the strip's limits (start and lowest value not
        below 0, span 3 s to 3600 s), has the curves placed again (once, from
        the message loop) and repaints. The gesture canvas is not told: this is
        how the canvas hands its time range down. */
    void updateAllRealBoundsOfDisplayPluginParam (const juce::Rectangle<float>& r);

    /** The visible rectangle (x start s, y lowest value, width span s, height value span). */
    juce::Rectangle<float> getRealBounds() const override { return realBounds; }

    /** A new start time and span; the value range stays. */
    void setTimeRange (float start, float span);

    /** Shows a rectangle on the strip and its time range on the whole drawing
        area (gesture canvas, area and strip), so that all three stay on one
        time axis. Without a drawing area only the strip changes. */
    void showView (const juce::Rectangle<float>& r);

    /** The whole piece over the values 0 to 1. */
    void resetView();

    /** Moves the view so that anchor (seconds, value) lies under the pointer (pixels). */
    void panView (juce::Point<float> anchor, juce::Point<float> pointer);

    /** One step of a Ctrl-drag zoom to the pointer position (pixels); the
        first step after the press only notes where the zoom began. */
    void zoomTo (juce::Point<int> pointer, int dx, int dy);

    /** A wheel step: time scales by 1 − deltaY about the time under x; the
        value range stays. */
    void zoomInTime (float pointerX, float deltaY);

    void setPlayheadPosition (float seconds) noexcept { playheadPosition = seconds; }
    float getPlayheadPosition() const noexcept { return playheadPosition; }

    DisplaySettings& getDisplaySettings() noexcept { return displaySettings; }

    CanvasView getView() const { return { realBounds, getWidth(), getHeight() }; }

    /** Places every curve of the project on the strip. */
    void updateCurveBounds();

    //==============================================================================
    /** The menu the right button opens. */
    static juce::PopupMenu createPopupMenu();

    /** Shows the menu at the mouse; choosing its item opens the parameter table. */
    void showPopupMenu();

    /** What the menu's item does: opens the table of curve parameters on the
        project's tracks, in place of any table open before. */
    void openParamPluginChooser();

    /** The table window, or null when none is open. */
    ParamPluginChooser* getParamPluginChooser() const noexcept { return chooser.getChooser(); }

    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    /** The program's floating tooltips, except over the plug-in tracks'
        editors: their status lines show those tips, and a floating copy
        would cover the neighbouring blocks. */
    class TipWindow : public juce::TooltipWindow
    {
    public:
        TipWindow() : juce::TooltipWindow (nullptr, 100) {}
        juce::String getTipFor (juce::Component&) override;
    };

    /** A drop of a gesture ("%gesture:" + UUID) or a group ("%group:" + number)
        at a pixel position: copies it at the drop time with its own pitches.
        Returns false for any other description, after telling the user what
        can be dropped. */
    bool dropDescription (const juce::String& description, juce::Point<int> position);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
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

    bool isZoomKeyDown() const noexcept { return zoomKeyDown; }

private:
    using ViewAnchor = DisplayGestures::ViewAnchor;

    void handleAsyncUpdate() override { updateCurveBounds(); }
    void setDragOver (bool isOver);
    DisplayGestures* findGestureCanvas() const;
    void penDrag (juce::Point<int> pointer);

    std::unique_ptr<juce::PopupMenu> popupMenu;
    juce::OwnedArray<ViewAnchor> viewAnchors;
    int movingRight = 1, movingDown = 1;
    float timeSpanAtPress = 25.0f;
    int dragSideX = 1, dragSideY = 1;
    juce::Rectangle<float> realBounds;
    DisplaySettings displaySettings;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    DisplayGestures::DrawnStroke stroke;
    bool isDragOver = false;
    bool zoomKeyDown = false;
    float playheadPosition = 0.0f;
    ParamPluginChooser::Holder chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayPluginParam)
};
