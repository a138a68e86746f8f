/*
 * Finishes a recorded WAV: finds where its sound begins and ends, fades both edges and puts the
 * shortened version in the take's place. finishRecordedTake runs the sequence: check the header,
 * read the whole take into memory, trim it, write a 16-bit copy beside it, reopen that copy, then
 * move it over the take. Problems met before the move return through keep, with the take's own
 * file unmodified. The helpers share no state, and results travel as a TakeOutcome carrying a
 * message for the user.
 */
#include "app/RecordedTake.h"

#include "model/WavLayout.h"
#include "model/WriteThroughFileStream.h"

#include <limits>
#include <new>

namespace
{
constexpr int searchStep = 2000;
constexpr int fadeInSamples = 2000;
constexpr int fadeOutSamples = 8000;

TakeOutcome keep (const juce::String& why, juce::int64 length)
{
    // The length is passed twice because nothing was cut: what is kept equals what was recorded.
    return { TakeOutcome::keptAsRecorded, why + "\n" + TRANS ("The recording stays as it was recorded."), length, length };
}

/** Writes the buffer as a 16-bit WAV file; false when anything fails, or
    when the file on the disk is not as long as its header says. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto stream = std::make_unique<WriteThroughFileStream> (file);

    if (! stream->openedOk())
        return false;

    // A plain pointer, because the writer takes over the stream but its position and failure state
    // are still needed. It is valid only until writer.reset().
    auto* out = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, sampleRate, (unsigned int) buffer.getNumChannels(),
                                                                          16, {}, 0));
    // On failure the writer has not taken the stream, so the unique_ptr still deletes it;
    // releasing it before this test would leak it.
    if (writer == nullptr)
        return false;

    stream.release(); // now the writer's
    // Creating the writer has already put the header out, so the position is the header's size.
    // The samples add 2 bytes per channel and frame: 1000 mono frames make 2000.
    const auto headerSize = out->getPosition();
    const auto dataSize = (juce::int64) buffer.getNumChannels() * buffer.getNumSamples() * 2;
    bool written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

    // Header and samples onto the disk before the copy replaces the take: a
    // file system may find it full only as it syncs.
    if (written)
    {
        writer->flush();
        out->flush();
        written = ! out->hasFailed();
    }

    // Deleting the writer also closes the stream, so the size is measured on the finished file.
    writer.reset();
    return written && file.getSize() == headerSize + dataSize;
}
} // namespace

juce::File nextRecordingFile (const juce::File& folder)
{
    // Gives Snd.wav, or a name with a number in brackets when that is taken. Nothing is created
    // here, so the name stays free until the caller writes to it.
    return folder.getNonexistentChildFile ("Snd", ".wav", true);
}

juce::AudioBuffer<float> trimRecording (const juce::AudioBuffer<float>& take, int sampleRate,
                                        float threshold, double windowSeconds)
{
    const int length = take.getNumSamples();
    const int channels = take.getNumChannels();

    if (length <= 0 || channels <= 0)
        return {};

    const int window = juce::jmax (0, (int) ((float) sampleRate * (float) windowSeconds));
    auto isLoud = [&] (int from) { return take.getRMSLevel (0, from, window) > threshold; };

    int start = 0, end = length;

    // Start moves in steps of 2000 samples and lands on the first loud window. When no window is
    // loud, or the take is shorter than one, start and end keep the whole take.
    for (int i = 0; i < length - window; i += searchStep)
    {
        if (isLoud (i))
        {
            start = i;
            break;
        }
    }

    for (int j = length - 1 - window; j >= window; j -= searchStep)
    {
        if (isLoud (j))
        {
            // Keeps one further window after the loud one, so that a decaying sound is not cut
            // short. With length 100000 and window 4410, a hit at j = 89589 gives 98409; a hit at
            // 95589 is capped at 100000.
            end = juce::jmin (j + 2 * window, length);
            break;
        }
    }

    // The two searches test different windows; should they cross, keep it all.
    if (end <= start)
    {
        start = 0;
        end = length;
    }

    const int n = end - start;
    juce::AudioBuffer<float> result (channels, n);
    result.clear();
    result.copyFrom (0, 0, take, 0, start, n);

    // The fades never overlap: n = 5000 gives 1000 in and 4000 out, n = 20000 gives 2000 and 8000.
    // Below 5 samples the fade-in is 0 and its loop, with the division, is skipped.
    const int fadeIn = juce::jmin (fadeInSamples, n / 5);
    const int fadeOut = juce::jmin (fadeOutSamples, n - fadeIn);
    auto* samples = result.getWritePointer (0);

    for (int k = 0; k < fadeIn; ++k)
        samples[k] *= (float) k / (float) fadeIn;

    for (int k = 0; k < fadeOut; ++k)
        samples[n - fadeOut + k] *= 1.0f - (float) k / (float) fadeOut;

    return result;
}

TakeOutcome finishRecordedTake (const juce::File& take, juce::AudioFormatManager& formats)
{
    if (! take.existsAsFile())
        return { TakeOutcome::discarded, TRANS ("Nothing was recorded."), 0 };

    // What reached the disk counts, whatever the header says: one that could
    // not be brought up to date (a full copy-on-write disk) hides the samples
    // after it, and trimming what it shows would throw them away.
    const auto layout = WavLayout::of (take);

    if (layout.headerHidesFrames())
        return keep (TRANS ("The header of the recording's file could not be brought up to date, so programs may take the file "
                            "for shorter than it is, or for empty. The sound that reached the disk is in:")
                         + "\n" + take.getFullPathName(),
                     layout.framesOnDisk());

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (take));

    if (reader == nullptr)
        return keep (TRANS ("The recording could not be read back to trim it."), layout.framesOnDisk());

    const auto length = reader->lengthInSamples;
    const double sampleRate = reader->sampleRate;

    if (length <= 0)
    {
        // The reader holds the file open, so it goes before the file is deleted.
        reader.reset();
        take.deleteFile();
        return { TakeOutcome::discarded, TRANS ("Nothing was recorded: the empty recording was removed."), 0 };
    }

    // Buffer sizes and read positions are ints, so a longer take cannot be loaded in one piece.
    if (length > std::numeric_limits<int>::max() || sampleRate <= 0.0)
        return keep (TRANS ("The recording is too long to trim."), length);

    juce::AudioBuffer<float> trimmed;

    // Both the whole take and its trimmed version are allocated in here, so running out of memory
    // for either keeps the recording as it is. The full-length buffer is freed at the end of the
    // block, before the copy is written.
    try
    {
        juce::AudioBuffer<float> whole ((int) reader->numChannels, (int) length);

        if (! reader->read (&whole, 0, (int) length, 0, true, true))
            return keep (TRANS ("The recording could not be read back to trim it."), length);

        trimmed = trimRecording (whole, (int) sampleRate);
    }
    catch (const std::bad_alloc&)
    {
        return keep (TRANS ("The recording is too long to trim."), length);
    }

    reader.reset();

    const auto copy = take.getSiblingFile (take.getFileNameWithoutExtension() + "STR.wav");

    if (copy.exists() && ! copy.deleteFile())
        return keep (TRANS ("Could not replace the file:") + "\n" + copy.getFullPathName(), length);

    bool written = writeWav (copy, trimmed, sampleRate);

    if (written)
    {
        // Reads the copy back through the same formats and compares frame counts, while the take
        // still exists to fall back on. The block closes this reader before the move.
        std::unique_ptr<juce::AudioFormatReader> check (formats.createReaderFor (copy));
        written = check != nullptr && check->lengthInSamples == trimmed.getNumSamples();
    }

    if (! written)
    {
        copy.deleteFile();
        return keep (TRANS ("Could not write the trimmed recording:") + "\n" + copy.getFullPathName(), length);
    }

    if (! copy.moveFileTo (take))
    {
        copy.deleteFile();
        return keep (TRANS ("Could not replace the file:") + "\n" + take.getFullPathName(), length);
    }

    return { TakeOutcome::trimmed, {}, trimmed.getNumSamples(), length };
}

juce::String describeUnwrittenTake (const juce::String& reason, juce::int64 samplesKept, juce::int64 samplesRecorded, double sampleRate)
{
    const auto seconds = [sampleRate] (juce::int64 samples) {
        return juce::String (sampleRate > 0.0 ? (double) samples / sampleRate : 0.0, 2);
    };

    // The placeholder is replaced after translation, so a translation may put it anywhere in the
    // sentence.
    const auto why = TRANS ("The recording could not be written to the disk (REASON) and was stopped.").replace ("REASON", reason);

    if (samplesKept <= 0)
        return why + "\n" + TRANS ("None of the recording could be written.");

    // With 96000 of 120000 samples at 48000 Hz this says 2.00 s of 2.50 s. The larger count is
    // used as the total, so it never reads as less than what was kept.
    return why + "\n" + TRANS ("Only the first KEPT s of the RECORDED s recorded could be written.")
                            .replace ("KEPT", seconds (samplesKept))
                            .replace ("RECORDED", seconds (juce::jmax (samplesRecorded, samplesKept)));
}
