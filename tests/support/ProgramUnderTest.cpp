#include "ProgramUnderTest.h"

#include "ChooserInput.h"
#include "DesktopInput.h"
#include "JackCapture.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
using DesktopInput::countPixels;

void pause (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

/** Polls until the condition holds or the time is up. */
template <typename Condition>
bool pollUntil (Condition condition, int timeoutMs, int stepMs = 50)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        pause (stepMs);
    }

    return true;
}

std::vector<unsigned long> menuWindows()
{
    return DesktopInput::findVisibleWindows ("^menu$");
}
} // namespace

ProgramUnderTest::ProgramUnderTest() : ProgramUnderTest (Options {})
{
}

ProgramUnderTest::ProgramUnderTest (Options programOptions) : options (std::move (programOptions))
{
    if (options.program == juce::File())
        options.program = getBuiltProgram();

    scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("program-" + juce::String (juce::Random::getSystemRandom().nextInt64()), {}, false);
    home = scratch.getChildFile ("home");
    tmp = scratch.getChildFile ("tmp");
    home.getChildFile (".config").createDirectory();
    tmp.createDirectory();
    outFile = scratch.getChildFile ("stdout.txt");
    errFile = scratch.getChildFile ("stderr.txt");
}

ProgramUnderTest::~ProgramUnderTest()
{
    kill();
    scratch.deleteRecursively (false);
}

juce::File ProgramUnderTest::getBuiltProgram()
{
    return juce::File (QUILLTONE_STAGE_DIR).getChildFile ("bin/quilltone");
}

//==============================================================================
bool ProgramUnderTest::start()
{
    if (pid > 0 || ! options.program.existsAsFile())
        return false;

    juce::StringPairArray variables;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (*entry));
        variables.set (text.upToFirstOccurrenceOf ("=", false, false), text.fromFirstOccurrenceOf ("=", false, false));
    }

    variables.set ("HOME", home.getFullPathName());
    variables.set ("TMPDIR", tmp.getFullPathName());
    variables.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
    variables.set ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName());

    if (! options.withJack)
        variables.set ("JACK_DEFAULT_SERVER", "quilltone-test-no-such-server");

    for (auto& key : options.environment.getAllKeys())
        variables.set (key, options.environment[key]);

    juce::StringArray environment;

    for (auto& key : variables.getAllKeys())
        if (variables[key].isNotEmpty())
            environment.add (key + "=" + variables[key]);

    juce::StringArray arguments (options.program.getFullPathName());
    arguments.addArray (options.arguments);

    // The limit is the shell's to set before it becomes the program (the
    // same process). The signal the kernel sends at the limit is left as a
    // user's shell leaves it (see below): the program is to set it aside.
    if (options.maxFileSize.has_value())
    {
        juce::StringArray limited ("/bin/sh", "-c",
                                   "ulimit -f " + juce::String (*options.maxFileSize / 512) + " && exec \"$0\" \"$@\"");
        limited.addArray (arguments);
        arguments = limited;
    }

    std::vector<char*> argv, envp;

    for (auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.toRawUTF8()));

    for (auto& variable : environment)
        envp.push_back (const_cast<char*> (variable.toRawUTF8()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // The program meets the quit signals, and the signal of a file-size
    // limit, as it does started from a terminal, whatever this test was
    // started under (nohup ignores SIGHUP, a script's background job SIGINT,
    // a test under a file-size limit SIGXFSZ).
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);

    for (int signalNumber : { SIGHUP, SIGINT, SIGTERM, SIGXFSZ })
        sigaddset (&defaults, signalNumber);

    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    const int result = posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
        pid = -1;

    return pid > 0;
}

bool ProgramUnderTest::isRunning()
{
    if (pid <= 0)
        return false;

    int status = 0;
    const auto reaped = waitpid (pid, &status, WNOHANG);

    if (reaped == 0)
        return true;

    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : WIFSIGNALED (status) ? 128 + WTERMSIG (status) : -1;
    pid = -1;
    return false;
}

int ProgramUnderTest::waitForExit (int timeoutMs)
{
    if (! pollUntil ([this] { return ! isRunning(); }, timeoutMs, 20))
        return -1;

    return exitCode;
}

void ProgramUnderTest::kill()
{
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        waitForExit (10000);
    }
}

void ProgramUnderTest::sendSignal (int signalNumber)
{
    if (pid > 0)
        ::kill (pid, signalNumber);
}

juce::String ProgramUnderTest::getOutput() const
{
    return outFile.loadFileAsString();
}

juce::String ProgramUnderTest::getErrors() const
{
    return errFile.loadFileAsString();
}

bool ProgramUnderTest::waitForOutput (const juce::String& text, int timeoutMs)
{
    return pollUntil ([&] { return getOutput().contains (text); }, timeoutMs);
}

//==============================================================================
bool ProgramUnderTest::findMainWindow()
{
    // The framework may replace a window's X window while it sets it up (a
    // native title bar is a new one): look again whenever the one known is gone.
    if (mainWindow != 0 && ! DesktopInput::getWindowBounds (mainWindow).isEmpty())
        return true;

    const auto windows = DesktopInput::findVisibleWindows ("^Quilltone");
    mainWindow = 0;

    for (auto window : windows)
        if (! DesktopInput::getWindowBounds (window).isEmpty())
            mainWindow = window;

    return mainWindow != 0;
}

bool ProgramUnderTest::waitForWindow (int timeoutMs)
{
    if (! (pollUntil ([this] { return ! isRunning() || findMainWindow(); }, timeoutMs, 100) && findMainWindow()))
        return false;

    // Mapped is not yet drawn: wait for the first picture of its top strip
    // (the menu bar), which shows more than one colour once it is painted.
    pollUntil ([this] {
        const auto image = takeScreenshot();

        if (! image.isValid())
            return false;

        const auto first = image.getPixelAt (0, 0);

        for (int y = 0; y < juce::jmin (24, image.getHeight()); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                if (image.getPixelAt (x, y) != first)
                    return true;

        return false;
    }, 5000, 100);

    return isRunning();
}

unsigned long ProgramUnderTest::waitForWindowTitled (const juce::String& title, int timeoutMs)
{
    unsigned long window = 0;

    pollUntil ([&] {
        for (auto candidate : DesktopInput::findVisibleWindows ("."))
            if (DesktopInput::getWindowName (candidate).contains (title))
                window = candidate;

        return window != 0;
    }, timeoutMs, 100);

    return window;
}

void ProgramUnderTest::focusMainWindow()
{
    const juce::String window ((juce::int64) getWindow());
    DesktopInput::run ({ "xdotool", "windowfocus", window });
    DesktopInput::waitUntil ([&window] { return DesktopInput::run ({ "xdotool", "getwindowfocus" }).trim() == window; });
}

unsigned long ProgramUnderTest::openFirstMenu()
{
    const auto before = menuWindows();
    click ({ 20, 10 });
    unsigned long opened = 0;

    DesktopInput::waitUntil ([&] {
        for (auto window : menuWindows())
            if (std::find (before.begin(), before.end(), window) == before.end())
                opened = window;

        return opened != 0;
    });

    return opened;
}

void ProgramUnderTest::chooseMenuItem (int menu, int item)
{
    focusMainWindow();
    EXPECT_NE (openFirstMenu(), 0u) << "the menu bar's first menu opens";

    for (int i = 0; i < menu; ++i)
        pressKeys ("Right");

    for (int i = 0; i <= item; ++i)
        pressKeys ("Down");

    pressKeys ("Return");
    DesktopInput::waitUntil ([] { return menuWindows().empty(); });
}

bool ProgramUnderTest::chooseLanguage (int entry)
{
    chooseMenuItem (5, 1);
    const auto languageWindow = waitForWindowTitled ("Language Settings");

    if (languageWindow == 0)
        return false;

    const auto list = DesktopInput::getWindowBounds (languageWindow);
    DesktopInput::click (list.getPosition() + juce::Point<int> (list.getWidth() * 3 / 4, 34));
    pressKeys ("Escape");

    for (int i = 0; i < entry; ++i)
        pressKeys ("Down");

    return true;
}

bool ProgramUnderTest::waitForNoWindowTitled (const juce::String& title, int timeoutMs)
{
    return pollUntil ([&] {
        // A listing broken off by a window that went while it was read holds
        // nothing: that is no sign that the window is gone.
        const auto titles = getVisibleWindowTitles();
        return ! titles.isEmpty() && ! titles.joinIntoString ("\n").contains (title);
    }, timeoutMs, 100);
}

juce::StringArray ProgramUnderTest::getVisibleWindowTitles()
{
    juce::StringArray titles;

    for (auto window : DesktopInput::findVisibleWindows ("."))
        titles.add (DesktopInput::getWindowName (window));

    return titles;
}

juce::String ProgramUnderTest::getWindowTitle()
{
    return findMainWindow() ? DesktopInput::getWindowName (mainWindow) : juce::String();
}

juce::Rectangle<int> ProgramUnderTest::getWindowBounds()
{
    findMainWindow();
    return DesktopInput::getWindowBounds (mainWindow);
}

juce::Rectangle<int> ProgramUnderTest::waitForFullSize (int timeoutMs)
{
    pollUntil ([this] { return getWindowBounds().getHeight() >= 400; }, timeoutMs, 100);
    waitForStillPicture (getWindowBounds().withZeroOrigin());
    return getWindowBounds();
}

juce::Rectangle<int> ProgramUnderTest::raiseWindow (const juce::String& title)
{
    const auto window = title.isEmpty() ? (findMainWindow() ? mainWindow : 0) : waitForWindowTitled (title);

    if (window == 0)
        return {};

    DesktopInput::run ({ "xdotool", "windowraise", juce::String ((juce::int64) window) });

    // The display has it on top once no other window it shows stands above it.
    DesktopInput::waitUntil ([window] {
        for (auto other : DesktopInput::findVisibleWindows ("."))
            if (other != window && DesktopInput::isAbove (other, window))
                return false;

        return true;
    });

    return DesktopInput::getWindowBounds (window);
}

void ProgramUnderTest::minimiseWindow (const juce::String& title)
{
    // The request goes to the window manager, where there is one; xdotool
    // returns once the display has it. The tests' display has none, so the
    // window stays, below the windows raised after it.
    if (const auto window = waitForWindowTitled (title))
        DesktopInput::run ({ "xdotool", "windowminimize", juce::String ((juce::int64) window) });
}

bool ProgramUnderTest::pickFromMenu (juce::Point<int> screenPosition, int button, int item, int separatorsAbove,
                                     juce::Rectangle<int>* menuBounds)
{
    const auto before = DesktopInput::findVisibleWindows ("^menu$");
    DesktopInput::click (screenPosition, button);

    unsigned long menuWindow = 0;
    juce::Rectangle<int> menu;

    pollUntil ([&] {
        for (auto window : DesktopInput::findVisibleWindows ("^menu$"))
            if (std::find (before.begin(), before.end(), window) == before.end())
            {
                menuWindow = window;
                menu = DesktopInput::getWindowBounds (window);
            }

        return ! menu.isEmpty();
    }, 5000);

    if (menu.isEmpty())
        return false;

    if (menuBounds != nullptr)
        *menuBounds = menu;

    // The menu's items stand in the default look's sizes.
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    int width = 0, height = 0, separatorHeight = 0;
    look.getIdealPopupMenuItemSize ("Item", false, -1, width, height);
    look.getIdealPopupMenuItemSize ({}, true, -1, width, separatorHeight);

    const auto at = menu.getPosition() + juce::Point<int> (40, look.getPopupMenuBorderSize() + item * height
                                                                  + separatorsAbove * separatorHeight + height / 2);

    // The menu finds the pointer by polling it: the item takes the click once
    // it shows itself under the pointer.
    DesktopInput::waitForStillScreen (menu, 20);
    DesktopInput::pointAt (at, juce::Rectangle<int> (menu.getX() + 4, at.y - height / 2 + 2, menu.getWidth() - 8, height - 4));
    DesktopInput::click (at);
    DesktopInput::waitUntil ([menuWindow] {
        const auto menus = DesktopInput::findVisibleWindows ("^menu$");
        return std::find (menus.begin(), menus.end(), menuWindow) == menus.end();
    });

    // The item's action comes through the program's message loop after the
    // menu has gone (a plug-in made, a block laid out), and not every caller
    // has a sign of it to wait for before its next event: kept.
    settle (600);
    return true;
}

//==============================================================================
juce::Point<int> ProgramUnderTest::toScreen (juce::Point<int> position)
{
    return getWindowBounds().getTopLeft() + position;
}

void ProgramUnderTest::moveMouse (juce::Point<int> position)   { DesktopInput::moveMouse (toScreen (position)); }
void ProgramUnderTest::click (juce::Point<int> position, int button)       { DesktopInput::click (toScreen (position), button); }
void ProgramUnderTest::doubleClick (juce::Point<int> position, int button) { DesktopInput::doubleClick (toScreen (position), button); }
void ProgramUnderTest::scroll (juce::Point<int> position, int notches)     { DesktopInput::scroll (toScreen (position), notches); }
void ProgramUnderTest::pressKeys (const juce::String& keys)    { DesktopInput::pressKeys (keys); }
void ProgramUnderTest::typeText (const juce::String& text)     { DesktopInput::typeText (text); }

void ProgramUnderTest::drag (const std::vector<juce::Point<int>>& path, int button, const std::function<bool()>& holdUntil)
{
    std::vector<juce::Point<int>> onScreen;
    const auto origin = getWindowBounds().getTopLeft();

    for (auto point : path)
        onScreen.push_back (origin + point);

    DesktopInput::drag (onScreen, button, holdUntil);
}

bool ProgramUnderTest::waitForRowListed (juce::Point<int> row, const juce::Image& before)
{
    // The row's text, other than the text there before.
    const juce::Rectangle<int> text { row.x - 30, row.y - 8, 130, 16 };

    if (! before.getBounds().contains (text))
        return false;

    const auto listed = [&] (const juce::Image& shot) {
        return shot.getBounds().contains (text)
            && DesktopInput::shareOfSamePixels (shot.getClippedImage (text), before.getClippedImage (text), 0) < 1.0
            && countPixels (shot, text, [] (juce::Colour c) { return c.getBrightness() > 0.7f; }) > 15;
    };

    return listed (waitForScreenshot (listed));
}

bool ProgramUnderTest::waitForRowChosen (juce::Point<int> row)
{
    // A chosen row is drawn in the selection's brown beyond its text.
    const auto chosen = [row] (const juce::Image& shot) {
        return countPixels (shot, { row.x + 110, row.y - 6, 60, 12 }, [] (juce::Colour c) {
            return c.getRed() > 110 && c.getRed() < 170 && c.getGreen() > 60 && c.getGreen() < 110 && c.getBlue() < 50;
        }) > 200;
    };

    return chosen (waitForScreenshot (chosen));
}

bool ProgramUnderTest::typeIntoTheChooser (const juce::String& chooserTitle, const juce::String& name)
{
    const auto chooser = waitForWindowTitled (chooserTitle);

    if (chooser == 0)
        return false;

    const auto box = DesktopInput::getWindowBounds (chooser);
    const auto nameBox = ChooserInput::nameBoxOf (box);
    DesktopInput::waitForStillScreen (box);
    const auto unfocused = DesktopInput::takeScreenshot();
    DesktopInput::click (nameBox);
    DesktopInput::waitForScreen ([&] (const juce::Image& shot) {   // the box takes the keys: its caret or frame shows
        const auto area = juce::Rectangle<int> (200, 20).withCentre (nameBox);
        return DesktopInput::shareOfSamePixels (shot.getClippedImage (area), unfocused.getClippedImage (area), 0) < 1.0;
    }, 20);
    typeText (name);
    return true;
}

void ProgramUnderTest::chooseTheSineAndThePen (const std::function<void()>& showLibrary, juce::Point<int> sineRow,
                                               juce::Point<int> pen)
{
    const auto before = takeScreenshot();
    showLibrary();
    waitForRowListed (sineRow, before);
    click (sineRow);
    waitForRowChosen (sineRow);
    click (pen);
    waitUntilLit (pen);
}

void ProgramUnderTest::drawWithTheSine (const std::vector<juce::Point<int>>& stroke)
{
    chooseTheSineAndThePen ([this] { click ({ 90, 107 }); }, { 100, 203 }, { 237, 58 });

    // The stroke is drawn once the canvas shows something new along it.
    juce::Rectangle<int> along;

    for (auto point : stroke)
        along = along.isEmpty() ? juce::Rectangle<int> (point, point.translated (1, 1)) : along.getUnion ({ point, point.translated (1, 1) });

    const auto before = takeScreenshot();
    drag (stroke);
    waitForChangeIn (along.expanded (4), before);
}

void ProgramUnderTest::settle (int milliseconds)
{
    pause (milliseconds);
}

bool ProgramUnderTest::waitUntilLit (juce::Point<int> button)
{
    // A lit button is filled in orange.
    const auto lit = [button] (const juce::Image& shot) {
        return countPixels (shot, juce::Rectangle<int> (40, 40).withCentre (button), [] (juce::Colour c) {
            return c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 130;
        }) > 300;
    };

    return lit (waitForScreenshot (lit));
}

bool ProgramUnderTest::waitForStillPicture (juce::Rectangle<int> area, int polls)
{
    return DesktopInput::waitForStillScreen (area, polls, [this] { return takeScreenshot(); });
}

bool ProgramUnderTest::waitForChangeIn (juce::Rectangle<int> area, const juce::Image& before, int polls)
{
    if (! before.isValid() || ! before.getBounds().contains (area))
        return false;

    const auto old = before.getClippedImage (area).createCopy();
    const auto changed = waitForScreenshot ([&] (const juce::Image& shot) {
        return shot.getBounds().contains (area) && DesktopInput::shareOfSamePixels (shot.getClippedImage (area), old, 0) < 1.0;
    }, {}, polls);

    return changed.isValid() && changed.getBounds().contains (area)
        && DesktopInput::shareOfSamePixels (changed.getClippedImage (area), old, 0) < 1.0
        && waitForStillPicture (area, polls);
}

//==============================================================================
juce::Image ProgramUnderTest::takeScreenshot (const juce::File& pngFile)
{
    auto screen = DesktopInput::takeScreenshot();

    if (! screen.isValid())
        return {};

    const auto area = getWindowBounds().getIntersection (screen.getBounds());

    if (area.isEmpty())
        return {};

    auto image = screen.getClippedImage (area).createCopy();

    if (pngFile != juce::File())
        DesktopInput::savePng (image, pngFile);

    return image;
}

juce::Image ProgramUnderTest::waitForScreenshot (const std::function<bool (const juce::Image&)>& shows,
                                                 const juce::File& pngFile, int polls)
{
    auto image = DesktopInput::waitForScreen (shows, polls, [this] { return takeScreenshot(); });

    if (pngFile != juce::File())
        DesktopInput::savePng (image, pngFile);

    return image;
}

::testing::AssertionResult ProgramUnderTest::connectOutputsTo (JackCapture& capture, int polls)
{
    // The framework's JACK client is "JUCEJack"; its ports appear once the
    // program has opened its device, and may go and come again while the
    // program settles on its device: try until a connection holds. A loaded
    // machine slows the program's start as much as the asking.
    if (DesktopInput::waitUntil ([&] { return capture.connectOutputsOf ("JUCEJack") || ! isRunning(); }, polls, 100)
        && isRunning())
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure();

    if (! isRunning())
        return failure << "the program ended: " << getErrors();

    // Every client's outputs too (the name is a pattern): whether the program
    // came under another name, or has no client on the server at all.
    failure << "the program's JACK outputs could not be connected; they are: \""
            << capture.outputPortsOf ("JUCEJack").joinIntoString (", ") << "\"; the server's outputs are: \""
            << capture.outputPortsOf (".*").joinIntoString (", ") << "\"; the program's errors (the JACK library's among them): \""
            << getErrors() << "\"";
    const auto trouble = capture.getTrouble();
    return trouble.isNotEmpty() ? failure << "; " << trouble : failure;
}
