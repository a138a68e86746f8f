#include "app/QuitSignals.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
void (*currentHandler (int signalNumber)) (int)
{
    struct sigaction action {};
    sigaction (signalNumber, nullptr, &action);
    return action.sa_handler;
}
} // namespace

TEST (QuitSignals, HandTheSignalsToTheMessageThreadAndGiveThemBackAfterwards)
{
    const auto intBefore = currentHandler (SIGINT), termBefore = currentHandler (SIGTERM);

    {
        int calls = 0;
        auto callingThread = std::this_thread::get_id();
        QuitSignals signals ([&] { ++calls; callingThread = std::this_thread::get_id(); });
        ASSERT_TRUE (signals.isCatching());

        // Each signal reaches the function through the message loop; none
        // ends the process. Sent from another thread, as a signal from
        // outside may land on any thread.
        for (int signalNumber : { SIGTERM, SIGINT })
        {
            SCOPED_TRACE (signalNumber);
            const int before = calls;
            std::thread ([signalNumber] { raise (signalNumber); }).join();
            EXPECT_TRUE (MessagePump::until ([&] { return calls == before + 1; }));
            EXPECT_EQ (callingThread, std::this_thread::get_id()) << "called on the message thread";
        }

        // Once called, the function is not called again until another signal comes.
        MessagePump::pumpFor (100);
        EXPECT_EQ (calls, 2);
    }

    EXPECT_EQ (currentHandler (SIGINT), intBefore);
    EXPECT_EQ (currentHandler (SIGTERM), termBefore);
}
