#include "app/MainContentComponent.h"
#include "app/SideBar.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"

#include "DesktopInput.h"
#include "JackCapture.h"
#include "MessagePump.h"
#include "ProcessFiles.h"
#include "ProgramUnderTest.h"
#include "SignalMeasures.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace
{
/**
    Where the side bar's parts are in the running program's window: a side bar
    of the same size, built here from the same install, tells where its tabs,
    rows and Play button lie; the main content's layout tells where the side
    bar lies under the menu bar.
*/
class SideBarMap
{
public:
    explicit SideBarMap (juce::Rectangle<int> windowBounds)
    {
        TestApplication::get().mediator = &mediator;
        sideBar = std::make_unique<SideBar> (mediator, devices, settings);

        const int menuBarHeight = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
        const auto layout = MainContentComponent::computeLayout (windowBounds.getWidth(),
                                                                 windowBounds.getHeight() - menuBarHeight, true, false);
        origin = layout.sideBar.getPosition().translated (0, menuBarHeight);
        sideBar->setSize (layout.sideBar.getWidth(), layout.sideBar.getHeight());

        // The side bar opens its first folder once listed, as the program's does.
        auto& tree = sideBar->getTree (SideBar::soundsTab).getFileTree();
        MessagePump::until ([&] { return tree.getNumRowsInTree() > 2 && tree.getItemOnRow (0)->isOpen(); }, 10000);
    }

    ~SideBarMap() { TestApplication::get().clearServices(); }

    /** The centre of a tab's button, in window coordinates. */
    juce::Point<int> tab (int index) const
    {
        auto& bar = sideBar->getTabs().getTabbedButtonBar();
        return toWindow (*bar.getTabButton (index), bar.getTabButton (index)->getLocalBounds().getCentre());
    }

    /** A point on a row of the factory sounds' tree (its first folder open, nothing scrolled). */
    juce::Point<int> soundRow (int row) const
    {
        auto& tree = sideBar->getTree (SideBar::soundsTab).getFileTree();
        return toWindow (tree, { 120, row * tree.getItemHeight() + tree.getItemHeight() / 2 });
    }

    juce::String soundRowName (int row) const
    {
        auto& tree = sideBar->getTree (SideBar::soundsTab).getFileTree();
        return tree.getItemOnRow (row)->getUniqueName().fromLastOccurrenceOf ("/", false, false);
    }

    juce::Point<int> playButton() const
    {
        return toWindow (sideBar->getPlayButton(), sideBar->getPlayButton().getLocalBounds().getCentre());
    }

    juce::Rectangle<int> playButtonArea() const
    {
        auto& button = sideBar->getPlayButton();
        return button.getLocalBounds().withPosition (toWindow (button, {}));
    }

private:
    /** From a child's coordinates to the window's: the components here are
        on no screen, so the offsets are added up the parent chain. */
    juce::Point<int> toWindow (const juce::Component& c, juce::Point<int> p) const
    {
        for (auto* at = &c; at != nullptr && at != sideBar.get(); at = at->getParentComponent())
            p += at->getPosition();

        return p + origin;
    }

    AudioMediator mediator;
    juce::AudioDeviceManager devices;
    DisplaySettings settings;
    std::unique_ptr<SideBar> sideBar;
    juce::Point<int> origin;
};

/** The main window's bounds once it has taken the screen's size (it starts
    small) and its side bar has opened its first folder, once listed: the
    tree's third and fourth rows show their names. */
juce::Rectangle<int> waitForFullSize (ProgramUnderTest& program)
{
    program.waitForFullSize();
    program.waitForScreenshot ([] (const juce::Image& shot) {
        const juce::Rectangle<int> rows { 50, 172, 200, 40 };
        int light = 0;

        for (int y = rows.getY(); shot.getBounds().contains (rows) && y < rows.getBottom(); ++y)
            for (int x = rows.getX(); x < rows.getRight(); ++x)
                light += shot.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

        return light > 40;
    });
    return program.getWindowBounds();
}

/** Starts the program and waits until its main window has taken the screen's size. */
bool startAndWait (ProgramUnderTest& program)
{
    if (! program.start() || ! program.waitForWindow())
        return false;

    return waitForFullSize (program).getHeight() >= 400;
}

/** A button takes a click once it shows the pointer over it, as a hand waits for it. */
void pressButton (ProgramUnderTest& program, juce::Point<int> position)
{
    const auto onScreen = program.getWindowBounds().getPosition() + position;
    DesktopInput::pointAt (onScreen, juce::Rectangle<int> (30, 12).withCentre (onScreen));
    program.click (position);
}

/** What a wait for sound found, unless the program ended meanwhile. */
::testing::AssertionResult whileRunning (ProgramUnderTest& program, ::testing::AssertionResult heard)
{
    if (heard && ! program.isRunning())
        return ::testing::AssertionFailure() << "the program ended";

    return heard;
}

/** Waits until the capture, from a sample on, holds a stretch louder than the level. */
::testing::AssertionResult waitForSound (ProgramUnderTest& program, JackCapture& capture, int from, double minimumLevel)
{
    const int stretch = (int) (0.1 * capture.getSampleRate());

    return whileRunning (program, capture.waitUntil ([&] {
        const auto take = capture.copyFrom (from);

        for (int start = 0; start + stretch <= take.getNumSamples(); start += stretch / 2)
            if (SignalMeasures::level (take, 0, start, stretch) > minimumLevel)
                return true;

        return false;
    }, 1000, 20));
}

/** Waits until the capture has recorded a silent fifth of a second since the call. */
::testing::AssertionResult waitForSilence (ProgramUnderTest& program, JackCapture& capture)
{
    const int stretch = (int) (0.2 * capture.getSampleRate());
    const int from = capture.getNumRecorded();

    return whileRunning (program, capture.waitUntil ([&] {
        const int recorded = capture.getNumRecorded();
        return recorded - stretch >= from && SignalMeasures::level (capture.copyFrom (recorded - stretch), 0) < 1.0e-4;
    }, 1000, 20));
}

/** Whether two pictures of the same place show the same pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Moves the pointer onto a menu's item or a button, once drawn, and clicks
    it once it shows the pointer over it. */
void pointAndClick (juce::Point<int> screenPosition)
{
    DesktopInput::pointAt (screenPosition, juce::Rectangle<int> (60, 12).withCentre (screenPosition));
    DesktopInput::click (screenPosition);
}

/** The screen bounds of a popup menu that was not open before, once it is up. */
juce::Rectangle<int> waitForNewMenu (ProgramUnderTest& program, const std::vector<unsigned long>& before)
{
    for (int i = 0; i < 100; ++i, program.settle (50))
        for (auto window : DesktopInput::findVisibleWindows ("^menu$"))
            if (std::find (before.begin(), before.end(), window) == before.end())
                return DesktopInput::getWindowBounds (window);

    return {};
}

/** The centre of a popup menu's item (counted from its top, or from its bottom when negative: -1 the last). */
juce::Point<int> menuItem (juce::Rectangle<int> menu, int item)
{
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    int width = 0, height = 0;
    look.getIdealPopupMenuItemSize ("Show Plugin List", false, -1, width, height);
    const int border = look.getPopupMenuBorderSize();
    const int y = item >= 0 ? menu.getY() + border + item * height + height / 2
                            : menu.getBottom() - border + item * height + height / 2;
    return { menu.getX() + 40, y };
}

/** Picks an item of a top-level menu (0 "File") with the pointer, as a user does. */
void pickMenuItem (ProgramUnderTest& program, int menu, int item)
{
    // Each menu bar item is as wide as its name in the bar's font plus the bar's height.
    static const char* const names[] = { "File", "Edit", "Play", "View", "Help", "Settings", "Plugins", "Automata" };
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    look.setDefaultSansSerifTypefaceName ("Liberation Sans");   // the program's face, set by its side bar
    juce::MenuBarComponent bar;
    bar.setSize (1000, look.getDefaultMenuBarHeight());
    int x = 0;

    for (int i = 0; i < menu; ++i)
        x += look.getMenuBarItemWidth (bar, i, names[i]);

    const auto before = DesktopInput::findVisibleWindows ("^menu$");
    program.click ({ x + look.getMenuBarItemWidth (bar, menu, names[menu]) / 2, bar.getHeight() / 2 });

    const auto popup = waitForNewMenu (program, before);
    ASSERT_FALSE (popup.isEmpty()) << "the menu opened";
    pointAndClick (menuItem (popup, item));
}
} // namespace

TEST (SideBarProgram, AFactorySoundPreviewsThroughJackAndEndsByItself)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    ASSERT_TRUE (program.waitForOutput ("starting up using Jack")) << program.getOutput();

    const SideBarMap map (waitForFullSize (program));

    // The four tabs as a user sees them.
    const char* const names[] = { "sounds", "synthesis", "recordings", "gestures" };

    for (int tab = 3; tab >= 0; --tab)
    {
        const auto before = program.takeScreenshot();
        program.click (map.tab (tab));
        program.waitForChangeIn ({ 0, map.tab (tab).y + 14, 320, 300 }, before);
        program.takeScreenshot (DesktopInput::screenshotFile (juce::String ("sidebar-") + names[tab]));
    }

    JackCapture capture;
    ASSERT_TRUE (program.connectOutputsTo (capture));

    // Choose the flute with the pointer and press Play.
    ASSERT_EQ (map.soundRowName (4), "Flute A4.wav");


    program.click (map.soundRow (4));
    program.waitForRowChosen (map.soundRow (4));
    ASSERT_TRUE (capture.recordFor (0.3));
    const int pressed = capture.getNumRecorded();
    const auto beforePlay = program.takeScreenshot();
    pressButton (program, map.playButton());
    program.waitForChangeIn (map.playButtonArea(), beforePlay);
    program.takeScreenshot (DesktopInput::screenshotFile ("sidebar-preview-playing"));

    // It sounds at its note for its three seconds, then stops by itself.
    const auto take = capture.recordUntilQuietAfterSound (pressed, 0.01f, 0.7, 600);
    const double rate = capture.getSampleRate();
    const auto sounding = take.getNumSamples() > 0 ? SignalMeasures::soundingStretch (take, 0, 0.01f) : juce::Range<int>();
    ASSERT_GE (sounding.getStart(), 0) << "the preview sounded";
    EXPECT_TRUE (capture.lastsAbout (sounding + pressed, 3.0, 0.2));
    EXPECT_NEAR (SignalMeasures::frequency (take, 0, rate, sounding.getStart() + (int) rate, (int) rate), 440.0, 3.0);
    EXPECT_LT (SignalMeasures::level (take, 0, sounding.getEnd() + (int) (0.2 * rate)), 1.0e-4);
    program.takeScreenshot (DesktopInput::screenshotFile ("sidebar-preview-ended"));

    // The button came back to "Play" by itself: one more click plays again.
    const int again = capture.getNumRecorded();
    pressButton (program, map.playButton());
    const auto replay = capture.recordSound (again, 0.01f, 1.0, 600);
    ASSERT_GT (replay.getNumSamples(), 0) << "the preview sounded again";
    EXPECT_GT (SignalMeasures::level (replay, 0), 0.05);

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

TEST (SideBarProgram, APreviewStoppedByUndoShowsPlayAndOneClickPlaysAgain)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    ASSERT_TRUE (program.waitForOutput ("starting up using Jack")) << program.getOutput();
    const SideBarMap map (waitForFullSize (program));

    JackCapture capture;
    ASSERT_TRUE (program.connectOutputsTo (capture));

    const auto button = map.playButtonArea();
    const juce::Point<int> away { map.playButton().x + 200, map.playButton().y - 60 };
    auto buttonOf = [&] (const juce::Image& shot) { return shot.getClippedImage (button); };

    // The button once it has been drawn the same on two screenshots in a row.
    auto steadyButton = [&] {
        juce::Image last;
        const auto shot = program.waitForScreenshot ([&] (const juce::Image& next) {
            const bool same = samePixels (buttonOf (next), last);
            last = buttonOf (next);
            return same;
        });
        return buttonOf (shot);
    };

    // One click on Play: true once the preview sounds; the pointer then leaves the button.
    auto playWithOneClick = [&] {
        const int from = capture.getNumRecorded();
        pressButton (program, map.playButton());
        auto sounded = waitForSound (program, capture, from, 0.05);
        program.moveMouse (away);
        return sounded;
    };

    // The flute, played to its end: the button then reads "Play" by itself,
    // as it looks when nothing plays, and one click plays again.
    ASSERT_EQ (map.soundRowName (4), "Flute A4.wav");
    program.click (map.soundRow (4));
    ASSERT_TRUE (playWithOneClick()) << "the preview sounded";
    ASSERT_TRUE (waitForSilence (program, capture)) << "the preview ended";
    const auto idle = steadyButton();

    // Under the pointer the idle button lights up: that look is no sign of playing either.
    program.moveMouse (map.playButton());
    const auto lit = buttonOf (program.waitForScreenshot ([&] (const juce::Image& shot) { return ! samePixels (buttonOf (shot), idle); }));
    ASSERT_FALSE (samePixels (lit, idle)) << "the idle button lights up under the pointer";
    program.moveMouse (away);

    // Played again, the button shows it plays (a screenshot while the preview
    // is heard: on a slow machine it may end before two agree), then Ctrl+Z,
    // which stops the preview as every command does.
    auto showsPlaying = [&] (const juce::Image& shot) { return ! samePixels (buttonOf (shot), idle) && ! samePixels (buttonOf (shot), lit); };
    ASSERT_TRUE (playWithOneClick()) << "the preview sounded again";
    ASSERT_TRUE (showsPlaying (program.waitForScreenshot (showsPlaying, DesktopInput::screenshotFile ("sidebar-undo-before"))))
        << "the button changed while the preview played";

    program.pressKeys ("ctrl+z");
    EXPECT_TRUE (waitForSilence (program, capture)) << "the undo stopped the preview";
    const auto stopped = program.waitForScreenshot ([&] (const juce::Image& shot) { return ! showsPlaying (shot); },
                                                    DesktopInput::screenshotFile ("sidebar-undo-after"));
    EXPECT_TRUE (samePixels (buttonOf (stopped), idle)) << "the button reads \"Play\" as when nothing plays";

    // One click plays it again.
    EXPECT_TRUE (playWithOneClick()) << "one click after the undo plays";
    program.waitForScreenshot (showsPlaying, DesktopInput::screenshotFile ("sidebar-undo-played-again"));

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

namespace
{
/** Plugins > Show Plugin List, then its Options menu: scan for LADSPA
    plug-ins. The list window's place on the screen. */
juce::Rectangle<int> chooseTheLadspaScan (ProgramUnderTest& program)
{
    pickMenuItem (program, 6, 1);
    const auto list = program.waitForWindowTitled ("Available Plugins");
    EXPECT_NE (list, 0u) << program.getVisibleWindowTitles().joinIntoString (", ");

    if (list == 0)
        return {};

    const auto listBounds = DesktopInput::getWindowBounds (list);

    // "Options..." sits at the window's bottom left; the LADSPA scan is its menu's last item.
    const auto before = DesktopInput::findVisibleWindows ("^menu$");
    pointAndClick ({ listBounds.getX() + 40, listBounds.getBottom() - 14 });
    const auto options = waitForNewMenu (program, before);
    EXPECT_FALSE (options.isEmpty()) << "the Options menu opened";
    program.takeScreenshot (DesktopInput::screenshotFile ("plugin-list-options"));
    pointAndClick (menuItem (options, -1));
    return listBounds;
}
} // namespace

TEST (SideBarProgram, APluginScanListsTheInstalledLadspaPlugins)
{
    ProgramUnderTest program;
    ASSERT_TRUE (startAndWait (program));
    const auto listBounds = chooseTheLadspaScan (program);
    ASSERT_FALSE (listBounds.isEmpty());

    // The folders to scan come up with the standard ones: "Scan" (its Return key) starts.
    const auto folders = program.waitForWindowTitled ("Select folders to scan");
    ASSERT_NE (folders, 0u) << program.getVisibleWindowTitles().joinIntoString (", ");
    DesktopInput::waitForStillScreen (DesktopInput::getWindowBounds (folders));
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("plugin-scan-folders"));
    DesktopInput::pressKeys ("Return");
    EXPECT_TRUE (program.waitForNoWindowTitled ("Select folders to scan", 5000));

    // The progress box comes next (a short scan may be over before it is seen), then goes when the scan ends.
    program.waitForWindowTitled ("Scanning", 5000);
    EXPECT_TRUE (program.waitForNoWindowTitled ("Scanning", 120000));
    DesktopInput::waitForStillScreen (listBounds);
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("plugin-list-after-scan"));

    // The known list, stored in the settings, now holds the installed LADSPA plug-ins.
    program.sendSignal (SIGINT);
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
    const auto settingsFiles = program.getHome().findChildFiles (juce::File::findFiles, true, "Juce Audio Plugin Host.settings");
    ASSERT_EQ (settingsFiles.size(), 1);
    const auto settings = settingsFiles[0].loadFileAsString();
    EXPECT_TRUE (settings.contains ("pluginList"));
    EXPECT_TRUE (settings.contains ("LADSPA"));
    EXPECT_TRUE (settings.contains ("Amplifier (Mono)"));
}

TEST (SideBarProgram, APluginScanOnAFullDiskIsRefusedWithItsReason)
{
    // A library in ~/.ladspa that crashes whoever asks it what it holds. On
    // a full disk the scan could not name it in the crash record first, so
    // that it would crash this scan and every later one.
    ProgramUnderTest::Options options;
    options.maxFileSize = 0;
    ProgramUnderTest program (options);
    const auto library = program.getHome().getChildFile (".ladspa/crash_when_listed.so");
    ASSERT_TRUE (library.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (QUILLTONE_TEST_LADSPA_DIR "/crash_when_listed.so").copyFileTo (library));
    ASSERT_TRUE (startAndWait (program));
    ASSERT_FALSE (chooseTheLadspaScan (program).isEmpty());

    const auto refused = program.waitForWindowTitled ("No scan");
    ASSERT_NE (refused, 0u) << program.getVisibleWindowTitles().joinIntoString (", ");
    DesktopInput::waitForStillScreen (DesktopInput::getWindowBounds (refused));
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("plugin-scan-refused-full-disk"));
    EXPECT_TRUE (program.isRunning());

    DesktopInput::pressKeys ("Return");
    EXPECT_TRUE (program.waitForNoWindowTitled ("No scan"));
    program.sendSignal (SIGINT);
    EXPECT_EQ (program.waitForExit(), 0);
}

TEST (SideBarProgram, HelpShowsTheInstalledManualInTheWindow)
{
    ProgramUnderTest program;
    ASSERT_TRUE (startAndWait (program));

    // Help > Help: the page takes the drawing area's place; the side bar goes.
    pickMenuItem (program, 4, 1);

    // The page's header is drawn in its own colours (dark grey over an orange rule).
    const int menuBarHeight = 24;
    const juce::Colour header (0x3a, 0x3a, 0x3a);
    juce::Image shot;
    bool rendered = false;

    for (int i = 0; i < 100 && ! rendered; ++i, program.settle (100))
    {
        shot = program.takeScreenshot();
        const int top = menuBarHeight + shot.getHeight() / 11;
        rendered = shot.isValid() && shot.getPixelAt (40, top + 10) == header && shot.getPixelAt (700, top + 10) == header;
    }

    program.takeScreenshot (DesktopInput::screenshotFile ("help-page"));
    EXPECT_TRUE (rendered) << "the manual's header shows at the left edge, where the side bar was";

    // Help > About: the information page replaces the manual. Right under
    // the header's rule it shows its first heading in the headings' orange,
    // where the manual shows its blue table of contents.
    pickMenuItem (program, 4, 0);

    const auto showsAbout = [] (const juce::Image& picture)
    {
        const auto near = [] (juce::Colour c, juce::uint32 argb) {
            const juce::Colour target (argb);
            return std::abs (c.getRed() - target.getRed()) < 30 && std::abs (c.getGreen() - target.getGreen()) < 30
                && std::abs (c.getBlue() - target.getBlue()) < 30;
        };

        int rule = -1;

        for (int y = 0; picture.isValid() && y < picture.getHeight() && rule < 0; ++y)
            if (near (picture.getPixelAt (40, y), 0xffff8c00))
                rule = y;

        if (rule < 0)
            return false;

        int heading = 0, links = 0;

        for (int y = rule + 10; y < juce::jmin (rule + 90, picture.getHeight()); ++y)
            for (int x = 30; x < juce::jmin (450, picture.getWidth()); ++x)
            {
                heading += near (picture.getPixelAt (x, y), 0xffffb347) ? 1 : 0;
                links += near (picture.getPixelAt (x, y), 0xff8fc8ff) ? 1 : 0;
            }

        return heading > 30 && links == 0;
    };

    const auto about = program.waitForScreenshot (showsAbout, DesktopInput::screenshotFile ("about-page"));
    EXPECT_TRUE (showsAbout (about)) << "the about page shows in the window";

    // The page holds the keyboard focus (for scrolling), so the terminal's Ctrl+C ends the program.
    program.sendSignal (SIGINT);
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

namespace
{
/** The process the pages' view runs in, started by the program: 0 while there is none. */
pid_t findPageViewProcess (pid_t program)
{
    return ProcessFiles::findChild (program, "--juce-gtkwebkitfork-child");
}
} // namespace

TEST (SideBarProgram, ThePagesProcessEndsWithTheProgramHoweverSlowlyItQuitsOrHoweverTheProgramEnds)
{
    // Slow to end: the program asks the page's process to quit, sends it
    // SIGTERM 1.5 s later, and must then end. Killed: the page's process ends too.
    for (const bool killed : { false, true })
    {
        SCOPED_TRACE (killed ? "the program killed" : "the page's process slow to end");
        ProgramUnderTest program;
        ASSERT_TRUE (startAndWait (program));
        pickMenuItem (program, 4, 1);

        pid_t page = 0;
        ASSERT_TRUE (DesktopInput::waitUntil ([&] { return (page = findPageViewProcess (program.getPid())) > 0; }));

        if (killed)
        {
            // Held while the program dies, however far it got in starting.
            ::kill (page, SIGSTOP);
            program.kill();
            ::kill (page, SIGCONT);
        }
        else
        {
            // Stopped, it cannot end before the program's SIGTERM comes (bit 15 of its pending signals).
            ::kill (page, SIGSTOP);
            program.sendSignal (SIGINT);
            const bool terminated = DesktopInput::waitUntil ([&] {
                return (ProcessFiles::status (page, "ShdPnd").getHexValue64() & (1 << (SIGTERM - 1))) != 0;
            });
            ::kill (page, SIGCONT);
            ASSERT_TRUE (terminated) << "the program sent the page's process SIGTERM";
            EXPECT_EQ (program.waitForExit (15000), 0) << "the program ended";
        }

        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return ProcessFiles::hasEnded (page); })) << "the page's process ended";

        if (! ProcessFiles::hasEnded (page))
            ::kill (page, SIGKILL);
    }
}

TEST (SideBarProgram, EveryClickOnASoundMakesItThePensAlsoWhenItIsStillHighlighted)
{
    ProgramUnderTest program;
    ASSERT_TRUE (startAndWait (program)) << program.getErrors();
    const SideBarMap map (program.getWindowBounds());
    ASSERT_EQ (map.soundRowName (4), "Flute A4.wav");

    // The rows lie at the same places in each library: the synthesis
    // library's third row is the sine, the sound library's fourth the flute.
    const auto sineRow = map.soundRow (3), fluteRow = map.soundRow (4);
    const juce::Point<int> pen { 237, 58 };

    const auto showTab = [&] (int tab, juce::Point<int> row) {
        const auto before = program.takeScreenshot();
        program.click (map.tab (tab));
        return program.waitForRowListed (row, before);
    };

    const auto drawAt = [&] (int x, int y) {
        const auto before = program.takeScreenshot();
        program.drag ({ { x, y }, { x + 40, y }, { x + 80, y }, { x + 120, y } });
        return program.waitForChangeIn ({ x - 4, y - 4, 128, 8 }, before);
    };

    // Synthesis: the sine, then the pen; a first stroke.
    program.chooseTheSineAndThePen ([&] { program.click (map.tab (1)); }, sineRow, pen);
    ASSERT_TRUE (drawAt (340, 200));

    // Sounds: the flute; a second stroke.
    ASSERT_TRUE (showTab (0, fluteRow));
    program.click (fluteRow);
    ASSERT_TRUE (program.waitForRowChosen (fluteRow));
    ASSERT_TRUE (drawAt (500, 250));

    // Synthesis again: the sine still shows highlighted there, and a click on
    // it takes the pen back; a third stroke.
    ASSERT_TRUE (showTab (1, sineRow));
    ASSERT_TRUE (program.waitForRowChosen (sineRow)) << "the tab kept its highlight";
    program.click (sineRow);
    ASSERT_TRUE (drawAt (660, 300));

    // The saved project tells each gesture's sound, in the order drawn.
    const juce::String saveTitle = "Save Quilltone Project...";
    program.pressKeys ("ctrl+s");
    ASSERT_TRUE (program.typeIntoTheChooser (saveTitle, "pens"));
    program.pressKeys ("Return");
    juce::Array<juce::File> saved;
    ASSERT_TRUE (DesktopInput::waitUntil ([&] {
        saved = program.getHome().findChildFiles (juce::File::findFiles, true, "pens.qltxml");
        return saved.size() == 1;
    }));

    const auto xml = juce::XmlDocument::parse (saved[0]);
    ASSERT_NE (xml, nullptr);
    const auto* gestures = xml->getChildByName ("Gestures");
    ASSERT_NE (gestures, nullptr);

    std::vector<std::pair<double, juce::String>> sounds;

    for (auto* gesture : gestures->getChildIterator())
        sounds.emplace_back (gesture->getDoubleAttribute ("CueTime"), gesture->getStringAttribute ("OriginalFile"));

    std::sort (sounds.begin(), sounds.end());
    juce::StringArray drawnWith;

    for (auto& sound : sounds)
        drawnWith.add (sound.second);

    EXPECT_EQ (drawnWith.joinIntoString (", "), "Basic/Sine.txt, Instruments/Flute A4.wav, Basic/Sine.txt");

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}
