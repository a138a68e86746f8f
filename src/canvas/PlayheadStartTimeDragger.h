#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The marker of the playback start time: a thin bar over the whole height of
    the drawing area with a flag at its foot. Dragging it sideways scrubs:
    while it is held the player renders the instant under the marker without
    advancing, each drag step moves the drawing area's start time and the
    player's playhead there, and the release stops the player. Play then starts
    from the marker.

    Only the bar's left pixels and the flag take the mouse; the rest of its
    30 pixels lets clicks through to the canvases below.

    The drawing area, its parent, places and shows it. Message thread only.
*/
class PlayheadStartTimeDragger : public juce::Component
{
public:
    PlayheadStartTimeDragger();

    static constexpr int flagWidth = 30;
    static constexpr int flagHeight = 20;

    /** The columns of the bar that take the mouse (it is drawn 3 wide). */
    static constexpr int barWidth = 4;

    /** The start time the marker's left edge at x stands for on its parent
        drawing area, never before 0; 0 without a parent area or when it has
        no width. */
    float timeAtLeftEdge (int x) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadStartTimeDragger)
};
