#pragma once

#include "app/AppServices.h"
#include "model/DisplaySettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class AudioMediator;
class SoundsPlayer;
class MainContentComponent;
class XEventQueueWaker;
class QuitWaker;
class QuitSignals;
class KeyboardFocusReturn;

/**
    The application object: owns, for the whole run, the settings file, the
    command manager with its key mappings, the audio device manager, the
    plug-in format manager, the project model, the player, the main window and
    the display settings. Everything else reaches them through the accessor
    functions of AppServices.h.

    Start-up (initialise) and shut-down (shutdown) run in a fixed order: the
    player exists before the main content opens the audio device and is
    deleted only after the main content, which closes it, is gone.

    Message thread only.
*/
class QuilltoneApp : public juce::JUCEApplication,
                     public AppServices
{
public:
    class MainWindow;
    class MainMMenu;

    QuilltoneApp();
    ~QuilltoneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** Quits; when the project changed since it was last opened or saved, asks
        first whether to save it, discard the changes or go on working. */
    void systemRequestedQuit() override;

    /** Quits once the help and about pages' views are gone (see
        MainContentComponent::closePageViews): every way out goes through
        here, once; what asks to quit again meanwhile changes nothing. */
    void closePagesAndQuit();

    /** Opens the project file the command line names. */
    void anotherInstanceStarted (const juce::String& commandLine) override;

    //==============================================================================
    AudioMediator* getAudioMediator() override { return mediator.get(); }
    SoundsPlayer* getSoundsPlayer() override { return player.get(); }
    juce::AudioDeviceManager* getAudioDeviceManager() override { return &deviceManager; }
    juce::AudioPluginFormatManager* getPluginFormatManager() override { return &formatManager; }
    juce::ApplicationProperties* getApplicationProperties() override { return properties.get(); }
    juce::ApplicationCommandManager* getCommandManager() override { return &commandManager; }
    DisplayArea* getDisplayArea() override;
    SettingsGUI* getSettingsGUI() override;
    AutomataSettingsView* getAutomataSettingsView() override;
    MixTableWindow* getMixTableWindow() override;
    bool isTouchScreen() const override;

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    MainContentComponent* getMainContent() const noexcept;

    /** The display settings every canvas copies; null outside the run. */
    DisplaySettings* getDisplaySettings() const noexcept { return displaySettings.get(); }

    /** Names the main window "Quilltone : " followed by the text. */
    void setWindowTitle (const juce::String& text);

    /** Switches the interface language: "English" (built in), "French" or
        "Greek" (from the installed translation files); any other name, or a
        missing file, keeps the current texts. Menus and side-bar tabs follow. */
    void setLanguage (const juce::String& name);
    juce::String getLanguage() const { return language; }

    /** The translation file of a language name, or an empty File for English
        and for names that have none. */
    static juce::File getTranslationFile (const juce::String& name);

    /** True while the question asked before quitting is on screen. */
    bool isAskingBeforeQuitting() const noexcept { return askingBeforeQuitting; }

private:
    void askBeforeQuitting();

    juce::String language;
    std::unique_ptr<XEventQueueWaker> xEventQueueWaker;
    std::unique_ptr<QuitWaker> quitWaker;
    // Goes after the settings are written: a signal meanwhile changes nothing,
    // and once a quit has begun none does after it either (ignoreOnceGone).
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::ApplicationProperties> properties;
    juce::ApplicationCommandManager commandManager;
    juce::AudioDeviceManager deviceManager;
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<AudioMediator> mediator;
    std::unique_ptr<SoundsPlayer> player;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<DisplaySettings> displaySettings;

    mutable std::optional<bool> touchScreen;
    bool askingBeforeQuitting = false;
    bool quitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuilltoneApp)
};

//==============================================================================
/** The program's one top-level window: the main content under the menu bar. */
class QuilltoneApp::MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& name, juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats,
                AudioMediator& mediator, SoundsPlayer& player, juce::ApplicationCommandManager& commands);
    ~MainWindow() override;

    /** Asks the application to quit (which asks about unsaved changes). */
    void closeButtonPressed() override;

    /** Hands the keyboard focus on to the main content, where the key mappings listen. */
    void focusGained (FocusChangeType cause) override;

    /** A key that reaches the window itself, while nothing in it holds the
        focus (a dialog that had it has just closed, and the focus is on its
        way back), does what it does in the content, which takes the focus. */
    bool keyPressed (const juce::KeyPress& key) override;

    MainContentComponent* getMainContent() const noexcept { return content.get(); }
    MainMMenu* getMenuModel() const noexcept { return menuModel.get(); }

private:
    juce::ApplicationCommandManager& commandManager;
    std::unique_ptr<MainMMenu> menuModel;
    std::unique_ptr<MainContentComponent> content;
    std::unique_ptr<KeyboardFocusReturn> focusReturn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

//==============================================================================
/** The menu bar: every item is a command of the application's command manager,
    built anew each time a menu opens so that names and keys are current. */
class QuilltoneApp::MainMMenu : public juce::MenuBarModel
{
public:
    explicit MainMMenu (juce::ApplicationCommandManager& commands) : commandManager (commands) {}

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    /** The English names of the top-level menus, in order. */
    static const juce::StringArray& getMenuNames();

    /** The command ids of one top-level menu, in order; 0 stands for a
        separator. An index out of range has none. */
    static std::vector<juce::CommandID> getMenuCommands (int topLevelMenuIndex);

private:
    juce::ApplicationCommandManager& commandManager;
};
