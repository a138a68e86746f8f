#pragma once

#include "canvas/CanvasView.h"
#include "model/DisplaySettings.h"

#include <vector>

/**
    The grid behind the canvases: vertical time lines labelled in seconds
    ("12.00 s"), and horizontal pitch lines with pitch labels as midics
    ("60.00-"), note names ("C4-") or frequencies ("440.0 Hz-", "1.0 kHz-").

    The lines and labels are worked out from the view and the settings alone
    (timeLines, pitchLines, pitchLabels), then painted by the callers' colours
    (paintTimeGrid, paintPitchGrid). Densities come from the settings' whole
    lines per second and per octave; a density that is not a positive number
    gives no lines. However dense the settings, a grid walk visits at most one
    line per pixel row or column, so a grid is never more work than the
    canvas has pixels.
*/
struct TimePitchGrid
{
    /** One line: its pixel position (x for time, y for pitch) and its label
        (empty when the line has none). */
    struct Line
    {
        int pixel = 0;
        float value = 0.0f;
        juce::String label;
    };

    /** A label as painted: its text in its box. */
    struct Label
    {
        juce::Rectangle<int> box;
        juce::String text;
    };

    /** The height of the band along the bottom that holds the time labels. */
    static constexpr int timeLabelBand = 20;

    /** The names of the twelve pitch classes, sharps only, from C. */
    static const juce::StringArray& noteNames();

    /** Seconds between two time lines: 1, 5 or 30 lines' worth of the density,
        by how many lines the view would need against one per 40 pixels. */
    static float timeStep (const CanvasView& view, float linesPerSecond) noexcept;

    /** The time lines from the view's start (the first multiple of the step at
        or after it) to its end, none beyond the end of the time axis. */
    static std::vector<Line> timeLines (const CanvasView& view, float linesPerSecond);

    /** The pitch lines, 12 / (whole lines per octave) midics apart; labelled
        with their frequency in the "PitchFrequency" style, else unlabelled. */
    static std::vector<Line> pitchLines (const CanvasView& view, const DisplaySettings& settings);

    /** The pitch labels of the "PitchMidics" style (on the lines) and of the
        "PitchNames" style (every midic; only the natural notes when the view
        spans 24 midics or more). A style this version does not know labels
        note names, as the settings show it (DisplaySettings::getShownPitchStyle). */
    static std::vector<Line> pitchLabels (const CanvasView& view, const DisplaySettings& settings);

    /** The time labels as painted in the font: under their lines, each box
        filling the band along the bottom (so the canvas's foot cuts no text),
        at least 38 pixels wide and as wide as its text, none before the 4th
        pixel, and none over keepClear (the pixels the start marker covers
        there): a label that would lie under it stands just right of it. The
        labelled lines are evenly spaced: every line, or every 2nd, 5th,
        10th... (whole multiples of that count), the fewest that leave room
        for the widest label in view. A label that would still run into the
        one before it (beside the start marker), or out of the canvas, is left
        out. */
    static std::vector<Label> timeLabels (const CanvasView& view, float linesPerSecond, const juce::Font& font,
                                          juce::Range<int> keepClear = {});

    /** The smallest of 1, 2, 5, 10, 20, 50... at or above n (1 for n below 1). */
    static juce::int64 roundStride (double n) noexcept;

    /** The pitch labels as painted in the font (the frequencies of the lines
        or the labels of the style), left-aligned: only whole boxes above the
        band of the time labels, and none closer than a line of text to the
        one below it. */
    static std::vector<Label> pitchLabelBoxes (const CanvasView& view, const DisplaySettings& settings,
                                               const juce::Font& font);

    static juce::String timeLabel (float seconds);
    static juce::String frequencyLabel (float midics);
    static juce::String midicsLabel (float midics);
    static juce::String noteLabel (float midics);

    //==============================================================================
    /** Time lines over the whole height and their labels at the bottom, in
        the graphics context's current font, clear of keepClear. */
    static void paintTimeGrid (juce::Graphics& g, const CanvasView& view, const DisplaySettings& settings,
                               juce::Colour lineColour, juce::Colour labelColour, juce::Range<int> keepClear = {});

    /** Pitch lines over the whole width, then the pitch labels at the left in
        the graphics context's current font: black over a light background,
        white over a dark one, so they read on whatever page the settings give. */
    static void paintPitchGrid (juce::Graphics& g, const CanvasView& view, const DisplaySettings& settings,
                                juce::Colour lineColour, juce::Colour background);

    /** The colour of pitch labels over a background. */
    static juce::Colour pitchLabelColour (juce::Colour background) noexcept;
};
