#include "pluginhost/DroppedPluginScan.h"

#include "trackgraph/PluginCrashRecord.h"

#include <algorithm>
#include <vector>

namespace
{
// Folders inside folders: deep enough for any plug-in folder, and an end to
// links that lead back up.
constexpr int maxFolderDepth = 8;

juce::String normalised (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : path;
}
} // namespace

DroppedPluginScan::Result DroppedPluginScan::scan (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                                                   juce::PropertiesFile* userSettings, const juce::StringArray& files)
{
    // Crashes of runs that ended go on the blacklist first; this run's scan
    // names what it scans in a file of its own, so that another copy of the
    // program running meanwhile does not take it for a crash.
    PluginCrashRecord::moveToBlacklist (list, userSettings);
    const auto crashRecord = PluginCrashRecord::getFile (userSettings);

    Result result;

    // The framework's scanner writes its record without making its folder,
    // and carries on when it cannot write it.
    if (! PluginCrashRecord::canWrite (crashRecord))
    {
        result.unrecorded = true;
        return result;
    }

    scanLevel (list, formats, PluginCrashRecord::fileOfThisProcess (crashRecord, PluginCrashRecord::Writer::dropScan),
               files, 0, result);
    return result;
}

void DroppedPluginScan::scanLevel (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                                   const juce::File& scanRecord, const juce::StringArray& files, int depth, Result& result)
{
    juce::StringArray paths;

    // The scanner names each file in its record as it is: a name that one
    // line cannot hold is not scanned (a chain could not load it either).
    for (auto& file : files)
        if (PluginCrashRecord::canName (file))
            paths.addIfNotAlreadyThere (normalised (file));

    // Each format scans the files it may read, as the list window's scan does:
    // the record names each file while it is scanned, and files it named
    // after a crash go on the blacklist first.
    for (auto* format : formats.getFormats())
    {
        juce::StringArray own;

        for (auto& path : paths)
            if (format->fileMightContainThisPluginType (path))
                own.add (path);

        if (own.isEmpty())
            continue;

        // Scanned from the last entry to the first: reversed, in the order dropped.
        std::reverse (own.begin(), own.end());
        juce::PluginDirectoryScanner scanner (list, *format, {}, false, scanRecord, false);
        scanner.setFilesOrIdentifiersToScan (own);

        for (juce::String name; scanner.scanNextFile (true, name);)
        {
        }
    }

    const auto& blacklist = list.getBlacklistedFiles();

    for (auto& path : paths)
    {
        if (blacklist.contains (path))
        {
            result.skipped.add (path);
            continue;
        }

        // The list keeps no order of its own worth following (it puts each
        // new plug-in first): a file's plug-ins come by their ids, which for
        // LADSPA are their places in the file.
        std::vector<juce::PluginDescription> ofFile;

        for (const auto& type : list.getTypes())
            if (type.fileOrIdentifier == path)
                ofFile.push_back (type);

        std::stable_sort (ofFile.begin(), ofFile.end(), [] (const auto& a, const auto& b) { return a.uniqueId < b.uniqueId; });

        for (const auto& type : ofFile)
            result.found.add (new juce::PluginDescription (type));

        const juce::File folder (path);

        if (ofFile.empty() && depth < maxFolderDepth && juce::File::isAbsolutePath (path) && folder.isDirectory())
        {
            auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
            children.sort();
            juce::StringArray childPaths;

            for (auto& child : children)
                childPaths.add (child.getFullPathName());

            scanLevel (list, formats, scanRecord, childPaths, depth + 1, result);
        }
    }
}
