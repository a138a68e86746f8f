#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/**
    Runs the message loop from inside a test, on the message thread, so that
    asynchronous change messages, timers and async updates get delivered.
*/
namespace MessagePump
{
/** Pumps until the condition holds or the timeout passes; returns the condition's last value. */
bool until (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Pumps for the given time. */
void pumpFor (int milliseconds);
} // namespace MessagePump
