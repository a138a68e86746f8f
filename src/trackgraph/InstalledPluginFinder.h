#pragma once

#include "trackgraph/LadspaPluginIndex.h"
#include "trackgraph/PluginFileReadings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

/**
    Finds where a plug-in that a chain file names is installed on this
    machine. A file names each plug-in by the path of its file in the install
    that saved it; opened by another install (another folder, another user's
    machine) that path may hold nothing. As hosts do, the plug-in is then
    looked up by its format, name and id among the copies this machine has:
    the plug-ins the program knows (a scan, or the program's own shipped
    plug-ins), and the files of the stored file's name in the usual folders
    of its format (the format's default search path; for LADSPA, LADSPA_PATH
    or the system's folders) and in their sub-folders, as the format's own
    scan finds them (not inside a plug-in's bundle, and at most
    maxSubFolderDepth folders down). The result's path always comes from the
    known-plug-in list or from those folders, never from the file, which
    gives only the last part of its path.

    Of several copies the same one is chosen whether the list was scanned or
    not, and whatever the order of the list, which changes from one session
    to the next: the first by
      - a copy in the program's own plug-in folder (two installs of the
        shipped gain stage),
      - then one that is not on the list's blacklist (it crashed the program),
      - then one whose file bears the stored file's name,
      - then by the usual folder that holds it, in the order of the format's
        search path (LADSPA_PATH's order), a copy outside them last,
      - then the first path in the order of its characters.
    The copies are tried in that order, and the first that holds the plug-in
    is the one: a library of the stored file's name is opened first, the
    others only when it does not hold the plug-in. A file on the blacklist
    is never opened; a blacklisted copy is chosen only when the list knows
    it to be the plug-in (by name and id, a format other than LADSPA), and
    the caller then leaves it out as crashed before.

    A finder serves one lookup; the lookups of one open share what they read
    (PluginFileReadings), so that each file is opened at most once per open,
    however many plug-ins are looked up (a LADSPA library lists all its
    plug-ins at one opening). While it has a file open, the crash record
    names it, so that a file that crashes the program is left out from then
    on (PluginCrashRecord); a file the record cannot name is not opened.
    Message thread.
*/
class InstalledPluginFinder
{
public:
    /** The formats give the usual folders and read plug-in files; the own
        folder is where the program's shipped plug-ins are; the crash record
        may be none. The finder reads files for itself alone. */
    InstalledPluginFinder (juce::AudioPluginFormatManager& formats, const juce::KnownPluginList& known,
                           const juce::File& ownPluginFolder, const juce::File& crashRecord);

    /** The same, sharing what is read with the other lookups of an open. */
    InstalledPluginFinder (juce::AudioPluginFormatManager& formats, const juce::KnownPluginList& known,
                           const juce::File& ownPluginFolder, const juce::File& crashRecord, PluginFileReadings& readings);

    /** The stored description with the path of the installed plug-in of the
        same format, name and id; nothing when there is none. */
    std::optional<juce::PluginDescription> find (const juce::PluginDescription& stored);

    /** How many folders below a usual folder a plug-in file is looked for:
        installers put a plug-in in a folder of their vendor, at times of a
        product too; a bound keeps a folder that links back to its parent
        from being walked for ever. */
    static constexpr int maxSubFolderDepth = 3;

private:
    /** Whether the file, not known to be the plug-in, holds it; opens it
        unless it was read already. */
    bool holds (const juce::String& path, const juce::PluginDescription& stored);

    const PluginFileReadings::Place& placeOf (const juce::String& formatName, const juce::String& path,
                                              const juce::FileSearchPath& usualFolders);
    const std::vector<LadspaPluginIndex::Entry>& listingOf (const juce::String& library);
    const std::vector<juce::PluginDescription>& pluginsOf (juce::AudioPluginFormat& format, const juce::String& path);
    const juce::StringArray& pluginFilesIn (juce::AudioPluginFormat& format, const juce::File& folder);
    static void collectPluginFiles (juce::AudioPluginFormat& format, const juce::File& folder, int depth, juce::StringArray& files);
    juce::AudioPluginFormat* formatNamed (const juce::String& name) const;

    juce::AudioPluginFormatManager& formats;
    const juce::KnownPluginList& known;
    const juce::File ownPluginFolder, crashRecord;
    std::optional<PluginFileReadings> ownReadings;
    PluginFileReadings& readings;

    JUCE_DECLARE_NON_COPYABLE (InstalledPluginFinder)
};
