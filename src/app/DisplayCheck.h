#pragma once

#include <juce_core/juce_core.h>

/**
    Whether the program can open its X11 display. The framework's windowing
    code crashes without one, whether DISPLAY is unset or names a display no
    server answers on (a stale DISPLAY after the X server restarted, or in an
    ssh session), so the program asks first and says why it cannot start.
*/
namespace DisplayCheck
{
/** What stands in the way of opening the display DISPLAY names, for the
    user; empty when it opens. */
juce::String findProblem();
} // namespace DisplayCheck
