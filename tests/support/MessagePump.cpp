/*
 * Runs the message loop in slices of about 5 ms, looking at a condition or the clock between
 * slices.
 */
#include "MessagePump.h"

#include <atomic>
#include <memory>

namespace MessagePump
{
bool until (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // Asked once more, so that a condition that came true since the loop's check still counts.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

bool deliverPosted (int timeoutMs)
{
    // Shared with the posted message, which may run after a timeout has ended this call and its
    // locals.
    auto delivered = std::make_shared<std::atomic<bool>> (false);

    if (! juce::MessageManager::callAsync ([delivered] { delivered->store (true); }))
        return false;

    return until ([&delivered] { return delivered->load(); }, timeoutMs);
}

void pumpFor (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace MessagePump
