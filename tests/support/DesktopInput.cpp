#include "DesktopInput.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace DesktopInput
{
namespace
{
juce::String number (int value) { return juce::String (value); }

std::function<void (int)>& waitFunction()
{
    static std::function<void (int)> wait = [] (int milliseconds) {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    };
    return wait;
}

void pause (int milliseconds)
{
    waitFunction() (milliseconds);
}
} // namespace

void setWaitFunction (std::function<void (int milliseconds)> wait)
{
    waitFunction() = std::move (wait);
}

juce::String run (const juce::StringArray& command, int timeoutMs)
{
    // Not the framework's child process: once it has read a helper's output
    // it closes the pipe twice, and the second close takes whatever file
    // another thread (JACK's, the framework's) opened under that number
    // meanwhile, such as the display's connection, which the framework then
    // finds broken when it shuts down and ends the process with a failure.
    if (command.isEmpty())
        return {};

    int pipeEnds[2];

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return {};

    std::vector<char*> argv;

    for (auto& argument : command)
        argv.push_back (const_cast<char*> (argument.toRawUTF8()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = -1;
    const int spawned = ::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return {};
    }

    // Read while it runs, to the pipe's end: a helper's output never fills
    // the pipe. One that outlives its time is killed.
    juce::MemoryOutputStream output;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
        {
            ::kill (child, SIGKILL);
            break;
        }

        pollfd descriptor { pipeEnds[0], POLLIN, 0 };
        const int ready = ::poll (&descriptor, 1, (int) (deadline - now));

        if (ready < 0 && errno != EINTR)
            break;

        if (ready <= 0)
            continue;

        char buffer[4096];
        const auto count = ::read (pipeEnds[0], buffer, sizeof (buffer));

        if (count > 0)
            output.write (buffer, (size_t) count);
        else if (count == 0 || errno != EINTR)
            break;
    }

    ::close (pipeEnds[0]);

    while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
    {
    }

    return output.toString();
}

void moveMouse (juce::Point<int> at)
{
    // No --sync: it waits for a motion that never comes when the pointer is
    // already there. The server handles the events in order anyway.
    run ({ "xdotool", "mousemove", number (at.x), number (at.y) });
}

void click (juce::Point<int> at, int button)
{
    // Each event reaches the program on its own, as a hand's do: a press and
    // release handled in one go can look like no click at all.
    moveMouse (at);
    pause (30);
    run ({ "xdotool", "mousedown", number (button) });
    pause (30);
    run ({ "xdotool", "mouseup", number (button) });
    pause (30);
}

void doubleClick (juce::Point<int> at, int button)
{
    moveMouse (at);
    pause (30);

    // The second press counts only within the double-click time (400 ms) of
    // the first, by the display's clock: all four events come from one
    // command, whose own pauses keep them apart, since starting a command
    // each may take longer than that on a loaded machine.
    const auto b = number (button);
    run ({ "xdotool", "mousedown", b, "sleep", "0.03", "mouseup", b, "sleep", "0.06",
           "mousedown", b, "sleep", "0.03", "mouseup", b });
    pause (30);
}

void drag (const std::vector<juce::Point<int>>& path, int button, const std::function<bool()>& holdUntil)
{
    if (path.empty())
        return;

    moveMouse (path.front());
    pause (30);
    run ({ "xdotool", "mousedown", number (button) });

    // One motion event at a time, as a hand makes them: the program sees
    // every point rather than only the last.
    for (size_t i = 1; i < path.size(); ++i)
    {
        pause (15);
        moveMouse (path[i]);
    }

    pause (15);

    if (holdUntil)
        waitUntil (holdUntil);

    run ({ "xdotool", "mouseup", number (button) });
    pause (30);
}

void scroll (juce::Point<int> at, int notches)
{
    moveMouse (at);
    run ({ "xdotool", "click", "--repeat", number (std::abs (notches)), "--delay", "30", notches > 0 ? "4" : "5" });
}

void pressKeys (const juce::String& keys)
{
    juce::StringArray strokes;
    strokes.addTokens (keys, " ", {});
    strokes.removeEmptyStrings();

    for (auto& stroke : strokes)
    {
        // Down and up from one command, a short while apart: a key held down
        // for longer than the display's repeat delay (660 ms) repeats, and
        // starting a command each may take that long on a loaded machine.
        run ({ "xdotool", "keydown", "--clearmodifiers", stroke, "sleep", "0.03", "keyup", stroke });
        pause (30);
    }
}

void typeText (const juce::String& text)
{
    // "--" ends the options: a text that starts with '-' is typed, not parsed.
    run ({ "xdotool", "type", "--delay", "30", "--", text });
}

std::vector<unsigned long> findVisibleWindows (const juce::String& namePattern)
{
    std::vector<unsigned long> windows;

    for (auto& line : juce::StringArray::fromLines (run ({ "xdotool", "search", "--onlyvisible", "--name", namePattern })))
        if (line.trim().isNotEmpty())
            windows.push_back ((unsigned long) line.trim().getLargeIntValue());

    return windows;
}

std::vector<unsigned long> getWindowsTopFirst()
{
    // xwininfo lists the root's children as they are stacked, the top-most first.
    std::vector<unsigned long> windows;

    for (auto& line : juce::StringArray::fromLines (run ({ "xwininfo", "-root", "-children" })))
    {
        const auto text = line.trim();

        if (text.startsWith ("0x"))
            windows.push_back ((unsigned long) text.upToFirstOccurrenceOf (" ", false, false).getHexValue64());
    }

    return windows;
}

bool isAbove (unsigned long upper, unsigned long lower)
{
    const auto order = getWindowsTopFirst();
    const auto u = std::find (order.begin(), order.end(), upper);
    const auto l = std::find (order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u < l;
}

juce::String getWindowName (unsigned long window)
{
    return run ({ "xdotool", "getwindowname", juce::String ((juce::int64) window) }).trimEnd();
}

juce::Rectangle<int> getWindowBounds (unsigned long window)
{
    juce::StringPairArray values;

    for (auto& line : juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", juce::String ((juce::int64) window) })))
        values.set (line.upToFirstOccurrenceOf ("=", false, false).trim(), line.fromFirstOccurrenceOf ("=", false, false).trim());

    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& isWanted)
{
    int found = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            found += isWanted (image.getPixelAt (x, y)) ? 1 : 0;

    return found;
}

double brightness (const juce::Image& image, juce::Rectangle<int> r)
{
    double sum = 0.0;
    int count = 0;

    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x, ++count)
            sum += image.getPixelAt (x, y).getBrightness() * 255.0;

    return count > 0 ? sum / count : 0.0;
}

double shareOfSamePixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getBounds().isEmpty())
        return 0.0;

    const auto near = [tolerance] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= tolerance; };
    juce::int64 same = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (near (p.getRed(), q.getRed()) && near (p.getGreen(), q.getGreen()) && near (p.getBlue(), q.getBlue()))
                ++same;
        }

    return (double) same / ((double) a.getWidth() * (double) a.getHeight());
}

bool savePng (const juce::Image& image, const juce::File& pngFile)
{
    if (! image.isValid() || image.getBounds().isEmpty())
        return false;

    pngFile.getParentDirectory().createDirectory();
    pngFile.deleteFile();
    juce::FileOutputStream out (pngFile);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image takeScreenshot (const juce::File& pngFile)
{
    // ImageMagick's import reads the root window; xwd fails on the framework's windows.
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("screen", ".png", false);
    run ({ "import", "-window", "root", shot.getFullPathName() });
    auto image = juce::ImageFileFormat::loadFrom (shot);
    shot.deleteFile();

    if (image.isValid() && pngFile != juce::File())
        savePng (image, pngFile);

    return image;
}

bool waitUntil (const std::function<bool()>& condition, int polls, int pollMs)
{
    for (int poll = 0; poll < polls; ++poll)
    {
        if (condition())
            return true;

        pause (pollMs);
    }

    return condition();
}

bool waitUntilWhileItProgresses (const std::function<bool()>& condition, const std::function<int()>& left,
                                 int pollsWithoutProgress, int pollMs)
{
    // Each new low starts the count again: what is left cannot fall for
    // ever, so neither can the wait go on for ever.
    for (int lowest = left();;)
    {
        bool met = false;
        int now = lowest;
        const bool moved = waitUntil ([&] {
            met = condition();
            now = met ? now : left();
            return met || now < lowest;
        }, pollsWithoutProgress, pollMs);

        if (met)
            return true;

        if (! moved)
            return false;

        lowest = now;
    }
}

juce::Image waitForScreen (const std::function<bool (const juce::Image&)>& shows, int polls,
                           const std::function<juce::Image()>& screenshot)
{
    juce::Image image;
    waitUntil ([&] {
        image = screenshot();
        return image.isValid() && shows (image);
    }, polls);
    return image;
}

bool waitForStillScreen (juce::Rectangle<int> area, int polls, const std::function<juce::Image()>& screenshot)
{
    juce::Image previous;

    return waitUntil ([&] {
        const auto shot = screenshot();

        if (! shot.isValid() || ! shot.getBounds().contains (area))
            return false;

        auto part = shot.getClippedImage (area).createCopy();
        const bool same = previous.isValid() && shareOfSamePixels (part, previous, 0) == 1.0;
        previous = part;
        return same;
    }, polls);
}

bool pointAt (juce::Point<int> at, juce::Rectangle<int> area, int polls)
{
    waitForStillScreen (area, polls);
    const auto before = takeScreenshot();

    if (! before.getBounds().contains (area))
        return false;

    const auto old = before.getClippedImage (area).createCopy();
    moveMouse (at);
    const auto now = waitForScreen ([&] (const juce::Image& shot) {
        return shot.getBounds().contains (area) && shareOfSamePixels (shot.getClippedImage (area), old, 0) < 1.0;
    }, polls);

    return now.getBounds().contains (area) && shareOfSamePixels (now.getClippedImage (area), old, 0) < 1.0;
}

juce::File screenshotFile (const juce::String& name)
{
    return juce::File (QUILLTONE_STAGE_DIR).getChildFile ("test-screenshots").getChildFile (name + ".png");
}
} // namespace DesktopInput
