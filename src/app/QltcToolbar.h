#pragma once

#include "app/QltButton.h"
#include "app/TranslatedTexts.h"

#include <array>
#include <memory>

class SoundsPlayer;
struct DisplaySettings;

/**
    The strip of picture buttons at the top of the main window: the transport
    (PLAY, STOP, REC), the files, the side bar, settings and help, the three
    drawing tools, clear, undo and redo.

    Two pages share the left part of the strip: the drawing page (tools, clear,
    undo, redo, reset view, help, language) and the file page (open, save,
    sound libraries, export, settings, about); SWITCH flips between them. The
    toolbar holds no state of the project: every button asks its Host (the main
    content) to act. It follows the player's change messages for PLAY and the
    host's for REC.

    Message thread only.
*/
class QltcToolbar : public juce::Component,
                    public TranslatedTexts,
                    private juce::Button::Listener,
                    private juce::ChangeListener
{
public:
    /** What the toolbar's buttons ask of the main content. */
    class Host
    {
    public:
        virtual ~Host() = default;

        virtual void play() = 0;
        virtual void stop() = 0;
        virtual void startRecording() = 0;
        virtual bool isRecording() const = 0;
        /** Sends a change message whenever recording starts or stops. */
        virtual juce::ChangeBroadcaster& getRecordingBroadcaster() = 0;

        virtual void closeSideBar() = 0;
        /** Shows the side bar on a tab; -1 is the sound tab the user chose last. */
        virtual void showSideBarTab (int tab) = 0;
        virtual void loadProjectDialog() = 0;
        virtual void saveProjectDialog() = 0;
        virtual void exportAudioDialog() = 0;
        /** true opens the settings window; false only brings an open one to the front. */
        virtual void showSettingsWindow (bool create) = 0;
        virtual void showAbout() = 0;
        virtual void showHelp() = 0;
        virtual void closeWebBrowser() = 0;
        virtual void showLanguageSettings (bool nativeTitleBar) = 0;

        /** Runs one of the main window's commands as its menu item or key would
            (so the side bar's preview stops first). */
        virtual void invokeCommand (int commandID) = 0;

        /** Puts the playback start at 0 s and the drawing area's view back to 0 s. */
        virtual void rewindToStart() = 0;
        /** Gives the gesture canvas and the parameter canvas their default views. */
        virtual void resetViews() = 0;

        /** The colours of the main window; null when there are none. */
        virtual const DisplaySettings* getDisplaySettings() const { return nullptr; }
    };

    /** The buttons, in the order they are made (and destroyed in reverse). */
    enum ButtonId
    {
        languageButton, playButton, stopButton, recButton, switchButton,
        openButton, saveButton, soundLibsButton, exportButton, settingsButton, aboutButton,
        selectButton, navButton, drawButton, clearButton, undoButton, redoButton, resetButton, helpButton,
        numButtons
    };

    /** The radio group of the three tools. */
    static constexpr int toolRadioGroup = 99;

    /** The command ids the toolbar invokes (the main window's Edit and File commands). */
    enum Commands { newProjectCommand = 103, undoCommand = 200, redoCommand = 201, deleteCommand = 202 };

    /** The player may be null (then PLAY follows nothing). */
    QltcToolbar (Host& host, SoundsPlayer* player);
    ~QltcToolbar() override;

    QltButton& getButton (ButtonId id) const { return *buttons[(size_t) id]; }

    /** The word that names a button ("PLAY", "STOP", "Select"...). */
    static const char* getIdentifier (ButtonId id);

    /** true shows the drawing page, false the file page; PLAY, STOP, REC and
        SWITCH stay as they are. */
    void showButtonPage (bool drawingPage);
    bool isDrawingPageShown() const noexcept { return drawingPageShown; }

    using Layout = std::array<juce::Rectangle<int>, numButtons>;

    /** Where each button goes in a toolbar of this size: square cells of the
        full height, STOP, PLAY and REC from the right, then SWITCH and the six
        file-page cells from the left (the drawing page's first six buttons
        share them), then RESET, HELP and Language. Cells shrink, down to zero
        width, once the width runs out. */
    static Layout computeLayout (int width, int height);

    /** Where the mute note goes in a toolbar of this size: the free part of
        the strip between the left cells and REC (empty when there is none). */
    static juce::Rectangle<int> computeNoteArea (int width, int height);

    /** The note shown while the player is muted. */
    const juce::Label& getMuteNote() const noexcept { return muteNote; }

    /** The mute note in the current language. */
    void updateTexts() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void makeButtons();
    bool isChosenTool (ButtonId) const;
    void showMuteState();

    Host& host;
    SoundsPlayer* player;
    bool drawingPageShown = true;
    std::array<std::unique_ptr<QltButton>, numButtons> buttons;
    juce::Label muteNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QltcToolbar)
};
