#pragma once

#include "app/AppServices.h"
#include "app/MainWindow.h"

/** The application object: owns, for the whole run, what the rest of the program shares. */
class QuilltoneApp : public juce::JUCEApplication,
                     public AppServices
{
public:
    QuilltoneApp() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

    juce::AudioPluginFormatManager* getPluginFormatManager() override { return &formatManager; }
    juce::ApplicationProperties* getApplicationProperties() override { return &properties; }
    juce::ApplicationCommandManager* getCommandManager() override { return commandManager.get(); }

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** Sets the main window's title to "Quilltone : " followed by the text. */
    void setWindowTitle (const juce::String& text);

private:
    juce::ApplicationProperties properties;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<MainWindow> mainWindow;
};
