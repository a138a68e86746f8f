#pragma once

#include "app/TranslatedTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The "Settings" window: shows the display settings panel, which the main
    content owns, and keeps its place and size in the user settings under
    "settingsWindowPos" (the plug-in list window keeps its own under
    "listWindowPos"). Its close button asks the owner to delete it.

    Message thread only.
*/
class SettingsGUIWindow : public juce::DocumentWindow,
                          public TranslatedTexts
{
public:
    static inline const juce::String positionKey { "settingsWindowPos" };

    /** Shows the panel at (60, 60), or where the window was last. */
    SettingsGUIWindow (juce::Component& panel, juce::Colour background, juce::PropertySet* userSettings,
                       std::function<void()> onClose);

    /** Stores the window's place, then gives the panel back (it is not deleted). */
    ~SettingsGUIWindow() override;

    void closeButtonPressed() override;
    void updateTexts() override;

private:
    juce::PropertySet* userSettings;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUIWindow)
};
