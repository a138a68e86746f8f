/*
 * Synthesises sines, glides and noise as vectors of float samples, converts frequencies to midics
 * and cents, and writes channels to a WAV file. The generators keep no state between calls, so the
 * same arguments give the same samples again. A test joins their results with append and hands the
 * channels to writeWav.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>
#include <vector>

/** Test signals the analysis tests synthesise for themselves. */
namespace AnalysisTestSignals
{
// 440 Hz is midic 69 and an octave is 12 midics, so 220 Hz gives 57.
inline double midicsOf (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }
// The sign tells the direction: 880 against 440 gives 1200, the reverse gives -1200.
inline double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }

inline std::vector<float> sine (double hz, double rate, int length, float amplitude = 0.8f, double phase = 0.0)
{
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (phase + 2.0 * M_PI * hz * i / rate);
    return out;
}

/** A sine whose frequency glides exponentially from one pitch to another. */
inline std::vector<float> sweep (double fromHz, double toHz, double rate, int length, float amplitude = 0.8f)
{
    std::vector<float> out ((size_t) length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double hz = fromHz * std::pow (toHz / fromHz, (double) i / (length - 1));
        out[(size_t) i] = amplitude * (float) std::sin (phase);
        // The phase is summed sample by sample because the frequency changes; hz * i / rate with
        // the current hz would not give a smooth glide.
        phase += 2.0 * M_PI * hz / rate;
    }
    return out;
}

inline std::vector<float> whiteNoise (int length, float amplitude = 1.0f, unsigned seed = 7)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> out ((size_t) length);
    for (auto& s : out)
        s = uniform (engine);
    return out;
}

inline std::vector<double> toDouble (const std::vector<float>& in)
{
    return std::vector<double> (in.begin(), in.end());
}

inline void append (std::vector<float>& to, const std::vector<float>& more)
{
    to.insert (to.end(), more.begin(), more.end());
}

/** Writes a WAV file of the given channels (all of equal length); 32 bits write floats. */
inline bool writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                      int bitsPerSample = 24)
{
    // A FileOutputStream on an existing file writes on from its end, so an old file has to go
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) channels.size(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only once there is a writer; on the return above the stream is still deleted here.
    stream.release(); // the writer owns it now

    std::vector<const float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data());

    // The first channel gives the length, so there must be at least one channel.
    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
}
} // namespace AnalysisTestSignals
