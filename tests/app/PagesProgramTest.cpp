// The help and about pages in the real program: closing one gives the canvas,
// the keys and an idle program back; quitting while one opens ends the
// program once, cleanly, however often it is asked.
#include "DesktopInput.h"
#include "ProcessFiles.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace
{
/** Where the toolbar's buttons and the page lie in the program's window. */
struct WindowMap
{
    explicit WindowMap (juce::Rectangle<int> window)
        : menuBar (juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight()),
          cell ((window.getHeight() - menuBar) / 11)
    {
    }

    /** The centre of a toolbar cell, counted from 0 at the left. */
    juce::Point<int> button (int cellIndex) const { return { cellIndex * cell + cell / 2, menuBar + cell / 2 }; }

    /** A point inside the page's header band, and one below it, both where the canvas is when no page shows. */
    juce::Point<int> header() const { return { 700, menuBar + cell + 10 }; }
    juce::Rectangle<int> body() const { return { 400, menuBar + cell + 150, 700, 200 }; }

    int menuBar, cell;

    // The drawing page's cells; ABOUT is on the file page, in DRAW's cell.
    static constexpr int switchCell = 0, drawCell = 3, helpCell = 8, aboutCell = 6;
};

/** The pages draw their header band in this colour. */
bool showsPage (const juce::Image& shot, const WindowMap& map)
{
    return shot.isValid() && shot.getPixelAt (map.header().x, map.header().y) == juce::Colour (0x3a, 0x3a, 0x3a);
}

/** The canvas's background (near black) covers most of the area where a page would be. */
bool showsCanvas (const juce::Image& shot, const WindowMap& map)
{
    if (! shot.isValid() || ! shot.getBounds().contains (map.body()))
        return false;

    int dark = 0, all = 0;

    for (int y = map.body().getY(); y < map.body().getBottom(); y += 4)
        for (int x = map.body().getX(); x < map.body().getRight(); x += 4, ++all)
            dark += shot.getPixelAt (x, y).getBrightness() < 0.1f ? 1 : 0;

    return dark * 2 > all;
}

bool startAtFullSize (ProgramUnderTest& program)
{
    return program.start() && program.waitForWindow() && program.waitForFullSize().getHeight() >= 400;
}

pid_t pageProcessOf (ProgramUnderTest& program)
{
    return ProcessFiles::findChild (program.getPid(), "--juce-gtkwebkitfork-child");
}

juce::String pageThreadsOf (ProgramUnderTest& program)
{
    return ProcessFiles::threadStates (program.getPid(), "Webview");
}

/** How many page processes and page threads the program still has. */
int pagesLeft (ProgramUnderTest& program)
{
    return ProcessFiles::findChildren (program.getPid(), "--juce-gtkwebkitfork-child").size() + pageThreadsOf (program).length();
}

/** Where the program and its page stand, for a failure's message. */
juce::String describePage (ProgramUnderTest& program)
{
    const auto pageProcess = pageProcessOf (program);
    const auto running = program.isRunning();

    return "the program " + (running ? "runs, in state " + ProcessFiles::status (program.getPid(), "State") : juce::String ("has ended"))
         + "; its page process "
         + (pageProcess > 0 ? juce::String (pageProcess) + " is in state " + ProcessFiles::status (pageProcess, "State")
                            : juce::String ("does not run"))
         + "; its page threads' states: \"" + (running ? pageThreadsOf (program) : juce::String())
         + "\"; its errors: \"" + program.getErrors() + "\"";
}
} // namespace

TEST (PagesProgram, AClosedPageGivesBackTheCanvasTheKeysAndAnIdleProgram)
{
    const struct
    {
        const char* page;
        std::vector<int> open;   // the toolbar cells clicked to show it
        int close;               // the toolbar cell clicked to close it
        bool processKilled;      // the page's process ends before the close (a crash)
    } cases[] = {
        { "help, closed by the pen", { WindowMap::helpCell }, WindowMap::drawCell, false },
        { "about, closed by the switch", { WindowMap::switchCell, WindowMap::aboutCell }, WindowMap::switchCell, false },
        { "help, its process killed, closed by the pen", { WindowMap::helpCell }, WindowMap::drawCell, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page);
        ProgramUnderTest program;
        ASSERT_TRUE (startAtFullSize (program)) << program.getErrors();
        const WindowMap map (program.getWindowBounds());
        ASSERT_TRUE (showsCanvas (program.takeScreenshot(), map));

        for (auto cellIndex : c.open)
            program.click (map.button (cellIndex));

        const auto page = program.waitForScreenshot ([&] (const juce::Image& shot) { return showsPage (shot, map); },
                                                     DesktopInput::screenshotFile (juce::String ("page-open-") + c.page));
        ASSERT_TRUE (showsPage (page, map)) << "the page shows (the last screenshot is saved); " << describePage (program);
        const auto pageProcess = pageProcessOf (program);
        ASSERT_GT (pageProcess, 0);

        if (c.processKilled)
        {
            ::kill (pageProcess, SIGKILL);
            ASSERT_TRUE (DesktopInput::waitUntil ([&] { return ProcessFiles::hasEnded (pageProcess); }));
        }

        // With the page up and nothing to do, its thread in the program
        // sleeps. A page whose process has died closes by itself, within a
        // few tenths of a second: its thread may have ended already.
        EXPECT_TRUE (DesktopInput::waitUntil ([&] {
            const auto states = pageThreadsOf (program);
            return states == "S" || (c.processKilled && states.isEmpty());
        })) << "the page thread's states: " << pageThreadsOf (program);

        program.click (map.button (c.close));
        const auto closed = program.waitForScreenshot ([&] (const juce::Image& shot) { return showsCanvas (shot, map); },
                                                       DesktopInput::screenshotFile (juce::String ("page-closed-") + c.page));
        EXPECT_TRUE (showsCanvas (closed, map)) << "the canvas is back";
        EXPECT_FALSE (showsPage (closed, map));

        // The page's process and thread end; the program is left as before the page.
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return ProcessFiles::hasEnded (pageProcess); })) << "the page's process ended";
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return pageThreadsOf (program).isEmpty(); }))
            << "the page thread's states: " << pageThreadsOf (program);

        // The keys are the main window's again, with no click.
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    }
}

TEST (PagesProgram, PagesOpenedAndClosedAgainAndAgainLeaveTheProgramAsItWas)
{
    ProgramUnderTest program;
    ASSERT_TRUE (startAtFullSize (program)) << program.getErrors();
    const WindowMap map (program.getWindowBounds());

    const auto openFilesOf = [] (pid_t process) { return ProcessFiles::openFiles (process).size(); };

    // The view has gone once its page process has been waited for (it is
    // no longer even a zombie).
    const auto isGone = [] (pid_t process) { return ! juce::File ("/proc/" + juce::String (process)).exists(); };

    // HELP, then the pen once the page shows; the open files of the page
    // process.
    const auto showAndClose = [&] {
        program.click (map.button (WindowMap::helpCell));
        EXPECT_TRUE (showsPage (program.waitForScreenshot ([&] (const juce::Image& shot) { return showsPage (shot, map); }), map))
            << describePage (program);
        const auto pageProcess = pageProcessOf (program);
        const auto itsFiles = openFilesOf (pageProcess);
        program.click (map.button (WindowMap::drawCell));
        EXPECT_TRUE (DesktopInput::waitUntilWhileItProgresses (
            [&] { return isGone (pageProcess) && pageThreadsOf (program).isEmpty(); },
            [&] { return pagesLeft (program) + (isGone (pageProcess) ? 0 : 1); }))
            << describePage (program);
        return itsFiles;
    };

    // How long each part took, for a run on a busy machine to tell.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto report = [&] (const char* what) {
        std::cout << "[ pages    ] " << what << " after " << juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1)
                  << " s" << std::endl;
    };

    // The first page loads what stays loaded for the rest of the run.
    showAndClose();
    const auto before = openFilesOf (program.getPid());
    const auto pageProcessFilesFirst = showAndClose();
    int pageProcessFilesLast = 0;

    for (int i = 0; i < 14; ++i)
        pageProcessFilesLast = showAndClose();

    report ("16 pages shown and closed");
    EXPECT_LE (openFilesOf (program.getPid()), before + 2) << "the program's open files";
    EXPECT_LE (pageProcessFilesLast, pageProcessFilesFirst + 2) << "the last page process's open files";

    // Pages closed at every moment of their opening, HELP and the pen one
    // after the other at random intervals: the program never freezes, and
    // gives back all it took.
    juce::Random random (42);

    for (int i = 0; i < 30; ++i)
    {
        program.click (map.button (WindowMap::helpCell));
        program.settle (random.nextInt (600));
        program.click (map.button (WindowMap::drawCell));
    }

    report ("30 pages closed at random moments");

    // Each closing page keeps what it took until its process has ended, and
    // a busy machine takes many seconds to start and end thirty of them:
    // the wait goes on for as long as they keep ending.
    EXPECT_TRUE (DesktopInput::waitUntilWhileItProgresses (
        [&] { return pageProcessOf (program) == 0 && pageThreadsOf (program).isEmpty() && openFilesOf (program.getPid()) <= before + 2; },
        [&] { return pagesLeft (program) + juce::jmax (0, openFilesOf (program.getPid()) - (before + 2)); }))
        << describePage (program) << "; open files: " << openFilesOf (program.getPid()) << ", were " << before;
    report ("all given back");

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << describePage (program);
}

TEST (PagesProgram, AQuitAskedTwiceWhileAPageOpensEndsTheProgramOnceAndCleanly)
{
    // The second request comes 0.1 s after the first, at several moments of
    // the page's opening: right after the click, once its process runs, once
    // it shows (where the page holds the keys, and the terminal's Ctrl+C asks).
    enum class Moment { clicked, processRuns, shows };

    for (auto moment : { Moment::clicked, Moment::processRuns, Moment::shows })
    {
        SCOPED_TRACE ((int) moment);
        ProgramUnderTest program;
        ASSERT_TRUE (startAtFullSize (program)) << program.getErrors();
        const WindowMap map (program.getWindowBounds());
        program.click (map.button (WindowMap::helpCell));

        if (moment == Moment::processRuns)
        {
            ASSERT_TRUE (DesktopInput::waitUntil ([&] { return pageProcessOf (program) > 0; }));
        }

        if (moment == Moment::shows)
        {
            ASSERT_TRUE (showsPage (program.waitForScreenshot ([&] (const juce::Image& shot) { return showsPage (shot, map); }), map));
            program.sendSignal (SIGINT);
            program.settle (100);
            program.sendSignal (SIGINT);
        }
        else
        {
            program.pressKeys ("ctrl+q");
            program.settle (100);
            program.pressKeys ("ctrl+q");
        }

        EXPECT_EQ (program.waitForExit (15000), 0) << describePage (program);

        const auto settings = program.getHome().findChildFiles (juce::File::findFiles, true, "*.settings");
        ASSERT_EQ (settings.size(), 1);
        EXPECT_NE (juce::parseXML (settings[0]), nullptr) << "the settings were written whole";
    }
}
