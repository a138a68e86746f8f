#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The program's record of plug-ins that crashed it: the file
    "RecentlyCrashedPluginsList" beside the user settings, the list of the
    framework's plug-in scanner ("dead man's pedal"). A plug-in file is named
    in it while it is scanned or made, and taken out again once that went
    well, so that after a crash the record names the culprit. Scans and loads
    then put the plug-ins it names on the known-plug-in list's blacklist, and
    leave the blacklisted plug-ins out.

    The plug-in list window and a drop of plug-in files scan through the
    framework's scanner, which keeps the record itself; a chain file's load
    names each plug-in here while it makes it (ScopedEntry). A hang is not
    recorded: the program cannot end it from inside.

    Message thread.
*/
class PluginCrashRecord
{
public:
    /** The record beside these settings; no file without settings. */
    static juce::File getFile (const juce::PropertiesFile* userSettings);

    /** Moves every plug-in file the record names onto the list's blacklist
        (where the plug-in list window shows it, and the user may take it
        off to let the program try it again), and empties the record. */
    static void moveToBlacklist (juce::KnownPluginList& list, const juce::File& record);

    /** Names a plug-in file in the record for as long as it lives. */
    class ScopedEntry
    {
    public:
        ScopedEntry (const juce::File& record, const juce::String& fileOrIdentifier);
        ~ScopedEntry();

    private:
        const juce::File record;
        const juce::String entry;

        JUCE_DECLARE_NON_COPYABLE (ScopedEntry)
    };

private:
    static juce::StringArray read (const juce::File& record);
    static void write (const juce::File& record, const juce::StringArray& entries);
};
