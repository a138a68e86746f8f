#include "trackgraph/PluginSourcePolicy.h"
#include "model/QltAssetManager.h"
#include "trackgraph/PluginCrashRecord.h"

#include <filesystem>

PluginSourcePolicy::PluginSourcePolicy (juce::AudioPluginFormatManager& f, const juce::KnownPluginList* known)
    : formats (f), knownPlugins (known)
{
}

bool PluginSourcePolicy::liesInside (const juce::String& path, const juce::File& folder)
{
    if (! juce::File::isAbsolutePath (path) || folder == juce::File())
        return false;

    namespace fs = std::filesystem;
    const auto file = fs::path (path.toStdString()).lexically_normal();
    auto base = fs::path (folder.getFullPathName().toStdString()).lexically_normal();

    const auto relative = file.lexically_relative (base);

    if (relative.empty() || relative == ".")
        return false;

    return *relative.begin() != "..";
}

bool PluginSourcePolicy::isAllowed (const juce::PluginDescription& description) const
{
    if (description.pluginFormatName == "Internal")
        return true;

    // Made unguarded, a plug-in that crashes would crash every load: one the
    // crash record cannot name is not made at all. Plug-in files do not come
    // with such names; a chain file naming one was made up or damaged.
    if (! PluginCrashRecord::canName (description.fileOrIdentifier))
        return false;

    if (knownPlugins != nullptr)
        for (const auto& known : knownPlugins->getTypes())
            if (known.pluginFormatName == description.pluginFormatName
                && known.fileOrIdentifier == description.fileOrIdentifier)
                return true;

    const auto& path = description.fileOrIdentifier;

    if (liesInside (path, QltAssetManager::getCompiledPluginsDirectory()))
        return true;

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != description.pluginFormatName)
            continue;

        const auto searchPath = format->getDefaultLocationsToSearch();

        for (int i = 0; i < searchPath.getNumPaths(); ++i)
            if (liesInside (path, searchPath[i]))
                return true;
    }

    return false;
}
