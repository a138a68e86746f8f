#pragma once

#include "model/DisplaySettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_set>

/**
    Brings the trees of a project file into a shape the model can use before
    they replace the open project: nodes of foreign types are left out,
    unusable numbers are replaced, and what was changed is counted for the
    user. Works on the loaded trees only; nothing here touches the open project.

    What a well-formed file holds is left exactly as it is, so that a project
    saved, loaded and saved again keeps its text.
*/
class ProjectRepair
{
public:
    /** What a repair changed. */
    struct Report
    {
        int foreignNodes = 0;       // children of "Gestures" or of an envelope that are of another type
        int repairedGestures = 0;   // gestures with an unusable time, length, pitch range or UUID
        int repairedPoints = 0;     // envelope points dropped, moved into range or reordered
        int thinnedEnvelopes = 0;   // envelopes with more points than a curve may hold
        int displaySettings = 0;    // display settings brought into range

        // The tracks' plug-in chains, by track number: tracks for which the
        // file holds no chain (they got the chain a new project starts
        // with), tracks whose chain was damaged and was joined up in its
        // order, and the names of the chains the file holds for no track.
        juce::Array<int> tracksWithoutChain, joinedUpChains;
        juce::StringArray untakenChains;

        bool isEmpty() const noexcept;

        /** One line per kind of change, for the user. */
        juce::StringArray describe() const;
    };

    /** The most points one envelope keeps; a file with more keeps this many,
        spread evenly over the original ones (first and last included). */
    static constexpr int maxPointsPerEnvelope = 20000;


    /** Leaves out children that are not "Gesture" nodes and repairs each gesture. */
    static void repairGestures (juce::ValueTree& gestures, Report& report);

    /** One gesture: start time (non-finite or negative: 0) and duration
        (non-finite or not positive: the minimum one) brought inside the
        canvases' 0 .. 3600 s, so that the gesture ends by then; pitch range
        (non-finite ends rebuilt, reversed ends swapped), a UUID already used
        by an earlier gesture (a new one), its "Pitch" and "Amplitude"
        envelopes (times and values in 0..1), and the times of legacy drawn
        pitch values (in 0 .. 3600 s). usedUuids collects the UUIDs seen (as
        the identifiers they spell, whatever the spelling). */
    static void repairGesture (juce::ValueTree& gesture, std::unordered_set<juce::String>& usedUuids, Report& report);

    /** The "Pitch" points of every stored parameter curve under "Tracks"
        (times in 0..3600 seconds, values in 0..1). */
    static void repairCurves (juce::ValueTree& tracks, Report& report);

    /** Keeps the "Point" children of an envelope node usable: other children
        and points without a finite time are left out, times and values are
        brought into their ranges (a non-finite value becomes the low end),
        points out of order are sorted, and more than maxPointsPerEnvelope are
        thinned. Returns true when anything changed. */
    static bool repairEnvelope (juce::ValueTree& envelope, juce::Range<double> times, Report& report);

    /** Reads the display settings and writes back, in range, the stored values
        that were not usable. */
    static DisplaySettings repairDisplaySettings (juce::ValueTree& displaySettingsNode, Report& report);
};
