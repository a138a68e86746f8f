#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

struct AssetReference;

/**
    Where sounds and synthesis files live, and the process-wide audio format
    manager that opens them.

    A sound is never named by an absolute file name inside the model: it is an
    AssetReference, a location (one of a fixed set of folders) and a path
    relative to that folder, written in the project tree as one string, an
    asset path (a location prefix followed by the relative path).

    One instance exists per process, shared through a
    juce::SharedResourcePointer<QltAssetManager>. It is an AudioFormatManager
    with the basic formats (WAV, AIFF, FLAC, Ogg Vorbis), so the framework's own
    createReaderFor overloads work on it too.

    Install folders lie under the install root, the folder above the one that
    holds the executable ("/usr" for the installed program; the build folder
    mirrors that layout). User folders lie in the user's documents folder.
    Nothing is kept in the system's temporary folder: a folder of a fixed
    name there is one that any other user can make first.
*/
class QltAssetManager : public juce::AudioFormatManager
{
public:
    enum Location : int
    {
        Absolute = 0,
        FactorySounds = 1,
        UserSounds = 2,
        RecordedSounds = 3,
        ProjectFiles = 4,
        Documentation = 5,
        SynthesisLib = 6
    };

    QltAssetManager();

    //==============================================================================
    /** Creates the user folders when they are missing, and puts a copy of
        each demo project installed with the program into the user's demo
        files when no file of its name is there. Nothing that exists is
        touched. */
    void createUserFolders();

    //==============================================================================
    /** True when the asset is a regular file in one of the folders searched for
        its location.

        A relative path is looked for only inside the folders: one that climbs
        out of them ("../") names nothing. An absolute path names a file only
        for location 0, and only a file inside one of the sound folders or a
        sound file by its extension (see getSoundFileExtensions()) anywhere
        else. Only regular files count: never a folder, a device or a pipe. */
    static bool assetExists (const AssetReference& asset);

    /** The regular file that answers assetExists(), or a default File. */
    static juce::File getFileFor (const AssetReference& asset);

    /** Opens the asset's file (factory, recorded or user sounds; the same
        rules as assetExists()), or null. The stream is a RegularFileInputStream. */
    static std::unique_ptr<juce::InputStream> createInputStream (const AssetReference& asset);

    /** The extensions of the sound files that an absolute path may name
        outside the sound folders, with their dots, in lower case. */
    static juce::StringArray getSoundFileExtensions();

    /** An audio reader for the asset (owned by the caller), or null when the file
        is missing, no registered format reads it, or it holds no sound at all
        (see DeliveredSound). Its input is the asset's RegularFileInputStream. */
    juce::AudioFormatReader* createReaderFor (const AssetReference& asset);
    using juce::AudioFormatManager::createReaderFor;

    //==============================================================================
    static juce::File getInstallRoot();
    static juce::File getFactorySoundsDirectory();
    static juce::File getSynthesisLibraryDirectory();
    static juce::File getCompiledPluginsDirectory();
    static juce::File getLanguagesDirectory();
    static juce::File getDocumentationDirectory();
    static juce::File getInstalledDemoFilesDirectory();

    static juce::File getUserDocumentsRoot();
    static juce::File getProjectFilesDirectory();
    static juce::File getDemoFilesDirectory();
    static juce::File getUserSoundsDirectory();
    static juce::File getRecordedSoundsDirectory();

    /** Makes the install folders resolve under another root (for tests); a
        default-constructed File goes back to the executable's own root. */
    static void setInstallRootOverride (const juce::File& root);

    //==============================================================================
    /** Splits an asset path into its location and relative path; a string
        without a known prefix is location 0 with the whole string as path. */
    static AssetReference parseAssetPath (const juce::String& assetPath);

    /** The location's prefix followed by the path; unknown locations take "%*%/". */
    static juce::String makeAssetPath (const AssetReference& asset);

    /** The prefix of a location ("%*%/" for unknown ones). */
    static juce::String getPrefix (int location);

private:
    static bool isAbsolute (const juce::String& path);
    static juce::File join (const juce::File& folder, const juce::String& relativePath);
    static bool isAllowedAbsolutePath (const juce::String& path);
    static juce::Array<juce::File> getCandidateFiles (const AssetReference& asset, bool forOpening);

    JUCE_DECLARE_NON_COPYABLE (QltAssetManager)
};

#include "model/AssetReference.h"
