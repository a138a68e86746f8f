#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class AudioMediator;
class SoundsPlayer;

/**
    The main window's five file dialogs (open and save a project, render the
    piece to an audio file, open and save automata settings) and what each
    does with the file chosen.

    A save fixes the file name first (the extension the kind of file needs)
    and asks before replacing a file of that final name; a failed save or
    render is shown to the user; an open that fails keeps the open project and
    the current project file; opening a project while the open one has unsaved
    changes asks first whether to save them.

    What asks the user (the chooser, the questions, the messages) goes through
    a UserInterface: the program's is FileDialogs::Windows, with real modal
    windows; tests answer in its place.

    Message thread only.
*/
class FileDialogs
{
public:
    enum class Kind
    {
        openProject,
        saveProject,
        exportAudio,
        openAutomataSettings,
        saveAutomataSettings
    };

    /** How a dialog looks: its texts (translated), the folder it opens in, the
        files it lists and the framework's file-browser flags. */
    struct Spec
    {
        juce::String title, message;
        juce::File folder;
        juce::String pattern, description;
        int flags = 0;

        bool isSave() const noexcept { return (flags & juce::FileBrowserComponent::saveMode) != 0; }
    };

    static Spec getSpec (Kind kind);

    /** The file a render writes: a name ending in ".wav", ".aif", ".aiff" or
        ".ogg" (in any case) stays as it is, and the format follows it; any
        other name gets ".wav" added. */
    static juce::File withAudioExtension (const juce::File& chosen);

    /** The file a save writes: the name as typed, with the extension (given
        with or without its dot) added unless the name already ends in it, in
        any case. Nothing typed is taken away: "v2.0 final" and ".hidden"
        keep every character. */
    static juce::File withExtension (const juce::File& chosen, const juce::String& extension);

    /** The file a dialog's action will write or read for the file chosen. */
    static juce::File fixName (Kind kind, const juce::File& chosen);

    /** Asks, in a modal window, whether to replace the file; true for Overwrite. */
    static bool askToReplace (const juce::File& file);

    //==============================================================================
    /** What the dialogs ask of the user. */
    class UserInterface
    {
    public:
        virtual ~UserInterface() = default;

        /** Shows the dialog, starting with the given file when there is one;
            the file confirmed, or nothing when the user cancels. */
        virtual std::optional<juce::File> chooseFile (const Spec& spec, const juce::File& initialFile) = 0;

        /** Asks whether to replace a file that exists. */
        virtual bool confirmReplace (const juce::File& file) = 0;

        enum class UnsavedChanges { save, discard, cancel };

        /** Asks what to do with the open project's unsaved changes. */
        virtual UnsavedChanges askAboutUnsavedChanges() = 0;

        /** Tells the user something failed. */
        virtual void showFailure (const juce::String& title, const juce::String& message) = 0;
    };

    class Windows;

    FileDialogs (AudioMediator& mediator, SoundsPlayer& player, juce::File& currentProjectFile, UserInterface& ui);

    /** Writes the automata panel's settings to a file; set by the main content. */
    std::function<juce::Result (const juce::File&)> writeAutomataSettings;

    //==============================================================================
    // The dialogs: each returns true when its action was carried out and succeeded.

    bool loadProjectDialog();
    bool saveProjectDialog();
    bool exportAudioDialog();
    bool openAutomataSettingsDialog();
    bool saveAutomataSettingsDialog();

    /** The save command: to the current project file when it exists, else through the dialog. */
    bool saveProject();

private:
    /** Runs the dialog of a kind until the user cancels or confirms a file that
        may be used: for a save, the final name that does not exist yet or that
        the user agreed to replace. */
    std::optional<juce::File> choose (Kind kind);

    bool saveProjectTo (const juce::File& file);

    /** Before the open project is replaced: when it has unsaved changes, asks
        whether to save them (then saves), discard them or stay; false to stay. */
    bool settleUnsavedChanges();

    AudioMediator& mediator;
    SoundsPlayer& player;
    juce::File& currentProjectFile;
    UserInterface& ui;
};

//==============================================================================
/**
    The dialogs' questions as modal windows of the program's own style: the
    chooser box over the main content, the replace and unsaved-changes
    questions and the failure messages.
*/
class FileDialogs::Windows : public FileDialogs::UserInterface
{
public:
    /** The chooser covers the owner while it is up and uses the look-and-feel given. */
    Windows (juce::Component& owner, juce::LookAndFeel& browserLook);

    std::optional<juce::File> chooseFile (const Spec& spec, const juce::File& initialFile) override;
    bool confirmReplace (const juce::File& file) override;
    UnsavedChanges askAboutUnsavedChanges() override;
    void showFailure (const juce::String& title, const juce::String& message) override;

private:
    juce::Component& owner;
    juce::LookAndFeel& browserLook;
};
