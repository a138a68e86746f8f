/*
 * Keeps the checks in one process-wide list, which add() appends to and runChecks() works through
 * in order and then empties.
 */
#include "AfterShutdown.h"

#include <iostream>
#include <vector>

namespace AfterShutdown
{
namespace
{
// The list is created on first use, so add() can be called even during static initialisation.
std::vector<std::function<juce::String()>>& registered()
{
    static std::vector<std::function<juce::String()>> checks;
    return checks;
}
} // namespace

void add (std::function<juce::String()> check)
{
    registered().push_back (std::move (check));
}

bool runChecks()
{
    bool allPassed = true;

    for (auto& check : registered())
    {
        const auto failure = check();

        if (failure.isNotEmpty())
        {
            std::cerr << "After shut-down: " << failure << std::endl;
            // The loop goes on, so one failure does not hide the next.
            allPassed = false;
        }
    }

    registered().clear();
    return allPassed;
}
} // namespace AfterShutdown
