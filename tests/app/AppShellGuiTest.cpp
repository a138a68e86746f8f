/*
 * Drives the running application through the RunningApp fixture and checks what a user meets:
 * menus, keys, dialogs, titles, copying and pasting, quitting, languages and playback. Tests act
 * by invoking commands, pressing keys or clicking, then read the result from the content, the
 * mediator, the player or the command manager. Results that arrive through the message loop are
 * awaited with MessagePump::until or deliverPosted, while checks without a wait require the effect
 * to be there already. Table-driven tests run their cases in order on one program, so a case can
 * depend on what the one before it left.
 */
#include "RunningApp.h"

#include "app/AvailablePluginListWindow.h"
#include "canvas/DisplayGestures.h"
#include "canvas/SettingsGUI.h"
#include "model/Identifiers.h"
#include "model/ProjectTracks.h"
#include "pluginhost/MixTableWindow.h"

#include "AfterShutdown.h"
#include "ForeignTemporaryFolder.h"
#include "ScratchFolders.h"

namespace
{
/** One menu as its items read: "text [key]" per item, "(greyed)" after a
    disabled one, "---" for a separator. */
juce::StringArray describeMenu (juce::MenuBarModel& model, int index)
{
    juce::StringArray lines;

    const auto menu = model.getMenuForIndex (index, {});

    // The iterator refers to the menu's items, so the menu is held in a local that outlives the
    // loop.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();

        if (item.isSeparator)
        {
            lines.add ("---");
            continue;
        }

        // Works on a copy, so the menu's own text stays as it is. The keys are appended before the
        // greyed mark, which the expected strings depend on: "Copy [ctrl + C] (greyed)".
        auto line = item.text;

        // A command item shows the keys its command manager maps to it.
        if (item.commandManager != nullptr)
            for (auto& key : item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID))
                line << " [" << key.getTextDescription() << "]";

        if (! item.isEnabled)
            line << " (greyed)";

        lines.add (line);
    }

    return lines;
}

/** The first component of that class among a component's descendants. */
template <typename ComponentClass>
ComponentClass* findChild (juce::Component& parent)
{
    // Searches depth first: a child is tested, then its whole subtree, before the next sibling.
    // The parent itself is not tested, and null comes back when nothing matches.
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentClass*> (child))
            return found;

        if (auto* found = findChild<ComponentClass> (*child))
            return found;
    }

    return nullptr;
}

/** Opens a top-level menu with the pointer, as a user does, and leaves a
    screenshot of it for a developer to look at. */
void openFileMenuAndTakeScreenshot (QuilltoneApp::MainWindow& window, const juce::String& shotName)
{
    auto* bar = window.getMenuBarComponent();
    // A failed ASSERT returns from this helper alone, so the calling test carries on after it.
    ASSERT_NE (bar, nullptr);

    // "File" is the first item, at the bar's left end.
    const auto bounds = bar->getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    // An open menu is a desktop component of its own, so a rise in this count shows that it opened
    // and a return to it shows that it closed.
    const int windowsBefore = desktop.getNumComponents();
    DesktopInput::click ({ bounds.getX() + 20, bounds.getCentreY() });

    ASSERT_TRUE (MessagePump::until ([&] { return desktop.getNumComponents() > windowsBefore; })) << "no menu opened";
    RunningApp::screenshotOf (*desktop.getComponent (desktop.getNumComponents() - 1), shotName);

    juce::PopupMenu::dismissAllActiveMenus();
    // Waits until the menu is gone, so that it is not counted in the starting number of a later
    // call or caught in its screenshot.
    MessagePump::until ([&] { return desktop.getNumComponents() == windowsBefore; });
}
} // namespace

TEST_F (RunningApp, StartsWithItsWindowAndTheServicesEveryPartReaches)
{
    EXPECT_EQ (window.getName(), "Quilltone");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getContentComponent(), &content);

    // Comparing addresses shows that the global accessors hand out the running program's own
    // objects and not second copies.
    EXPECT_EQ (getApp(), &app);
    EXPECT_EQ (getAudioMediator(), &mediator);
    EXPECT_EQ (getSoundsPlayer(), &player);
    EXPECT_EQ (getCommandManager(), &commands);
    EXPECT_EQ (getAudioDeviceManager(), app.getAudioDeviceManager());
    EXPECT_EQ (getGestures(), &mediator.getGestures());
    ASSERT_NE (getApplicationProperties(), nullptr);
    EXPECT_EQ (getApplicationProperties()->getUserSettings()->getFile().getFileName(), "Juce Audio Plugin Host.settings");

    juce::StringArray formats;

    for (auto* format : getPluginFormatManager()->getFormats())
        formats.add (format->getName());

    EXPECT_TRUE (formats.contains ("Internal")) << formats.joinIntoString (", ");
    EXPECT_TRUE (formats.contains ("VST3")) << formats.joinIntoString (", ");
    EXPECT_EQ (player.getInternalPluginDescriptions().size(), 6u);

    ASSERT_NE (app.getDisplaySettings(), nullptr);
    EXPECT_EQ (app.getDisplaySettings()->pitchStyle, "PitchNames");

    EXPECT_TRUE (QltAssetManager::getProjectFilesDirectory().isDirectory());
    EXPECT_FALSE (ForeignTemporaryFolder::getSystemTemporaryFolder().getChildFile ("Quilltone").exists())
        << "the start made nothing in the system's temporary folder, which every user shares";

    // The project starts with its two tracks, and the main content takes the keys.
    EXPECT_EQ (mediator.getProjectTracks().getNumTrackEditors(), 2);
    EXPECT_EQ (commands.getFirstCommandTarget (0), &content);
    EXPECT_TRUE (focusMainWindow());

    app.setWindowTitle ("song.qltxml");
    EXPECT_EQ (window.getName(), "Quilltone : song.qltxml");

    // Another user's folder of the program's name in the shared temporary
    // folder is theirs: the shut-down changes and deletes nothing there.
    auto shared = std::make_shared<ForeignTemporaryFolder> (ForeignTemporaryFolder::getSystemTemporaryFolder(),
                                                            ForeignTemporaryFolder::Kind::othersFolder);
    // The lambda shares ownership of the folder, which keeps it alive past the end of the test
    // body until the application has shut down. An empty string reports that nothing changed.
    AfterShutdown::add ([shared] {
        const auto changes = shared->findChanges();
        return changes.isEmpty() ? juce::String() : "the shut-down changed another user's folder: " + changes;
    });
}

TEST_F (RunningApp, MenusListTheirCommandsWithTheirKeysAndGreyWhatCannotBeDone)
{
    // What the window's menu bar shows.
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    auto* model = bar->getModel();
    ASSERT_NE (model, nullptr);
    // The order of the names matters too: it fixes the index by which the expected texts below are
    // matched to their menus.
    EXPECT_EQ (model->getMenuBarNames().joinIntoString ("|"), "File|Edit|Play|View|Help|Settings|Plugins|Automata");

    const char* expected[] {
        "New Project... [ctrl + N]|---|Open Project... [ctrl + O]|Save [ctrl + S]|Save Project As... [ctrl + shift + S]|Render Project... [ctrl + R]",
        "Undo [ctrl + Z]|Redo [ctrl + shift + Z]|---|Delete [ctrl + backspace]|Copy [ctrl + C] (greyed)|Paste [ctrl + V] (greyed)",
        "Play [spacebar]|Stop|Record [R]",
        "Sounds Library [ctrl + 1]|Synthesis Library [ctrl + 2]|Recordings [ctrl + 3]|Gestures List [ctrl + 4]|Close Sidebar [ctrl + W]",
        "About|Help",
        "Settings|Language",
        "Show Plugin Tracks|Show Plugin List",
        "Automata Settings|Open Automata Settings|Save Automata Settings",
        "",
    };

    // The table holds nine texts for eight menus: index 8 lies past the last menu and must give an
    // empty one.
    for (int index = 0; index < (int) std::size (expected); ++index)
        EXPECT_EQ (describeMenu (*model, index).joinIntoString ("|"), expected[index]) << "menu " << index;

    openFileMenuAndTakeScreenshot (window, "menu-file-english");
}

TEST_F (RunningApp, NoTwoCommandsShareAKey)
{
    juce::Array<juce::CommandID> ids;

    for (auto& row : AppCommands::getTable())
        ids.add (row.id);

    // Counts on the player's command IDs being consecutive: a gap between the play and the mute
    // command would fail the registration check below.
    for (int id = SoundsPlayer::playCommand; id <= SoundsPlayer::muteCommand; ++id)
        ids.add (id);

    // Maps a key's description to the first command found with it.
    std::map<juce::String, juce::CommandID> owners;

    for (auto id : ids)
    {
        ASSERT_NE (commands.getCommandForID (id), nullptr) << "command " << id << " is not registered";

        for (auto& key : commands.getKeyMappings()->getKeyPressesAssignedToCommand (id))
        {
            // emplace leaves an existing entry alone and returns it with false, so a clash can
            // name both the first owner and the present command.
            const auto [where, inserted] = owners.emplace (key.getTextDescription(), id);
            EXPECT_TRUE (inserted) << key.getTextDescription() << " runs both " << where->second << " and " << id;
        }
    }
}

TEST_F (RunningApp, CommandsReachTheirActions)
{
    const auto projectFile = QltAssetManager::getProjectFilesDirectory().getChildFile ("commands.qltxml");

    // One command, the state it needs and the check of its effect. An empty "before" means that
    // the cleared project will do.
    struct Case
    {
        juce::CommandID id;
        std::function<void()> before;
        std::function<void()> check;
    };

    // Builds a check for the table. The arguments are captured by value because the check runs
    // long after this call has returned.
    auto sideBarShows = [this] (bool visible, int soundTab) {
        return [this, visible, soundTab] {
            EXPECT_EQ (content.isSideBarVisible(), visible);
            EXPECT_EQ (content.getSoundTab(), soundTab);
        };
    };

    // The order of the side bar rows matters, since the chosen sound tab outlives a close: the
    // synthesis library sets tab 1, which then holds through the close, the recordings and the
    // gestures list until the sounds library brings back 0. The undo and redo rows end the
    // transaction after adding their gesture, so that the addition is a finished step to take
    // back.
    const Case cases[] {
        { AppCommands::undo, [this] { addGesture (0.0f, 1.0f, 60.0f); mediator.getUndoManager().beginNewTransaction(); },
          [this] { EXPECT_EQ (mediator.getGestures().size(), 0); } },
        { AppCommands::redo, [this] { addGesture (0.0f, 1.0f, 60.0f); mediator.getUndoManager().beginNewTransaction(); mediator.getUndoManager().undo(); },
          [this] { EXPECT_EQ (mediator.getGestures().size(), 1); } },
        { AppCommands::deleteGesture, [this] { addGesture (0.0f, 1.0f, 60.0f); mediator.setSelectedGesture (addGesture (2.0f, 3.0f, 62.0f)); },
          [this] { EXPECT_EQ (mediator.getGestures().size(), 1); } },
        { AppCommands::saveProject,
          [this, projectFile] {
              addGesture (0.0f, 1.0f, 60.0f);
              // The file holds one gesture after this save and the project gets a second one
              // below, so finding two in the file shows that the command itself wrote it.
              ASSERT_TRUE (mediator.saveProject (projectFile).wasOk());
              content.setCurrentProjectFile (projectFile.getFullPathName());
              addGesture (2.0f, 3.0f, 62.0f);
          },
          [this, projectFile] { EXPECT_EQ (gesturesInFile (projectFile), 2); EXPECT_FALSE (mediator.hasUnsavedChanges()); } },
        { SoundsPlayer::playCommand, {}, [this] { EXPECT_TRUE (player.isPlaying()); } },
        { SoundsPlayer::stopCommand, [this] { player.setState (SoundsPlayer::playing); },
          [this] { EXPECT_EQ (player.getState(), SoundsPlayer::stopped); } },
        { SoundsPlayer::returnCommand, [this] { player.setPlayheadPosition (2.0); },
          [this] { EXPECT_EQ (player.getPlayheadSample(), 0); } },
        { SoundsPlayer::muteCommand, {}, [this] { EXPECT_TRUE (player.isMuted()); } },
        { AppCommands::closeSideBar, {}, sideBarShows (false, 0) },
        { AppCommands::showSynthesisLibrary, {}, sideBarShows (true, 1) },
        { AppCommands::closeSideBar, {}, sideBarShows (false, 1) },
        { AppCommands::showRecordings, {}, sideBarShows (true, 1) },
        { AppCommands::showGesturesList, {}, sideBarShows (true, 1) },
        { AppCommands::showSoundsLibrary, {}, sideBarShows (true, 0) },
        { AppCommands::showAutomataSettings, {}, [this] { EXPECT_TRUE (content.getAutomataWindow().isVisible()); } },
        { AppCommands::showLanguageSettings, {}, [this] { EXPECT_TRUE (content.getLanguageWindow().isVisible()); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("command " + juce::String (c.id) + ": " + commands.getNameOfCommand (c.id));

        // The history is cleared after the gestures, so that no step recorded by the clearing is
        // left for the undo case to take back.
        mediator.clearGestures();
        mediator.getUndoManager().clearUndoHistory();
        player.stop (0);

        // Calling an empty std::function throws, so the rows without a set-up are skipped.
        if (c.before)
            c.before();

        EXPECT_TRUE (invoke (c.id));
        c.check();
    }
}

TEST_F (RunningApp, FileCommandsOpenTheirDialogs)
{
    struct Case
    {
        juce::CommandID id;
        const char* title;
    };

    // Save without a current project file asks for one, as Save As does.
    const Case cases[] {
        { AppCommands::openProject, "Open Quilltone Project..." },
        { AppCommands::saveProject, "Save Quilltone Project..." },
        { AppCommands::saveProjectAs, "Save Quilltone Project..." },
        { AppCommands::renderProject, "Export Audio..." },
        { AppCommands::openAutomataSettings, "Open Automata Settings..." },
        { AppCommands::saveAutomataSettings, "Save Automata Settings..." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // Playback is started again for each case, so the last check can tell a dialog that stops
        // it from one that leaves it running.
        player.setState (SoundsPlayer::playing);
        // Has to exist before the command runs: the dialog is answered inside invoke, and the
        // checks read the answer straight after it without turning the message loop.
        ModalAnswer cancel ("Cancel");
        EXPECT_TRUE (invoke (c.id));
        EXPECT_TRUE (cancel.answered);
        EXPECT_EQ (cancel.title, c.title);

        // Rendering stops the playback first, even when the dialog is cancelled.
        EXPECT_EQ (player.isPlaying(), c.id != AppCommands::renderProject);
    }

    // Six cancelled dialogs have left the project without a file. A cancelled one that set a path
    // would also let a later Save write there without asking.
    EXPECT_EQ (content.getCurrentProjectFile(), juce::File());
}

TEST_F (RunningApp, WindowCommandsShowTheirWindows)
{
    invoke (AppCommands::showSettings);
    auto* settings = content.getSettingsWindow();
    ASSERT_NE (settings, nullptr);
    EXPECT_TRUE (settings->isShowing());
    invoke (AppCommands::showSettings);
    EXPECT_EQ (content.getSettingsWindow(), settings) << "a second Settings brings the same window forward";

    invoke (AppCommands::showPluginList);
    ASSERT_NE (content.getPluginListWindow(), nullptr);
    EXPECT_TRUE (content.getPluginListWindow()->isShowing());

    auto* tracks = content.getMixTableWindow();
    ASSERT_NE (tracks, nullptr);
    // Hidden first, so that its showing afterwards can be put down to the command.
    tracks->setVisible (false);
    invoke (AppCommands::showPluginTracks);
    EXPECT_TRUE (tracks->isShowing());
    EXPECT_EQ (getMixTableWindow(), tracks);

    // Help shows its page in place of the drawing area, without the side bar.
    invoke (AppCommands::showHelp);
    ASSERT_NE (content.getWebBrowser(), nullptr);
    EXPECT_TRUE (content.getWebBrowser()->isVisible());
    EXPECT_EQ (content.getWebBrowser()->getBounds(), content.getDisplayArea()->getBounds());
    EXPECT_FALSE (content.isSideBarVisible());
    auto* browser = content.getWebBrowser();
    invoke (AppCommands::showAbout);
    EXPECT_EQ (content.getWebBrowser(), browser) << "one web view, reused";
}

TEST_F (RunningApp, CopyAndPasteWithTheKeysCopyTheChosenGesturesToTheStartMarker)
{
    // Fetches the command's info afresh from its target at each call, so the answer follows the
    // present selection and clipboard.
    const auto active = [this] (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        commands.getTargetForCommand (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    // Nothing chosen, nothing copied: both greyed.
    auto* first = addGesture (1.0f, 2.0f, 60.0f);
    auto* second = addGesture (3.0f, 3.5f, 67.0f);
    auto* apart = addGesture (8.0f, 9.0f, 50.0f);
    // Two gestures share group 4 and the third stays apart, so the paste can show both that the
    // pair stays together and that the third is left out.
    first->setGroup (4);
    second->setGroup (4);
    mediator.setSelectedGesture (nullptr);
    EXPECT_FALSE (active (AppCommands::copyGesture));
    EXPECT_FALSE (active (AppCommands::pasteGesture));

    // The lasso's two gestures are copied; the originals then go.
    auto& lasso = content.getDisplayArea()->getDisplayGestures()->getLassoSelection();
    lasso.addToSelection (first);
    lasso.addToSelection (second);
    ASSERT_TRUE (active (AppCommands::copyGesture));
    ASSERT_TRUE (focusMainWindow());
    pressKeys ("ctrl+c");
    // The key press reaches the program through the message loop, so the copy is not there as soon
    // as pressKeys returns.
    ASSERT_TRUE (MessagePump::until ([&] { return content.hasCopiedGestures(); }));
    // The name is read and the lasso emptied while the gestures still exist; after clearGestures
    // the pointers to them must not be used.
    const auto firstName = first->getDisplayName();
    lasso.deselectAll();
    mediator.getUndoManager().beginNewTransaction();
    mediator.clearGestures();
    ASSERT_EQ (mediator.getGestures().size(), 0);

    // Pasted at the start marker: times moved together, pitches kept, a new group.
    content.getDisplayArea()->setPlayheadStartTime (10.0f);
    mediator.getUndoManager().beginNewTransaction();
    ASSERT_TRUE (focusMainWindow());
    pressKeys ("ctrl+v");
    ASSERT_TRUE (MessagePump::until ([&] { return mediator.getGestures().size() == 2; }));
    auto* a = mediator.getGestures()[0];
    auto* b = mediator.getGestures()[1];
    // The copied gestures began at 1.0 and 3.0. The earlier one goes to the marker at 10.0, a
    // shift of 9.0, which puts the later one at 12.0 and keeps the 2.0 between them.
    EXPECT_DOUBLE_EQ (a->getCueTime(), 10.0);
    EXPECT_DOUBLE_EQ (b->getCueTime(), 12.0);
    EXPECT_NEAR (a->getCentreMidics(), 60.0, 0.01);
    EXPECT_NEAR (b->getCentreMidics(), 67.0, 0.01);
    EXPECT_EQ (a->getGroup(), b->getGroup());
    // The mediator was emptied before pasting, so this group can't be that of a surviving
    // original; above zero, it is a real group and not just two ungrouped gestures that compare
    // equal.
    EXPECT_GT (a->getGroup(), 0);
    EXPECT_EQ (mediator.getSelectedGesture(), a);
    EXPECT_EQ (lasso.getItemArray(), juce::Array<Gesture*> ({ a, b })) << "the copies are in the lasso, ready to move";
    EXPECT_TRUE (a->isVisible() && a->getParentComponent() == content.getDisplayArea()->getDisplayGestures())
        << "the copies show on the canvas";

    // Pasting again makes other copies, with names of their own; one undo step each.
    invoke (AppCommands::pasteGesture);
    ASSERT_EQ (mediator.getGestures().size(), 4);
    juce::StringArray names, uuids;

    for (auto* g : mediator.getGestures())
    {
        // Duplicates are dropped, so the sizes of the lists count the distinct names and
        // identifiers: four gestures must give four of both.
        names.addIfNotAlreadyThere (g->getDisplayName());
        uuids.addIfNotAlreadyThere (g->getUuid().toString());
    }

    EXPECT_EQ (names.size(), 4) << names.joinIntoString (",") << " (copied " << firstName << ")";
    EXPECT_EQ (uuids.size(), 4);
    EXPECT_NE (mediator.getGestures()[2]->getGroup(), a->getGroup()) << "each paste makes its own group";

    // The test opened no transaction before the second paste, so going from 4 to 2 to 0 in two
    // undos shows that the paste command starts a step of its own. The single redo then brings
    // back the first pair.
    mediator.getUndoManager().undo();
    EXPECT_EQ (mediator.getGestures().size(), 2);
    mediator.getUndoManager().undo();
    EXPECT_EQ (mediator.getGestures().size(), 0);
    mediator.getUndoManager().redo();
    EXPECT_EQ (mediator.getGestures().size(), 2);

    // The selected gesture alone is copied when the lasso holds none (redo
    // built the first paste's gestures anew).
    juce::ignoreUnused (apart);
    // This is the gesture with pitch 67 that starts at 12.0. Copied alone, it is itself the
    // earliest, so it lands on the marker at 0.0 and not 2.0 after it as in the pair.
    mediator.setSelectedGesture (mediator.getGestures()[1]);
    invoke (AppCommands::copyGesture);
    content.getDisplayArea()->setPlayheadStartTime (0.0f);
    mediator.getUndoManager().beginNewTransaction();
    invoke (AppCommands::pasteGesture);
    ASSERT_EQ (mediator.getGestures().size(), 3);
    EXPECT_DOUBLE_EQ (mediator.getGestures()[2]->getCueTime(), 0.0);
    EXPECT_NEAR (mediator.getGestures()[2]->getCentreMidics(), 67.0, 0.01);
}

TEST_F (RunningApp, QuitAsksFirstWhenTheProjectChangedAndCancelKeepsItRunning)
{
    addGesture (0.0f, 1.0f, 60.0f);
    // The question depends on this: with nothing to save, quitting ends the program without
    // asking.
    ASSERT_TRUE (mediator.hasUnsavedChanges());
    ASSERT_TRUE (focusMainWindow());

    pressKeys ("ctrl+q");
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr) << "Ctrl+Q with unsaved changes asks first";
    EXPECT_EQ (alert->getName(), "Quit Quilltone");
    EXPECT_EQ (buttonTexts (*alert).joinIntoString ("|"), "Save|Discard|Cancel");
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("quit-question"));

    // A second request while the question is up asks nothing more.
    app.systemRequestedQuit();
    MessagePump::deliverPosted();   // a second box would be on the desktop by now
    // The desktop also holds the main window and others, so the alert boxes are picked out by
    // their class.
    int alerts = 0;

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++alerts;

    EXPECT_EQ (alerts, 1);

    ASSERT_TRUE (answer ("Cancel"));
    MessagePump::deliverPosted();   // the box's answer is handled through the message loop
    EXPECT_FALSE (quitRequested()) << "Cancel keeps the program running";
    EXPECT_TRUE (window.isShowing());
    EXPECT_EQ (mediator.getGestures().size(), 1);

    // The close button asks the same; Discard quits without saving.
    window.closeButtonPressed();
    ASSERT_TRUE (answer ("Discard"));
    EXPECT_TRUE (MessagePump::until (quitRequested));
}

TEST_F (RunningApp, QuitSavesToTheCurrentFileWhenAskedTo)
{
    addGesture (0.0f, 1.0f, 60.0f);
    const auto projectFile = saveAsCurrentProject ("quit.qltxml");
    // Added after the save, so the file still holds one gesture and only a new save can bring it
    // to two.
    addGesture (2.0f, 3.0f, 62.0f);

    invoke (AppCommands::quit);
    ASSERT_TRUE (answer ("Save"));

    // The quit follows the save, so waiting for it first means that the file is complete when it
    // is read.
    EXPECT_TRUE (MessagePump::until (quitRequested));
    EXPECT_EQ (gesturesInFile (projectFile), 2);
}

TEST_F (RunningApp, AnotherInstanceOpensItsProjectButKeepsTheFileOfAFailedOne)
{
    addGesture (0.0f, 1.0f, 60.0f);
    const auto good = saveAsCurrentProject ("good.qltxml");
    const auto broken = good.getSiblingFile ("broken.qltxml");
    // Not well-formed XML, so the project can't be parsed and the opening fails.
    ASSERT_TRUE (broken.replaceWithText ("<Quilltone><not closed"));
    // Replaces the message box with nothing, so that a report of the failed opening can't hold up
    // the test.
    mediator.showMessage = [] (const juce::String&, const juce::String&) {};

    // The path comes in quotation marks here and bare in the call further down; both forms of the
    // command line have to be understood.
    app.anotherInstanceStarted ("\"" + broken.getFullPathName() + "\"");
    EXPECT_EQ (content.getCurrentProjectFile(), good) << "Save must not write over the file that failed to open";
    EXPECT_EQ (mediator.getGestures().size(), 1);

    // Emptied first, so that the gesture counted afterwards must have come from the file.
    mediator.clearGestures();
    app.anotherInstanceStarted (good.getFullPathName());
    EXPECT_EQ (content.getCurrentProjectFile(), good);
    EXPECT_EQ (mediator.getGestures().size(), 1);
    EXPECT_EQ (window.getName(), "Quilltone : good.qltxml");
}

TEST_F (RunningApp, TheTitleNamesTheFileTheProjectWasLastSavedTo)
{
    content.clearProject();
    ASSERT_EQ (window.getName(), "Quilltone");
    addGesture (0.0f, 1.0f, 60.0f);
    const auto folder = QltAssetManager::getProjectFilesDirectory();

    // Saved, then saved under another name, as Save and Save As do.
    ASSERT_TRUE (mediator.saveProject (folder.getChildFile ("first.qltxml")).wasOk());
    EXPECT_EQ (window.getName(), "Quilltone : first.qltxml");
    ASSERT_TRUE (mediator.saveProject (folder.getChildFile ("second.qltxml")).wasOk());
    EXPECT_EQ (window.getName(), "Quilltone : second.qltxml");

    // A save that fails names nothing new.
    juce::StringArray messages;
    mediator.showMessage = [&messages] (const juce::String& title, const juce::String&) { messages.add (title); };
    // "first.qltxml" is a file by now, so nothing can be created beneath it and the save is bound
    // to fail.
    EXPECT_TRUE (mediator.saveProject (folder.getChildFile ("first.qltxml/third.qltxml")).failed());
    EXPECT_EQ (messages, juce::StringArray ("The project was not saved"));
    EXPECT_EQ (window.getName(), "Quilltone : second.qltxml");
}

TEST_F (RunningApp, QuitEndsAtOnceWhenNothingChanged)
{
    const auto projectFile = QltAssetManager::getProjectFilesDirectory().getChildFile ("saved.qltxml");
    addGesture (0.0f, 1.0f, 60.0f);
    ASSERT_TRUE (mediator.saveProject (projectFile).wasOk());
    EXPECT_FALSE (mediator.hasUnsavedChanges());

    invoke (AppCommands::quit);
    // Checked without turning the message loop: with nothing unsaved, the quit has to be requested
    // before invoke returns.
    EXPECT_EQ (findAlert(), nullptr);
    EXPECT_TRUE (quitRequested());
}

TEST_F (RunningApp, NewProjectEmptiesTheProjectAndForgetsItsFile)
{
    addGesture (0.0f, 1.0f, 60.0f);
    addGesture (2.0f, 3.0f, 62.0f);
    const auto projectFile = saveAsCurrentProject ("kept.qltxml");
    // Gives the window a title with a file name in it, so that the plain "Quilltone" expected
    // after the new project shows a reset.
    app.setWindowTitle (projectFile.getFileName());

    // Cancel leaves everything as it was.
    invoke (AppCommands::newProject);
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Are you sure you want to delete all?");
    ASSERT_TRUE (answer ("Cancel"));
    EXPECT_EQ (mediator.getGestures().size(), 2);

    invoke (AppCommands::newProject);
    ASSERT_TRUE (answer ("OK"));
    EXPECT_EQ (mediator.getGestures().size(), 0);
    EXPECT_EQ (mediator.getProjectTracks().getNumTrackEditors(), 2);
    EXPECT_EQ (content.getCurrentProjectFile(), juce::File());
    EXPECT_EQ (window.getName(), "Quilltone");
    EXPECT_FALSE (mediator.hasUnsavedChanges());

    // Save now asks for a name: the last project's file keeps its gestures.
    ModalAnswer cancel ("Cancel");
    invoke (AppCommands::saveProject);
    EXPECT_EQ (cancel.title, "Save Quilltone Project...");
    // The project is empty by now, so two gestures in the old file show that neither the new
    // project nor the cancelled Save wrote to it.
    EXPECT_EQ (gesturesInFile (projectFile), 2);
}

TEST_F (RunningApp, ANewProjectShowsItsSelectedTrackWithEveryEyeOpen)
{
    auto* tracks = content.getMixTableWindow();
    ASSERT_NE (tracks, nullptr);

    // In the project before, the first track pressed and its eye shut.
    auto* first = tracks->getTrackEditor (0);
    first->selectThisTrack();
    first->getEye().triggerClick();
    // triggerClick posts the click instead of running it, so the eye shuts once the message loop
    // has turned.
    ASSERT_TRUE (MessagePump::until ([&] { return ! first->areGesturesVisible(); }));

    invoke (AppCommands::newProject);
    ASSERT_TRUE (answer ("OK"));

    // The window shows the track the gesture menu's assignment takes.
    const int selected = mediator.getTracksTree()[IDs::SelectedTrack];
    EXPECT_EQ (tracks->getSelectedTrack(), selected);

    for (int track = 0; track < tracks->getNumTrackEditors(); ++track)
    {
        // Comparing with the index tests both sides at once: the selected track must show as
        // selected, and the others must not.
        EXPECT_EQ (tracks->getTrackEditor (track)->isSelected(), track == selected) << "track " << track;
        EXPECT_TRUE (tracks->getTrackEditor (track)->areGesturesVisible()) << "track " << track;
    }
}

TEST_F (RunningApp, TheAutomataWindowHidesOnCloseAndComesBackTheSame)
{
    auto& automata = content.getAutomataWindow();
    EXPECT_FALSE (automata.isVisible());

    invoke (AppCommands::showAutomataSettings);
    EXPECT_TRUE (automata.isVisible());
    EXPECT_EQ (automata.getName(), "Automaton Settings");
    EXPECT_EQ (automata.getWidth(), 400);
    EXPECT_EQ (automata.getHeight(), 400);

    automata.closeButtonPressed();
    EXPECT_FALSE (automata.isVisible());
    // Closing hides this window without taking it off the desktop, which is why the reference from
    // the start of the test stays usable and its address is the same at the end.
    EXPECT_TRUE (automata.isOnDesktop());

    invoke (AppCommands::showAutomataSettings);
    EXPECT_TRUE (automata.isVisible());
    EXPECT_EQ (&content.getAutomataWindow(), &automata);

    auto& language = content.getLanguageWindow();
    invoke (AppCommands::showLanguageSettings);
    EXPECT_TRUE (language.isVisible());
    language.closeButtonPressed();
    EXPECT_FALSE (language.isVisible());
}

TEST_F (RunningApp, TheSettingsWindowKeepsItsPanelWhileOtherWindowsOpenAndTheMainWindowResizes)
{
    invoke (AppCommands::showSettings);
    auto* settingsWindow = content.getSettingsWindow();
    ASSERT_NE (settingsWindow, nullptr);
    auto& panel = *content.getSettingsGUI();
    // Worked out anew at each call from the window's present size and border, so the later
    // comparison holds the panel to the area as it is then.
    const auto contentArea = [settingsWindow] {
        return settingsWindow->getContentComponentBorder().subtractedFrom (settingsWindow->getLocalBounds());
    };
    ASSERT_EQ (panel.getParentComponent(), settingsWindow);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), contentArea());

    invoke (AppCommands::showAutomataSettings);
    invoke (AppCommands::showLanguageSettings);
    // A resize lays out the main content again, which must not pull the panel out of the settings
    // window or change its bounds.
    window.setSize (window.getWidth() - 40, window.getHeight() - 30);

    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getParentComponent(), settingsWindow);
    EXPECT_EQ (panel.getBounds(), contentArea());

    window.setSize (window.getWidth() + 40, window.getHeight() + 30);
    content.getAutomataWindow().closeButtonPressed();
    content.getLanguageWindow().closeButtonPressed();
    settingsWindow->closeButtonPressed();
    // Unlike the automata and language windows, which stay and are hidden, this one is given up on
    // closing, and that is awaited through the message loop.
    EXPECT_TRUE (MessagePump::until ([this] { return content.getSettingsWindow() == nullptr; }));
}

TEST_F (RunningApp, ThePluginListOffersItsOptionsInTheInterfaceLanguage)
{
    app.setLanguage ("Greek");
    invoke (AppCommands::showPluginList);
    // This local hides the fixture's main window of the same name for the rest of the test.
    auto* window = dynamic_cast<AvailablePluginListWindow*> (content.getPluginListWindow());
    ASSERT_NE (window, nullptr);
    // juce::String takes a plain char pointer as ASCII, so Greek text has to go through an
    // explicit UTF-8 conversion.
    EXPECT_EQ (window->getList().getOptionsButton().getButtonText(), juce::String::fromUTF8 ("Επιλογές..."));

    juce::StringArray items;
    const auto menu = window->createOptionsMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.add (it.getItem().text);

    EXPECT_TRUE (items.contains (juce::String::fromUTF8 ("Αναζήτηση νέων ή ενημερωμένων πρόσθετων VST3"))) << items.joinIntoString (" | ");
    EXPECT_TRUE (items.contains (juce::String::fromUTF8 ("Αφαίρεση όλων των πρόσθετων VST3"))) << items.joinIntoString (" | ");

    // Catches any option left in English, including ones that the two checks above do not name.
    for (auto& item : items)
        EXPECT_FALSE (item.containsIgnoreCase ("plug-in")) << item;

    app.setLanguage ("English");
    // The list window has stayed open since the Greek check, so its button must follow a change of
    // language without being opened again.
    EXPECT_EQ (window->getList().getOptionsButton().getButtonText(), "Options...");
    EXPECT_EQ (AvailablePluginListWindow::translateOptionsItem ("Scan for new or updated LADSPA plug-ins"),
               "Scan for new or updated LADSPA plug-ins");
    window->closeButtonPressed();
}

TEST_F (RunningApp, SwitchingTheLanguageRenamesMenusAndCommands)
{
    auto& model = *window.getMenuModel();
    // Both lambdas ask the model again at each call, so they return the texts of the language in
    // force at that moment.
    auto names = [&model] { return model.getMenuBarNames().joinIntoString ("|"); };
    auto fileMenu = [&model] { return describeMenu (model, 0).joinIntoString ("|"); };

    struct Case
    {
        const char* language;
        const char* menuNames;
        const char* fileMenu;
        const char* sideBarTabs;
    };

    // Greek follows French directly, so a translation has to work from a language other than
    // English as well, and English at the end shows that the way back is complete. The key
    // descriptions are the same in the three languages.
    const Case cases[] {
        { "French", "Fichier|Édition|Lecture|Affichage|Aide|Réglages|Plug-ins|Automates",
          "Nouveau projet... [ctrl + N]|---|Ouvrir un projet... [ctrl + O]|Enregistrer [ctrl + S]|Enregistrer le projet sous... [ctrl + shift + S]|Exporter le projet... [ctrl + R]",
          "Sons|Synthèse|Enregistrements|Gestes|X" },
        { "Greek", "Αρχείο|Επεξεργασία|Αναπαραγωγή|Προβολή|Βοήθεια|Ρυθμίσεις|Πρόσθετα|Αυτόματα",
          "Νέο έργο... [ctrl + N]|---|Άνοιγμα έργου... [ctrl + O]|Αποθήκευση [ctrl + S]|Αποθήκευση έργου ως... [ctrl + shift + S]|Εξαγωγή έργου... [ctrl + R]",
          "Ήχοι|Σύνθεση|Εγγραφές|Χειρονομίες|X" },
        { "English", "File|Edit|Play|View|Help|Settings|Plugins|Automata",
          "New Project... [ctrl + N]|---|Open Project... [ctrl + O]|Save [ctrl + S]|Save Project As... [ctrl + shift + S]|Render Project... [ctrl + R]",
          "Sounds|Synthesis|Recordings|Gestures|X" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        app.setLanguage (c.language);
        EXPECT_EQ (app.getLanguage(), c.language);
        EXPECT_EQ (names(), juce::String (juce::CharPointer_UTF8 (c.menuNames)));
        EXPECT_EQ (fileMenu(), juce::String (juce::CharPointer_UTF8 (c.fileMenu)));
        // The tabs belong to a side bar that already exists, so this checks that its components
        // are renamed in place, not just the menus built on request.
        EXPECT_EQ (content.getSideBar()->getTabs().getTabNames().joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 (c.sideBarTabs)));

        juce::ApplicationCommandInfo info (AppCommands::quit);
        content.getCommandInfo (AppCommands::quit, info);
        EXPECT_EQ (info.categoryName, "file") << "categories stay as they are";

        if (juce::String (c.language) != "English")
        {
            screenshotOf (window, juce::String ("window-") + c.language);
            openFileMenuAndTakeScreenshot (window, juce::String ("menu-file-") + c.language);
        }
    }

    // The language window passes its choice on; names match exactly.
    invoke (AppCommands::showLanguageSettings);
    // The value is a zero-based index into English, French and Greek, so 2 picks Greek. The change
    // reaches the application through the message loop, hence the wait.
    content.getLanguageWindow().getLanguageValue() = 2;
    MessagePump::until ([this] { return app.getLanguage() == "Greek"; });
    EXPECT_EQ (app.getLanguage(), "Greek");
    screenshotOf (content.getLanguageWindow(), "language-window-greek");

    // Each language is named in its own script, whatever the interface's language.
    auto* choice = findChild<juce::ComboBox> (content.getLanguageWindow());
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getText(), juce::String (juce::CharPointer_UTF8 ("Ελληνική")));
    EXPECT_EQ (LanguageSettingsWindow::getShownChoices().joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("English|Français|Ελληνική")));
    // With a small initial letter this matches no language, so the menus stay in Greek.
    app.setLanguage ("english");
    EXPECT_EQ (names().upToFirstOccurrenceOf ("|", false, false), juce::String (juce::CharPointer_UTF8 ("Αρχείο")));

    // Without the translation file the texts stay as they are.
    ScratchFolders scratch;
    // An empty folder as the install root leaves the French translation file out of reach.
    QltAssetManager::setInstallRootOverride (scratch.getFolder ("empty-install"));
    app.setLanguage ("French");
    // Lifted right after the switch, so that the return to English at the end and everything after
    // it use the real install root.
    QltAssetManager::setInstallRootOverride ({});
    // The choice is recorded although its texts could not be loaded: the language reads French
    // while the menus are still in Greek.
    EXPECT_EQ (app.getLanguage(), "French");
    EXPECT_EQ (names().upToFirstOccurrenceOf ("|", false, false), juce::String (juce::CharPointer_UTF8 ("Αρχείο")));

    content.getLanguageWindow().getLanguageValue() = 0;
    MessagePump::until ([&names] { return names().startsWith ("File"); });
    EXPECT_EQ (names().upToFirstOccurrenceOf ("|", false, false), "File");
}

TEST_F (RunningApp, PlaybackAndRenderingsStartOnTheOverlapOfTheGesturesAsTheyStand)
{
    mediator.clearGestures();
    MessagePump::deliverPosted();
    // The count does not fall below one, even with no gestures at all.
    ASSERT_EQ (player.getMaxOverlappingGestures(), 1);

    // Rendered straight after drawing, before the message loop turns once.
    addGesture (0.0f, 2.0f, 69.0f);
    // Sounds together with the first gesture from 0.5 to 2.0, so the largest overlap is two.
    addGesture (0.5f, 2.5f, 76.0f);
    const auto file = juce::File::createTempFile (".wav");
    // No message has been delivered since the drawing, so the export has to bring the overlap up
    // to date itself; a count left at one would fail the check that follows.
    ASSERT_TRUE (player.exportAudio (file, mediator.getEarliestGestureTime()).wasOk());
    EXPECT_EQ (player.getMaxOverlappingGestures(), 2);

    const juce::SharedResourcePointer<QltAssetManager> formats;
    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // The highest sample of the rendering must stay below full scale, which shows that the level
    // takes the two simultaneous voices into account.
    EXPECT_LT (audio.getMagnitude (0, 0, audio.getNumSamples()), 1.0f) << "the two voices clip";
    // The reader holds the file open, so it goes before the file is deleted.
    reader.reset();
    file.deleteFile();

    // Played straight after a third one is drawn over them.
    addGesture (1.0f, 2.0f, 81.0f);
    player.setState (SoundsPlayer::playing);
    EXPECT_EQ (player.getMaxOverlappingGestures(), 3);
    player.setState (SoundsPlayer::stopped);

    // Leaves an empty project and lets the updates posted by the clearing run before the fixture
    // is taken down.
    mediator.clearGestures();
    MessagePump::deliverPosted();
}
