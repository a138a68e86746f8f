#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Which plug-in binaries a graph file may make the program load. A file
    names plug-ins by path, and loading a plug-in runs its code, so a
    described plug-in is loaded only when it is one of the program's own
    ("Internal"), when the user's known-plug-in list holds it, or when its
    file lies in the program's "CompiledPlugins" folder or in a standard
    folder of its format (the format's default search path), and never when
    its file's name has a character that the crash record cannot hold
    (PluginCrashRecord::canName), whatever list or folder names it.
*/
class PluginSourcePolicy
{
public:
    PluginSourcePolicy (juce::AudioPluginFormatManager& formats, const juce::KnownPluginList* knownPlugins);

    bool isAllowed (const juce::PluginDescription& description) const;

    /** Whether the file lies inside the folder, after both are reduced to
        absolute paths without "." or ".." parts. */
    static bool liesInside (const juce::String& path, const juce::File& folder);

private:
    juce::AudioPluginFormatManager& formats;
    const juce::KnownPluginList* knownPlugins;
};
