#include "RunningApp.h"

#include "app/AvailablePluginListWindow.h"
#include "app/KeyboardFocusReturn.h"
#include "app/ClosingPageViews.h"
#include "app/HelpPages.h"
#include "app/PageViewThread.h"
#include "canvas/SettingsGUI.h"
#include "trackgraph/PluginCrashRecord.h"

#include "ProcessFiles.h"
#include "ScratchFolders.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST_F (RunningApp, TheSettingsWindowKeepsShowingItsPanelBesideTheOtherWindows)
{
    ASSERT_NE (content.getSettingsGUI(), nullptr);
    auto& panel = *content.getSettingsGUI();
    invoke (AppCommands::showSettings);
    auto* settings = content.getSettingsWindow();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getName(), "Settings");
    EXPECT_EQ (settings->getContentComponent(), &panel);

    // The automata and language windows come up beside it; its panel stays.
    invoke (AppCommands::showAutomataSettings);
    invoke (AppCommands::showLanguageSettings);
    EXPECT_TRUE (content.getAutomataWindow().isVisible());
    EXPECT_TRUE (content.getLanguageWindow().isVisible());
    EXPECT_EQ (settings->getContentComponent(), &panel);
    EXPECT_TRUE (panel.isVisible());

    // Its close button deletes it; the panel stays with the main content.
    settings->closeButtonPressed();
    EXPECT_TRUE (MessagePump::until ([this] { return content.getSettingsWindow() == nullptr; }));
    content.showSettingsWindow (false);
    EXPECT_EQ (content.getSettingsWindow(), nullptr);
}

TEST_F (RunningApp, TheSettingsAndPluginListWindowsEachKeepTheirPlaceAndSize)
{
    auto* userSettings = app.getApplicationProperties()->getUserSettings();
    userSettings->removeValue ("listWindowPos");
    userSettings->removeValue ("settingsWindowPos");

    auto closeSettings = [this] {
        content.getSettingsWindow()->closeButtonPressed();
        return MessagePump::until ([this] { return content.getSettingsWindow() == nullptr; });
    };
    auto closeList = [this] {
        content.getPluginListWindow()->closeButtonPressed();
        return MessagePump::until ([this] { return content.getPluginListWindow() == nullptr; });
    };

    invoke (AppCommands::showSettings);
    ASSERT_NE (content.getSettingsWindow(), nullptr);
    EXPECT_EQ (content.getSettingsWindow()->getPosition(), juce::Point<int> (60, 60));
    content.getSettingsWindow()->setBounds (210, 140, 500, 650);
    ASSERT_TRUE (closeSettings());

    // The list opens at its own first place and size, not the settings window's.
    invoke (AppCommands::showPluginList);
    auto* list = content.getPluginListWindow();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getName(), "Available Plugins");
    EXPECT_EQ (list->getPosition(), juce::Point<int> (60, 60));
    EXPECT_EQ (list->getWidth(), AvailablePluginListWindow::maximumWidth);
    list->setBounds (320, 90, 700, 600);
    ASSERT_TRUE (closeList());

    // Each comes back where it was left, at the size it was left.
    invoke (AppCommands::showSettings);
    ASSERT_NE (content.getSettingsWindow(), nullptr);
    EXPECT_EQ (content.getSettingsWindow()->getBounds(), juce::Rectangle<int> (210, 140, 500, 650));
    ASSERT_TRUE (closeSettings());

    invoke (AppCommands::showPluginList);
    ASSERT_NE (content.getPluginListWindow(), nullptr);
    EXPECT_EQ (content.getPluginListWindow()->getBounds(), juce::Rectangle<int> (320, 90, 700, 600));
    ASSERT_TRUE (closeList());

    // A plug-in that crashes a scan is remembered beside the user settings.
    EXPECT_EQ (PluginCrashRecord::getFile (userSettings),
               userSettings->getFile().getSiblingFile ("RecentlyCrashedPluginsList"));
}

TEST_F (RunningApp, ThePluginListBlacklistsWhatCrashedAndLeavesWhatThisRunIsMaking)
{
    auto* userSettings = app.getApplicationProperties()->getUserSettings();
    const auto record = PluginCrashRecord::getFile (userSettings);
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList known;

    const auto everythingRecorded = [&record]
    {
        juce::StringArray lines;

        for (auto& file : record.getParentDirectory().findChildFiles (juce::File::findFiles, false, record.getFileName() + "*"))
        {
            juce::StringArray own;
            file.readLines (own);
            own.removeEmptyStrings();
            lines.addArray (own);
        }

        return lines;
    };

    // The record of an earlier version names a plug-in that crashed it; this
    // run is making another plug-in while the list opens.
    const juce::String crashed = "/usr/lib/ladspa/delay.so", beingMade = "/usr/lib/ladspa/amp.so";
    ASSERT_TRUE (record.getParentDirectory().createDirectory());
    ASSERT_TRUE (record.replaceWithText (crashed));

    {
        const PluginCrashRecord::ScopedEntry making (record, beingMade);
        AvailablePluginListWindow list (formats, known, userSettings, {});
        MessagePump::deliverPosted();

        EXPECT_EQ (known.getBlacklistedFiles(), juce::StringArray (crashed));
        EXPECT_EQ (everythingRecorded(), juce::StringArray (beingMade)) << "named, should it crash this run";
    }

    EXPECT_TRUE (everythingRecorded().isEmpty());
}

TEST_F (RunningApp, ThePluginListShowsItsColumnsWithoutScrollingSideways)
{
    // A list long enough for its own scroll bar, as after a LADSPA scan.
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList known;

    const auto fillList = [&known]
    {
        for (int i = 0; i < 80; ++i)
        {
            juce::PluginDescription plugin;
            plugin.name = "Echo Delay Line (Maximum Delay " + juce::String (i) + " s)";
            plugin.pluginFormatName = "LADSPA";
            plugin.fileOrIdentifier = "/usr/lib/ladspa/delay.so:" + juce::String (i);
            known.addType (plugin);
        }
    };

    fillList();
    AvailablePluginListWindow window (formats, known, nullptr, {});
    auto& table = window.getList().getTableListBox();
    MessagePump::deliverPosted();
    EXPECT_EQ (window.getWidth(), AvailablePluginListWindow::maximumWidth);

    // The list emptied, then filled again as a scan fills it while the window
    // shows: its scroll bar comes and goes, and the columns follow the room.
    const auto columnsFit = [&table] (const char* when)
    {
        MessagePump::deliverPosted();
        EXPECT_LE (table.getHeader().getTotalWidth(), table.getVisibleRowWidth()) << when;
        EXPECT_GE (table.getHeader().getTotalWidth(), table.getVisibleRowWidth() - 5) << when;
        EXPECT_FALSE (table.getHorizontalScrollBar().isVisible()) << when;
    };

    known.clear();
    columnsFit ("emptied");
    EXPECT_FALSE (table.getVerticalScrollBar().isVisible());
    fillList();
    columnsFit ("filled by a scan");
    EXPECT_TRUE (table.getVerticalScrollBar().isVisible());

    // Long LADSPA names are shown whole (the cells draw them bold at 70 % of the row's height).
    const juce::Font cellFont ((float) table.getRowHeight() * 0.7f, juce::Font::bold);
    EXPECT_GE (table.getHeader().getColumnWidth (1) - 6, cellFont.getStringWidth ("Echo Delay Line (Maximum Delay 60s)"));

    // At any width the window may take, the columns share it.
    for (int width : { AvailablePluginListWindow::maximumWidth, 600, 450, 300, AvailablePluginListWindow::maximumWidth })
    {
        window.setSize (width, 600);
        MessagePump::deliverPosted();
        EXPECT_EQ (window.getWidth(), width);
        EXPECT_LE (table.getHeader().getTotalWidth(), table.getVisibleRowWidth()) << width;
        EXPECT_GE (table.getHeader().getTotalWidth(), table.getVisibleRowWidth() - 5) << width;
        EXPECT_FALSE (table.getHorizontalScrollBar().isVisible()) << width;
    }
}

TEST_F (RunningApp, TheSideBarCommandsChooseItsTab)
{
    auto& tabs = content.getSideBar()->getTabs();

    const struct { juce::CommandID id; int tab; } cases[] = {
        { AppCommands::showRecordings, 2 },
        { AppCommands::showSynthesisLibrary, 1 },
        { AppCommands::showGesturesList, 3 },
        { AppCommands::showSoundsLibrary, 0 },
    };

    for (auto& c : cases)
    {
        invoke (c.id);
        EXPECT_TRUE (content.isSideBarVisible());
        EXPECT_EQ (tabs.getCurrentTabIndex(), c.tab) << commands.getNameOfCommand (c.id);
    }

    // With no sound chosen yet, the draw tool goes back to the library shown last (the synthesis library here).
    invoke (AppCommands::showSynthesisLibrary);
    invoke (AppCommands::showGesturesList);
    content.showSideBarTab (-1);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 1);

    // The "X" tab closes the side bar, as Ctrl+W does.
    tabs.getTabbedButtonBar().getTabButton (SideBar::closeTab)->triggerClick();
    EXPECT_TRUE (MessagePump::until ([this] { return ! content.isSideBarVisible(); }));
}

TEST_F (RunningApp, ThePenShowsTheTabOfItsSound)
{
    auto& sideBar = *content.getSideBar();
    auto& tabs = sideBar.getTabs();
    auto& pen = content.getToolbar().getButton (QltcToolbar::drawButton);

    // The sine chosen as a user does: a click on the "Synthesis" tab, one on its row.
    const auto sine = QltAssetManager::getSynthesisLibraryDirectory().getChildFile ("Basic/Sine.txt");
    invoke (AppCommands::showSoundsLibrary);
    tabs.setCurrentTabIndex (SideBar::synthesisTab);
    ASSERT_TRUE (MessagePump::until ([&] { return sideBar.getTree (SideBar::synthesisTab).selectEntry (sine); }, 10000));
    ASSERT_EQ (mediator.getSelectedSound(), AssetReference ("Basic/Sine.txt", QltAssetManager::SynthesisLib));

    const struct { AssetReference sound; int tabBefore, tabAfter; } cases[] = {
        { { "Basic/Sine.txt", QltAssetManager::SynthesisLib }, SideBar::gesturesTab, SideBar::synthesisTab },
        { { "Instruments/Flute A4.wav", QltAssetManager::FactorySounds }, SideBar::synthesisTab, SideBar::soundsTab },
        { { "Snd.wav", QltAssetManager::RecordedSounds }, SideBar::soundsTab, SideBar::recordingsTab },
        // Without a sound, the library shown last by its command (here the sounds).
        { {}, SideBar::gesturesTab, SideBar::soundsTab },
    };

    for (auto& c : cases)
    {
        mediator.setSelectedSound (c.sound);
        tabs.setCurrentTabIndex (c.tabBefore);
        pen.triggerClick();
        MessagePump::deliverPosted();

        EXPECT_EQ (getToolMode(), 2);
        EXPECT_TRUE (content.isSideBarVisible());
        EXPECT_EQ (tabs.getCurrentTabIndex(), c.tabAfter) << c.sound.path;
    }

    content.getToolbar().getButton (QltcToolbar::selectButton).triggerClick();
}

TEST_F (RunningApp, EveryCommandStopsThePreviewFirst)
{
    auto& sideBar = *content.getSideBar();
    mediator.setSelectedSound ({ "Instruments/Flute A4.wav", QltAssetManager::FactorySounds });

    auto& button = sideBar.getPlayButton();

    // The play commands belong to the player, which comes after the main
    // window in the chain. After each command one click plays again, the
    // button showing what the preview does.
    for (auto id : { (juce::CommandID) AppCommands::undo, (juce::CommandID) AppCommands::redo,
                     (juce::CommandID) AppCommands::showRecordings, (juce::CommandID) SoundsPlayer::muteCommand })
    {
        invoke (AppCommands::showSoundsLibrary);
        button.triggerClick();
        ASSERT_TRUE (MessagePump::until ([&] { return sideBar.getPreview().isPreviewing(); })) << id;
        EXPECT_TRUE (MessagePump::until ([&] { return button.getButtonText() == "Pause"; }));

        invoke (id);
        const bool stops = id != SoundsPlayer::muteCommand;
        EXPECT_EQ (sideBar.getPreview().isPreviewing(), ! stops) << commands.getNameOfCommand (id);
        EXPECT_EQ (button.getToggleState(), ! stops) << commands.getNameOfCommand (id);
        EXPECT_TRUE (MessagePump::until ([&] { return button.getButtonText() == (stops ? "Play" : "Pause"); }))
            << commands.getNameOfCommand (id);

        if (! stops)
            button.triggerClick();

        EXPECT_TRUE (MessagePump::until ([&] { return ! button.getToggleState() && ! sideBar.getPreview().isPreviewing(); }));
    }
}

namespace
{
/** The scheduling states of the framework's page threads ("Webview"), one
    letter a thread: empty once no page view is left. */
juce::String pageThreadStates()
{
    return ProcessFiles::threadStates (getpid(), PageViewThread::name);
}
} // namespace

TEST_F (RunningApp, AClosedPageGoesWithItsThreadAndTheKeysComeBackToTheWindow)
{
    setenv ("XDG_SESSION_TYPE", "x11", 1);

    // The window holds the display's keys, as for a user who works in it.
    ASSERT_TRUE (focusMainWindow());

    for (auto show : { &MainContentComponent::showHelp, &MainContentComponent::showAbout })
    {
        (content.*show)();
        juce::Component::SafePointer<juce::Component> view (content.getWebBrowser());
        ASSERT_NE (view, nullptr);
        EXPECT_TRUE (view->isShowing());
        EXPECT_TRUE (view->hasKeyboardFocus (true)) << "the page takes the keys, for scrolling";
        ASSERT_TRUE (DesktopInput::waitUntil ([] { return pageThreadStates().isNotEmpty(); }));

        // While the page shows, its thread sleeps until the page process
        // sends something: the program idles.
        EXPECT_TRUE (DesktopInput::waitUntil ([] { return pageThreadStates() == "S"; }))
            << "the page thread's states: " << pageThreadStates();

        // Another toolbar button closes the page: the view is off the window
        // at once, the keys are the window's again, and the view goes, with
        // its page thread, without anything waiting for it.
        content.closeWebBrowser();
        EXPECT_EQ (content.getWebBrowser(), nullptr);
        EXPECT_TRUE (view == nullptr || ! view->isShowing());
        EXPECT_TRUE (content.hasKeyboardFocus (true));
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return view == nullptr && ! content.arePageViewsClosing(); }))
            << "the closed view has gone";
        EXPECT_TRUE (DesktopInput::waitUntil ([] { return pageThreadStates().isEmpty(); })) << pageThreadStates();
    }

    // The next page comes in a view of its own; a side-bar command brings the side bar back.
    invoke (AppCommands::showHelp);
    ASSERT_NE (content.getWebBrowser(), nullptr);
    EXPECT_TRUE (content.getWebBrowser()->isShowing());
    invoke (AppCommands::showSoundsLibrary);
    EXPECT_TRUE (content.isSideBarVisible());

    // Quitting right after a page was asked for: the views go once their
    // page threads have stopped handling page events, and only then is the
    // quit called for, instead of waiting for ever for an event the quit
    // would drop.
    invoke (AppCommands::showAbout);
    bool gone = false;
    content.closePageViews ([&gone] { gone = true; });
    EXPECT_EQ (content.getWebBrowser(), nullptr);
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return gone; }));
    EXPECT_FALSE (content.arePageViewsClosing());

    // With no view left, at once.
    bool again = false;
    content.closePageViews ([&again] { again = true; });
    EXPECT_TRUE (again);

    // From the quit on, no page opens (nothing would close it), and no
    // command is to be had.
    content.showHelp();
    EXPECT_EQ (content.getWebBrowser(), nullptr);
    juce::ApplicationCommandInfo undo (AppCommands::undo);
    content.getCommandInfo (AppCommands::undo, undo);
    EXPECT_NE (undo.flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

namespace
{
/** A message thread as slow as on a loaded machine, where the page process's
    events come while it is busy elsewhere. A step of its own runs in every
    round of the message loop, after the round's messages: while a page view
    lives, it stays busy a while, so that an event the page sends meanwhile
    is still waiting when the round ends. */
class SlowMessageThread
{
public:
    SlowMessageThread()
    {
        // A pipe with a byte never read stays readable: its step runs in every round.
        if (pipe (fds) == 0 && write (fds[1], "x", 1) == 1)
            juce::LinuxEventLoop::registerFdCallback (fds[0], [] (int) { busyStep(); });
    }

    ~SlowMessageThread()
    {
        juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
        close (fds[0]);
        close (fds[1]);
    }

private:
    static void busyStep()
    {
        if (pageThreadStates().isNotEmpty())
            juce::Thread::sleep (100);
    }

    int fds[2] = { -1, -1 };
};

/** Ends the test run with a failure when the scope has not been left within
    the given time: a message thread that waits for ever would otherwise hold
    the whole run until its time limit, with nothing said. */
class FailIfStuck
{
public:
    FailIfStuck (const char* step, int seconds)
        : watcher ([this, step, seconds] {
              std::unique_lock<std::mutex> lock (mutex);

              if (! left.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "Failure: %s has not ended after %d s; the message thread waits for ever\n", step,
                                seconds);
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~FailIfStuck()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        left.notify_all();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable left;
    bool done = false;
    std::thread watcher;
};
} // namespace

TEST_F (RunningApp, APageViewGoesWhileItsPageStillSendsEventsToASlowMessageThread)
{
    setenv ("XDG_SESSION_TYPE", "x11", 1);
    SlowMessageThread slow;

    // Quitting right after a page was asked for, each time in a fresh view
    // whose page process is just starting: every event the page sends then
    // finds the message thread busy.
    for (auto show : { &MainContentComponent::showHelp, &MainContentComponent::showAbout, &MainContentComponent::showHelp,
                       &MainContentComponent::showAbout })
    {
        (content.*show)();
        ASSERT_NE (content.getWebBrowser(), nullptr);

        FailIfStuck deadline ("deleting the page view", 60);
        content.closeWebBrowser();
        EXPECT_EQ (content.getWebBrowser(), nullptr);
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return ! content.arePageViewsClosing(); }, 600));
    }

    // And the quit, which waits for them as well.
    content.showHelp();
    FailIfStuck deadline ("deleting the page view for a quit", 60);
    bool gone = false;
    content.closePageViews ([&gone] { gone = true; });
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return gone; }, 600));
}

namespace
{
pid_t pageProcessOfThisProgram()
{
    return ProcessFiles::findChild (getpid(), "--juce-gtkwebkitfork-child");
}

/** Keeps the message thread from handling anything (it sleeps, as a busy one
    would) until the page thread waits for it to handle a page event: the
    page is loading, and sends its events. */
bool holdTheMessageThreadUntilThePageThreadWaitsForIt()
{
    // A page loads in a few seconds on a busy machine: allow it half a minute.
    for (int i = 0; i < 3000; ++i)
    {
        if (ProcessFiles::threadWaits (getpid(), PageViewThread::name).joinIntoString (" ").contains ("futex"))
            return true;

        juce::Thread::sleep (10);
    }

    return false;
}
} // namespace

TEST_F (RunningApp, PagesOpenedAndClosedLeaveTheOpenFilesAsTheyWereAndTheirProcessGetsNoneOfThem)
{
    setenv ("XDG_SESSION_TYPE", "x11", 1);

    // A file the program holds open, as it holds sounds, projects and devices.
    ScratchFolders scratch;
    const auto held = scratch.getFolder ("held").getChildFile ("held-open.txt");
    ASSERT_TRUE (held.replaceWithText ("x"));
    const int heldDescriptor = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (heldDescriptor, 0);

    const auto openAndClose = [&] {
        content.showHelp();
        ASSERT_NE (content.getWebBrowser(), nullptr);
        ASSERT_TRUE (DesktopInput::waitUntil ([] { return pageProcessOfThisProgram() > 0; }));
        const auto pageProcess = pageProcessOfThisProgram();
        const auto itsFiles = ProcessFiles::openFiles (pageProcess);
        EXPECT_FALSE (itsFiles.contains (held.getFullPathName())) << "the page process has: " << itsFiles.joinIntoString (", ");

        content.closeWebBrowser();
        ASSERT_TRUE (DesktopInput::waitUntil ([&] {
            return ! content.arePageViewsClosing() && pageThreadStates().isEmpty() && ProcessFiles::hasEnded (pageProcess);
        }));
    };

    // The first page loads what stays loaded for the rest of the run.
    openAndClose();
    const auto before = ProcessFiles::openFiles (getpid());

    for (int i = 0; i < 5; ++i)
        openAndClose();

    juce::StringArray added;

    for (const auto& file : ProcessFiles::openFiles (getpid()))
        if (! before.contains (file))
            added.add (file);

    EXPECT_LE (ProcessFiles::openFiles (getpid()).size(), before.size() + 2) << "now open besides: " << added.joinIntoString (", ");

    ::close (heldDescriptor);
}

TEST_F (RunningApp, APageWhoseProcessEndsGoesByItselfAndTheNextPageComesInANewView)
{
    setenv ("XDG_SESSION_TYPE", "x11", 1);
    content.showHelp();
    ASSERT_TRUE (DesktopInput::waitUntil ([] { return pageProcessOfThisProgram() > 0; }));
    const auto pageProcess = pageProcessOfThisProgram();

    // A crash of the page process: the canvas comes back, and nothing waits
    // for it. The view learns of the crash when the process's pipe closes,
    // which comes after the process has given back its memory: seconds, on
    // a busy machine and in the sanitizer's build.
    ::kill (pageProcess, SIGKILL);
    ASSERT_TRUE (DesktopInput::waitUntil ([&] {
        return content.getWebBrowser() == nullptr && ! content.arePageViewsClosing() && pageThreadStates().isEmpty();
    })) << "the page thread's states: " << pageThreadStates();

    content.showHelp();
    ASSERT_NE (content.getWebBrowser(), nullptr);
    EXPECT_TRUE (content.getWebBrowser()->isShowing());
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return pageProcessOfThisProgram() > 0 && pageProcessOfThisProgram() != pageProcess; }));
    content.closeWebBrowser();
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return ! content.arePageViewsClosing() && pageThreadStates().isEmpty(); }));
}

TEST_F (RunningApp, AClosingPageWhoseThreadWaitsForTheMessageThreadGoesOnceItIsAnsweredAndNeverHoldsUpTheEnd)
{
    // Each time the page thread is made to wait for the message thread, with
    // a page event, just as the view closes.
    const auto viewWaitingForTheMessageThread = [this] {
        auto view = PageView::make();

        if (view == nullptr || ! view->hasPageProcess())
            return std::unique_ptr<PageView>();

        content.addAndMakeVisible (*view);
        view->setBounds (content.getLocalBounds().withSizeKeepingCentre (400, 300));
        view->showPage (HelpPages::getAddress (HelpPages::Page::help));
        const bool waits = holdTheMessageThreadUntilThePageThreadWaitsForIt();
        content.removeChildComponent (view.get());
        return waits ? std::move (view) : std::unique_ptr<PageView>();
    };

    {
        // While the program runs: the view goes once the message thread has answered.
        auto view = viewWaitingForTheMessageThread();
        ASSERT_NE (view, nullptr) << "the page thread waits for the message thread";
        FailIfStuck deadline ("a closing page view", 60);
        ClosingPageViews closing;
        closing.add (std::move (view));
        EXPECT_TRUE (MessagePump::until ([&] { return closing.isEmpty(); }, 10000));
        EXPECT_TRUE (DesktopInput::waitUntil ([] { return pageThreadStates().isEmpty(); })) << pageThreadStates();
    }

    {
        // As the program ends, when the message thread answers no more: the
        // view is left to the end of the process rather than waited for.
        auto view = viewWaitingForTheMessageThread();
        ASSERT_NE (view, nullptr) << "the page thread waits for the message thread";
        const auto pageProcess = view->getPageProcess();

        {
            FailIfStuck deadline ("the end of the closing page views", 30);
            ClosingPageViews closing;
            closing.add (std::move (view));
        }

        // The event is answered after all, and the thread stops.
        EXPECT_TRUE (DesktopInput::waitUntil ([] { return pageThreadStates().isEmpty(); })) << pageThreadStates();
        ::kill (pageProcess, SIGKILL);
        ::waitpid (pageProcess, nullptr, 0);
    }
}

TEST_F (RunningApp, APageThatCannotGetItsPipesIsRefusedWithAMessageAndClosesNothingItDidNotOpen)
{
    setenv ("XDG_SESSION_TYPE", "x11", 1);
    struct stat standardInput {};
    ASSERT_EQ (::fstat (0, &standardInput), 0);
    const auto before = ProcessFiles::openFiles (getpid());

    // The program at its limit of open files.
    rlimit limit {};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &limit), 0);
    const auto previous = limit;
    limit.rlim_cur = (rlim_t) before.size() + 1;
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &limit), 0);
    content.showHelp();
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &previous), 0);

    EXPECT_EQ (content.getWebBrowser(), nullptr);
    EXPECT_TRUE (content.isSideBarVisible()) << "the window stays as it was";

    struct stat standardInputAfter {};
    ASSERT_EQ (::fstat (0, &standardInputAfter), 0) << "standard input is still open";
    EXPECT_EQ (standardInputAfter.st_ino, standardInput.st_ino);
    const auto after = ProcessFiles::openFiles (getpid());

    // Folders are left out: the library trees list theirs on a thread of
    // their own, which opens and closes each folder whenever it reads it.
    for (const auto& file : before)
        EXPECT_TRUE (after.contains (file) || juce::File (file).isDirectory()) << file << " was closed";

    // Said so.
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Oops!");
    EXPECT_TRUE (answer ("OK"));
}

TEST_F (RunningApp, TheChooserSavesUnderTheNameFixedAndAsksBeforeReplacingIt)
{
    const auto song = QltAssetManager::getProjectFilesDirectory().getChildFile ("song.qltxml");
    addGesture (0.0f, 1.0f, 60.0f);

    // Save with no current file: the chooser, in the projects folder; "song" is saved as song.qltxml.
    juce::File root;
    whenFileChooserShows ([&] (juce::FileChooserDialogBox& box) {
        if (auto* browser = findChild<juce::FileBrowserComponent> (box))
            root = browser->getRoot();

        DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("save-project-chooser"));
        typeNameAndPress (box, "song", "Save");
    });
    invoke (AppCommands::saveProject);

    EXPECT_EQ (root, QltAssetManager::getProjectFilesDirectory());
    ASSERT_TRUE (song.existsAsFile());
    EXPECT_EQ (content.getCurrentProjectFile(), song);
    EXPECT_EQ (gesturesInFile (song), 1);

    // "song" again through Save As: asked about song.qltxml; Cancel goes
    // back to the chooser (cancelled too), and the file keeps what it had.
    addGesture (2.0f, 3.0f, 62.0f);
    std::unique_ptr<ModalAnswer> question;
    juce::String chooserAgain;
    whenFileChooserShows ([&] (juce::FileChooserDialogBox& box) {
        typeNameAndPress (box, "song", "Save");
        question = std::make_unique<ModalAnswer> ("Cancel");

        whenFileChooserShows ([&] (juce::FileChooserDialogBox& again) {
            chooserAgain = again.getName();

            if (auto* cancel = findButton (again, "Cancel"))
                DesktopInput::click (cancel->getScreenBounds().getCentre());
        });
    });
    invoke (AppCommands::saveProjectAs);

    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->title, "File already exists");
    EXPECT_EQ (chooserAgain, "Save Quilltone Project...");
    EXPECT_EQ (gesturesInFile (song), 1);
}

TEST_F (RunningApp, TheMainWindowGetsTheKeyboardBackFromEveryWindowThatClosesWithIt)
{
    const auto keysAreHome = [this] { return MessagePump::until ([this] { return content.hasKeyboardFocus (true); }); };
    ASSERT_TRUE (focusMainWindow());

    // A file chooser, cancelled.
    ModalAnswer cancelChooser ("Cancel");
    invoke (AppCommands::openAutomataSettings);
    ASSERT_TRUE (cancelChooser.answered);
    EXPECT_EQ (cancelChooser.title, "Open Automata Settings...");
    EXPECT_TRUE (keysAreHome()) << "after the file chooser";

    // A question box, answered with the pointer.
    invoke (AppCommands::newProject);
    ASSERT_NE (waitForAlert(), nullptr);
    EXPECT_TRUE (findAlert()->hasKeyboardFocus (true));
    ASSERT_TRUE (answer ("Cancel"));
    EXPECT_TRUE (keysAreHome()) << "after the question box";

    // Auxiliary windows that took the keyboard: one its close button hides,
    // one it deletes.
    invoke (AppCommands::showAutomataSettings);
    auto& automata = content.getAutomataWindow();
    ASSERT_TRUE (MessagePump::until ([&] { return automata.hasKeyboardFocus (true); }));
    automata.closeButtonPressed();
    EXPECT_TRUE (keysAreHome()) << "after the automata window";

    invoke (AppCommands::showSettings);
    auto* settings = content.getSettingsWindow();
    ASSERT_NE (settings, nullptr);
    settings->grabKeyboardFocus();
    ASSERT_TRUE (MessagePump::until ([&] { return settings->hasKeyboardFocus (true); }));
    settings->closeButtonPressed();
    ASSERT_TRUE (MessagePump::until ([this] { return content.getSettingsWindow() == nullptr; }));
    EXPECT_TRUE (keysAreHome()) << "after the settings window";

    // Then a key reaches the commands again: Ctrl+2 shows the synthesis library.
    pressKeys ("ctrl+2");
    EXPECT_TRUE (MessagePump::until ([this] { return content.getSideBar()->getTabs().getCurrentTabIndex() == 1; }));
    invoke (AppCommands::showSoundsLibrary);
}

TEST_F (RunningApp, TheKeyboardStaysWhereTheUserTookItWhileThatWindowIsOnScreen)
{
    juce::Component elsewhere;
    elsewhere.setBounds (20, 20, 100, 60);
    elsewhere.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    elsewhere.setVisible (true);
    ASSERT_TRUE (MessagePump::until ([&] { return elsewhere.isShowing(); }));

    juce::Component hidden;

    EXPECT_FALSE (KeyboardFocusReturn::shouldReturn (&elsewhere, content)) << "the window that had it is still there";
    EXPECT_TRUE (KeyboardFocusReturn::shouldReturn (&hidden, content)) << "its window went";
    EXPECT_TRUE (KeyboardFocusReturn::shouldReturn (nullptr, content)) << "its window was deleted";

    // A modal box over the main window keeps it.
    elsewhere.enterModalState (false);
    EXPECT_FALSE (KeyboardFocusReturn::shouldReturn (nullptr, content));
    elsewhere.exitModalState (0);
    MessagePump::deliverPosted();
}
