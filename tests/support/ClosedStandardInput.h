#pragma once

#include <juce_core/juce_core.h>

/**
    Closes the test process's standard input (descriptor 0), as code that
    closes a descriptor it does not own leaves a program: the next file
    opened gets descriptor 0. The destructor puts standard input back as it
    was; whatever took descriptor 0 meanwhile (and never closed it) goes then.

    One at a time; the test's thread.
*/
class ClosedStandardInput
{
public:
    ClosedStandardInput();
    ~ClosedStandardInput();

    /** True while descriptor 0 is free (nothing has taken it yet). */
    static bool isFree();

private:
    int saved = -1;

    JUCE_DECLARE_NON_COPYABLE (ClosedStandardInput)
};
