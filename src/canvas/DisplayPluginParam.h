#pragma once

#include "canvas/CanvasView.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "model/DisplaySettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The strip along the bottom of the drawing area on which plug-in parameter
    curves are drawn over the gesture canvas's time axis: time in seconds
    across, the normalised parameter value 0 (bottom) to 1 (top) upwards.

    The curves (ParamEnvelopeEditor) are its children and place themselves
    against its visible rectangle. The strip draws the time grid and the
    playhead behind them, and takes its time range from the drawing area, so
    that its grid lines up with the gesture canvas above it.

    Message thread only.
*/
class DisplayPluginParam : public juce::Component,
                           public ParamEnvelopeEditor::Canvas,
                           private juce::AsyncUpdater
{
public:
    DisplayPluginParam();
    ~DisplayPluginParam() override;

    /** Stores the rectangle with the strip's limits (start and lowest value not
        below 0, span 3 s to 3600 s), has the curves placed again (once, from
        the message loop) and repaints. */
    void updateAllRealBoundsOfDisplayPluginParam (const juce::Rectangle<float>& r);

    /** The visible rectangle (x start s, y lowest value, width span s, height value span). */
    juce::Rectangle<float> getRealBounds() const override { return realBounds; }

    /** A new start time and span; the value range stays. */
    void setTimeRange (float start, float span);

    /** The whole piece over the values 0 to 1. */
    void resetView();

    void setPlayheadPosition (float seconds) noexcept { playheadPosition = seconds; }
    float getPlayheadPosition() const noexcept { return playheadPosition; }

    DisplaySettings& getDisplaySettings() noexcept { return displaySettings; }

    CanvasView getView() const { return { realBounds, getWidth(), getHeight() }; }

    /** Places every curve of the project on the strip. */
    void updateCurveBounds();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void handleAsyncUpdate() override { updateCurveBounds(); }

    juce::Rectangle<float> realBounds;
    DisplaySettings displaySettings;
    float playheadPosition = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayPluginParam)
};
