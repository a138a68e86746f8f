#include "app/AvailablePluginListWindow.h"

#include "app/SettingsGUIWindow.h"

AvailablePluginListWindow::AvailablePluginListWindow (juce::AudioPluginFormatManager& formats,
                                                      juce::KnownPluginList& knownPlugins,
                                                      juce::PropertiesFile* settings, std::function<void()> closeAction)
    : juce::DocumentWindow ("Available Plugins",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            minimiseButton | closeButton, true),
      userSettings (settings),
      onClose (std::move (closeAction))
{
    setUsingNativeTitleBar (true);

    list = new juce::PluginListComponent (formats, knownPlugins, getCrashedPluginsFile (userSettings), userSettings, true);
    list->setSize (720, 520);   // wide enough for every column of the list
    setContentOwned (list, true);

    setResizable (true, false);
    setResizeLimits (300, 400, 800, 1500);
    setTopLeftPosition (60, 60);

    if (userSettings != nullptr)
        restoreWindowStateFromString (userSettings->getValue (SettingsGUIWindow::positionKey));

    setVisible (true);
}

AvailablePluginListWindow::~AvailablePluginListWindow()
{
    if (userSettings != nullptr)
        userSettings->setValue (SettingsGUIWindow::positionKey, getWindowStateAsString());

    clearContentComponent();
}

void AvailablePluginListWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}

juce::File AvailablePluginListWindow::getCrashedPluginsFile (const juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return {};

    return settings->getFile().getSiblingFile ("RecentlyCrashedPluginsList");
}
