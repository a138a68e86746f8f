#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** A pool job that holds one of its pool's threads until released, so that
    the samples queued behind it stay unanalysed. */
struct BlockingJob : juce::ThreadPoolJob
{
    BlockingJob() : juce::ThreadPoolJob ("Blocker") {}

    JobStatus runJob() override
    {
        release.wait();
        return jobHasFinished;
    }

    juce::WaitableEvent release { true };
};

/** Keeps every thread of a pool busy until released (or destroyed), so that
    the jobs added meanwhile wait their turn. */
class OccupiedPool
{
public:
    explicit OccupiedPool (juce::ThreadPool& threadPool) : pool (threadPool)
    {
        // The pool takes its jobs in order: each thread gets a blocker first.
        for (int i = 0; i < pool.getNumThreads(); ++i)
        {
            blockers.push_back (std::make_unique<BlockingJob>());
            pool.addJob (blockers.back().get(), false);
        }
    }

    ~OccupiedPool()
    {
        release();

        for (auto& blocker : blockers)
            pool.removeJob (blocker.get(), true, 5000);
    }

    void release()
    {
        for (auto& blocker : blockers)
            blocker->release.signal();
    }

private:
    juce::ThreadPool& pool;
    std::vector<std::unique_ptr<BlockingJob>> blockers;
};
