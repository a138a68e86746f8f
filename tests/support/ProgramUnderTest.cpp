#include "ProgramUnderTest.h"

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

    const int result = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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
    settle (500);
    return getWindowBounds();
}

juce::Rectangle<int> ProgramUnderTest::raiseWindow (const juce::String& title)
{
    const auto window = title.isEmpty() ? (findMainWindow() ? mainWindow : 0) : waitForWindowTitled (title);

    if (window == 0)
        return {};

    DesktopInput::run ({ "xdotool", "windowraise", juce::String ((juce::int64) window) });
    settle (300);
    return DesktopInput::getWindowBounds (window);
}

void ProgramUnderTest::minimiseWindow (const juce::String& title)
{
    if (const auto window = waitForWindowTitled (title))
        DesktopInput::run ({ "xdotool", "windowminimize", juce::String ((juce::int64) window) });

    settle (300);
}

bool ProgramUnderTest::pickFromMenu (juce::Point<int> screenPosition, int button, int item, int separatorsAbove,
                                     juce::Rectangle<int>* menuBounds)
{
    const auto before = DesktopInput::findVisibleWindows ("^menu$");
    DesktopInput::moveMouse (screenPosition);
    settle (200);
    DesktopInput::click (screenPosition, button);

    juce::Rectangle<int> menu;

    pollUntil ([&] {
        for (auto window : DesktopInput::findVisibleWindows ("^menu$"))
            if (std::find (before.begin(), before.end(), window) == before.end())
                menu = DesktopInput::getWindowBounds (window);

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
    DesktopInput::moveMouse (at);
    settle (200);
    DesktopInput::click (at);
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

void ProgramUnderTest::drag (const std::vector<juce::Point<int>>& path, int button)
{
    std::vector<juce::Point<int>> onScreen;
    const auto origin = getWindowBounds().getTopLeft();

    for (auto point : path)
        onScreen.push_back (origin + point);

    DesktopInput::drag (onScreen, button);
}

void ProgramUnderTest::drawWithTheSine (const std::vector<juce::Point<int>>& stroke)
{
    click ({ 90, 107 });
    settle();
    click ({ 100, 203 });
    settle();
    click ({ 237, 58 });
    settle();
    drag (stroke);
    settle();
}

void ProgramUnderTest::settle (int milliseconds)
{
    pause (milliseconds);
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

bool ProgramUnderTest::connectOutputsTo (JackCapture& capture, int timeoutMs)
{
    // The framework's JACK client is "JUCEJack"; its ports appear once the
    // program has opened its device, and may go and come again while the
    // program settles on its device: try until a connection holds.
    return pollUntil ([&] { return capture.connectOutputsOf ("JUCEJack"); }, timeoutMs);
}
