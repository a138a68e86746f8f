#include "TestSounds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace TestSounds
{
bool writeSine (const juce::File& file, double frequency, double seconds, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (1, length);

    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}
} // namespace TestSounds
