// The automata's costs when the user presses "launch automata": computing
// the sequence (10000 terms of a periodic sequence, on lines near and far
// from the given terms), walking it into events with Sturmian timing (10000
// runs of the Fibonacci word, every other one a note), and making the
// gestures of a launch in the project model.

#include "automata/AutomataEvents.h"
#include "automata/AutomataLaunch.h"
#include "automata/AutomataSettingsView.h"
#include "automata/ComputedSequence.h"
#include "model/AudioMediator.h"

#include "BenchApplication.h"
#include "BenchSetUp.h"

#include <benchmark/benchmark.h>

namespace
{
BenchApplication* application = nullptr;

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
/** A launch of a periodic sequence with constant timing: one gesture per element. */
void launchGestures (benchmark::State& state)
{
    AudioMediator mediator;
    application->mediator = &mediator;
    mediator.setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });

    AutomataSettingsView panel;
    AutomataSettingsData s;
    s.suiteType = "PERIODIC";
    s.howManyElements = (std::int32_t) state.range (0);
    s.eventDuration = 0.1f;
    panel.setSettings (s);

    for (auto _ : state)
    {
        AutomataLaunch::run (panel, mediator, nullptr);

        state.PauseTiming();
        if (mediator.getGestures().size() != s.howManyElements)
            BenchSetUp::fail (state, "the launch made no gestures (is the synthesis library staged?)");
        mediator.clearGestures();
        mediator.getUndoManager().clearUndoHistory();
        state.ResumeTiming();
    }

    state.counters["gestures"] = (double) s.howManyElements;
    application->mediator = nullptr;
}
} // namespace

BENCHMARK (periodicSequence)->ArgName ("line")->Arg (1)->Arg (100)->Arg (1000)->Arg (-1)->Arg (-100)->Arg (-1000)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (sturmianTiming)->Unit (benchmark::kMillisecond);
BENCHMARK (launchGestures)->ArgName ("elements")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv, application);
}
