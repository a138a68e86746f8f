#include "trackgraph/InstalledPluginFinder.h"
#include "trackgraph/PluginCrashRecord.h"
#include "trackgraph/PluginSourcePolicy.h"

#include <tuple>

InstalledPluginFinder::InstalledPluginFinder (juce::AudioPluginFormatManager& f, const juce::KnownPluginList& k,
                                              const juce::File& ownFolder, const juce::File& record)
    : formats (f), known (k), ownPluginFolder (ownFolder), crashRecord (record)
{
}

std::optional<juce::PluginDescription> InstalledPluginFinder::find (const juce::PluginDescription& stored)
{
    if (auto found = findKnown (stored))
        return found;

    return findInUsualFolders (stored);
}

std::optional<juce::PluginDescription> InstalledPluginFinder::findKnown (const juce::PluginDescription& stored)
{
    const juce::PluginDescription* chosen = nullptr;

    // The first by: outside the program's own folder, blacklisted, path.
    const auto rank = [this] (const juce::PluginDescription& d)
    {
        return std::make_tuple (! PluginSourcePolicy::liesInside (d.fileOrIdentifier, ownPluginFolder),
                                isBlacklisted (d.fileOrIdentifier), d.fileOrIdentifier, d.uniqueId);
    };

    const auto types = known.getTypes();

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
    // turned into its place in the library when it is made). A blacklisted
    // choice is left out by the caller, as crashed before.
    auto found = stored;
    found.fileOrIdentifier = chosen->fileOrIdentifier;
    return found;
}

std::optional<juce::PluginDescription> InstalledPluginFinder::findInUsualFolders (const juce::PluginDescription& stored)
{
    // Only the last part of the stored path: a name, not a way elsewhere.
    const auto name = juce::File::createFileWithoutCheckingPath (stored.fileOrIdentifier).getFileName();

    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != stored.pluginFormatName)
            continue;

        const auto folders = format->getDefaultLocationsToSearch();

        for (int i = 0; i < folders.getNumPaths(); ++i)
        {
            // Built by hand: a name such as "~x" would make getChildFile() leave the folder.
            const juce::File file (folders[i].getFullPathName() + "/" + name);

            if (! PluginSourcePolicy::liesInside (file.getFullPathName(), folders[i]) || ! file.exists()
                || isBlacklisted (file.getFullPathName()) || ! holds (file, stored))
                continue;

            auto found = stored;
            found.fileOrIdentifier = file.getFullPathName();
            return found;
        }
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

bool InstalledPluginFinder::holds (const juce::File& file, const juce::PluginDescription& stored)
{
    const auto path = file.getFullPathName();

    if (stored.pluginFormatName == "LADSPA")
        return LadspaPluginIndex::findPosition (listingOf (path), (unsigned long) (juce::uint32) stored.uniqueId, stored.name) >= 0;

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != stored.pluginFormatName || ! PluginCrashRecord::canName (path))
            continue;

        juce::OwnedArray<juce::PluginDescription> types;
        {
            const PluginCrashRecord::ScopedEntry beingRead (crashRecord, path);

            if (beingRead.isWritten())
                format->findAllTypesForFile (types, path);
        }

        for (auto* type : types)
            if (type->name == stored.name && type->uniqueId == stored.uniqueId)
                return true;
    }

    return false;
}

const std::vector<LadspaPluginIndex::Entry>& InstalledPluginFinder::listingOf (const juce::String& library)
{
    if (auto cached = listings.find (library); cached != listings.end())
        return cached->second;

    // A library whose name the record cannot hold is not opened at all.
    std::vector<LadspaPluginIndex::Entry> listing;

    if (PluginCrashRecord::canName (library))
    {
        // Unrecorded, a crash here would crash every later lookup too.
        const PluginCrashRecord::ScopedEntry beingRead (crashRecord, library);

        if (beingRead.isWritten())
            listing = LadspaPluginIndex::readListing (juce::File (library));
    }

    return listings.emplace (library, std::move (listing)).first->second;
}

bool InstalledPluginFinder::isBlacklisted (const juce::String& file) const
{
    return known.getBlacklistedFiles().contains (file);
}
