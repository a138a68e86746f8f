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

/** Pumps until every message posted before the call has been delivered: a
    marker posted now comes out of the queue behind them. For checks that
    nothing (or nothing more) arrives, such as a count of change messages.
    What those messages post in turn comes later: wait for that with until().
    Returns false when the marker did not come within the timeout. */
bool deliverPosted (int timeoutMs = 5000);

/** Pumps for the given time. */
void pumpFor (int milliseconds);
} // namespace MessagePump
