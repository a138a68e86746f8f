/*
 * Builds test tones in memory and saves them as WAV files. The sine and the glide each fill a
 * one-channel buffer at half of full scale and hand it to one shared writer, which replaces an
 * existing file of that name and passes a failure back as false.
 */
#include "TestSounds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace TestSounds
{
namespace
{
bool writeMono (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer now owns the stream and deletes it, so keeping it here too would free it twice;
    // on the earlier returns it is still ours.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace

bool writeSine (const juce::File& file, double frequency, double seconds, double rate)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (1, length);

    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return writeMono (file, buffer, rate);
}

bool writeGlide (const juce::File& file, double fromFrequency, double toFrequency, double seconds, double rate)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (1, length);
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double frequency = fromFrequency * std::pow (toFrequency / fromFrequency, (double) i / length);
        buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
        // Summing the phase keeps the wave continuous while the frequency changes.
        phase += juce::MathConstants<double>::twoPi * frequency / rate;
    }

    return writeMono (file, buffer, rate);
}
} // namespace TestSounds
