// Analysis speed as multiples of real time: the "xRealTime" counter is seconds of
// sound analysed per second of work. Run it on one core (taskset -c 0) for the
// single-core figures.

#include "engine/analysis/AudioMosaic.h"
#include "engine/pitch/PYIN.h"

#include "BenchSetUp.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 60;

/** A minute of sound with notes, glides, noise and pauses, as a recording might hold. */
std::vector<float> makeMinuteOfSound()
{
    std::vector<float> out ((size_t) (seconds * rate));
    juce::Random random (42);
    double phase = 0.0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / rate;
        const int second = (int) t;
        const double hz = 110.0 * std::pow (2.0, (second % 24) / 12.0 + 0.1 * std::sin (t));
        phase += 2.0 * juce::MathConstants<double>::pi * hz / rate;

        float sample = 0.0f;
        switch (second % 6)
        {
            case 4:  sample = 0.3f * (random.nextFloat() * 2.0f - 1.0f); break; // noise
            case 5:  sample = 0.0f; break;                                        // pause
            default: sample = (float) (0.6 * std::sin (phase) + 0.2 * std::sin (2.0 * phase)); break;
        }
        out[i] = sample;
    }

    return out;
}

const std::vector<float>& minuteOfSound()
{
    static const auto sound = makeMinuteOfSound();
    return sound;
}

juce::File minuteFile()
{
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quilltone-analysis-bench.wav");
        f.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        stream.release();
        const float* channels[] = { minuteOfSound().data() };
        writer->writeFromFloatArrays (channels, 1, (int) minuteOfSound().size());
        return f;
    }();
    return file;
}

void reportRealTime (benchmark::State& state)
{
    state.counters["xRealTime"] = benchmark::Counter ((double) seconds * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
} // namespace

/** The frame analysis: one PYIN frame of 2048 samples every 1024 samples of the minute. */
static void BM_PyinFramesOfAMinute (benchmark::State& state)
{
    const auto& sound = minuteOfSound();

    for (auto _ : state)
    {
        PYIN tracker ((float) rate);
        float best = 0.0f;

        for (size_t start = 0; start + 2048 <= sound.size(); start += 1024)
        {
            const float* channels[] = { sound.data() + start };
            const auto features = tracker.process (channels, {});
            if (! features.at (0)[0].values.empty())
                best += features.at (0)[0].values.front();
        }

        benchmark::DoNotOptimize (best);
    }

    reportRealTime (state);
}
BENCHMARK (BM_PyinFramesOfAMinute)->Unit (benchmark::kMillisecond);

/** The whole job on one pool thread: read, resample, frames, segments, pitch tracks, envelope. */
static void BM_WholeJobOnAMinuteFile (benchmark::State& state, double analysisRate)
{
    const auto file = minuteFile();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::ThreadPool pool (1);

    for (auto _ : state)
    {
        AudioMosaic::Ptr mosaic = new AudioMosaic ("%*%/bench.wav", formats.createReaderFor (file), pool, analysisRate);

        while (mosaic->isJobPending())
            juce::Thread::sleep (1);

        if (! mosaic->isAnalysed())
        {
            BenchSetUp::fail (state, "the minute of sound could not be analysed");
            break;
        }
    }

    reportRealTime (state);
}
BENCHMARK_CAPTURE (BM_WholeJobOnAMinuteFile, at_file_rate, 48000.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (BM_WholeJobOnAMinuteFile, resampled_to_44k1, 44100.0)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    return BenchSetUp::run (argc, argv);
}
