#pragma once

#include "model/DisplaySettings.h"
#include "model/ProjectRepair.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class AudioMediator;
class LeftOutPlugins;
class ProjectTracks;

/**
    The project file (".qltxml"): the project tree as XML, root "Quilltone",
    with its children in the tree's order (normally "ProjectSettings", with
    "Version" "2.5", then "Gestures"), then an element "FilterGraphs" with the
    plug-in graph of every track in track order; and the automata-settings file (".aqltxml"), whose document element
    carries one attribute per automata setting.

    Saving writes a temporary file beside the target, checks that all of it
    reached the disk and only then renames it over the target, so the old
    file stays whole until the new one is (FileReplacement). Loading reads,
    parses, checks and repairs the whole file first and only then replaces the
    open project; a file that cannot be loaded leaves the project as it was.

    Everything runs on the message thread.
*/
class ProjectFile
{
public:
    static const juce::String currentVersion;          // "2.5"
    static inline const juce::Identifier filterGraphsType { "FilterGraphs" };

    /** A project read from a file, checked and repaired, not installed yet. */
    struct Contents
    {
        juce::ValueTree settings;      // "ProjectSettings", with its three containers
        juce::ValueTree gestures;      // "Gestures"
        std::shared_ptr<juce::XmlElement> filterGraphs;   // the tracks' graphs ("FilterGraphs"), if any
        bool legacy = false;           // the settings carry no "Version"
        DisplaySettings displaySettings;
        ProjectRepair::Report repairs;
    };

    //==============================================================================
    /** The document of the open project: sets "Version" and makes sure the
        settings containers and "Gestures" exist (without undo), then writes
        the tree's children in their order and the tracks' graphs in
        "FilterGraphs" last. */
    static std::unique_ptr<juce::XmlElement> createXml (AudioMediator& mediator, ProjectTracks& tracks);

    /** Writes the project to the file; the failure says why it could not. */
    static juce::Result save (AudioMediator& mediator, ProjectTracks& tracks, const juce::File& file);

    //==============================================================================
    /** Reads, checks and repairs a project file without touching the open project. */
    static juce::Result read (const juce::File& file, Contents& contents);

    /** Replaces the open project by what was read: exactly one "ProjectSettings"
        and one "Gestures" afterwards, the gestures built (the last one
        selected), the stored curves restored and the tracks' graphs loaded from
        the file, or, for a legacy project, two fresh tracks with every gesture
        on track 0. A track the file holds no graph for gets the one a new
        project starts with; that, a damaged graph joined up, and a graph the
        file holds for no track are added to the contents' repairs. The undo
        history is cleared. */
    static void install (AudioMediator& mediator, ProjectTracks& tracks, Contents& contents, const juce::File& file);

    //==============================================================================
    /** Reads an automata-settings file: the tree of its document element,
        whatever the element's name. */
    static juce::Result readAutomataSettings (const juce::File& file, juce::ValueTree& settings);

    /** The label of a curve restored from a project:
        "Track" + track + "_Plugin" + parameter name + "_Param" + parameter index. */
    static juce::String makeRestoredCurveName (int track, const juce::String& parameterName, int parameter);

private:
    static void restoreCurves (AudioMediator& mediator);
    static void loadChains (ProjectTracks& tracks, Contents& contents, LeftOutPlugins& leftOut);
    static void replaceWithDefaultTracks (AudioMediator& mediator, ProjectTracks& tracks);
    static void applyToViews (AudioMediator& mediator, const Contents& contents);
};
