#include "trackgraph/InstalledPluginFinder.h"
#include "trackgraph/PluginCrashRecord.h"
#include "trackgraph/PluginSourcePolicy.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

InstalledPluginFinder::InstalledPluginFinder (juce::AudioPluginFormatManager& f, const juce::KnownPluginList& k,
                                              const juce::File& ownFolder, const juce::File& record)
    : formats (f), known (k), ownPluginFolder (ownFolder), crashRecord (record), ownReadings (std::in_place),
      readings (*ownReadings)
{
}

InstalledPluginFinder::InstalledPluginFinder (juce::AudioPluginFormatManager& f, const juce::KnownPluginList& k,
                                              const juce::File& ownFolder, const juce::File& record, PluginFileReadings& r)
    : formats (f), known (k), ownPluginFolder (ownFolder), crashRecord (record), readings (r)
{
}

std::optional<juce::PluginDescription> InstalledPluginFinder::find (const juce::PluginDescription& stored)
{
    auto* format = formatNamed (stored.pluginFormatName);
    const bool isLadspa = stored.pluginFormatName == "LADSPA";
    const auto blacklist = known.getBlacklistedFiles();

    // Only the last part of the stored path: a name to compare, not a way elsewhere.
    const auto storedName = juce::File::createFileWithoutCheckingPath (stored.fileOrIdentifier).getFileName();
    const bool hasName = storedName.isNotEmpty() && storedName != "." && storedName != "..";

    // Each copy by its path, and whether the list knows it to be the plug-in.
    // A LADSPA plug-in calls itself by its label, a scan lists it by its full
    // name and its place in its library: only the library can say.
    std::unordered_map<juce::String, bool> copies;

    for (const auto& type : known.getTypes())
        if (type.pluginFormatName == stored.pluginFormatName && juce::File::isAbsolutePath (type.fileOrIdentifier)
            && (isLadspa || (type.name == stored.name && type.uniqueId == stored.uniqueId)))
            copies[type.fileOrIdentifier] = ! isLadspa;

    const auto usualFolders = format != nullptr ? format->getDefaultLocationsToSearch() : juce::FileSearchPath();

    if (format != nullptr && hasName)
        for (int i = 0; i < usualFolders.getNumPaths(); ++i)
            for (const auto& file : pluginFilesIn (*format, usualFolders[i]))
                if (juce::File::createFileWithoutCheckingPath (file).getFileName() == storedName)
                    copies.emplace (file, false);

    struct Copy
    {
        std::tuple<bool, bool, bool, int, juce::String> rank;
        bool knownToBeIt;
    };

    std::vector<Copy> order;
    order.reserve (copies.size());

    for (const auto& [path, knownToBeIt] : copies)
    {
        const auto& place = placeOf (stored.pluginFormatName, path, usualFolders);
        order.push_back ({ { ! place.inOwnFolder, blacklist.contains (path), place.fileName != storedName, place.usualFolder, path },
                           knownToBeIt });
    }

    std::sort (order.begin(), order.end(), [] (const Copy& a, const Copy& b) { return a.rank < b.rank; });

    for (const auto& copy : order)
    {
        const auto& path = std::get<juce::String> (copy.rank);
        const bool blacklisted = std::get<1> (copy.rank);

        // A copy the list knows is taken as it is, blacklisted or not: the
        // caller leaves a blacklisted one out, as crashed before.
        const bool isIt = copy.knownToBeIt ? juce::File (path).exists() : ! blacklisted && holds (path, stored);

        if (isIt)
        {
            // The stored description keeps its own id (a LADSPA plug-in's is
            // turned into its place in the library when it is made).
            auto found = stored;
            found.fileOrIdentifier = path;
            return found;
        }
    }

    return std::nullopt;
}

const PluginFileReadings::Place& InstalledPluginFinder::placeOf (const juce::String& formatName, const juce::String& path,
                                                                 const juce::FileSearchPath& usualFolders)
{
    auto& places = readings.placesOfFiles[formatName];

    if (auto seen = places.find (path); seen != places.end())
        return seen->second;

    PluginFileReadings::Place place;
    place.fileName = juce::File::createFileWithoutCheckingPath (path).getFileName();
    place.inOwnFolder = PluginSourcePolicy::liesInside (path, ownPluginFolder);
    place.usualFolder = usualFolders.getNumPaths();

    for (int i = 0; i < usualFolders.getNumPaths(); ++i)
    {
        if (PluginSourcePolicy::liesInside (path, usualFolders[i]))
        {
            place.usualFolder = i;
            break;
        }
    }

    return places.emplace (path, std::move (place)).first->second;
}

bool InstalledPluginFinder::holds (const juce::String& path, const juce::PluginDescription& stored)
{
    if (stored.pluginFormatName == "LADSPA")
        return LadspaPluginIndex::findPosition (listingOf (path), (unsigned long) (juce::uint32) stored.uniqueId, stored.name) >= 0;

    if (auto* format = formatNamed (stored.pluginFormatName))
        for (const auto& type : pluginsOf (*format, path))
            if (type.name == stored.name && type.uniqueId == stored.uniqueId)
                return true;

    return false;
}

const std::vector<LadspaPluginIndex::Entry>& InstalledPluginFinder::listingOf (const juce::String& library)
{
    if (auto read = readings.ladspaListings.find (library); read != readings.ladspaListings.end())
        return read->second;

    // A library whose name the record cannot hold is not opened at all.
    std::vector<LadspaPluginIndex::Entry> listing;

    if (PluginCrashRecord::canName (library) && juce::File (library).existsAsFile())
    {
        // Unrecorded, a crash here would crash every later lookup too.
        const PluginCrashRecord::ScopedEntry beingRead (crashRecord, library);

        if (beingRead.isWritten())
            listing = LadspaPluginIndex::readListing (juce::File (library));
    }

    return readings.ladspaListings.emplace (library, std::move (listing)).first->second;
}

const std::vector<juce::PluginDescription>& InstalledPluginFinder::pluginsOf (juce::AudioPluginFormat& format,
                                                                             const juce::String& path)
{
    const auto key = std::make_pair (format.getName(), path);

    if (auto read = readings.pluginsOfFiles.find (key); read != readings.pluginsOfFiles.end())
        return read->second;

    std::vector<juce::PluginDescription> plugins;

    if (PluginCrashRecord::canName (path) && juce::File (path).exists())
    {
        juce::OwnedArray<juce::PluginDescription> types;
        {
            // Unrecorded, a crash here would crash every later lookup too.
            const PluginCrashRecord::ScopedEntry beingRead (crashRecord, path);

            if (beingRead.isWritten())
                format.findAllTypesForFile (types, path);
        }

        for (auto* type : types)
            plugins.push_back (*type);
    }

    return readings.pluginsOfFiles.emplace (key, std::move (plugins)).first->second;
}

const juce::StringArray& InstalledPluginFinder::pluginFilesIn (juce::AudioPluginFormat& format, const juce::File& folder)
{
    const auto key = std::make_pair (format.getName(), folder.getFullPathName());

    if (auto read = readings.pluginFilesOfFolders.find (key); read != readings.pluginFilesOfFolders.end())
        return read->second;

    juce::StringArray files;
    collectPluginFiles (format, folder, 0, files);
    return readings.pluginFilesOfFolders.emplace (key, std::move (files)).first->second;
}

void InstalledPluginFinder::collectPluginFiles (juce::AudioPluginFormat& format, const juce::File& folder, int depth,
                                                juce::StringArray& files)
{
    // As the format's own scan: what the format takes for a plug-in file (a
    // bundle is a folder) is one, any other folder is looked through.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();

        if (format.fileMightContainThisPluginType (file.getFullPathName()))
            files.add (file.getFullPathName());
        else if (entry.isDirectory() && depth < maxSubFolderDepth)
            collectPluginFiles (format, file, depth + 1, files);
    }
}

juce::AudioPluginFormat* InstalledPluginFinder::formatNamed (const juce::String& name) const
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}
