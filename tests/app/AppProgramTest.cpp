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
    EXPECT_FALSE (program.getTemporaryFolder().getChildFile ("Quilltone").exists())
        << "the program keeps nothing of its own in the temporary folder every user shares";

    // Its JACK outputs are silent while nothing plays.
    JackCapture capture;
    ASSERT_TRUE (program.connectOutputsTo (capture));
    ASSERT_TRUE (capture.recordFor (0.3));
    EXPECT_LT (SignalMeasures::level (capture.copyFrom (0), 0), 1.0e-5);

    // The menu bar with its eight menus, and the first menu opened with the pointer.
    auto window = program.takeScreenshot (DesktopInput::screenshotFile ("program-window"));
    ASSERT_TRUE (window.isValid());
    const auto before = program.getVisibleWindowTitles().size();
    program.click ({ 20, 10 });
    DesktopInput::waitUntil ([&] { return program.getVisibleWindowTitles().size() > before; });
    EXPECT_GT (program.getVisibleWindowTitles().size(), before) << "the File menu opened as a window of its own";
    program.takeScreenshot (DesktopInput::screenshotFile ("program-file-menu"));
    program.pressKeys ("Escape");
    DesktopInput::waitUntil ([] { return DesktopInput::findVisibleWindows ("^menu$").empty(); });

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    EXPECT_FALSE (program.getTemporaryFolder().getChildFile ("Quilltone").exists());
    EXPECT_TRUE (program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles").isDirectory()
                 || program.getHome().getChildFile ("QuilltoneDocuments/ProjectFiles").isDirectory());

    // The demo projects installed with the program wait in the new user's demo files.
    const auto demos = program.getHome().findChildFiles (juce::File::findFiles, true, "*.qltxml");
    EXPECT_EQ (demos.size(), 3);

    for (auto& demo : demos)
        EXPECT_EQ (demo.getParentDirectory().getFileName(), "DemoFiles") << demo.getFullPathName();
}

TEST (Program, ADrawnGesturePlaysAtOnePitchAndQuittingAsksAboutIt)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

    JackCapture capture;
    ASSERT_TRUE (program.connectOutputsTo (capture));

    // A level stroke from the left end of the drawing area.
    program.drawWithTheSine ({ { 340, 288 }, { 360, 288 }, { 380, 288 }, { 400, 288 }, { 420, 288 }, { 440, 288 }, { 460, 288 } });
    program.takeScreenshot (DesktopInput::screenshotFile ("program-drawn-gesture"));

    // Space plays from the start: the stroke sounds, at one pitch from end to end.
    const int from = capture.getNumRecorded();
    program.pressKeys ("space");
    const double rate = capture.getSampleRate();
    const auto recorded = capture.recordUntilQuietAfterSound (from, 0.02f, 0.5);
    const auto sounding = SignalMeasures::soundingStretch (recorded, 0, 0.02f);
    ASSERT_GE (sounding.getStart(), 0) << "the drawn gesture reached the program's JACK outputs";
    ASSERT_GT (sounding.getLength(), (int) (0.5 * rate));

    const int quarter = sounding.getLength() / 4;
    const double early = SignalMeasures::frequency (recorded, 0, rate, sounding.getStart() + quarter / 2, quarter);
    const double late = SignalMeasures::frequency (recorded, 0, rate, sounding.getStart() + 2 * quarter + quarter / 2, quarter);
    EXPECT_GT (early, 50.0);
    EXPECT_LT (early, 2000.0);
    EXPECT_NEAR (late, early, early * 0.005) << "a level stroke holds its pitch";

    // Ctrl+Q asks about the drawn, unsaved gesture; Discard quits cleanly.
    program.pressKeys ("ctrl+q");
    const auto question = program.waitForWindowTitled ("Quit Quilltone");
    ASSERT_NE (question, 0u) << "quitting with unsaved work asks first";
    program.takeScreenshot (DesktopInput::screenshotFile ("program-quit-question"));

    // Save, Discard and Cancel stand side by side along the box's bottom: Discard in the middle.
    const auto box = DesktopInput::getWindowBounds (question);
    const juce::Point<int> discard { box.getCentreX(), box.getBottom() - 38 };
    DesktopInput::pointAt (discard, juce::Rectangle<int> (40, 12).withCentre (discard));
    DesktopInput::click (discard);

    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    EXPECT_FALSE (program.getTemporaryFolder().getChildFile ("Quilltone").exists());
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

    // No device opens here: the settings window comes up to choose one, in
    // front of the main window that was shown after it.
    const auto settings = program.waitForWindowTitled ("Settings");
    ASSERT_NE (settings, 0u) << program.getVisibleWindowTitles().joinIntoString (", ");
    EXPECT_TRUE (DesktopInput::waitUntil ([&] { return DesktopInput::isAbove (settings, program.getWindow()); }))
        << "the settings window is stacked below the main window";
    program.waitForFullSize();
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("program-no-device-settings"));
    EXPECT_TRUE (DesktopInput::isAbove (settings, program.getWindow())) << "it stays in front once the main window has its size";

    // Ctrl+C in the terminal ends it cleanly too.
    program.sendSignal (SIGINT);
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

TEST (Program, SavingFromTheQuitQuestionQuitsAtOnceWithNoMoreInput)
{
    const juce::String saveTitle = "Save Quilltone Project...";

    // A project never saved (Save goes through the chooser), and one with a
    // file (Save writes it without asking).
    for (const bool hasFile : { false, true })
    {
        SCOPED_TRACE (hasFile ? "a project with a file" : "a project never saved");
        ProgramUnderTest program;
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
        program.waitForFullSize();

        program.drawWithTheSine ({ { 340, 200 }, { 380, 205 }, { 420, 210 }, { 460, 215 }, { 500, 220 } });
        const auto projects = [&] { return program.getHome().findChildFiles (juce::File::findFiles, true, "tune.qltxml"); };

        if (hasFile)
        {
            program.pressKeys ("ctrl+s");
            ASSERT_TRUE (program.typeIntoTheChooser (saveTitle, "tune"));
            program.pressKeys ("Return");
            ASSERT_TRUE (program.waitForNoWindowTitled (saveTitle, 30000));
            ASSERT_TRUE (DesktopInput::waitUntil ([&] { return projects().size() == 1; }));

            // More work on top, which only Save from the question keeps.
            const auto before = program.takeScreenshot();
            program.drag ({ { 340, 300 }, { 400, 300 }, { 460, 300 } });
            ASSERT_TRUE (program.waitForChangeIn ({ 336, 296, 128, 8 }, before)) << "the second stroke shows";
        }

        program.pressKeys ("ctrl+q");
        const auto question = program.waitForWindowTitled ("Quit Quilltone");
        ASSERT_NE (question, 0u) << "quitting with unsaved work asks first";

        // Save, Discard and Cancel stand side by side along the box's bottom: Save on the left.
        const auto box = DesktopInput::getWindowBounds (question);
        const juce::Point<int> save { box.getCentreX() - 103, box.getBottom() - 38 };
        DesktopInput::pointAt (save, juce::Rectangle<int> (40, 12).withCentre (save));
        DesktopInput::click (save);

        if (! hasFile)
        {
            ASSERT_TRUE (program.typeIntoTheChooser (saveTitle, "tune")) << "Save asks where to save the project";

            // Return tapped, its release sent with its press: no later key
            // event reaches the program.
            DesktopInput::run ({ "xdotool", "key", "Return" });
        }

        // From here on nobody touches anything: the program goes by itself.
        EXPECT_EQ (program.waitForExit (8000), 0) << "still running without input after the save; " << program.getErrors();
        ASSERT_EQ (projects().size(), 1);
        const auto saved = juce::XmlDocument::parse (projects()[0]);
        ASSERT_NE (saved, nullptr);
        ASSERT_NE (saved->getChildByName ("Gestures"), nullptr);
        EXPECT_EQ (saved->getChildByName ("Gestures")->getNumChildElements(), hasFile ? 2 : 1) << "the save kept all the work";
    }
}

TEST (Program, ADisplayNoServerAnswersOnIsNamedAndTheProgramEndsWithOne)
{
    // A stale DISPLAY: a number no server runs on (after the X server
    // restarted, or in an ssh session without one).
    int number = 199;

    while (juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists() || juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
        ++number;

    const auto display = ":" + juce::String (number);
    ProgramUnderTest::Options options;
    options.environment.set ("DISPLAY", display);
    ProgramUnderTest program (options);
    ASSERT_TRUE (program.start());

    EXPECT_EQ (program.waitForExit(), 1) << program.getErrors();
    EXPECT_TRUE (program.getErrors().contains ("could not open the X11 display \"" + display + "\"")) << program.getErrors();
}
