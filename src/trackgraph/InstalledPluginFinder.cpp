#include "trackgraph/InstalledPluginFinder.h"
#include "trackgraph/LadspaPluginIndex.h"

bool InstalledPluginFinder::isSamePlugin (const juce::PluginDescription& stored, const juce::PluginDescription& known,
                                          bool mayOpenLibrary)
{
    if (known.pluginFormatName != stored.pluginFormatName)
        return false;

    // An instance of a LADSPA plug-in calls itself by its label, a scan lists
    // it by its full name: the library says whether both are the same plug-in.
    if (stored.pluginFormatName == "LADSPA")
        return mayOpenLibrary
            && LadspaPluginIndex::findPosition (juce::File (known.fileOrIdentifier), (unsigned long) (juce::uint32) stored.uniqueId,
                                                stored.name) == known.uniqueId;

    return known.name == stored.name && known.uniqueId == stored.uniqueId;
}

std::optional<juce::PluginDescription> InstalledPluginFinder::find (const juce::PluginDescription& stored,
                                                                     const juce::KnownPluginList& known)
{
    for (const auto& candidate : known.getTypes())
    {
        if (! juce::File::isAbsolutePath (candidate.fileOrIdentifier) || ! juce::File (candidate.fileOrIdentifier).exists())
            continue;

        // A library that crashed the program is not opened to ask it; the
        // plug-in found there is left out by the caller, as crashed before.
        if (! isSamePlugin (stored, candidate, ! known.getBlacklistedFiles().contains (candidate.fileOrIdentifier)))
            continue;

        // The stored description keeps its own id (a LADSPA plug-in's is
        // turned into its place in the library when it is made).
        auto found = stored;
        found.fileOrIdentifier = candidate.fileOrIdentifier;
        return found;
    }

    return std::nullopt;
}
