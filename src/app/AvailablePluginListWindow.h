#pragma once

#include "app/TranslatedTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The "Available Plugins" window: the list of known plug-ins with the
    framework's scanner for VST3 and LADSPA plug-ins. A plug-in that crashes a
    scan is remembered in the program's crash record (PluginCrashRecord) and
    skipped by the next one. Keeps its place and size in the user settings
    under "listWindowPos"; its close button asks the owner to delete it. The
    list's columns share its width, whatever the window's.

    Message thread only (the scanner runs its own threads and reports here).
*/
class AvailablePluginListWindow : public juce::DocumentWindow,
                                  public TranslatedTexts,
                                  private juce::ComponentListener
{
public:
    AvailablePluginListWindow (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& knownPlugins,
                               juce::PropertiesFile* userSettings, std::function<void()> onClose);
    ~AvailablePluginListWindow() override;

    void closeButtonPressed() override;

    juce::PluginListComponent& getList() noexcept { return *list; }

    static constexpr int maximumWidth = 800;

    static inline const juce::String positionKey { "listWindowPos" };

    /** An item of the list's options menu in the interface language. The
        framework builds two of them with a format's name inside ("Scan for
        new or updated VST3 plug-ins"), outside the translation table. */
    static juce::String translateOptionsItem (const juce::String& frameworkText);

    /** The list's options menu, as its Options button shows it. Its scans
        are refused, and the user told why, while the crash record cannot be
        written. */
    juce::PopupMenu createOptionsMenu();

    void updateTexts() override;

private:
    static void fitColumnsToWidth (juce::PluginListComponent& list);

    /** The list's scroll bar came or went (a scan filled the list, say): the
        columns share the room left beside it. */
    void componentVisibilityChanged (juce::Component& scrollBar) override;

    juce::PropertiesFile* userSettings;
    std::function<void()> onClose;
    juce::PluginListComponent* list = nullptr;   // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AvailablePluginListWindow)
};
