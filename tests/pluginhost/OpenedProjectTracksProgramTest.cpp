// The plug-in tracks window of the real program after a project is opened:
// it shows the opened project's selected track, whatever was pressed in the
// project open before, with every eye open as the canvas draws every
// gesture; and the gesture menu's "Assign to currently selected Track"
// moves a gesture to the track shown.

#include "ChooserInput.h"
#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

namespace
{
using DesktopInput::countPixels;

/** A shipped demo project reduced to one gesture, a saw on the second track,
    with the first track selected, written into the program's project folder. */
::testing::AssertionResult writeSawProject (const ProgramUnderTest& program, const juce::String& name)
{
    auto project = juce::parseXML (juce::File (QUILLTONE_SOURCE_DIR "/data/DemoFiles/Oscillator Melody.qltxml"));
    auto* gestures = project != nullptr ? project->getChildByName ("Gestures") : nullptr;
    auto* tracks = project != nullptr ? project->getChildByName ("ProjectSettings")->getChildByName ("Tracks") : nullptr;

    if (gestures == nullptr || gestures->getFirstChildElement() == nullptr || tracks == nullptr)
        return ::testing::AssertionFailure() << "the demo project reads";

    while (gestures->getNumChildElements() > 1)
        gestures->removeChildElement (gestures->getChildElement (1), true);

    auto* saw = gestures->getFirstChildElement();
    saw->setAttribute ("OriginalFile", "Basic/Saw.txt");
    saw->setAttribute ("DisplayName", "Saw");
    saw->setAttribute ("CueLength", 3.0);
    saw->setAttribute ("AssignedTrack", 1);
    tracks->setAttribute ("SelectedTrack", 0);

    const auto file = program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles").getChildFile (name);

    // Dated back, so that a save shows in the file's time.
    if (! file.getParentDirectory().createDirectory() || ! project->writeTo (file)
        || ! file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)))
        return ::testing::AssertionFailure() << "written to " << file.getFullPathName();

    return ::testing::AssertionSuccess();
}

/** The "AssignedTrack" of the first gesture of a project file, -1 when there is none. */
int assignedTrackIn (const juce::File& project)
{
    if (auto xml = juce::parseXML (project))
        if (auto* gestures = xml->getChildByName ("Gestures"))
            if (auto* gesture = gestures->getChildByName ("Gesture"))
                return gesture->getIntAttribute ("AssignedTrack", -1);

    return -1;
}

/** Where a track editor's parts lie on the screen: the editors share the
    window's height; at the foot of each its orange-red line, above it the
    status line (14 pixels), and in the right column (40 wide) the eye, 30
    pixels high, just above the status line. */
struct TrackPlaces
{
    juce::Rectangle<int> window;

    int rowHeight() const { return window.getHeight() / 2; }
    juce::Point<int> chainBackground (int track) const { return window.getPosition() + juce::Point<int> (window.getWidth() - 200, track * rowHeight() + rowHeight() / 2); }
    juce::Rectangle<int> eye (int track) const { return { window.getRight() - 40, window.getY() + (track + 1) * rowHeight() - 4 - 14 - 30, 40, 30 }; }
    juce::Rectangle<int> footLine (int track) const { return juce::Rectangle<int> (80, 1).withCentre (window.getPosition() + juce::Point<int> (window.getWidth() / 2, (track + 1) * rowHeight() - 2)); }
};

/** The track without the grey veil: its foot line in full orange-red. */
bool showsSelected (const juce::Image& shot, const TrackPlaces& places, int track)
{
    const auto area = places.footLine (track);
    return countPixels (shot, area, [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() < 90 && c.getBlue() < 30; })
           > area.getWidth() / 2;
}

/** The eye open: its blue iris shows. */
bool showsEyeOpen (const juce::Image& shot, const TrackPlaces& places, int track)
{
    return countPixels (shot, places.eye (track), [] (juce::Colour c) { return c.getBlue() > 120 && c.getBlue() > c.getRed() + 50; }) > 5;
}

/** Where the canvas draws the selected gesture's pitch points (in pale
    violet red): the bounds of those pixels within the area, empty when it
    draws none. */
juce::Rectangle<int> pitchPointsIn (const juce::Image& shot, juce::Rectangle<int> area)
{
    const auto near = [] (int value, int target) { return std::abs (value - target) <= 20; };
    juce::Rectangle<int> points;
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = shot.getPixelAt (x, y); near (c.getRed(), 0xdb) && near (c.getGreen(), 0x70) && near (c.getBlue(), 0x93))
            {
                points = points.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : points.getUnion ({ x, y, 1, 1 });
                ++count;
            }

    return count >= 20 ? points : juce::Rectangle<int>();
}
} // namespace

TEST (OpenedProjectTracksProgram, TheTracksWindowShowsTheOpenedProjectsSelectedTrackAndEveryEyeOpen)
{
    ProgramUnderTest program;
    ASSERT_TRUE (writeSawProject (program, "a-saw.qltxml"));
    ASSERT_TRUE (writeSawProject (program, "b-saw copy.qltxml"));

    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    const auto mainWindow = program.waitForFullSize();

    const auto openProject = [&] (int row, const juce::String& name) -> ::testing::AssertionResult
    {
        program.focusMainWindow();

        if (! ChooserInput::open (program, "ctrl+o", "Open Quilltone Project...", row))
            return ::testing::AssertionFailure() << "the open box came and went";

        if (! DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : " + name; }))
            return ::testing::AssertionFailure() << "the window's title is " << program.getWindowTitle();

        return ::testing::AssertionSuccess();
    };

    // The saw, the project's last gesture, is the selected one: the canvas
    // draws its pitch points, at its ends.
    const auto canvasArea = mainWindow.withTrimmedTop (juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight());
    const auto sawIn = [&] (const juce::Image& shot) { return pitchPointsIn (shot, canvasArea); };

    const auto tracksWindow = program.waitForWindowTitled ("Plugin Tracks");
    ASSERT_NE (tracksWindow, 0u);
    const auto showTracks = [&]
    {
        // Plugins > "Show Plugin Tracks".
        program.chooseMenuItem (6, 0);
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return DesktopInput::isAbove (tracksWindow, program.getWindow()); }));
        return TrackPlaces { DesktopInput::getWindowBounds (tracksWindow) };
    };

    ASSERT_TRUE (openProject (1, "a-saw.qltxml"));
    const auto saw = sawIn (DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return ! sawIn (shot).isEmpty(); }));
    ASSERT_GT (saw.getWidth(), 20) << "the canvas draws the saw";

    // The second track pressed on its chain's background and its eye shut.
    auto places = showTracks();
    DesktopInput::click (places.chainBackground (1));
    auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return showsSelected (shot, places, 1); });
    ASSERT_TRUE (showsSelected (screen, places, 1)) << "a press on the second chain selects its track";

    DesktopInput::click (places.eye (1).getCentre());
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return ! showsEyeOpen (shot, places, 1); });
    DesktopInput::savePng (screen.getClippedImage (places.window), DesktopInput::screenshotFile ("program-tracks-before-open"));
    ASSERT_FALSE (showsEyeOpen (screen, places, 1)) << "the eye shut";
    ASSERT_TRUE (showsEyeOpen (screen, places, 0));

    // Back on the main window, once it is drawn whole, the canvas hides the saw.
    program.raiseWindow();
    DesktopInput::waitForStillScreen (canvasArea);
    ASSERT_TRUE (sawIn (DesktopInput::takeScreenshot()).isEmpty()) << "the canvas hides the saw";

    // The copy of the same project: the canvas draws its saw.
    ASSERT_TRUE (openProject (2, "b-saw copy.qltxml"));
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return sawIn (shot) == saw; });
    EXPECT_EQ (sawIn (screen), saw) << "the canvas draws the saw again";

    // The tracks window shows the file's selected track, the first, and every eye open.
    places = showTracks();
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) {
        return showsSelected (shot, places, 0) && ! showsSelected (shot, places, 1) && showsEyeOpen (shot, places, 1);
    });
    DesktopInput::savePng (screen.getClippedImage (places.window), DesktopInput::screenshotFile ("program-tracks-after-open"));
    EXPECT_TRUE (showsSelected (screen, places, 0)) << "the file's selected track shows selected";
    EXPECT_FALSE (showsSelected (screen, places, 1)) << "the track pressed before the open is veiled";

    for (int track : { 0, 1 })
        EXPECT_TRUE (showsEyeOpen (screen, places, track)) << "the eye of track " << track + 1 << " is open";

    // The saw's menu (the select tool's right button), its fourth item:
    // "Assign to currently selected Track" moves it to the first track, and
    // Ctrl+S keeps it there.
    program.raiseWindow();
    ASSERT_TRUE (program.pickFromMenu (saw.getCentre(), 3, 3));

    const auto copy = program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles/b-saw copy.qltxml");
    const auto written = copy.getLastModificationTime();
    program.focusMainWindow();
    program.pressKeys ("ctrl+s");
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return copy.getLastModificationTime() != written; }));
    EXPECT_EQ (assignedTrackIn (copy), 0) << "the saw went to the track the window shows";

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}
