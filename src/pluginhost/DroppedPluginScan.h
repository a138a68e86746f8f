#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Scans plug-in files dropped on the plug-in tracks window as the plug-in
    list window scans: through the framework's scanner, keeping the program's
    crash record (PluginCrashRecord), so that a plug-in that crashes the
    program while it is scanned is named there and, at any later scan, put on
    the known-plug-in list's blacklist and skipped instead of crashing the
    program again. A folder in which no format finds a plug-in is searched
    through, as the framework's own drop scan does. A file whose name has a
    character the record cannot hold (PluginCrashRecord::canName) is not
    scanned.

    What was found goes into the known-plug-in list. Message thread.
*/
class DroppedPluginScan
{
public:
    struct Result
    {
        /** The plug-ins of the dropped files, in the order of the files. */
        juce::OwnedArray<juce::PluginDescription> found;

        /** The dropped plug-in files on the blacklist, left out unscanned. */
        juce::StringArray skipped;

        /** True when nothing was scanned because the crash record cannot be
            written: a plug-in that crashed would crash every later scan. */
        bool unrecorded = false;
    };

    /** Scans the files, keeping the crash record beside these settings. */
    static Result scan (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                        juce::PropertiesFile* userSettings, const juce::StringArray& files);

private:
    static void scanLevel (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                           const juce::File& scanRecord, const juce::StringArray& files, int depth, Result& result);
};
