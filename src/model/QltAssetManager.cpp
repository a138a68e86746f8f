#include "model/QltAssetManager.h"
#include "model/DeliveredSound.h"
#include "model/RegularFileInputStream.h"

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
    for (auto& folder : { getProjectFilesDirectory(), getRecordedSoundsDirectory(), getUserSoundsDirectory(),
                          getDemoFilesDirectory() })
        folder.createDirectory();

    // The demos reach a new user's demo files; a demo the user changed and
    // saved under its own name is left as it is, one the user deleted comes back.
    for (const auto& entry : juce::RangedDirectoryIterator (getInstalledDemoFilesDirectory(), false, "*.qltxml",
                                                            juce::File::findFiles))
    {
        const auto copy = getDemoFilesDirectory().getChildFile (entry.getFile().getFileName());

        if (! copy.exists() && ! copy.isSymbolicLink())
            entry.getFile().copyFileTo (copy);
    }
}

//==============================================================================
bool QltAssetManager::isAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/') || path.startsWithChar ('~');
}

juce::File QltAssetManager::join (const juce::File& folder, const juce::String& relativePath)
{
    // A path that climbs out of its folder ("../") names nothing here.
    const auto file = folder.getChildFile (relativePath);
    return ! isAbsolute (relativePath) && file.isAChildOf (folder) ? file : juce::File();
}

bool QltAssetManager::isAllowedAbsolutePath (const juce::String& path)
{
    if (! isAbsolute (path))
        return false;

    // A sound in one of the sound folders (as the side bar's trees drag them),
    // or a sound file the user keeps elsewhere: nothing else, so that a project
    // file cannot make the program open whatever file it names.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    for (auto& folder : { getFactorySoundsDirectory(), getSynthesisLibraryDirectory(), getRecordedSoundsDirectory(),
                          getUserSoundsDirectory() })
        if (file.isAChildOf (folder))
            return true;

    return getSoundFileExtensions().contains (file.getFileExtension().toLowerCase());
}

juce::StringArray QltAssetManager::getSoundFileExtensions()
{
    return { ".wav", ".wave", ".bwf", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga" };
}

juce::Array<juce::File> QltAssetManager::getCandidateFiles (const AssetReference& asset, bool forOpening)
{
    juce::Array<juce::File> files;
    const auto location = asset.location;

    // Location 0 with an absolute path stands for that file, whatever folder.
    if (location == Absolute && isAbsolute (asset.path))
    {
        if (isAllowedAbsolutePath (asset.path))
            files.add (juce::File::getCurrentWorkingDirectory().getChildFile (asset.path));

        return files;
    }

    const auto addIn = [&] (const juce::File& folder)
    {
        if (const auto file = join (folder, asset.path); file != juce::File())
            files.add (file);
    };

    if (isOneOf (location, { Absolute, FactorySounds }) || (! forOpening && location == SynthesisLib))
        addIn (getFactorySoundsDirectory());

    if (! forOpening && isOneOf (location, { Absolute, SynthesisLib }))
        addIn (getSynthesisLibraryDirectory());

    if (isOneOf (location, { Absolute, RecordedSounds }))
        addIn (getRecordedSoundsDirectory());

    if (isOneOf (location, { Absolute, UserSounds }))
        addIn (getUserSoundsDirectory());

    return files;
}

juce::File QltAssetManager::getFileFor (const AssetReference& asset)
{
    for (const auto& file : getCandidateFiles (asset, false))
        if (RegularFileInputStream::isRegularFile (file))
            return file;

    return {};
}

bool QltAssetManager::assetExists (const AssetReference& asset)
{
    return getFileFor (asset) != juce::File();
}

std::unique_ptr<juce::InputStream> QltAssetManager::createInputStream (const AssetReference& asset)
{
    // The first folder holding a regular file of that name answers; one that
    // cannot be read there is not looked for further.
    for (const auto& file : getCandidateFiles (asset, true))
        if (RegularFileInputStream::isRegularFile (file))
            return RegularFileInputStream::open (file);

    return nullptr;
}

juce::AudioFormatReader* QltAssetManager::createReaderFor (const AssetReference& asset)
{
    auto stream = createInputStream (asset);

    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (createReaderFor (std::move (stream)));

    // A file whose header reads but which holds no sound (a header alone, a
    // cut or damaged file) is no more use than one no format reads.
    if (reader == nullptr || ! DeliveredSound::holdsSound (*reader))
        return nullptr;

    return reader.release();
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
juce::File QltAssetManager::getInstalledDemoFilesDirectory() { return getInstallRoot().getChildFile ("share/quilltone/DemoFiles"); }

juce::File QltAssetManager::getUserDocumentsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("QuilltoneDocuments");
}

juce::File QltAssetManager::getProjectFilesDirectory()   { return getUserDocumentsRoot().getChildFile ("ProjectFiles"); }
juce::File QltAssetManager::getDemoFilesDirectory()      { return getProjectFilesDirectory().getChildFile ("DemoFiles"); }
juce::File QltAssetManager::getUserSoundsDirectory()     { return getUserDocumentsRoot().getChildFile ("UserSounds"); }
juce::File QltAssetManager::getRecordedSoundsDirectory() { return getUserDocumentsRoot().getChildFile ("UserRecordedSounds"); }

//==============================================================================
juce::String QltAssetManager::getPrefix (int location)
{
    if (location < Absolute || location > SynthesisLib)
        location = Absolute;

    return locationPrefixes[location];
}

AssetReference QltAssetManager::parseAssetPath (const juce::String& assetPath)
{
    // The prefixes are compared where they stand: this runs for every gesture
    // a project brings.
    for (auto location : parseOrder)
    {
        const juce::StringRef prefix (locationPrefixes[location]);

        if (assetPath.startsWith (prefix))
            return { assetPath.substring (prefix.length()), location };
    }

    return { assetPath, Absolute };
}

juce::String QltAssetManager::makeAssetPath (const AssetReference& asset)
{
    return getPrefix (asset.location) + asset.path;
}
