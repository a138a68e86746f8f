#include "DesktopInput.h"
#include "JackCapture.h"
#include "ProgramUnderTest.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

TEST (Program, StartsOnJackShowsItsMenusAndQuitsCleanlyFromTheKeyboard)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start()) << ProgramUnderTest::getBuiltProgram().getFullPathName();
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

    EXPECT_TRUE (program.waitForOutput ("JACK server available, starting up using Jack")) << program.getOutput();
    EXPECT_EQ (program.getWindowTitle(), "Quilltone");

    // Its JACK outputs are silent while nothing plays.
    JackCapture capture;
    ASSERT_TRUE (program.connectOutputsTo (capture));
    const int target = (int) (0.3 * capture.getSampleRate());
    ASSERT_TRUE ([&] { for (int i = 0; i < 200 && capture.getNumRecorded() < target; ++i) program.settle (20); return capture.getNumRecorded() >= target; }());
    EXPECT_LT (SignalMeasures::level (capture.copyFrom (0), 0), 1.0e-5);

    // The menu bar with its eight menus, and the first menu opened with the pointer.
    auto window = program.takeScreenshot (DesktopInput::screenshotFile ("program-window"));
    ASSERT_TRUE (window.isValid());
    const auto before = program.getVisibleWindowTitles().size();
    program.click ({ 20, 10 });
    program.settle (500);
    EXPECT_GT (program.getVisibleWindowTitles().size(), before) << "the File menu opened as a window of its own";
    program.takeScreenshot (DesktopInput::screenshotFile ("program-file-menu"));
    program.pressKeys ("Escape");
    program.settle();

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    EXPECT_FALSE (program.getTemporaryFolder().getChildFile ("Quilltone").exists()) << "the temporary folder is deleted";
    EXPECT_TRUE (program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles").isDirectory()
                 || program.getHome().getChildFile ("QuilltoneDocuments/ProjectFiles").isDirectory());
}

TEST (Program, StartsOnAlsaWhenNoJackServerRuns)
{
    ProgramUnderTest::Options options;
    options.withJack = false;
    ProgramUnderTest program (options);
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

    EXPECT_TRUE (program.waitForOutput ("JACK server not found, starting up using ALSA - It is recommended to use JACK as your audio backend"))
        << program.getOutput();
    EXPECT_FALSE (program.getOutput().contains ("starting up using Jack"));

    // Ctrl+C in the terminal ends it cleanly too.
    program.sendSignal (SIGINT);
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}
