// Time to render one audio block (48 kHz, 512 samples) through the track
// mixer with many sounding voices (oscillators, or resynthesis of an analysed
// sample) spread over several tracks, against the block's real-time deadline
// of 512 / 48000 s = 10.7 ms.

#include "engine/GestureAudioSource.h"
#include "engine/analysis/AudioMosaic.h"
#include "trackgraph/AudioTrack.h"
#include "trackgraph/MixTableAudio.h"

#include "BenchSetUp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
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
    /** Oscillator voices playing the synthesis file (a formula for Expr.txt). */
    Scene (int numVoices, int numTracks, const char* file = "Basic/Sine.txt", const char* formula = nullptr)
    {
        addTracks (numTracks);

        for (int v = 0; v < numVoices; ++v)
        {
            auto voice = std::make_unique<GestureAudioSource> (nullptr);
            voice->setSynthesis (GestureAudioSource::basicOscillatorMethod, file);

            if (formula != nullptr)
                voice->compileExpression (formula);

            addVoice (std::move (voice));
        }
    }

    /** Resynthesis voices playing an analysed sample, each from its own place in it. */
    Scene (int numVoices, int numTracks, AudioMosaic::Ptr sample) : sweepsThroughSample (true)
    {
        addTracks (numTracks);

        for (int v = 0; v < numVoices; ++v)
        {
            auto voice = std::make_unique<GestureAudioSource> (nullptr);
            voice->setSynthesis (GestureAudioSource::resynthesisMethod, {});
            voice->setAudioMosaic (sample);
            addVoice (std::move (voice));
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

            // Resynthesis voices run through the sample as over a ten-second
            // gesture, each from its own starting point.
            const double position = sweepsThroughSample
                ? std::fmod ((double) v / (double) voices.size() + blockIndex * blockSize / (10.0 * rate), 1.0)
                : 0.5;

            voices[v]->setParameters (pitch, 0.05, position);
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
    const bool sweepsThroughSample = false;

private:
    void addTracks (int numTracks)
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
    }

    void addVoice (std::unique_ptr<GestureAudioSource> voice)
    {
        tracks[voices.size() % tracks.size()]->addGestureSource (voice.get());
        voices.push_back (std::move (voice));
    }
};

/** A ten-second sung-like sound, analysed at 48 kHz: a tone with harmonics and
    a slow vibrato around 220 Hz, broken by a short noisy breath every two
    seconds. Made once, on first use. */
AudioMosaic::Ptr getAnalysedSample()
{
    static juce::ThreadPool pool (1);
    static AudioMosaic::Ptr sample = [] {
        const int length = (int) (10.0 * rate);
        juce::AudioBuffer<float> sound (1, length);
        juce::Random random (3);
        double phase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const bool breath = std::fmod (t, 2.0) > 1.8;
            phase += 2.0 * juce::MathConstants<double>::pi * 220.0 * (1.0 + 0.01 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t)) / rate;
            const double tone = 0.5 * std::sin (phase) + 0.2 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase);
            sound.setSample (0, i, breath ? 0.3f * (random.nextFloat() * 2.0f - 1.0f) : (float) tone);
        }

        const auto file = juce::File::createTempFile (".wav");
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (sound, 0, length);
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        AudioMosaic::Ptr analysed = new AudioMosaic ("%*%/bench.wav", formats.createReaderFor (file), pool, rate);

        while (! analysed->isAnalysed() && ! analysed->hasFailed())
            juce::Thread::sleep (10);

        file.deleteFile();
        return analysed;
    }();

    return sample;
}

/** This thread's processor time in seconds: unlike the wall clock it leaves
    out the time other programs on the same core take. */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** Renders blocks for as long as the benchmark asks and reports the mean
    block time as a fraction of the deadline ("of_deadline", 0.25 = a quarter),
    and the slowest block's ("worst_of_deadline": resynthesis voices do most of
    their work in the blocks where they start a grain). Processor time of this
    thread, so that a busy machine does not count against the voices. */
void renderAgainstDeadline (benchmark::State& state, Scene& scene)
{
    constexpr int warmUpBlocks = 16;
    int blockIndex = 0;
    double slowest = 0.0;
    const double start = threadSeconds();

    for (auto _ : state)
    {
        const double blockStart = threadSeconds();
        scene.renderBlock (blockIndex++);

        // The first blocks touch the freshly allocated buffers for the first time.
        if (blockIndex > warmUpBlocks)
            slowest = std::max (slowest, threadSeconds() - blockStart);
    }

    const double elapsed = threadSeconds() - start;
    state.counters["of_deadline"] = elapsed / (double) state.iterations() / deadlineSeconds;
    state.counters["worst_of_deadline"] = slowest / deadlineSeconds;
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
void ResynthesisVoices (benchmark::State& state)
{
    auto sample = getAnalysedSample();

    if (sample == nullptr || ! sample->isAnalysed())
    {
        BenchSetUp::fail (state, "the sample could not be analysed");
        return;
    }

    Scene scene ((int) state.range (0), (int) state.range (1), sample);
    renderAgainstDeadline (state, scene);
}

/** One grain of a resynthesis voice at 48 kHz (100 ms of sound), at the
    sample's own pitch (220 Hz) or some semitones up: it reads that much faster. */
void OnePitchedGrain (benchmark::State& state)
{
    auto sample = getAnalysedSample();

    if (sample == nullptr || ! sample->isAnalysed())
    {
        BenchSetUp::fail (state, "the sample could not be analysed");
        return;
    }

    juce::AudioBuffer<float> grain (2, 7200);
    const double pitch = 57.0 + (double) state.range (0);
    double position = 0.1;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (sample->renderPitchedGrain (grain, 2400, position, pitch));
        position = position > 0.8 ? 0.1 : position + 0.01;
    }
}
} // namespace

BENCHMARK (OnePitchedGrain)->ArgName ("semitones_up")->Arg (0)->Arg (12)->Arg (24)->Unit (benchmark::kMicrosecond);

BENCHMARK (SoundingVoices)
    ->ArgNames ({ "voices", "tracks" })
    ->ArgsProduct ({ { 1, 16, 64, 256, 1024 }, { 2, 8 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (SoundingVoicesByWaveform)->ArgName ("waveform")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

BENCHMARK (ResynthesisVoices)
    ->ArgNames ({ "voices", "tracks" })
    ->ArgsProduct ({ { 1, 16, 64, 256 }, { 2, 8 } })
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;   // the track graphs need a message manager
    return BenchSetUp::run (argc, argv);
}
