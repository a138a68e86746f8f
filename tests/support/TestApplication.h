#pragma once

#include "app/AppServices.h"

/**
    The application every test binary runs as. Tests run inside its
    initialise(), on the message thread, with the message loop available for
    pumping. It hands out whatever objects a test gives it through the
    application accessors (getAudioMediator(), getSoundsPlayer()...), and
    nothing otherwise.
*/
class TestApplication : public juce::JUCEApplication,
                        public AppServices
{
public:
    TestApplication() = default;

    static TestApplication& get();

    const juce::String getApplicationName() override { return "QuilltoneTests"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override;
    void shutdown() override {}
    void systemRequestedQuit() override {}
    void anotherInstanceStarted (const juce::String&) override {}

    AudioMediator* getAudioMediator() override { return mediator; }
    SoundsPlayer* getSoundsPlayer() override { return player; }
    juce::AudioDeviceManager* getAudioDeviceManager() override { return deviceManager; }
    juce::AudioPluginFormatManager* getPluginFormatManager() override { return formatManager; }
    juce::ApplicationProperties* getApplicationProperties() override { return properties; }
    juce::ApplicationCommandManager* getCommandManager() override { return commandManager; }
    DisplayArea* getDisplayArea() override { return displayArea; }
    SettingsGUI* getSettingsGUI() override { return settingsGUI; }
    AutomataSettingsView* getAutomataSettingsView() override { return automataSettingsView; }
    MixTableWindow* getMixTableWindow() override { return mixTableWindow; }

    /** Puts every injected object back to null. */
    void clearServices();

    // What tests inject; each is owned by the test that set it.
    AudioMediator* mediator = nullptr;
    SoundsPlayer* player = nullptr;
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::AudioPluginFormatManager* formatManager = nullptr;
    juce::ApplicationProperties* properties = nullptr;
    juce::ApplicationCommandManager* commandManager = nullptr;
    DisplayArea* displayArea = nullptr;
    SettingsGUI* settingsGUI = nullptr;
    AutomataSettingsView* automataSettingsView = nullptr;
    MixTableWindow* mixTableWindow = nullptr;
};
