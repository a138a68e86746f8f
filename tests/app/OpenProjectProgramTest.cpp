#include "ChooserInput.h"
#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const juce::String openTitle = "Open Quilltone Project...";

/** One busy thread per core beside the program while it lives, as the other
    work of a loaded machine is. */
class CpuLoad
{
public:
    CpuLoad()
    {
        for (unsigned i = 0; i < juce::jmax (1u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back ([this] {
                volatile double sink = 0.0;

                while (! stop.load (std::memory_order_relaxed))
                    for (int k = 0; k < 100000; ++k)
                        sink = sink + 1.0;
            });
    }

    ~CpuLoad()
    {
        stop = true;

        for (auto& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

/** The stacks of all the program's threads, when a debugger is at hand: what
    a test that found the program not answering reports. */
juce::String threadStacks (const ProgramUnderTest& program)
{
    if (! juce::File ("/usr/bin/gdb").existsAsFile())
        return "(no gdb on this machine for the program's stacks)";

    return DesktopInput::run ({ "gdb", "-p", juce::String (program.getPid()), "-batch", "-ex", "thread apply all bt" }, 120000);
}

/** Types a name into the save chooser that the keys given open, and saves. */
void saveThroughTheChooser (ProgramUnderTest& program, const juce::String& keys, const juce::String& name)
{
    ASSERT_TRUE (ChooserInput::saveAs (program, keys, "Save Quilltone Project...", name, ".qltxml"))
        << keys << " saves the project as " << name;
}

/** The running program with one drawn gesture saved as song.qltxml through
    the save chooser, the name typed as a user types it. */
void startWithASavedProject (ProgramUnderTest& program)
{
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    program.waitForFullSize();

    program.drawWithTheSine ({ { 340, 200 }, { 380, 205 }, { 420, 210 }, { 460, 215 }, { 500, 220 } });
    saveThroughTheChooser (program, "ctrl+s", "song");
}

/** Beside song.qltxml, other.qltxml: the same project without the panner of
    the first track's chain (deleted with its block's menu in the plug-in
    tracks window), so that opening one after the other changes the chain. */
void saveAnotherChain (ProgramUnderTest& program)
{
    const auto tracks = program.raiseWindow ("Plugin Tracks");
    ASSERT_FALSE (tracks.isEmpty());
    juce::Rectangle<int> menu;
    ASSERT_TRUE (program.pickFromMenu (tracks.getTopLeft() + juce::Point<int> (370, 42), 3, 0, 0, &menu))
        << "the panner's block offers its menu";

    // The pointer rests on the plug-in tracks window, whose keys are the main window's.
    saveThroughTheChooser (program, "ctrl+shift+s", "other");
    program.raiseWindow();

    const auto pannersIn = [&] (const juce::String& name) {
        const auto files = program.getHome().findChildFiles (juce::File::findFiles, true, name);
        const auto text = files.isEmpty() ? juce::String() : files[0].loadFileAsString();
        int count = 0;

        for (int at = text.indexOf ("name=\"Quilltone Pan\""); at >= 0; at = text.indexOf (at + 1, "name=\"Quilltone Pan\""))
            ++count;

        return count;
    };
    EXPECT_EQ (pannersIn ("song.qltxml"), 2);
    EXPECT_EQ (pannersIn ("other.qltxml"), 1);
}

/** Opens a project through the open chooser with the pointer: the file's row
    clicked, then Open. The chooser must already be up; false when it does
    not go. */
bool pickAndOpen (ProgramUnderTest& program, unsigned long chooser, int row)
{
    return ChooserInput::pickAndOpen (program, chooser, openTitle, row);
}

/** Whether the side bar shows the sound library: its second row names a
    sound ("Bowed String G3.wav"), written on past where the synthesis
    library's second row ("Expr.txt") ends. */
bool showsTheSoundLibrary (const juce::Image& window)
{
    if (! window.isValid())
        return false;

    int lightPixels = 0;

    for (int y = 152; y < 166; ++y)
        for (int x = 140; x < 200; ++x)
            if (const auto c = window.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                ++lightPixels;

    return lightPixels > 20;
}

/** Presses a library's key and waits until the side bar shows that library. */
bool libraryKeyShows (ProgramUnderTest& program, bool soundLibrary, int polls = 100)
{
    program.pressKeys (soundLibrary ? "ctrl+1" : "ctrl+2");
    return DesktopInput::waitUntil ([&] { return showsTheSoundLibrary (program.takeScreenshot()) == soundLibrary; }, polls);
}
} // namespace

TEST (OpenProject, AfterOpeningThroughTheChooserTheKeysWorkAgainWithoutAClick)
{
    ProgramUnderTest program;
    startWithASavedProject (program);

    // Ctrl+S left its chooser; Ctrl+O works straight after it, with no click.
    program.pressKeys ("ctrl+o");
    const auto chooser = program.waitForWindowTitled (openTitle);
    ASSERT_NE (chooser, 0u) << "the keys went nowhere after the save chooser closed";
    ASSERT_TRUE (pickAndOpen (program, chooser, 2)) << threadStacks (program);
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : song.qltxml"; }));
    program.takeScreenshot (DesktopInput::screenshotFile ("opened-through-the-chooser"));

    // And after the open chooser: again, and the library keys as well.
    program.pressKeys ("ctrl+o");
    ASSERT_NE (program.waitForWindowTitled (openTitle), 0u) << "the keys went nowhere after the open chooser closed";
    program.pressKeys ("Escape");
    ASSERT_TRUE (program.waitForNoWindowTitled (openTitle));

    EXPECT_TRUE (libraryKeyShows (program, true));
    EXPECT_TRUE (libraryKeyShows (program, false));

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

TEST (OpenProject, OpeningAgainAndAgainUnderLoadLeavesTheProgramAnswering)
{
    // A developer looking for a rare stall runs many more by hand:
    // QUILLTONE_REPEATED_OPENS=500 build/bin/test_app_program --gtest_filter='*AgainAndAgain*'
    const int opens = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QUILLTONE_REPEATED_OPENS", "20").getIntValue());

    ProgramUnderTest program;
    startWithASavedProject (program);
    saveAnotherChain (program);

    ASSERT_TRUE (libraryKeyShows (program, true));

    const CpuLoad load;

    for (int open = 1; open <= opens; ++open)
    {
        SCOPED_TRACE ("open " + juce::String (open) + " of " + juce::String (opens));

        program.pressKeys ("ctrl+o");
        const auto chooser = program.waitForWindowTitled (openTitle, 60000);
        ASSERT_NE (chooser, 0u) << threadStacks (program);
        // The two projects in turn: other.qltxml, then song.qltxml below it.
        ASSERT_TRUE (pickAndOpen (program, chooser, open % 2 == 1 ? 2 : 3)) << "the chooser stayed\n" << threadStacks (program);
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return program.getWindowTitle().endsWith (open % 2 == 1 ? "other.qltxml" : "song.qltxml"); }));

        // The program answers: a key shows on screen (the libraries in turn).
        const bool answered = libraryKeyShows (program, open % 2 == 0, 300);

        if (! answered)
            program.takeScreenshot (DesktopInput::screenshotFile ("repeated-open-not-answering"));

        ASSERT_TRUE (answered) << "no answer to a key after the open\n" << threadStacks (program);
    }

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}
