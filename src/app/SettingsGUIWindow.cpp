/*
 * Builds a natively framed window around a panel it does not own, puts back its stored place
 * before showing it, and on destruction stores the place and detaches the panel.
 */
#include "app/SettingsGUIWindow.h"

SettingsGUIWindow::SettingsGUIWindow (juce::Component& panel, juce::Colour background, juce::PropertySet* settings,
                                      std::function<void()> closeAction)
    : juce::DocumentWindow (TRANS ("Settings"), background, minimiseButton | closeButton, true),
      userSettings (settings),
      onClose (std::move (closeAction))
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&panel, false);
    setResizable (true, false);
    setResizeLimits (300, 400, 800, 1500);

    // Wide enough for the settings' names, tall enough for the device selector below them.
    setSize (600, 720);
    setTopLeftPosition (60, 60);

    // Comes after the default bounds, so a stored state overrides them and without one they stand.
    if (userSettings != nullptr)
        restoreWindowStateFromString (userSettings->getValue (positionKey));

    setVisible (true);
}

SettingsGUIWindow::~SettingsGUIWindow()
{
    if (userSettings != nullptr)
        userSettings->setValue (positionKey, getWindowStateAsString());

    clearContentComponent();
}

void SettingsGUIWindow::closeButtonPressed()
{
    // The owner may delete this window during the call, so no member may be used after it.
    if (onClose != nullptr)
        onClose();
}

void SettingsGUIWindow::updateTexts()
{
    setName (TRANS ("Settings"));
}
