#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    The known-plug-in list as the user settings keep it, under "pluginList":
    the plug-ins found by scans, and the blacklist of those that crashed the
    program.

    Message thread (the settings file is the application's).
*/
class KnownPluginsSetting
{
public:
    static constexpr const char* key = "pluginList";

    /** Rebuilds the list from the settings; a value that is not a plug-in
        list leaves the list as it is (the framework's restore would empty it
        first). */
    static void restore (juce::KnownPluginList& list, const juce::PropertiesFile& settings);

    /** Puts the list into the settings and saves them at once. True only
        when the settings file on the disk then holds every entry of the
        list's blacklist: the framework's save takes a write that fell short
        (a full disk) for a whole file. */
    static bool store (const juce::KnownPluginList& list, juce::PropertiesFile& settings);

    /** The blacklist that the settings file on the disk holds. */
    static juce::StringArray readBlacklistOnDisk (const juce::File& settingsFile);
};
