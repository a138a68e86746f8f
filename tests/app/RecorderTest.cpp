#include "app/AudioRecorder.h"
#include "app/RecordedTake.h"
#include "app/RecordingThumbnail.h"
#include "model/WavLayout.h"

#include "FileSizeLimit.h"
#include "MessagePump.h"
#include "ScratchFolders.h"
#include "ThreadHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
constexpr int rate = 44100;

/** A take of silence with sine bursts of amplitude 0.5 between the given times (seconds). */
juce::AudioBuffer<float> takeWithBursts (int length, std::initializer_list<std::pair<double, double>> bursts, float floor = 0.0f)
{
    juce::AudioBuffer<float> take (1, length);
    juce::Random noise (7);

    for (int i = 0; i < length; ++i)
        take.setSample (0, i, floor * (noise.nextFloat() * 2.0f - 1.0f));

    for (auto [from, to] : bursts)
        for (int i = (int) (from * rate); i < juce::jmin (length, (int) (to * rate)); ++i)
            take.setSample (0, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

    return take;
}

juce::AudioBuffer<float> constantTake (int length, float value)
{
    juce::AudioBuffer<float> take (1, length);
    take.clear();
    juce::FloatVectorOperations::fill (take.getWritePointer (0), value, length);
    return take;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** An audio device that is only a description: its rate and how many inputs it has. */
class DescribedDevice : public juce::AudioIODevice
{
public:
    DescribedDevice (double r, int inputs) : juce::AudioIODevice ("described", "test"), sampleRate (r), numInputs (inputs) {}

    juce::StringArray getOutputChannelNames() override { return { "out" }; }
    juce::StringArray getInputChannelNames() override { return { "in" }; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return 1; }
    juce::BigInteger getActiveInputChannels() const override { return (1 << numInputs) - 1; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate;
    int numInputs;
};

/** A disk that writes into memory, and can be held still until released. */
class HeldDisk : public juce::MemoryOutputStream
{
public:
    HeldDisk (juce::MemoryBlock& target, std::atomic<bool>& h, juce::WaitableEvent& r)
        : juce::MemoryOutputStream (target, false), held (h), released (r) {}

    bool write (const void* data, size_t numBytes) override
    {
        while (held.load())
            released.wait (50);

        return juce::MemoryOutputStream::write (data, numBytes);
    }

private:
    std::atomic<bool>& held;
    juce::WaitableEvent& released;
};

/** The audio device's thread: hands blocks of a ramp (sample i has the value of i) to the recorder. */
class InputThread
{
public:
    InputThread (AudioRecorder& r, int blocks) : recorder (r), blocksToSend (blocks)
    {
        thread = std::thread ([this] {
            std::vector<float> in (blockSize), out (blockSize);
            for (int b = 0; b < blocksToSend || blocksToSend < 0; ++b)
            {
                if (stopRequested)
                    break;
                for (int i = 0; i < blockSize; ++i)
                    in[(size_t) i] = valueOf (b * blockSize + i);
                const float* inputs[] = { in.data() };
                float* outputs[] = { out.data() };
                recorder.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 1, blockSize, {});
                ++blocksSent;
            }
        });
    }

    ~InputThread() { join(); }

    void join()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }

    void waitUntilDone() { thread.join(); }

    /** Sample values that 16-bit files keep exactly. */
    static float valueOf (int index) { return (float) ((index % 20000) - 10000) / 32768.0f; }

    static constexpr int blockSize = 512;
    std::atomic<int> blocksSent { 0 };
    std::atomic<bool> stopRequested { false };

private:
    AudioRecorder& recorder;
    const int blocksToSend;
    std::thread thread;
};

/** A scratch folder for takes, and the formats that read them. */
struct TakesFolder
{
    TakesFolder() { formats.registerBasicFormats(); }

    ScratchFolders scratch;
    juce::AudioFormatManager formats;
    const juce::File folder = scratch.getFolder ("recordings");
};

struct RecorderParts
{
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 1 };
    juce::AudioThumbnail thumbnail { 512, formats, cache };
    AudioRecorder recorder { thumbnail };
};
} // namespace

TEST (RecordedTake, TakesAreNamedSndThenSndWithTheFirstFreeNumber)
{
    ScratchFolders scratch;
    const auto folder = scratch.getFolder ("recordings");

    for (auto expected : { "Snd.wav", "Snd(2).wav", "Snd(3).wav" })
    {
        const auto file = nextRecordingFile (folder);
        EXPECT_EQ (file.getFileName(), expected);
        EXPECT_EQ (file.getParentDirectory(), folder);
        file.create();
    }

    // A gap is filled first.
    folder.getChildFile ("Snd(2).wav").deleteFile();
    EXPECT_EQ (nextRecordingFile (folder).getFileName(), "Snd(2).wav");
}

TEST (RecordedTake, TrimmingCutsTheQuietStartAndEndAndFadesSafelyAtAnyLength)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> take;
        int start, length;  // of the kept part, in the take
    };

    const int threeSeconds = 3 * rate;
    // A window is 4410 samples; windows are tested every 2000 samples.
    const Case cases[] = {
        // Nothing is loud: all of it stays, faded in and out.
        { "quiet", takeWithBursts (threeSeconds, {}, 0.01f), 0, threeSeconds },
        // From the last 2000-step window reaching into the burst to two windows
        // past the last window (counted back from the end) that overlaps it.
        { "loud inside", takeWithBursts (threeSeconds, { { 1.0, 2.0 } }), 40000, 87889 + 8820 - 40000 },
        // The end is searched over the whole take, also past 18 s.
        { "loud after 18 s", takeWithBursts (25 * rate, { { 5.0, 6.0 }, { 20.0, 21.0 } }), 218000, 0 },
        { "exactly 10000 samples", constantTake (10000, 0.5f), 0, 10000 },
        { "under 8000 samples", constantTake (5000, 0.5f), 0, 5000 },
        { "shorter than a window", constantTake (100, 0.5f), 0, 100 },
        { "empty", juce::AudioBuffer<float> (1, 0), 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = trimRecording (c.take, rate);
        const int n = result.getNumSamples();

        if (juce::String (c.name) == "loud after 18 s")
        {
            // The second burst (20 s to 21 s) is kept whole, and little after it.
            EXPECT_EQ (c.start, 218000);
            EXPECT_GE (c.start + n, 21 * rate);
            EXPECT_LE (c.start + n, 21 * rate + 3 * 4410);
        }
        else
        {
            ASSERT_EQ (n, c.length);
        }

        if (n == 0)
            continue;

        ASSERT_EQ (result.getNumChannels(), c.take.getNumChannels());

        // Faded in over a fifth (at most 2000 samples), out over the rest (at most 8000).
        const int fadeIn = std::min (2000, n / 5), fadeOut = std::min (8000, n - fadeIn);
        for (int k = 0; k < n; ++k)
        {
            float gain = 1.0f;
            if (k < fadeIn)
                gain = (float) k / (float) fadeIn;
            if (k >= n - fadeOut)
                gain = 1.0f - (float) (k - (n - fadeOut)) / (float) fadeOut;

            ASSERT_FLOAT_EQ (result.getSample (0, k), c.take.getSample (0, c.start + k) * gain) << "at sample " << k;
        }
    }
}

TEST (RecordedTake, TheTrimmedTakeReplacesTheTakeOnlyOnceItIsWrittenAndChecked)
{
    TakesFolder takes;
    auto& formats = takes.formats;
    const auto folder = takes.folder;

    // A loud second within three: trimmed under the same name; a stale copy is replaced.
    const auto take = folder.getChildFile ("Snd(2).wav");
    ASSERT_TRUE (writeWav (take, takeWithBursts (3 * rate, { { 1.0, 2.0 } })));
    ASSERT_TRUE (folder.getChildFile ("Snd(2)STR.wav").replaceWithText ("stale"));

    auto outcome = finishRecordedTake (take, formats);
    EXPECT_EQ (outcome.kind, TakeOutcome::trimmed);
    EXPECT_TRUE (outcome.message.isEmpty());
    EXPECT_EQ (outcome.lengthInSamples, 87889 + 8820 - 40000);
    EXPECT_EQ (readWav (take).getNumSamples(), outcome.lengthInSamples);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no copy is left beside the take";

    // An empty take is removed with a message, never left as a 0-byte file.
    const auto empty = folder.getChildFile ("Snd(3).wav");
    ASSERT_TRUE (writeWav (empty, juce::AudioBuffer<float> (1, 0)));
    outcome = finishRecordedTake (empty, formats);
    EXPECT_EQ (outcome.kind, TakeOutcome::discarded);
    EXPECT_TRUE (outcome.message.isNotEmpty());
    EXPECT_FALSE (empty.exists());
    EXPECT_FALSE (folder.getChildFile ("Snd(3)STR.wav").exists());

    // When the copy cannot be written the take stays as recorded, and says so.
    const auto kept = folder.getChildFile ("Snd(4).wav");
    const auto recorded = takeWithBursts (2 * rate, { { 0.5, 1.0 } });
    ASSERT_TRUE (writeWav (kept, recorded));
    const auto blocker = folder.getChildFile ("Snd(4)STR.wav");
    ASSERT_TRUE (blocker.getChildFile ("inside").create().wasOk()); // a folder in the copy's way
    outcome = finishRecordedTake (kept, formats);
    EXPECT_EQ (outcome.kind, TakeOutcome::keptAsRecorded);
    EXPECT_TRUE (outcome.message.isNotEmpty());
    EXPECT_EQ (readWav (kept).getNumSamples(), recorded.getNumSamples());

    // A missing take: nothing was recorded.
    EXPECT_EQ (finishRecordedTake (folder.getChildFile ("Snd(9).wav"), formats).kind, TakeOutcome::discarded);
}

TEST (RecordedTake, ATakeWhoseHeaderHidesSamplesItHoldsIsKeptWholeAndSaysWhereItIs)
{
    TakesFolder takes;
    auto& formats = takes.formats;
    const auto folder = takes.folder;
    const auto recorded = takeWithBursts (2 * rate, { { 0.5, 1.5 } });

    // As a full copy-on-write disk leaves a take whose header could not be
    // rewritten: the samples on the disk, the header counting none or some.
    for (const juce::int64 claimed : { (juce::int64) 0, (juce::int64) rate })
    {
        SCOPED_TRACE ("the header counts " + juce::String (claimed) + " samples");
        const auto take = folder.getChildFile ("Snd.wav");
        ASSERT_TRUE (writeWav (take, recorded));
        const auto layout = WavLayout::of (take);
        ASSERT_TRUE (layout.headerMatchesFile());
        {
            juce::FileOutputStream out (take);
            ASSERT_TRUE (out.openedOk());
            out.setPosition (layout.dataStart - 4);
            out.writeInt ((int) (claimed * 2));
        }

        juce::MemoryBlock bytes, after;
        ASSERT_TRUE (take.loadFileAsData (bytes));
        const auto outcome = finishRecordedTake (take, formats);

        EXPECT_EQ (outcome.kind, TakeOutcome::keptAsRecorded);
        EXPECT_EQ (outcome.foundLength, recorded.getNumSamples()) << "what the file holds, not what its header says";
        EXPECT_TRUE (outcome.message.contains (take.getFullPathName())) << outcome.message;
        EXPECT_TRUE (take.loadFileAsData (after) && after == bytes) << "the file is left exactly as it was";
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no copy is left beside the take";
    }
}

TEST (RecordedTake, ATrimmedCopyThatDidNotAllReachTheDiskNeverReplacesTheTake)
{
    TakesFolder takes;
    auto& formats = takes.formats;
    const auto folder = takes.folder;

    const auto recorded = takeWithBursts (3 * rate, { { 1.0, 2.0 } });
    const auto take = folder.getChildFile ("Snd.wav");
    ASSERT_TRUE (writeWav (take, recorded));

    // The copy would be this long; the disk takes all of it but its last
    // kilobyte (less than a buffer's worth of a buffered file stream).
    const auto sample = folder.getChildFile ("sample.wav");
    ASSERT_TRUE (writeWav (sample, trimRecording (recorded, rate)));
    const auto copySize = sample.getSize();
    sample.deleteFile();

    TakeOutcome outcome;
    {
        FileSizeLimit almostFull (copySize - 1000);
        outcome = finishRecordedTake (take, formats);
    }

    EXPECT_EQ (outcome.kind, TakeOutcome::keptAsRecorded);
    EXPECT_TRUE (outcome.message.contains ("SndSTR.wav")) << outcome.message;
    EXPECT_EQ (outcome.lengthInSamples, recorded.getNumSamples());
    EXPECT_TRUE (WavLayout::of (take).headerMatchesFile()) << WavLayout::of (take).describe();

    const auto audio = readWav (take);
    ASSERT_EQ (audio.getNumSamples(), recorded.getNumSamples()) << "the take as recorded";
    for (int i = 0; i < audio.getNumSamples(); i += 97)
        ASSERT_NEAR (audio.getSample (0, i), recorded.getSample (0, i), 1.0f / 32768.0f) << "at sample " << i;

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no copy is left beside the take";
}

TEST (AudioRecorder, WithoutADeviceOrAnInputItRefusesToStartAndSaysWhy)
{
    ScratchFolders scratch;
    RecorderParts parts;
    const auto file = scratch.getFolder ("recordings").getChildFile ("Snd.wav");

    auto result = parts.recorder.startRecording (file);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("device"));
    EXPECT_FALSE (parts.recorder.isWriting());
    EXPECT_FALSE (file.exists());

    DescribedDevice noInput (rate, 0);
    parts.recorder.audioDeviceAboutToStart (&noInput);
    result = parts.recorder.startRecording (file);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("input"));
    EXPECT_FALSE (file.exists());

    DescribedDevice device (rate, 1);
    parts.recorder.audioDeviceAboutToStart (&device);
    result = parts.recorder.startRecording (scratch.getFolder ("recordings").getChildFile ("no such folder/Snd.wav"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("no such folder"));

    // Once the device stops, recording cannot start either.
    parts.recorder.audioDeviceStopped();
    EXPECT_TRUE (parts.recorder.startRecording (file).failed());
}

TEST (AudioRecorder, RecordsTheInputIntoAMonoWavFileAndTheThumbnailAndPlaysSilence)
{
    ScratchFolders scratch;
    RecorderParts parts;
    DescribedDevice device (rate, 2);
    parts.recorder.audioDeviceAboutToStart (&device);

    const auto file = scratch.getFolder ("recordings").getChildFile ("Snd.wav");
    ASSERT_TRUE (file.replaceWithText ("an older take"));
    ASSERT_TRUE (parts.recorder.startRecording (file).wasOk());

    // Blocks on this thread: the FIFO holds them all.
    std::vector<float> in (1000), out (1000, 1.0f);
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 1000; ++i)
            in[(size_t) i] = InputThread::valueOf (block * 1000 + i);
        const float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { out.data() };
        parts.recorder.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 1, 1000, {});
    }

    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (out.data(), 1000), 0.0f);
    EXPECT_EQ (juce::FloatVectorOperations::findMinimum (out.data(), 1000), 0.0f);
    parts.recorder.stop();

    EXPECT_EQ (parts.recorder.getSamplesRecorded(), 20000);
    EXPECT_EQ (parts.recorder.getSamplesLost(), 0);
    // The thumbnail counts whole blocks of 512 samples.
    EXPECT_NEAR (parts.thumbnail.getTotalLength(), 20480.0 / rate, 1e-6);

    const auto audio = readWav (file);
    ASSERT_EQ (audio.getNumChannels(), 1);
    ASSERT_EQ (audio.getNumSamples(), 20000);
    for (int i = 0; i < 20000; ++i)
        ASSERT_FLOAT_EQ (audio.getSample (0, i), InputThread::valueOf (i)) << "at sample " << i;
}

TEST (AudioRecorder, ATakeOntoAFullDiskKeepsTheWholeSamplesWrittenCountedInItsHeaderAndSaysSoAtOnce)
{
    ScratchFolders scratch;
    std::unique_ptr<RecorderParts> made;
    const auto threads = ThreadHold::threadsStartedBy ([&made] { made = std::make_unique<RecorderParts>(); });
    auto& parts = *made;
    DescribedDevice device (rate, 1);
    parts.recorder.audioDeviceAboutToStart (&device);

    std::atomic<int> told { 0 };
    parts.recorder.onWriteFailure = [&told] { ++told; };

    const auto file = scratch.getFolder ("recordings").getChildFile ("Snd.wav");
    const int blocks = 40, total = blocks * InputThread::blockSize;
    {
        // Part of the take fits, cut at an odd byte; all of it fits in the
        // FIFO, so none is lost to a writer that falls behind.
        FileSizeLimit almostFull (44 + 30001);
        ASSERT_TRUE (parts.recorder.startRecording (file).wasOk());
        InputThread input (parts.recorder, blocks);
        input.waitUntilDone();

        // Told while the take runs, not only when it stops.
        ASSERT_TRUE (MessagePump::until ([&told] { return told.load() > 0; })) << "the failure is announced";
        EXPECT_EQ (parts.recorder.getWriteFailure(), "File too large");

        // Until the take is stopped more comes in, three FIFOs' worth while
        // the writer stands still (as it may while the disk frees its room):
        // recorded, and not lost to a disk that fell behind.
        ThreadHold held (2000);
        ASSERT_TRUE (held.hold (threads));
        InputThread more (parts.recorder, blocks * 5);
        more.waitUntilDone();
        parts.recorder.stop();
    }

    EXPECT_EQ (told.load(), 1);
    EXPECT_EQ (parts.recorder.getSamplesRecorded(), total * 6);
    EXPECT_EQ (parts.recorder.getSamplesLost(), 0);

    // The file holds whole samples, as many as its header counts, each as it came.
    const auto layout = WavLayout::of (file);
    EXPECT_TRUE (layout.headerMatchesFile()) << layout.describe();
    const auto audio = readWav (file);
    EXPECT_GT (audio.getNumSamples(), 0);
    EXPECT_LT (audio.getNumSamples(), 15001);
    EXPECT_EQ ((juce::int64) audio.getNumSamples() * 2, layout.dataSize);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (audio.getSample (0, i), InputThread::valueOf (i)) << "at sample " << i;

    // The next take starts with a clean slate.
    ASSERT_TRUE (parts.recorder.startRecording (scratch.getFolder ("recordings").getChildFile ("Snd(2).wav")).wasOk());
    EXPECT_TRUE (parts.recorder.getWriteFailure().isEmpty());
    parts.recorder.stop();
}

TEST (AudioRecorder, ASlowDiskNeverHoldsUpTheAudioThreadAndEveryLostSampleIsCounted)
{
    RecorderParts parts;
    DescribedDevice device (rate, 1);
    parts.recorder.audioDeviceAboutToStart (&device);

    juce::MemoryBlock written;
    std::atomic<bool> held { false };
    juce::WaitableEvent released;
    ASSERT_TRUE (parts.recorder.startRecording (std::make_unique<HeldDisk> (written, held, released)).wasOk());
    held = true; // after the file's header

    // The disk does not move while 200 blocks (three FIFOs' worth) arrive: every
    // callback returns, and what did not fit is counted as lost.
    const int blocks = 200, total = blocks * InputThread::blockSize;
    {
        InputThread input (parts.recorder, blocks);
        input.waitUntilDone();
    }
    EXPECT_GT (parts.recorder.getSamplesLost(), 0);
    EXPECT_EQ (parts.recorder.getSamplesRecorded() + parts.recorder.getSamplesLost(), total);
    EXPECT_LE (parts.recorder.getSamplesRecorded(), AudioRecorder::fifoSamples);

    // Stopping flushes to the held disk; the audio thread keeps running meanwhile.
    const auto recorded = parts.recorder.getSamplesRecorded();
    InputThread input (parts.recorder, -1);
    std::thread stopper ([&] { parts.recorder.stop(); });
    ASSERT_TRUE (MessagePump::until ([&] { return parts.recorder.isWriting() == false && input.blocksSent.load() > 50; }, 20000));
    const int sentWhileFlushing = input.blocksSent.load();
    ASSERT_TRUE (MessagePump::until ([&] { return input.blocksSent.load() > sentWhileFlushing + 50; }, 20000))
        << "the audio thread waited for the disk";

    held = false;
    released.signal();
    stopper.join();
    input.join();

    // The file holds exactly the samples that were not lost, in order.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (written, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, recorded);
    juce::AudioBuffer<float> audio (1, (int) recorded);
    reader->read (&audio, 0, (int) recorded, 0, true, false);
    for (int i = 0; i < (int) recorded; ++i)
        ASSERT_FLOAT_EQ (audio.getSample (0, i), InputThread::valueOf (i)) << "at sample " << i;
}

TEST (AudioRecorder, TheRecorderAndItsWaveformEndWhileTheirThreadsWaitLongForAProcessor)
{
    // Each one's thread held longer than the framework's stop would wait for
    // it (two seconds for the waveform's cache, four for the writer) before
    // it kills the thread: a thread killed so may leave the take half-written,
    // or end the whole program as it unwinds.
    const auto endsWhileHeld = [] (const char* what, std::function<std::shared_ptr<void>()> make, int milliseconds)
    {
        SCOPED_TRACE (what);
        std::shared_ptr<void> owner;
        const auto threads = ThreadHold::threadsStartedBy ([&] { owner = make(); });
        ASSERT_EQ (threads.size(), 1u);

        ThreadHold held (milliseconds);
        ASSERT_TRUE (held.hold (threads));
        owner.reset();
        EXPECT_EQ (held.getThreadsKilled(), 0);
        EXPECT_TRUE (ThreadHold::waitUntilEnded (threads));
    };

    endsWhileHeld ("the waveform", [] { return std::make_shared<RecordingThumbnail>(); }, 2500);

    RecordingThumbnail waveform;
    endsWhileHeld ("the recorder", [&] { return std::make_shared<AudioRecorder> (waveform.getAudioThumbnail()); }, 4500);
}
