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
    looked up by its format, name and id: among the plug-ins the program
    knows (a scan, or the program's own shipped plug-ins), and when none of
    them is the one, by the name of its file in the usual folders of its
    format (the format's default search path, in its order; for LADSPA,
    LADSPA_PATH or the system's folders). The result's path always comes
    from the known-plug-in list or from those folders, never from the file,
    which gives only the last part of its path.

    When several known plug-ins are the one (two installs of the shipped
    gain stage), the choice does not depend on the order of the list, which
    changes from one session to the next: a copy in the program's own plug-in
    folder first, then one that is not on the list's blacklist (it crashed
    the program), then the first path in the order of its characters.

    One finder serves one lookup and opens each plug-in file at most once (a
    LADSPA library lists all its plug-ins at one opening). While it has a
    file open, the crash record names it, so that a file that crashes the
    program is left out from then on (PluginCrashRecord); a file the record
    cannot name is not opened. It opens no file on the blacklist. Message
    thread.
*/
class InstalledPluginFinder
{
public:
    /** The formats give the usual folders and read plug-in files; the own
        folder is where the program's shipped plug-ins are; the crash record
        may be none. */
    InstalledPluginFinder (juce::AudioPluginFormatManager& formats, const juce::KnownPluginList& known,
                           const juce::File& ownPluginFolder, const juce::File& crashRecord);

    /** The stored description with the path of the installed plug-in of the
        same format, name and id; nothing when there is none. */
    std::optional<juce::PluginDescription> find (const juce::PluginDescription& stored);

private:
    std::optional<juce::PluginDescription> findKnown (const juce::PluginDescription& stored);
    std::optional<juce::PluginDescription> findInUsualFolders (const juce::PluginDescription& stored);

    /** Whether the known candidate is the plug-in the stored one names. A
        stored LADSPA description carries the plug-in's own id and label, a
        scanned one its place in its library and its full name: the library
        is asked where that plug-in stands (unless it is blacklisted). */
    bool isSamePlugin (const juce::PluginDescription& stored, const juce::PluginDescription& candidate);

    /** Whether the file of the stored plug-in's format holds that plug-in. */
    bool holds (const juce::File& file, const juce::PluginDescription& stored);

    const std::vector<LadspaPluginIndex::Entry>& listingOf (const juce::String& library);
    bool isBlacklisted (const juce::String& file) const;

    juce::AudioPluginFormatManager& formats;
    const juce::KnownPluginList& known;
    const juce::File ownPluginFolder, crashRecord;
    std::map<juce::String, std::vector<LadspaPluginIndex::Entry>> listings;
};
