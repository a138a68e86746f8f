#pragma once

#include "trackgraph/LadspaPluginIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

/**
    What the plug-in lookups of one open (a project with all its tracks, or
    a chain file) learnt of the plug-in files on this machine: the plug-ins
    each file opened holds, and the plug-in files in the usual folders of a
    format. Opening a plug-in file runs its code and names it in the crash
    record, and a file naming many missing plug-ins looks each of them up:
    kept for the whole open (InstalledPluginFinder), each file is opened and
    each folder read once, however many plug-ins are looked up. Message
    thread.
*/
struct PluginFileReadings
{
    /** The plug-ins each LADSPA library lists, by its path; empty for one
        that could not be opened. */
    std::unordered_map<juce::String, std::vector<LadspaPluginIndex::Entry>> ladspaListings;

    /** The plug-ins each file of another format holds, by format name and path. */
    std::map<std::pair<juce::String, juce::String>, std::vector<juce::PluginDescription>> pluginsOfFiles;

    /** The plug-in files in and below each usual folder, by format name and folder. */
    std::map<std::pair<juce::String, juce::String>, juce::StringArray> pluginFilesOfFolders;

    /** Where a plug-in file lies: what the choice among copies goes by. */
    struct Place
    {
        juce::String fileName;
        bool inOwnFolder = false;   // the program's own plug-in folder
        int usualFolder = 0;        // the first usual folder of its format holding it; their number for none
    };

    /** The place of each file looked at, by format name and path (the
        folders do not change during an open). */
    std::map<juce::String, std::unordered_map<juce::String, Place>> placesOfFiles;
};
