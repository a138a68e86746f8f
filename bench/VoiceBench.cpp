// Time to render one audio block (48 kHz, 512 samples) through the track
// mixer with many sounding oscillator voices spread over several tracks,
// against the block's real-time deadline of 512 / 48000 s = 10.7 ms.

#include "engine/GestureAudioSource.h"
#include "trackgraph/AudioTrack.h"
#include "trackgraph/MixTableAudio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double deadlineSeconds = blockSize / rate;

/** Tracks with a plain input-to-output chain in one mixer, with the voices
    dealt out to them in turn. */
struct Scene
{
    Scene (int numVoices, int numTracks, const char* file = "Basic/Sine.txt", const char* formula = nullptr)
    {
        using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

        for (int t = 0; t < numTracks; ++t)
        {
            auto track = std::make_unique<AudioTrack>();
            track->clearAndEnableAllBuses();
            track->inputNode = track->addNode (std::make_unique<IO> (IO::audioInputNode));
            track->outputNode = track->addNode (std::make_unique<IO> (IO::audioOutputNode));
            track->connectInputToOutput();
            mixer.addInputProcessor (track.get(), false);
            tracks.push_back (std::move (track));
        }

        mixer.prepareToPlay (rate, blockSize);

        for (int v = 0; v < numVoices; ++v)
        {
            auto voice = std::make_unique<GestureAudioSource> (nullptr);
            voice->setSynthesis (GestureAudioSource::basicOscillatorMethod, file);

            if (formula != nullptr)
                voice->compileExpression (formula);

            tracks[(size_t) (v % numTracks)]->addGestureSource (voice.get());
            voices.push_back (std::move (voice));
        }
    }

    ~Scene() { mixer.removeAllInputs(); }

    /** One block as the player renders it: every voice's parameters, then the mixer. */
    void renderBlock (int blockIndex)
    {
        for (size_t v = 0; v < voices.size(); ++v)
        {
            // Each voice slowly glides, as drawn pitch curves do.
            const double pitch = 48.0 + (double) (v % 36) + 0.01 * (blockIndex % 100);
            voices[v]->setParameters (pitch, 0.05, 0.5);
        }

        block.clear();
        mixer.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    MixTableAudio mixer;
    std::vector<std::unique_ptr<AudioTrack>> tracks;
    std::vector<std::unique_ptr<GestureAudioSource>> voices;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
};

/** Renders blocks for as long as the benchmark asks and reports the mean
    block time as a fraction of the deadline ("of_deadline", 0.25 = a quarter). */
void renderAgainstDeadline (benchmark::State& state, Scene& scene)
{
    int blockIndex = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        scene.renderBlock (blockIndex++);

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["of_deadline"] = elapsed.count() / (double) state.iterations() / deadlineSeconds;
}

void SoundingVoices (benchmark::State& state)
{
    Scene scene ((int) state.range (0), (int) state.range (1));
    renderAgainstDeadline (state, scene);
}

void SoundingVoicesByWaveform (benchmark::State& state)
{
    static const char* const files[] = { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt", "Basic/Expr.txt" };
    const auto* file = files[state.range (0)];
    Scene scene (256, 8, file, "0.6*sin(x) + 0.25*sin(2*x) + 0.15*sin(3*x)");
    state.SetLabel (file);
    renderAgainstDeadline (state, scene);
}
} // namespace

BENCHMARK (SoundingVoices)
    ->ArgNames ({ "voices", "tracks" })
    ->ArgsProduct ({ { 1, 16, 64, 256, 1024 }, { 2, 8 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (SoundingVoicesByWaveform)->ArgName ("waveform")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;   // the track graphs need a message manager
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
