#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <iostream>
#include <string>

/**
    What a benchmark program does when a benchmark cannot be set up (a
    missing synthesis library or plug-in, a sound that does not analyse):
    that benchmark ends with the error, the error is printed, and the program
    exits with a failure, so that `make bench` stops instead of printing
    figures of something other than what the benchmark measures.
*/
namespace BenchSetUp
{
inline std::atomic<int> failures { 0 };

inline void fail (benchmark::State& state, const std::string& what)
{
    // The first failure of a benchmark says it; later ones add nothing.
    if (state.error_occurred())
        return;

    ++failures;
    std::cerr << "Benchmark set-up failed: " << what << std::endl;
    state.SkipWithError (what.c_str());
}

/** Runs the program's benchmarks; returns the program's exit code. */
inline int run (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failures > 0 ? 1 : 0;
}
} // namespace BenchSetUp
