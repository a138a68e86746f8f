// The tests' virtual display takes only the processes that hold its fixture.
// Unit tests run beside the windowed ones, and with DISPLAY unset the
// framework (and each plug-in's own copy of it, from its own message thread)
// falls back to ":0", the number the virtual display usually has: a unit test
// that got in would share the display with the windowed tests and be ended by
// the X library when the fixture stops.

#include "DesktopInput.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

TEST (VirtualDisplay, LetsInOnlyTheProcessesGivenItsKey)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.isNotEmpty()) << "the fixture's display is adopted";

    const juce::String tryIt = "xdpyinfo >/dev/null 2>&1 && echo let-in || echo refused";
    EXPECT_EQ (DesktopInput::run ({ "sh", "-c", tryIt }).trim(), "let-in") << "with the key the tests are given";

    // A process with nothing but the display's name, as a unit test beside
    // these would have after the framework's fall-back.
    const ScratchFolders scratch;
    EXPECT_EQ (DesktopInput::run ({ "env", "-u", "XAUTHORITY", "HOME=" + scratch.getHome().getFullPathName(),
                                    "DISPLAY=" + display, "sh", "-c", tryIt }).trim(),
               "refused")
        << "a process without the key, on " << display;
}
