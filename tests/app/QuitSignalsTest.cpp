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

void setHandler (int signalNumber, void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    sigaction (signalNumber, &action, nullptr);
}

constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };
} // namespace

TEST (QuitSignals, HandTheSignalsToTheMessageThreadAndGiveThemBackAfterwards)
{
    void (*before[std::size (quitSignals)]) (int) {};

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        before[i] = currentHandler (quitSignals[i]);

    {
        int calls = 0;
        auto callingThread = std::this_thread::get_id();
        QuitSignals signals ([&] { ++calls; callingThread = std::this_thread::get_id(); });
        ASSERT_TRUE (signals.isCatching());

        // Each signal reaches the function through the message loop; none
        // ends the process. Sent from another thread, as a signal from
        // outside may land on any thread.
        for (int signalNumber : quitSignals)
        {
            SCOPED_TRACE (signalNumber);
            const int before = calls;
            std::thread ([signalNumber] { raise (signalNumber); }).join();
            EXPECT_TRUE (MessagePump::until ([&] { return calls == before + 1; }));
            EXPECT_EQ (callingThread, std::this_thread::get_id()) << "called on the message thread";
        }

        // Once called, the function is not called again until another signal comes.
        MessagePump::pumpFor (100);
        EXPECT_EQ (calls, (int) std::size (quitSignals));
    }

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        EXPECT_EQ (currentHandler (quitSignals[i]), before[i]) << quitSignals[i];
}

TEST (QuitSignals, OnTheWayOutTheSignalsStayIgnoredAndAHangupIgnoredAtStartIsLeftSo)
{
    void (*before[std::size (quitSignals)]) (int) {};

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        before[i] = currentHandler (quitSignals[i]);

    // Started under nohup: the closed terminal's SIGHUP neither quits nor ends the program.
    setHandler (SIGHUP, SIG_IGN);
    {
        int calls = 0;
        QuitSignals signals ([&] { ++calls; });
        ASSERT_TRUE (signals.isCatching());
        EXPECT_EQ (currentHandler (SIGHUP), SIG_IGN);
        raise (SIGHUP);
        MessagePump::pumpFor (100);
        EXPECT_EQ (calls, 0);
    }
    EXPECT_EQ (currentHandler (SIGHUP), SIG_IGN);
    setHandler (SIGHUP, before[2]);

    // Asked on the way out: none of them ends the process once the object is gone.
    {
        QuitSignals signals ([] {});
        signals.ignoreOnceGone();
    }

    for (int signalNumber : quitSignals)
    {
        SCOPED_TRACE (signalNumber);
        EXPECT_EQ (currentHandler (signalNumber), SIG_IGN);
        raise (signalNumber);
    }

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        setHandler (quitSignals[i], before[i]);
}
