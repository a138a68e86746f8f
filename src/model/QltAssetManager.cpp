#include "model/QltAssetManager.h"

#include <cstdlib>
#include <mutex>

namespace
{
/** Prefixes by location, in location order. */
const char* const locationPrefixes[] = {
    "%*%/", "%FactorySounds%/", "%UserSounds%/", "%RecordedSounds%/",
    "%ProjectFiles%/", "%Documentation%/", "%SynthesisLib%/"
};

/** The order in which parsing tries the prefixes. */
const QltAssetManager::Location parseOrder[] = {
    QltAssetManager::Absolute,       QltAssetManager::FactorySounds, QltAssetManager::SynthesisLib,
    QltAssetManager::UserSounds,     QltAssetManager::RecordedSounds, QltAssetManager::ProjectFiles,
    QltAssetManager::Documentation
};

std::mutex installRootLock;
juce::File installRootOverride;

bool isOneOf (QltAssetManager::Location location, std::initializer_list<QltAssetManager::Location> locations)
{
    for (auto l : locations)
        if (l == location)
            return true;

    return false;
}
} // namespace

QltAssetManager::QltAssetManager()
{
    registerBasicFormats();
}

//==============================================================================
void QltAssetManager::createUserFolders()
{
    // A project the user saved among the demo files stays where it is: every
    // folder is only created when missing.
    for (auto& folder : { getProjectFilesDirectory(), getRecordedSoundsDirectory(), getTemporaryDirectory(),
                          getUserSoundsDirectory(), getDemoFilesDirectory() })
        folder.createDirectory();
}

void QltAssetManager::deleteTemporaryFolder()
{
    getTemporaryDirectory().deleteRecursively (false);
}

//==============================================================================
juce::File QltAssetManager::join (const juce::File& folder, const juce::String& relativePath)
{
    // An absolute path ("/..." or "~...") stands for itself, whatever the folder.
    return folder.getChildFile (relativePath);
}

bool QltAssetManager::assetExists (const AssetReference& asset)
{
    const auto location = asset.location;
    const auto existsIn = [&asset] (const juce::File& folder) { return join (folder, asset.path).existsAsFile(); };

    return (isOneOf (location, { Absolute, FactorySounds, SynthesisLib }) && existsIn (getFactorySoundsDirectory()))
        || (isOneOf (location, { Absolute, SynthesisLib }) && existsIn (getSynthesisLibraryDirectory()))
        || (isOneOf (location, { Absolute, RecordedSounds }) && existsIn (getRecordedSoundsDirectory()))
        || (isOneOf (location, { Absolute, UserSounds }) && existsIn (getUserSoundsDirectory()));
}

std::unique_ptr<juce::InputStream> QltAssetManager::createInputStream (const AssetReference& asset)
{
    const auto location = asset.location;

    if (isOneOf (location, { Absolute, FactorySounds }))
    {
        const auto file = join (getFactorySoundsDirectory(), asset.path);

        if (file.existsAsFile())
            if (auto stream = file.createInputStream())
                return stream;
    }

    if (isOneOf (location, { Absolute, RecordedSounds }))
    {
        const auto file = join (getRecordedSoundsDirectory(), asset.path);

        if (file.existsAsFile())
            return file.createInputStream();
    }

    if (isOneOf (location, { Absolute, UserSounds }))
    {
        const auto file = join (getUserSoundsDirectory(), asset.path);

        if (file.existsAsFile())
            return file.createInputStream();
    }

    return nullptr;
}

juce::AudioFormatReader* QltAssetManager::createReaderFor (const AssetReference& asset)
{
    if (auto stream = createInputStream (asset))
        return createReaderFor (std::move (stream));

    return nullptr;
}

//==============================================================================
void QltAssetManager::setInstallRootOverride (const juce::File& root)
{
    const std::lock_guard<std::mutex> sl (installRootLock);
    installRootOverride = root;
}

juce::File QltAssetManager::getInstallRoot()
{
    {
        const std::lock_guard<std::mutex> sl (installRootLock);

        if (installRootOverride != juce::File())
            return installRootOverride;
    }

    // bin/quilltone -> the folder above bin/: "/usr" when installed, the build
    // folder (which mirrors the install layout) when run from there.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
}

juce::File QltAssetManager::getFactorySoundsDirectory()    { return getInstallRoot().getChildFile ("share/quilltone/DefaultSounds"); }
juce::File QltAssetManager::getSynthesisLibraryDirectory() { return getInstallRoot().getChildFile ("share/quilltone/Synthesis"); }
juce::File QltAssetManager::getCompiledPluginsDirectory()  { return getInstallRoot().getChildFile ("share/quilltone/CompiledPlugins"); }
juce::File QltAssetManager::getLanguagesDirectory()        { return getInstallRoot().getChildFile ("share/doc/quilltone/Languages"); }
juce::File QltAssetManager::getDocumentationDirectory()    { return getInstallRoot().getChildFile ("share/doc/quilltone"); }

juce::File QltAssetManager::getUserDocumentsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("QuilltoneDocuments");
}

juce::File QltAssetManager::getProjectFilesDirectory()   { return getUserDocumentsRoot().getChildFile ("ProjectFiles"); }
juce::File QltAssetManager::getDemoFilesDirectory()      { return getProjectFilesDirectory().getChildFile ("DemoFiles"); }
juce::File QltAssetManager::getUserSoundsDirectory()     { return getUserDocumentsRoot().getChildFile ("UserSounds"); }
juce::File QltAssetManager::getRecordedSoundsDirectory() { return getUserDocumentsRoot().getChildFile ("UserRecordedSounds"); }

juce::File QltAssetManager::getTemporaryDirectory()
{
    juce::File systemTemp ("/tmp");

    if (const char* dir = std::getenv ("TMPDIR"))
        if (juce::File::isAbsolutePath (juce::String (juce::CharPointer_UTF8 (dir))))
            systemTemp = juce::File (juce::String (juce::CharPointer_UTF8 (dir)));

    return systemTemp.getChildFile ("Quilltone");
}

//==============================================================================
juce::String QltAssetManager::getPrefix (int location)
{
    if (location < Absolute || location > SynthesisLib)
        location = Absolute;

    return locationPrefixes[location];
}

AssetReference QltAssetManager::parseAssetPath (const juce::String& assetPath)
{
    for (auto location : parseOrder)
    {
        const auto prefix = getPrefix (location);

        if (assetPath.startsWith (prefix))
            return { assetPath.substring (prefix.length()), location };
    }

    return { assetPath, Absolute };
}

juce::String QltAssetManager::makeAssetPath (const AssetReference& asset)
{
    return getPrefix (asset.location) + asset.path;
}
