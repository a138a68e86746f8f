// The automata's two costs before a launch makes its gestures: computing the
// sequence (10000 terms of a periodic sequence, on lines near and far from
// the given terms) and walking it into events with Sturmian timing (10000
// runs of the Fibonacci word, every other one a note).

#include "automata/AutomataEvents.h"
#include "automata/ComputedSequence.h"

#include "BenchSetUp.h"

#include <benchmark/benchmark.h>

namespace
{
void periodicSequence (benchmark::State& state)
{
    AutomataSettingsData s;
    s.suiteType = "PERIODIC";
    s.howManyElements = 10000;
    s.choosenLine = (std::int32_t) state.range (0);
    s.columnConstraint = 3;

    ComputedSequence result;

    for (auto _ : state)
    {
        result = ComputedSequence::compute (s);
        benchmark::DoNotOptimize (result.terms.data());
    }

    if (result.failed() || result.terms.size() != 10000)
        BenchSetUp::fail (state, "the sequence was not computed");

    state.counters["terms"] = (double) result.terms.size();
    state.counters["terms/s"] = benchmark::Counter ((double) result.terms.size(), benchmark::Counter::kIsIterationInvariantRate);
}

void sturmianTiming (benchmark::State& state)
{
    AutomataSettingsData s;
    s.suiteType = "PERIODIC";
    s.timeDistributionType = "STURMIAN";
    s.howManyElements = 10000;
    s.eventDuration = 0.01f;

    const auto sequence = ComputedSequence::compute (s).terms;
    AutomataEvents result;

    for (auto _ : state)
    {
        result = AutomataEvents::generate (sequence, s);
        benchmark::DoNotOptimize (result.events.data());
    }

    if (result.failed())
        BenchSetUp::fail (state, "the walk failed");

    state.counters["runs"] = (double) s.howManyElements;
    state.counters["events"] = (double) result.events.size();
}
} // namespace

BENCHMARK (periodicSequence)->ArgName ("line")->Arg (1)->Arg (100)->Arg (1000)->Arg (-1)->Arg (-100)->Arg (-1000)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (sturmianTiming)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return BenchSetUp::run (argc, argv);
}
