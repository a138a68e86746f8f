#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The "Available Plugins" window: the list of known plug-ins with the
    framework's scanner for VST3 and LADSPA plug-ins. A plug-in that crashes a
    scan is remembered in the file "RecentlyCrashedPluginsList" beside the
    user settings and skipped by the next one. Keeps its place in the user
    settings under "listWindowPos"; its close button asks the owner to delete it.

    Message thread only (the scanner runs its own threads and reports here).
*/
class AvailablePluginListWindow : public juce::DocumentWindow
{
public:
    AvailablePluginListWindow (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& knownPlugins,
                               juce::PropertiesFile* userSettings, std::function<void()> onClose);
    ~AvailablePluginListWindow() override;

    void closeButtonPressed() override;

    /** The file that remembers plug-ins that crashed a scan. */
    static juce::File getCrashedPluginsFile (const juce::PropertiesFile* userSettings);

    juce::PluginListComponent& getList() noexcept { return *list; }

    static constexpr int maximumWidth = 800;

private:
    static void showColumnsWhole (juce::PluginListComponent& list);

    juce::PropertiesFile* userSettings;
    std::function<void()> onClose;
    juce::PluginListComponent* list = nullptr;   // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AvailablePluginListWindow)
};
