#pragma once

#include "app/AvailablePluginListWindow.h"
#include "app/ClosingPageViews.h"
#include "app/FileBrowserLookAndFeel.h"
#include "app/FileDialogs.h"
#include "app/LanguageSettingsWindow.h"
#include "app/PageView.h"
#include "app/QltcToolbar.h"
#include "app/SettingsGUIWindow.h"
#include "app/SettingsWindow.h"
#include "app/SideBar.h"
#include "app/TranslatedTexts.h"
#include "automata/AutomataSettingsData.h"
#include "automata/AutomataSettingsView.h"
#include "canvas/DisplayArea.h"
#include "pluginhost/MixTableWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class AudioMediator;
class SoundsPlayer;
class SettingsGUI;
class AudioRecorder;
class RecordingThumbnail;

/**
    The main window's content: lays out the toolbar, the side bar and the
    drawing area; owns the program's auxiliary windows and panels; chooses the
    audio back end and is the audio device's source, handing every block to
    the player; and is the application's first command target, through which
    the menus, the keys and the toolbar act (the player's play commands come
    next in the chain).

    Threads: prepareToPlay, releaseResources and getNextAudioBlock run on the
    audio device's thread and only forward to the player (or clear the block
    while the player renders to a file); everything else runs on the message
    thread.
*/
class MainContentComponent : public juce::AudioAppComponent,
                             public juce::ApplicationCommandTarget,
                             public juce::DragAndDropContainer,
                             public juce::ChangeBroadcaster,
                             public QltcToolbar::Host,
                             public TranslatedTexts
{
public:
    MainContentComponent (juce::AudioDeviceManager& deviceManager, juce::AudioPluginFormatManager& formatManager,
                          AudioMediator& mediator, SoundsPlayer& player);
    ~MainContentComponent() override;

    //==============================================================================
    // Layout

    /** Where the parts of the main content go, for a content of that size. */
    struct Layout
    {
        juce::Rectangle<int> toolbar, sideBar, drawingArea, recordingThumbnail, settingsPanel;
    };

    static Layout computeLayout (int width, int height, bool sideBarVisible, bool hasRecordingThumbnail);

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // Audio

    enum class Backend { none, jack, alsa };

    /** Makes JACK the device type when it lists an output device, else ALSA,
        and writes the choice on standard output. Returns the choice. */
    static Backend chooseBackend (juce::AudioDeviceManager& deviceManager);

    /** The standard-output line of a choice (empty for none). */
    static juce::String describeBackend (Backend backend);

    Backend getBackend() const noexcept { return backend; }

    /** When no audio device could be opened, opens the settings window, where
        one is chosen. Called once the main window is on screen: a window made
        later comes up in front, with or without a window manager to raise it. */
    void askForAudioDeviceIfNone();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    //==============================================================================
    // Commands

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    // Views

    DisplayArea* getDisplayArea() const noexcept { return displayArea.get(); }
    SettingsGUI* getSettingsGUI() const noexcept { return settingsGUI.get(); }
    SideBar* getSideBar() const noexcept { return sideBar.get(); }
    AutomataSettingsView* getAutomataSettingsView() const noexcept { return automataView.get(); }
    MixTableWindow* getMixTableWindow() const noexcept { return mixTableWindow.get(); }

    //==============================================================================
    // Project

    void setCurrentProjectFile (const juce::String& path);
    juce::File getCurrentProjectFile() const { return currentProjectFile; }

    /** Asks whether to delete everything; on OK, empties the project. */
    void newProject();

    /** Empties the project: no gestures, no curves, the two default tracks,
        and no current file (the next Save asks for a name). */
    void clearProject();

    /** Saves to the current project file when it exists, else asks for a file.
        Returns true when the project was written. */
    bool saveProject();

    FileDialogs& getFileDialogs() noexcept { return *fileDialogs; }

    //==============================================================================
    // Copy and paste of gestures

    /** The gestures a copy or a deletion takes: the lasso's on the canvas,
        else the selected gesture. */
    juce::Array<Gesture*> getChosenGestures() const;

    /** Deletes the chosen gestures as one undo step. */
    void deleteChosenGestures();

    /** Keeps copies of those gestures' nodes (the program's own clipboard: a
        paste works even after the gestures were deleted). Returns how many. */
    int copyChosenGestures();

    /** Adds the kept copies as one undo step, the earliest at the start
        marker's time, pitches kept; they show on the canvas, in the lasso
        when there are several. */
    void pasteGestures();
    bool hasCopiedGestures() const noexcept { return ! copiedGestures.empty(); }

    //==============================================================================
    // Side bar

    /** Shows the side bar on a tab: 0 sounds, 1 synthesis, 2 recordings,
        3 gestures; -1 the tab of the pen's sound (with none chosen, the last
        of tabs 0 and 1 shown). */
    void showSideBarTab (int tab) override;
    void closeSideBar() override;
    void updateSideBarTabNames();

    /** The automata window's title, and the texts of the automata panel while
        it is in no window yet (the side bar and the windows' own texts follow
        the language by themselves). */
    void updateTexts() override;
    bool isSideBarVisible() const;
    int getSoundTab() const noexcept { return soundTab; }

    //==============================================================================
    // Transport and recording

    /** Ends any recording, then plays from the drawing area's start time. */
    void play() override;

    /** Ends any recording, then stops the player. */
    void stop() override;

    bool isRecording() const noexcept override { return recorder != nullptr; }

    /** Asks whether to record; on OK, records the audio input into a new take
        in the recordings folder (Snd.wav, Snd(2).wav...) until stopRecording,
        showing its waveform. When recording cannot start, says why. Sends a
        change message whenever recording starts or stops. */
    void startRecording() override;

    /** Ends a recording: the take is trimmed (or, when empty, removed), listed
        in the side bar's Recordings tab, and anything that went wrong is said.
        A take whose file can no longer be written (a full disk) ends so at
        once, saying how much of it was kept. */
    void stopRecording();

    /** The file of the current or last take. */
    juce::File getRecordingFile() const { return recordingFile; }

    AudioRecorder* getRecorder() const noexcept { return recorder.get(); }

    juce::ChangeBroadcaster& getRecordingBroadcaster() override { return *this; }

    /** The toolbar at the top. */
    QltcToolbar& getToolbar() const noexcept { return *toolbar; }

    //==============================================================================
    // Auxiliary windows

    void showSettingsWindow (bool create) override;
    void showPluginListWindow();
    void showAutomataSettings (bool nativeTitleBar);
    void showLanguageSettings (bool nativeTitleBar) override;
    void showHelp() override;
    void showAbout() override;
    void closeWebBrowser() override;

    juce::DocumentWindow* getSettingsWindow() const noexcept { return settingsWindow.get(); }
    juce::DocumentWindow* getPluginListWindow() const noexcept { return pluginListWindow.get(); }
    juce::WebBrowserComponent* getWebBrowser() const noexcept { return webBrowser.get(); }

    /** Closes the page showing, if any, and calls back once every page view
        has gone (at once when none is left). The application quits only
        then: from the quit on, the framework drops the page events that a
        view still closing may wait for, and its deletion would wait for ever.
        Nothing waits meanwhile; from then on no page opens and every command
        is greyed. */
    void closePageViews (std::function<void()> whenGone);

    /** True while a closed page's view is still on its way out. */
    bool arePageViewsClosing() const noexcept { return ! closingPageViews.isEmpty(); }

    SettingsWindow& getAutomataWindow() noexcept { return automataWindow; }
    LanguageSettingsWindow& getLanguageWindow() noexcept { return languageWindow; }

    //==============================================================================
    // Automata

    /** Turns the automata panel's sequence into a new group of gestures. */
    void launchAutomata();

    //==============================================================================
    // File dialogs

    void loadProjectDialog() override;
    void saveProjectDialog() override;
    void exportAudioDialog() override;
    void openAutomataSettingsDialog();
    void saveAutomataSettings();

    //==============================================================================
    // What else the toolbar asks

    /** Runs one of the commands as its menu item does, so the side bar's preview stops first. */
    void invokeCommand (int commandID) override;
    void rewindToStart() override;
    void resetViews() override;
    const DisplaySettings* getDisplaySettings() const override;

private:
    void chooseAndOpenAudio();
    void showPage (const juce::String& address);
    void beginRecording();
    void endRecording (bool tellUser);
    void dropRecorder();
    void stopSideBarPreview();
    void stopEverythingThatSounds();
    void hideSettingsPanelOutsideItsWindow();

    Backend backend = Backend::none;
    std::vector<juce::ValueTree> copiedGestures;

    std::unique_ptr<AvailablePluginListWindow> pluginListWindow;    // made on first use
    std::unique_ptr<SettingsGUIWindow> settingsWindow;              // made on first use
    AudioMediator& mediator;
    SoundsPlayer& player;
    juce::AudioPluginFormatManager& formatManager;
    std::unique_ptr<QltcToolbar> toolbar;
    juce::File recordingFile;
    std::unique_ptr<DisplayArea> displayArea;
    std::unique_ptr<PageView> webBrowser;      // the page showing, made on first use
    ClosingPageViews closingPageViews;         // closed pages on their way out
    bool quitting = false;                     // the pages are closing for a quit
    std::unique_ptr<SettingsGUI> settingsGUI;                   // a hidden child the settings window shows
    std::unique_ptr<RecordingThumbnail> recordingThumbnail;     // only around a recording
    std::unique_ptr<AudioRecorder> recorder;                    // only while recording
    std::unique_ptr<SideBar> sideBar;
    int soundTab = 0;
    FileBrowserLookAndFeel fileBrowserLookAndFeel;
    std::unique_ptr<AutomataSettingsView> automataView;
    SettingsWindow automataWindow;
    AutomataSettingsData automataDefaults;
    LanguageSettingsWindow languageWindow;
    MixTableWindow::Ptr mixTableWindow;
    juce::File currentProjectFile;
    std::unique_ptr<FileDialogs::Windows> dialogWindows;
    std::unique_ptr<FileDialogs> fileDialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
