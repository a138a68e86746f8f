// The player as the audio device runs it: the time of one block (48 kHz, 512
// samples) against the block's real-time deadline of 10.7 ms, for 1 to 1000
// gestures, mostly silent or mostly sounding, on 2 or 8 tracks whose chains
// hold the program's default plug-ins plus "Gain PlugIn" and "Reverb"; and the
// real-time factor of rendering a one-minute, 50-gesture, two-track piece with
// reverb to a WAV file (goal: 50 times real time on one core).
//
// Run on one core: taskset -c 0 build/bin/bench_PlayerBench

#include "BenchApplication.h"
#include "BenchSetUp.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double deadlineSeconds = blockSize / rate;

BenchApplication* application = nullptr;

/** A project: tracks with their chains, and gestures drawn through the
    project model, each a three-point glide of one second or more. */
struct Project : BenchProject
{
    Project (benchmark::State& benchmarkState, int numTracks, bool withGain)
        : BenchProject (*application, rate, blockSize), state (benchmarkState)
    {
        formats.addFormat (new InternalPluginFormat());
        const InternalPluginFormat internal;
        const auto& types = internal.getAllTypes();

        for (int t = 0; t < numTracks; ++t)
        {
            auto* graph = player->addTrack (t);

            if (withGain)
                graph->addPlugin (types[InternalPluginFormat::gainIndex], { 150.0, 0.0 });

            graph->addPlugin (types[InternalPluginFormat::reverbIndex], { 250.0, 0.0 });
        }

        pumpMessages (300);   // the chains receive their plug-ins

        // Input, the two compiled plug-ins, output, and the built-in ones added here.
        const int expectedNodes = 4 + (withGain ? 1 : 0) + 1;

        for (auto* graph : player->getTracks())
            if (graph->audioTrack.getNumNodes() != expectedNodes)
                BenchSetUp::fail (state, "a track's chain holds " + std::to_string (graph->audioTrack.getNumNodes())
                                             + " plug-ins instead of " + std::to_string (expectedNodes)
                                             + " (are the compiled plug-ins built?)");
    }

    void drawGesture (std::mt19937& random, double start, double length)
    {
        const auto pitch = [&random] { return 48.0f + (float) (random() % 3600) / 100.0f; };
        juce::Array<juce::Point<float>> stroke;
        stroke.add ({ (float) start, pitch() });
        stroke.add ({ (float) (start + length / 2), pitch() });
        stroke.add ({ (float) (start + length), pitch() });
        auto* gesture = mediator->createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, stroke);

        if (gesture == nullptr)
            BenchSetUp::fail (state, "no gesture could be drawn (is the synthesis library in "
                                         + QltAssetManager::getSynthesisLibraryDirectory().getFullPathName().toStdString() + "?)");
        else if (! gesture->assignToTrack ((int) (random() % (unsigned) player->getTracks().size())))
            BenchSetUp::fail (state, "a gesture could not be assigned to its track");
    }

    benchmark::State& state;
};

/** Arguments: gestures, tracks, sounding (1: every gesture sounds at the
    playhead; 0: one in twenty does, the others lie later in the piece). */
void BlockTime (benchmark::State& state)
{
    const int numGestures = (int) state.range (0);
    const int numTracks = (int) state.range (1);
    const bool mostlySounding = state.range (2) != 0;

    Project project (state, numTracks, true);
    std::mt19937 random (5);
    int sounding = 0;

    for (int g = 0; g < numGestures; ++g)
    {
        const bool sounds = mostlySounding || g % 20 == 0;
        sounding += sounds ? 1 : 0;
        project.drawGesture (random, sounds ? 0.0 : 100.0 + (double) (g % 50), 10.0);
    }

    project.player->setMaxOverlappingGestures (sounding);
    project.player->setPlayheadPosition (1.0);
    project.player->setState (SoundsPlayer::playing);

    juce::AudioBuffer<float> block (2, blockSize);
    const juce::AudioSourceChannelInfo region (&block, 0, blockSize);

    for (int b = 0; b < 8; ++b)   // the graphs settle on their render sequences
        project.player->getNextAudioBlock (region);

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        // The piece loops inside the ten seconds where the gestures sound.
        if (project.player->getPlayheadPosition() > 9.0)
            project.player->setPlayheadPosition (1.0);

        project.player->getNextAudioBlock (region);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["of_deadline"] = elapsed.count() / (double) state.iterations() / deadlineSeconds;
    state.counters["sounding"] = sounding;
}

/** One minute, 50 gestures of 3 to 8 seconds, two tracks with reverb, to WAV. */
void RenderOneMinuteToWav (benchmark::State& state)
{
    Project project (state, 2, false);
    std::mt19937 random (9);

    for (int g = 0; g < 50; ++g)
        project.drawGesture (random, (double) (random() % 5200) / 100.0, 3.0 + (double) (random() % 500) / 100.0);

    project.mediator->updateMaxOverlappingGestures();

    double pieceStart = 0.0, pieceEnd = 0.0;
    project.player->getStartAndEndTimes (pieceStart, pieceEnd);

    const juce::TemporaryFile target (".wav");
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto result = project.player->exportAudio (target.getFile(), 0.0f);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        if (result.failed())
        {
            BenchSetUp::fail (state, result.getErrorMessage().toStdString());
            break;
        }
    }

    state.counters["piece_s"] = pieceEnd;
    state.counters["x_realtime"] = pieceEnd * (double) state.iterations() / seconds;
}
} // namespace

BENCHMARK (BlockTime)
    ->ArgNames ({ "gestures", "tracks", "sounding" })
    ->ArgsProduct ({ { 1, 10, 100, 1000 }, { 2, 8 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (RenderOneMinuteToWav)->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv, application);
}
