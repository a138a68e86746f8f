#include "trackgraph/InstalledPluginFinder.h"
#include "trackgraph/PluginSourcePolicy.h"

#include <tuple>

InstalledPluginFinder::InstalledPluginFinder (const juce::KnownPluginList& k, const juce::File& ownFolder)
    : known (k), ownPluginFolder (ownFolder)
{
}

std::optional<juce::PluginDescription> InstalledPluginFinder::find (const juce::PluginDescription& stored)
{
    // The first by: outside the program's own folder, blacklisted, path.
    const auto rank = [this] (const juce::PluginDescription& d)
    {
        return std::make_tuple (! PluginSourcePolicy::liesInside (d.fileOrIdentifier, ownPluginFolder),
                                isBlacklisted (d.fileOrIdentifier), d.fileOrIdentifier, d.uniqueId);
    };

    const auto types = known.getTypes();
    const juce::PluginDescription* chosen = nullptr;

    for (const auto& candidate : types)
    {
        if (! juce::File::isAbsolutePath (candidate.fileOrIdentifier) || ! juce::File (candidate.fileOrIdentifier).exists())
            continue;

        if (isSamePlugin (stored, candidate) && (chosen == nullptr || rank (candidate) < rank (*chosen)))
            chosen = &candidate;
    }

    if (chosen == nullptr)
        return std::nullopt;

    // The stored description keeps its own id (a LADSPA plug-in's is
    // turned into its place in the library when it is made). A
    // blacklisted one is left out by the caller, as crashed before.
    auto found = stored;
    found.fileOrIdentifier = chosen->fileOrIdentifier;
    return found;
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
