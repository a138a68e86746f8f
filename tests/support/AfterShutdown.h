#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Checks that run once the real application's shut-down is over, for the
    tests that run inside it (support/main/AppTestMain.cpp): what a shut-down
    must have done (devices released, folders deleted) can only be seen after
    it. A failing check fails the test process.
*/
namespace AfterShutdown
{
/** Registers a check: it returns an empty string when all is well, else what went wrong. */
void add (std::function<juce::String()> check);

/** Runs and forgets the registered checks, printing each failure; false when any failed. */
bool runChecks();
} // namespace AfterShutdown
