#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

/**
    How the canvases draw the piece: grid density, pitch labels, what a gesture
    shows, and the colours of the main window's parts. The application holds
    the master record; the drawing area and the canvases hold copies.

    A project stores five of the fields in its "DisplaySettings" node under the
    keys below; the colours are not stored.
*/
struct DisplaySettings
{
    // Keys of the project's "DisplaySettings" node.
    static inline const juce::Identifier vertLinesPerSecKey { "vertLinesPerSec" };
    static inline const juce::Identifier horizLinesPerOctKey { "horizLinesPerOct" };
    static inline const juce::Identifier pitchStyleKey { "pitchStyle" };
    static inline const juce::Identifier onlyPitchCurvesAreDisplayedKey { "onlyPitchCurvesAreDisplayed" };
    static inline const juce::Identifier shouldShowGridKey { "shouldShowGrid" };

    // The pitch label styles.
    static const juce::String pitchMidics;     // "PitchMidics"
    static const juce::String pitchNames;      // "PitchNames"
    static const juce::String pitchFrequency;  // "PitchFrequency"

    // The grid densities the settings panel offers; stored values outside them
    // are brought inside when a project is read.
    static constexpr float minLinesPerSec = 1.0f, maxLinesPerSec = 25.0f;
    static constexpr float minLinesPerOct = 1.0f, maxLinesPerOct = 72.0f;

    float vertLinesPerSec = 1.0f;
    float horizLinesPerOct = 12.0f;
    juce::String pitchStyle = pitchNames;
    bool onlyPitchCurvesAreDisplayed = false;
    bool gridFlag1 = true, gridFlag2 = true, shouldShowGrid = true;

    juce::Colour colour1 = juce::Colours::greenyellow;
    juce::Colour colour2 { 12, 12, 12 };
    juce::Colour colour3 { 40, 40, 40 };
    juce::Colour colour4 = juce::Colours::darkslategrey;
    juce::Colour colour5 = juce::Colours::white;
    juce::Colour colour6 = juce::Colours::blue;
    juce::Colour colour7 = juce::Colours::darkorange;
    juce::Colour colour8 = juce::Colours::orangered;
    juce::Colour colour9 = juce::Colours::lightgrey;

    /** Whether the text names one of the three pitch styles. */
    static bool isPitchStyle (const juce::String& text);

    /** The style the canvases label pitches in: pitchStyle when it names one
        of the three, else pitch names. (A project may carry a style this
        version does not know; the record keeps its text, so saving again
        keeps it for the version that knows it.) */
    juce::String getShownPitchStyle() const { return isPitchStyle (pitchStyle) ? pitchStyle : pitchNames; }
};

/**
    The display settings a project's "DisplaySettings" node holds, over the
    defaults: a key that is missing, empty or not usable keeps its default.
    Grid densities read as whole numbers (a value below 1 is not usable) and
    are limited to the ranges the settings panel offers; a pitch style is
    taken as written, even one this version does not know. The three grid
    flags follow "shouldShowGrid".
*/
DisplaySettings readDisplaySettings (const juce::ValueTree& displaySettingsNode);

/** Writes the five stored fields into the node where it holds something else
    (without undo); returns the number of keys written. A node that already
    says what the record says is left alone, so its text does not change. */
int writeDisplaySettings (juce::ValueTree& displaySettingsNode, const DisplaySettings& settings);
