// Ctrl+C in a terminal (SIGINT), a session's logout (SIGTERM) and a closed
// terminal (SIGHUP) end the real program the way its own quit does: a take
// in progress finished and readable, the settings written, the pages closed,
// exit code 0, and no question that nobody may be there to answer.
#include "model/WavLayout.h"

#include "DesktopInput.h"
#include "JackTone.h"
#include "ProcessFiles.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace
{
/** The centre of a toolbar cell in the program's window: cells are squares
    as high as the toolbar (a tenth of what lies below the menu bar),
    counted from the left, or from the right with a negative index (-1 is
    the last). */
juce::Point<int> toolbarCell (juce::Rectangle<int> window, int index)
{
    const int menuBar = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
    const int cell = (window.getHeight() - menuBar) / 11;
    const int left = index >= 0 ? index * cell : window.getWidth() + index * cell;
    return { left + cell / 2, menuBar + cell / 2 };
}

constexpr int helpCell = 8, recCell = -3;

bool startAtFullSize (ProgramUnderTest& program)
{
    return program.start() && program.waitForWindow() && program.waitForFullSize().getHeight() >= 400;
}

/** Whether the program's settings file parses and holds what its quit
    writes there: the plug-in tracks window's place, stored as it closes. */
bool settingsWrittenAtQuit (ProgramUnderTest& program)
{
    const auto files = program.getHome().findChildFiles (juce::File::findFiles, true, "*.settings");
    const auto xml = files.size() == 1 ? juce::parseXML (files[0]) : nullptr;
    return xml != nullptr && xml->getChildByAttribute ("name", "mainWindowPos") != nullptr;
}

/** What sox makes of a sound file when it decodes all of it: the length in
    seconds and the RMS amplitude, or -1 each when it cannot read it. */
struct SoxReading
{
    double seconds = -1.0, rms = -1.0;
};

SoxReading readWithSox (const juce::File& file)
{
    // "sox FILE -n stat" reports on standard error; run() takes standard output.
    const auto report = DesktopInput::run ({ "sh", "-c", "sox \"$0\" -n stat 2>&1", file.getFullPathName() });
    const auto valueOf = [&report] (const juce::String& name) {
        const auto line = report.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false);
        return line.containsChar (':') ? line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue() : -1.0;
    };

    return { valueOf ("Length (seconds)"), valueOf ("RMS     amplitude") };
}

/** A signal sent again while the program quits: every so many
    milliseconds (at least the 20 ms of waitForExit's polls), that many
    times, or until the program has ended when times is -1. */
struct SignalAgain
{
    int signalNumber = 0, everyMs = 0, times = 0;
};

/** Waits for the program to end and returns its exit code (-1 while it
    runs), printing how long it took. A quit that hangs never ends; one that
    ends takes a few seconds on an idle machine, and longer when the disk or
    JACK answers slowly (the settings' sync, JACK's closing of the client):
    the limit only tells the two apart, and the time printed is the figure. */
int waitForExitAfterSignal (ProgramUnderTest& program, const juce::String& what, SignalAgain again = {})
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedSeconds = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };

    for (int sent = 0; (again.times < 0 || sent < again.times) && elapsedSeconds() < 30.0; ++sent)
    {
        if (program.waitForExit (again.everyMs) != -1)
            break;

        program.sendSignal (again.signalNumber);
    }

    const int code = program.waitForExit (30000);
    std::cout << "[ signal   ] " << what << ": " << (code == -1 ? "still running after " : "ended after ")
              << juce::String (elapsedSeconds(), 2) << " s" << std::endl;
    return code;
}

juce::String describe (ProgramUnderTest& program)
{
    const auto running = program.isRunning();
    return "the program " + (running ? "runs, in state " + ProcessFiles::status (program.getPid(), "State") : juce::String ("has ended"))
         + "; its errors: \"" + program.getErrors() + "\"";
}
} // namespace

TEST (Signals, EndTheProgramAsItsQuitDoesFinishingTheTakeInProgress)
{
    // A signal sent again while the program quits changes nothing: once
    // 0.1 s later, and again and again until it has ended (the last ones
    // reach it as its closing ends).
    const struct
    {
        const char* name;
        int signalNumber;
        int againEveryMs, againTimes;
    } cases[] = { { "SIGTERM", SIGTERM, 0, 0 },
                  { "SIGINT", SIGINT, 0, 0 },
                  { "SIGHUP", SIGHUP, 0, 0 },
                  { "SIGTERM twice, 0.1 s apart", SIGTERM, 100, 1 },
                  { "SIGTERM every 20 ms until the program has ended", SIGTERM, 20, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgramUnderTest program;
        ASSERT_TRUE (startAtFullSize (program)) << program.getErrors();
        const auto window = program.getWindowBounds();

        // A tone sings into the program's input for the whole take.
        JackTone tone (440.0, 0.3f);
        ASSERT_TRUE (tone.isRunning());
        ASSERT_TRUE (DesktopInput::waitUntil ([&] { return tone.connectTo ("JUCEJack:in_1"); })) << "the program's input shows in JACK";
        tone.setOn (true);

        // Unsaved work: a quit of the program's own would ask about it first.
        program.drawWithTheSine ({ { 340, 200 }, { 380, 205 }, { 420, 210 }, { 460, 215 } });

        program.click (toolbarCell (window, recCell));
        ASSERT_NE (program.waitForWindowTitled ("Do you want to record a sound?"), 0u) << "REC asks first";
        program.pressKeys ("Return");

        // Four seconds of the take have reached its file (16-bit mono after a 44-byte header).
        const auto takes = [&] { return program.getHome().findChildFiles (juce::File::findFiles, true, "Snd*.wav"); };
        const auto fourSeconds = 44 + (juce::int64) (4.0 * tone.getSampleRate()) * 2;
        ASSERT_TRUE (DesktopInput::waitUntil ([&] { return takes().size() == 1 && takes()[0].getSize() >= fourSeconds; }, 200))
            << "the take grows to four seconds; takes: " << takes().size();

        program.sendSignal (c.signalNumber);
        EXPECT_EQ (waitForExitAfterSignal (program, c.name, { c.signalNumber, c.againEveryMs, c.againTimes }), 0) << describe (program);
        program.kill();

        // The take was finished as STOP finishes it: one file, trimmed, its
        // header telling its length, the tone in it.
        ASSERT_EQ (takes().size(), 1) << "one take, no trimmed copy left beside it";
        const auto reading = readWithSox (takes()[0]);
        EXPECT_GE (reading.seconds, 3.9) << takes()[0].getFullPathName();
        EXPECT_LE (reading.seconds, 5.0);
        EXPECT_NEAR (reading.rms, 0.3 / std::sqrt (2.0), 0.03);

        EXPECT_TRUE (settingsWrittenAtQuit (program)) << "the settings were written whole";
    }
}

TEST (Signals, CtrlCWhileAHelpPageOpensEndsTheProgramAtEveryMoment)
{
    // From the click on HELP to the page's first picture: the page view is
    // made, its process started, its page loaded.
    for (int delayMs = 100; delayMs <= 600; delayMs += 50)
    {
        SCOPED_TRACE (juce::String (delayMs) + " ms after HELP");
        ProgramUnderTest program;
        ASSERT_TRUE (startAtFullSize (program)) << program.getErrors();

        program.click (toolbarCell (program.getWindowBounds(), helpCell));
        program.settle (delayMs);
        program.sendSignal (SIGINT);

        EXPECT_EQ (waitForExitAfterSignal (program, "SIGINT " + juce::String (delayMs) + " ms after HELP"), 0)
            << describe (program) << "; its page process: " << ProcessFiles::findChild (program.getPid(), "--juce-gtkwebkitfork-child")
            << "; its page threads' states: \"" << ProcessFiles::threadStates (program.getPid(), "Webview") << "\"";
        program.kill();
        EXPECT_TRUE (settingsWrittenAtQuit (program)) << "the settings were written whole";
    }
}

TEST (Signals, EndTheProgramWhileItsQuitQuestionWaitsForAnAnswer)
{
    // Ctrl+Q with unsaved work asked, and nobody answers: the session's
    // SIGTERM still ends the program, without saving.
    ProgramUnderTest program;
    ASSERT_TRUE (startAtFullSize (program)) << program.getErrors();
    program.drawWithTheSine ({ { 340, 200 }, { 380, 205 }, { 420, 210 }, { 460, 215 } });
    program.pressKeys ("ctrl+q");
    ASSERT_NE (program.waitForWindowTitled ("Quit Quilltone"), 0u) << "quitting with unsaved work asks first";

    program.sendSignal (SIGTERM);
    EXPECT_EQ (waitForExitAfterSignal (program, "SIGTERM while the quit question waits"), 0) << describe (program);
    program.kill();
    EXPECT_TRUE (settingsWrittenAtQuit (program)) << "the settings were written whole";
}

TEST (Signals, AFileSizeLimitEndsNoProgramATakePastItStopsWithItsBox)
{
    // As started from a shell after "ulimit -f 1000": no file may grow past
    // 1000 KiB, and a write past that sends SIGXFSZ, which ends a program
    // that does not set it aside.
    ProgramUnderTest::Options options;
    options.maxFileSize = 1000 * 1024;
    ProgramUnderTest program (options);
    ASSERT_TRUE (startAtFullSize (program)) << describe (program);
    const auto window = program.getWindowBounds();

    JackTone tone (440.0, 0.3f);
    ASSERT_TRUE (tone.isRunning());
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return tone.connectTo ("JUCEJack:in_1"); })) << "the program's input shows in JACK";
    tone.setOn (true);

    program.click (toolbarCell (window, recCell));
    ASSERT_NE (program.waitForWindowTitled ("Do you want to record a sound?"), 0u) << "REC asks first";
    program.pressKeys ("Return");

    // About ten seconds fit; the take then stops by itself and says so.
    const auto box = program.waitForWindowTitled ("Recording", 60000);
    ASSERT_NE (box, 0u) << describe (program);
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("take-past-a-file-size-limit"));
    EXPECT_TRUE (program.isRunning()) << describe (program);

    const auto takes = program.getHome().findChildFiles (juce::File::findFiles, true, "Snd*.wav");
    ASSERT_EQ (takes.size(), 1);
    const auto layout = WavLayout::of (takes[0]);
    EXPECT_TRUE (layout.headerMatchesFile()) << layout.describe();
    EXPECT_LE (layout.fileSize, *options.maxFileSize);
    EXPECT_GT (layout.fileSize, *options.maxFileSize - 64 * 1024) << "the take ran up to the limit";

    program.pressKeys ("Return");
    ASSERT_TRUE (program.waitForNoWindowTitled ("Recording"));
    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << describe (program);
}
