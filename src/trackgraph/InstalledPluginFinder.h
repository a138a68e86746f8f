#pragma once

#include "trackgraph/LadspaPluginIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>
#include <vector>

/**
    Finds where a plug-in that a chain file names is installed on this
    machine. A file names each plug-in by the path of its file in the install
    that saved it; opened by another install (another folder, another user's
    machine) that path may hold nothing. As hosts do, the plug-in is then
    looked up by its format, name and id among the plug-ins the program
    knows: the result's path always comes from the known-plug-in list (a
    scan, or the program's own shipped plug-ins), never from the file.

    When several known plug-ins are the one (two installs of the shipped
    gain stage), the choice does not depend on the order of the list, which
    changes from one session to the next: a copy in the program's own plug-in
    folder first, then one that is not on the list's blacklist (it crashed
    the program), then the first path in the order of its characters.

    One finder serves one lookup and opens each plug-in file at most once: a
    LADSPA library lists all its plug-ins at one opening, however many of
    them the list knows. Message thread.
*/
class InstalledPluginFinder
{
public:
    /** The own folder is where the program's shipped plug-ins are. */
    InstalledPluginFinder (const juce::KnownPluginList& known, const juce::File& ownPluginFolder);

    /** The stored description with the path of the known plug-in of the same
        format, name and id whose file is present; nothing when none is. */
    std::optional<juce::PluginDescription> find (const juce::PluginDescription& stored);

private:
    /** Whether the known description is the plug-in the stored one names. A
        stored LADSPA description carries the plug-in's own id and label, a
        scanned one its place in its library and its full name: the library
        is asked where that plug-in stands (unless it is blacklisted). */
    bool isSamePlugin (const juce::PluginDescription& stored, const juce::PluginDescription& candidate);

    const std::vector<LadspaPluginIndex::Entry>& listingOf (const juce::String& library);
    bool isBlacklisted (const juce::String& file) const;

    const juce::KnownPluginList& known;
    const juce::File ownPluginFolder;
    std::map<juce::String, std::vector<LadspaPluginIndex::Entry>> listings;
};
