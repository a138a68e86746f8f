#include "app/FileDialogs.h"

#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"

namespace
{
using Browser = juce::FileBrowserComponent;

constexpr int openWithTree = Browser::openMode | Browser::canSelectFiles | Browser::useTreeView | Browser::filenameBoxIsReadOnly;
constexpr int saveWithName = Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
constexpr int openWithList = Browser::openMode | Browser::canSelectFiles | Browser::filenameBoxIsReadOnly;

const char* const projectExtension = "qltxml";
const char* const automataExtension = "aqltxml";

/** What a render writes: each extension of a format the program both writes
    and reads; the first is what a name with none of them gets. */
const char* const writtenAudioExtensions[] = { ".wav", ".aif", ".aiff", ".ogg" };
} // namespace

FileDialogs::Spec FileDialogs::getSpec (Kind kind)
{
    const auto projects = QltAssetManager::getProjectFilesDirectory();
    const auto projectPattern = juce::String ("*.") + projectExtension;
    const auto automataPattern = juce::String ("*.") + automataExtension;

    switch (kind)
    {
        case Kind::saveProject:
            return { TRANS ("Save Quilltone Project..."), TRANS ("Please select or create a file to save the project"),
                     projects, projectPattern, TRANS ("Project files"), saveWithName };

        case Kind::exportAudio:
            return { TRANS ("Export Audio..."), TRANS ("Please select or create a file to write to"),
                     QltAssetManager::getUserSoundsDirectory(), "*.wav;*.aif;*.aiff;*.ogg", TRANS ("Audio files"), saveWithName };

        case Kind::openAutomataSettings:
            return { TRANS ("Open Automata Settings..."), TRANS ("Please select a settings file to open"),
                     projects, automataPattern, TRANS ("Project files"), openWithList };

        case Kind::saveAutomataSettings:
            return { TRANS ("Save Automata Settings..."), TRANS ("Please enter file name"),
                     projects, automataPattern, TRANS ("Project files"), saveWithName };

        case Kind::openProject:
        default:
            return { TRANS ("Open Quilltone Project..."), TRANS ("Please select a project file to open"),
                     projects, projectPattern, TRANS ("Project files"), openWithTree };
    }
}

juce::File FileDialogs::withAudioExtension (const juce::File& chosen)
{
    for (auto* extension : writtenAudioExtensions)
        if (chosen.getFileName().endsWithIgnoreCase (extension))
            return chosen;

    return withExtension (chosen, writtenAudioExtensions[0]);
}

juce::File FileDialogs::withExtension (const juce::File& chosen, const juce::String& extension)
{
    // Added, never put in place of what follows the last dot: "Sonata 1.5"
    // is a name, not "Sonata 1" of type "5".
    const auto ending = extension.startsWithChar ('.') ? extension : "." + extension;
    const auto name = chosen.getFileName();

    if (name.endsWithIgnoreCase (ending))
        return chosen;

    return chosen.getSiblingFile (name + ending);
}

juce::File FileDialogs::fixName (Kind kind, const juce::File& chosen)
{
    switch (kind)
    {
        case Kind::saveProject:          return withExtension (chosen, projectExtension);
        case Kind::saveAutomataSettings: return withExtension (chosen, automataExtension);
        case Kind::exportAudio:          return withAudioExtension (chosen);
        case Kind::openProject:
        case Kind::openAutomataSettings:
        default:                         return chosen;
    }
}

//==============================================================================
FileDialogs::FileDialogs (AudioMediator& projectModel, SoundsPlayer& soundsPlayer, juce::File& currentFile,
                          UserInterface& userInterface)
    : mediator (projectModel), player (soundsPlayer), currentProjectFile (currentFile), ui (userInterface)
{
}

std::optional<juce::File> FileDialogs::choose (Kind kind)
{
    const auto spec = getSpec (kind);
    juce::File initial;

    for (;;)
    {
        const auto chosen = ui.chooseFile (spec, initial);

        if (! chosen.has_value() || *chosen == juce::File())
            return std::nullopt;

        // The question is about the file that will be written, so the name is
        // fixed first: "song" must not silently replace "song.qltxml".
        const auto file = fixName (kind, *chosen);

        if (! spec.isSave() || ! file.exists() || ui.confirmReplace (file))
            return file;

        // Not to be replaced: back to the chooser, with the name to change.
        initial = file;
    }
}

bool FileDialogs::loadProjectDialog()
{
    if (! settleUnsavedChanges())
        return false;

    const auto file = choose (Kind::openProject);

    if (! file.has_value() || ! file->existsAsFile())
        return false;

    // A file that cannot be loaded leaves the open project as it was (the
    // model says why), and so the current project file too.
    if (mediator.loadProject (*file).failed())
        return false;

    currentProjectFile = *file;
    return true;
}

bool FileDialogs::settleUnsavedChanges()
{
    if (! mediator.hasUnsavedChanges())
        return true;

    switch (ui.askAboutUnsavedChanges())
    {
        case UserInterface::UnsavedChanges::save:    return saveProject();
        case UserInterface::UnsavedChanges::discard: return true;
        case UserInterface::UnsavedChanges::cancel:
        default:                                     return false;
    }
}

bool FileDialogs::saveProjectDialog()
{
    const auto file = choose (Kind::saveProject);
    return file.has_value() && saveProjectTo (*file);
}

bool FileDialogs::saveProject()
{
    if (currentProjectFile.existsAsFile())
        return saveProjectTo (currentProjectFile);

    return saveProjectDialog();
}

bool FileDialogs::saveProjectTo (const juce::File& file)
{
    // The model tells the user when the file cannot be written.
    if (mediator.saveProject (file).failed())
        return false;

    currentProjectFile = file;
    return true;
}

bool FileDialogs::exportAudioDialog()
{
    // Playback stops whether or not a file is then chosen; the playhead
    // stays where it stood, and so it is after the rendering.
    if (player.isPlaying())
        player.setState (SoundsPlayer::stopped);

    const auto start = mediator.getEarliestGestureTime();

    // Said before a name is asked for: the file could not be written yet.
    if (const auto analysed = player.checkSoundsAnalysed (start); analysed.failed())
    {
        ui.showFailure (TRANS ("The piece was not rendered"),
                        TRANS ("The piece can not be rendered yet:") + "\n\n" + analysed.getErrorMessage());
        return false;
    }

    const auto file = choose (Kind::exportAudio);

    if (! file.has_value())
        return false;

    const auto result = player.exportAudio (*file, start);

    if (result.failed())
        ui.showFailure (TRANS ("The piece was not rendered"),
                        TRANS ("The piece could not be rendered to FLNM").replace ("FLNM", file->getFullPathName())
                            + "\n\n" + result.getErrorMessage());

    return result.wasOk();
}

bool FileDialogs::openAutomataSettingsDialog()
{
    const auto file = choose (Kind::openAutomataSettings);

    // The model tells the user when the file cannot be read.
    return file.has_value() && file->existsAsFile() && mediator.loadAutomataSettings (*file).wasOk();
}

bool FileDialogs::saveAutomataSettingsDialog()
{
    const auto file = choose (Kind::saveAutomataSettings);

    if (! file.has_value())
        return false;

    const auto result = writeAutomataSettings != nullptr
                          ? writeAutomataSettings (*file)
                          : juce::Result::fail (TRANS ("There are no automata settings to save."));

    if (result.failed())
        ui.showFailure (TRANS ("The automata settings were not saved"),
                        TRANS ("The automata settings could not be saved to FLNM").replace ("FLNM", file->getFullPathName())
                            + "\n\n" + result.getErrorMessage());

    return result.wasOk();
}

//==============================================================================
FileDialogs::Windows::Windows (juce::Component& ownerComponent, juce::LookAndFeel& look)
    : owner (ownerComponent), browserLook (look)
{
}

std::optional<juce::File> FileDialogs::Windows::chooseFile (const Spec& spec, const juce::File& initialFile)
{
    // Clicks on the main window behind the box go nowhere while it is up.
    juce::Component cover;
    cover.setBounds (owner.getLocalBounds());
    owner.addAndMakeVisible (cover);

    juce::WildcardFileFilter filter (spec.pattern, {}, spec.description);
    juce::FileBrowserComponent browser (spec.flags, initialFile, &filter, nullptr);
    browser.setLookAndFeel (&browserLook);

    if (initialFile == juce::File())
        browser.setRoot (spec.folder);

    // The replace question comes after the name is fixed (FileDialogs::choose),
    // so the box's own question, about the name as typed, stays off.
    juce::FileChooserDialogBox box (spec.title, spec.message, browser, false, juce::Colours::dimgrey, nullptr);
    box.setDraggable (true);
    box.centreWithDefaultSize (nullptr);

    const bool confirmed = box.runModalLoop() != 0;
    box.setVisible (false);
    browser.setLookAndFeel (nullptr);
    owner.removeChildComponent (&cover);

    if (! confirmed)
        return std::nullopt;

    return browser.getSelectedFile (0);
}

bool FileDialogs::Windows::confirmReplace (const juce::File& file)
{
    return askToReplace (file);
}

bool FileDialogs::askToReplace (const juce::File& file)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
                                               TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName())
                                                   + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                               TRANS ("Overwrite"), TRANS ("Cancel"), nullptr, nullptr);
}

FileDialogs::UserInterface::UnsavedChanges FileDialogs::Windows::askAboutUnsavedChanges()
{
    const int answer = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, TRANS ("Open Project"),
                                                              TRANS ("The project has changes that were not saved. Save them first?"),
                                                              TRANS ("Save"), TRANS ("Discard"), TRANS ("Cancel"), nullptr, nullptr);
    return answer == 1 ? UnsavedChanges::save : answer == 2 ? UnsavedChanges::discard : UnsavedChanges::cancel;
}

void FileDialogs::Windows::showFailure (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
