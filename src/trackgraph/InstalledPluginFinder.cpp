#include "trackgraph/InstalledPluginFinder.h"

InstalledPluginFinder::InstalledPluginFinder (const juce::KnownPluginList& k)
    : known (k)
{
}

std::optional<juce::PluginDescription> InstalledPluginFinder::find (const juce::PluginDescription& stored)
{
    for (const auto& candidate : known.getTypes())
    {
        if (! juce::File::isAbsolutePath (candidate.fileOrIdentifier) || ! juce::File (candidate.fileOrIdentifier).exists())
            continue;

        if (! isSamePlugin (stored, candidate))
            continue;

        // The stored description keeps its own id (a LADSPA plug-in's is
        // turned into its place in the library when it is made). A
        // blacklisted one is left out by the caller, as crashed before.
        auto found = stored;
        found.fileOrIdentifier = candidate.fileOrIdentifier;
        return found;
    }

    return std::nullopt;
}

bool InstalledPluginFinder::isSamePlugin (const juce::PluginDescription& stored, const juce::PluginDescription& candidate)
{
    if (candidate.pluginFormatName != stored.pluginFormatName)
        return false;

    // An instance of a LADSPA plug-in calls itself by its label, a scan lists
    // it by its full name: the library says whether both are the same plug-in.
    // A library that crashed the program is not opened to ask it.
    if (stored.pluginFormatName == "LADSPA")
        return ! isBlacklisted (candidate.fileOrIdentifier)
            && LadspaPluginIndex::findPosition (listingOf (candidate.fileOrIdentifier), (unsigned long) (juce::uint32) stored.uniqueId,
                                                stored.name) == candidate.uniqueId;

    return candidate.name == stored.name && candidate.uniqueId == stored.uniqueId;
}

const std::vector<LadspaPluginIndex::Entry>& InstalledPluginFinder::listingOf (const juce::String& library)
{
    if (auto cached = listings.find (library); cached != listings.end())
        return cached->second;

    return listings.emplace (library, LadspaPluginIndex::readListing (juce::File (library))).first->second;
}

bool InstalledPluginFinder::isBlacklisted (const juce::String& file) const
{
    return known.getBlacklistedFiles().contains (file);
}
