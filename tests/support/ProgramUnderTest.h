#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <optional>

#include <vector>

class JackCapture;

/**
    The real program (build/bin/quilltone), started as a user starts it, for
    tests that drive it from outside: on the tests' virtual display and JACK
    dummy server, with real pointer and key events (xdotool), its sound
    captured through JACK, screenshots, and its exit code and output.

    Use it from a test file ending in ProgramTest.cpp (those binaries hold the
    display and the JACK server for themselves while they run):

        ProgramUnderTest program;
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow());
        program.click ({ 40, 12 });                  // window coordinates
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0);
        EXPECT_TRUE (program.getOutput().contains ("Jack"));

    The program runs in a scratch folder of its own: HOME (with its settings
    file and "QuilltoneDocuments"), TMPDIR and the XDG folders point inside it. The destructor kills a
    program that is still running.

    Message thread or any single test thread; not thread-safe.
*/
class ProgramUnderTest
{
public:
    struct Options
    {
        /** The program to start; empty for the one the build made. */
        juce::File program;

        /** Command-line arguments. */
        juce::StringArray arguments;

        /** Variables set (or, with an empty value, removed) in the program's
            environment, over the test's own. */
        juce::StringPairArray environment;

        /** False points JACK_DEFAULT_SERVER at a server that does not exist,
            so that the program finds no JACK device. */
        bool withJack = true;

        /** When set, no file the program writes may grow past this many
            bytes (whole blocks of 512), as under "ulimit -f": a write beyond
            fails ("File too large"), and the signal the system sends with it
            is the program's to set aside. 0 is a full disk. Its standard
            output and error are files too: they stay empty. */
        std::optional<juce::int64> maxFileSize;
    };

    ProgramUnderTest();
    explicit ProgramUnderTest (Options options);
    ~ProgramUnderTest();

    /** The program the build made (bin/quilltone beside the test binaries). */
    static juce::File getBuiltProgram();

    //==============================================================================
    // Process

    /** Starts the program; false when it could not be started. */
    bool start();

    bool isRunning();

    /** Waits for the program to end and returns its exit code (128 + the
        signal's number when a signal ended it), or -1 when it is still
        running after the timeout. */
    int waitForExit (int timeoutMs = 30000);

    /** Ends the program at once (SIGKILL) and reaps it. */
    void kill();

    /** Sends a signal (SIGINT is what Ctrl+C in a terminal sends). */
    void sendSignal (int signalNumber);

    /** What it wrote to standard output and standard error so far. */
    juce::String getOutput() const;
    juce::String getErrors() const;

    /** Waits until standard output holds the text. */
    bool waitForOutput (const juce::String& text, int timeoutMs = 20000);

    juce::File getHome() const { return home; }
    juce::File getTemporaryFolder() const { return tmp; }
    pid_t getPid() const noexcept { return pid; }

    //==============================================================================
    // Windows (titles are the X window names)

    /** Waits for a visible top-level window whose title starts with "Quilltone"
        and makes it the main window that positions are relative to (false
        when the program ended or no such window came). */
    bool waitForWindow (int timeoutMs = 60000);

    /** Waits for a visible window whose title contains the text; returns its
        X window id, or 0. */
    unsigned long waitForWindowTitled (const juce::String& title, int timeoutMs = 10000);

    /** Waits until no visible window's title contains the text. */
    bool waitForNoWindowTitled (const juce::String& title, int timeoutMs = 10000);

    /** The titles of all visible top-level windows on the display. */
    juce::StringArray getVisibleWindowTitles();

    /** The main window's title, read anew. */
    juce::String getWindowTitle();

    /** The main window's place on the screen. */
    juce::Rectangle<int> getWindowBounds();

    /** The main window's X id (0 before waitForWindow found it). */
    unsigned long getWindow() const noexcept { return mainWindow; }

    /** Waits until the main window has taken the screen's size (it starts
        small) and is drawn at it, and returns its place. */
    juce::Rectangle<int> waitForFullSize (int timeoutMs = 10000);

    /** Raises a window whose title contains the text above the others (the
        main window when the text is empty) and waits until the display
        stacks it so; its place on the screen, empty when no such window came. */
    juce::Rectangle<int> raiseWindow (const juce::String& title = {});

    /** Puts a window whose title contains the text out of the way (minimised). */
    void minimiseWindow (const juce::String& title);

    /** Gives the main window the keyboard focus (with no window manager, a
        click does not hand it back from the window opened last) and waits
        until it has it. */
    void focusMainWindow();

    /** Opens the first menu of the menu bar with the pointer; its window once
        it shows, or 0. */
    unsigned long openFirstMenu();

    /** Chooses an item of a menu of the menu bar as a keyboard user does: the
        first menu is opened with the pointer, the others are reached with the
        arrow keys, so no position depends on how wide a language's names
        are. Returns once the menu has gone. */
    void chooseMenuItem (int menu, int item);

    /** Settings > Language, then the language of that entry of the window's
        list (0 English, 1 French, 2 Greek) chosen with the keyboard; false
        when the language window did not come. */
    bool chooseLanguage (int entry);

    /** Clicks a screen position with a button, waits for the popup menu that
        opens and picks its item (counted from 0 at the top, with the number of
        separators above it) with the pointer, once the item shows the pointer
        over it; returns when the menu has gone. False when no menu opened. The
        menu's place on the screen goes to menuBounds when one is given. */
    bool pickFromMenu (juce::Point<int> screenPosition, int button, int item, int separatorsAbove = 0,
                       juce::Rectangle<int>* menuBounds = nullptr);

    //==============================================================================
    // Pointer and keys. Positions are relative to the main window's top-left
    // corner (its menu bar starts there).

    void moveMouse (juce::Point<int> position);
    void click (juce::Point<int> position, int button = 1);
    void doubleClick (juce::Point<int> position, int button = 1);

    /** Presses at the first point, moves through the others, releases at the
        last; with a condition, once it holds (see DesktopInput::drag). */
    void drag (const std::vector<juce::Point<int>>& path, int button = 1, const std::function<bool()>& holdUntil = {});

    /** Chooses the synthesis library's sine as the pen's sound and the pen
        tool, then draws the stroke (positions in the window: the side bar's
        tab and row, the toolbar's pen, the canvas); each step once the window
        shows the one before it done. */
    void drawWithTheSine (const std::vector<juce::Point<int>>& stroke);

    /** Shows the synthesis library (what the function does: a key, a click),
        then, once the library is listed, clicks the sine's row and, once it
        shows chosen, the toolbar's pen, and waits until the pen shows lit.
        Positions in the window. */
    void chooseTheSineAndThePen (const std::function<void()>& showLibrary, juce::Point<int> sineRow, juce::Point<int> pen);

    /** Once a chooser box is up (a window whose title contains the text),
        clicks its name box and types the name once the box shows it takes
        the keys; false when no such box came. Return, which confirms, is the
        caller's. Leaves the pointer over the name box. */
    bool typeIntoTheChooser (const juce::String& chooserTitle, const juce::String& name);

    /** Scrolls the wheel at a position: positive notches up, negative down. */
    void scroll (juce::Point<int> position, int notches);

    /** Key presses in xdotool's syntax, for instance "ctrl+q", "space", "Escape". */
    void pressKeys (const juce::String& keys);

    void typeText (const juce::String& text);

    /** Lets time pass. To wait for what an event does, wait for it to show
        (waitForScreenshot, waitForChangeIn, a window's title); this is for a
        watch that something does not happen, and for the pauses between
        events that no sign on the screen can replace. */
    void settle (int milliseconds = 300);

    /** Waits until a toolbar button (its centre, in window coordinates) shows lit. */
    bool waitUntilLit (juce::Point<int> button);

    /** Waits until a row of the side bar's library (a point on its text, in
        window coordinates) shows text other than in the picture given (taken
        before another library was asked for): that library is listed there. */
    bool waitForRowListed (juce::Point<int> row, const juce::Image& before);

    /** Waits until that row of the side bar's library shows chosen. */
    bool waitForRowChosen (juce::Point<int> row);

    //==============================================================================
    // Screen and sound

    /** The main window as it is on screen (also saved as PNG when a file is
        given, DesktopInput::screenshotFile names one a developer finds);
        an invalid image when the screen could not be read. */
    juce::Image takeScreenshot (const juce::File& pngFile = {});

    /** Screenshots of the main window until one shows what the condition
        looks for (DesktopInput::waitForScreen); that one, or the last, also
        saved as PNG when a file is given. */
    juce::Image waitForScreenshot (const std::function<bool (const juce::Image&)>& shows,
                                   const juce::File& pngFile = {}, int polls = 50);

    /** Screenshots of the main window until two in a row show the same
        pixels within the area (window coordinates): what the program drew
        there stays. False when it still changed after that many polls. */
    bool waitForStillPicture (juce::Rectangle<int> area, int polls = 50);

    /** Screenshots of the main window until one differs from the picture
        given (an earlier screenshot of it) within the area, then until that
        part stays: the program has drawn what an event changed there. False
        when no change showed. */
    bool waitForChangeIn (juce::Rectangle<int> area, const juce::Image& before, int polls = 50);

    /** Connects the program's two audio outputs to a capture client, trying
        again (polls, a tenth of a second apart) until it has opened them. */
    ::testing::AssertionResult connectOutputsTo (JackCapture& capture, int polls = 300);

private:
    juce::Point<int> toScreen (juce::Point<int> position);
    bool findMainWindow();

    Options options;
    juce::File scratch, home, tmp, outFile, errFile;
    pid_t pid = -1;
    int exitCode = -1;
    unsigned long mainWindow = 0;

    JUCE_DECLARE_NON_COPYABLE (ProgramUnderTest)
};
