#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/**
    Real pointer and key events on the test display, and what is on it, through
    xdotool and ImageMagick: the way a user's hand and eye meet the program.
    Positions are screen coordinates.

    Events reach the program asynchronously, and each one is given time to be
    handled before the next is sent (a press and a release handled in one go
    may make no click). Between events the functions wait with the wait
    function: a plain sleep by default, which suits a separate program; a test
    running inside the application sets one that pumps its message loop.
*/
namespace DesktopInput
{
/** How to wait between events (default: sleep). */
void setWaitFunction (std::function<void (int milliseconds)> wait);

/** Runs a command (no shell) and returns its standard output. */
juce::String run (const juce::StringArray& command, int timeoutMs = 20000);

void moveMouse (juce::Point<int> screenPosition);
void click (juce::Point<int> screenPosition, int button = 1);
void doubleClick (juce::Point<int> screenPosition, int button = 1);

/** Presses at the first point, moves through the others one event at a time, releases at the last.
    When a condition is given, the button stays down at the last point until
    it holds (polled as waitUntil does): a program running behind its events
    reads the buttons from the server when it catches up, so a release sent
    before it has seen the last moves may reach it at an earlier point. */
void drag (const std::vector<juce::Point<int>>& screenPath, int button = 1,
           const std::function<bool()>& holdUntil = {});

/** Turns the wheel: positive notches up, negative down. */
void scroll (juce::Point<int> screenPosition, int notches);

/** Key presses in xdotool's syntax, separated by blanks: "ctrl+q", "space", "Escape". */
void pressKeys (const juce::String& keys);
void typeText (const juce::String& text);

/** The X ids of the visible windows whose name matches the pattern (a regular expression). */
std::vector<unsigned long> findVisibleWindows (const juce::String& namePattern);
juce::String getWindowName (unsigned long window);

/** The top-level windows of the display as they are stacked, the top-most first. */
std::vector<unsigned long> getWindowsTopFirst();

/** True when both windows are on the display and the first is stacked above the second. */
bool isAbove (unsigned long upper, unsigned long lower);
juce::Rectangle<int> getWindowBounds (unsigned long window);

/** The whole screen, also written as PNG when a file is given. */
juce::Image takeScreenshot (const juce::File& pngFile = {});

/** Asks again, with the wait function between asks, until the condition
    holds; false when it still does not after that many polls. The bound is a
    count of polls rather than a time: a loaded machine slows the program and
    the asking alike, so a check never runs before the program had its turn. */
bool waitUntil (const std::function<bool()>& condition, int polls = 100, int pollMs = 100);

/** The same for work whose end a busy machine may put off for long: what
    is left of it (a count that falls as it gets done, never below 0) is
    asked as well, and the wait goes on for as long as that count keeps
    reaching new lows. False once it has not for that many polls: a freeze
    or a leak leaves it where it is, a slow machine only takes longer. */
bool waitUntilWhileItProgresses (const std::function<bool()>& condition, const std::function<int()>& left,
                                 int pollsWithoutProgress = 600, int pollMs = 100);

/** Screenshots (taken by the function given) until one shows what the
    condition looks for; that one, or the last one taken when none did, so
    that the caller's own checks report what was on the screen. */
juce::Image waitForScreen (const std::function<bool (const juce::Image&)>& shows, int polls = 50,
                           const std::function<juce::Image()>& screenshot = [] { return takeScreenshot(); });

/** Screenshots (taken by the function given) until two in a row show the
    same pixels within the area: what was drawn there stays. False when it
    still changed after that many polls. */
bool waitForStillScreen (juce::Rectangle<int> area, int polls = 50,
                         const std::function<juce::Image()>& screenshot = [] { return takeScreenshot(); });

/** Moves the pointer onto a point of something drawn on the screen and
    waits until the area shows it under the pointer (a button lit, a menu
    item marked), as a hand waits for it before pressing; false when no
    change showed within that many polls (some things show none). */
bool pointAt (juce::Point<int> screenPosition, juce::Rectangle<int> area, int polls = 20);

/** How many pixels of a rectangle of an image are of the kind asked for. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& isWanted);

/** The average brightness (0..255) of a rectangle of an image. */
double brightness (const juce::Image& image, juce::Rectangle<int> area);

/** The share (0 to 1) of the pixels of two pictures of one size whose colours
    differ by at most the tolerance in each of red, green and blue; 0 when the
    sizes differ. A window's picture on the screen against the window's own
    snapshot tells whether the screen shows what the window paints. */
double shareOfSamePixels (const juce::Image& a, const juce::Image& b, int tolerance = 8);

/** Writes an image as PNG. */
bool savePng (const juce::Image& image, const juce::File& pngFile);

/** Where tests leave the screenshots a developer looks at: <build>/test-screenshots/<name>.png. */
juce::File screenshotFile (const juce::String& name);
} // namespace DesktopInput
