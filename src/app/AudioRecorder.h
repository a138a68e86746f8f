#pragma once

#include "engine/RenderFence.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/**
    Records the audio input into a mono 16-bit WAV file, feeding a thumbnail as
    the take grows.

    Threads: the message thread makes and deletes the recorder and calls
    startRecording and stop. The audio device's thread calls the device
    callbacks; the callback only hands the first input channel to the threaded
    writer's FIFO (32768 samples) and never waits: it reads the current writer
    under a RenderFence, and stop() takes the writer away, waits for the fence
    (at most the one block in progress) and only then flushes and closes it. The
    writer thread "Audio Recorder Thread" writes the FIFO to the file and feeds
    the thumbnail. When the disk falls behind and the FIFO is full, a block is
    dropped and counted in getSamplesLost(), never waited for.

    A take recorded into a file is written straight through to it: when a
    write fails (the disk is full, a file-size limit is met) the file keeps
    every whole sample written before it, its header counts exactly those
    (on a copy-on-write disk too, thanks to the room the file keeps in hand),
    and nothing more is added. The failure is kept for getWriteFailure() and
    announced through onWriteFailure on the thread that wrote: the writer
    thread, or the one calling stop() while the FIFO's last samples go out.
*/
class AudioRecorder : public juce::AudioIODeviceCallback
{
public:
    /** The thumbnail gets the take's samples as they are written. */
    explicit AudioRecorder (juce::AudioThumbnail& thumbnail);
    ~AudioRecorder() override;

    /** Ends any take, then starts a new one in the file (replacing it). Fails,
        with the reason, when no audio device runs, when it has no input, or when
        the file cannot be written. */
    juce::Result startRecording (const juce::File& file);

    /** The same into a stream, which the recorder then owns. */
    juce::Result startRecording (std::unique_ptr<juce::OutputStream> stream);

    /** Ends the take: the samples still in the FIFO are written and the file closed. */
    void stop();

    bool isWriting() const noexcept { return writer.load() != nullptr; }

    /** Samples the input gave the take since it started, but for those lost
        to a disk that fell behind; once the file has failed they no longer
        go to the writer, and are not lost either. */
    juce::int64 getSamplesRecorded() const noexcept { return samplesWritten.load(); }

    /** Samples dropped since the take started because the disk fell behind. */
    juce::int64 getSamplesLost() const noexcept { return samplesLost.load(); }

    /** Why writing the take's file failed; empty while all it was given has
        reached the file. Any thread. */
    juce::String getWriteFailure() const;

    /** Called once a take's file could not be written, on the thread that
        wrote (never the audio thread): set it before the take starts, and
        hand what it does to the message thread. */
    std::function<void()> onWriteFailure;

    double getSampleRate() const noexcept { return sampleRate.load(); }

    static constexpr int fifoSamples = 32768;

    /** The disk space a take's file keeps in hand until its disk is full, so
        that its header can then still be rewritten (see WriteThroughFileStream):
        one block suffices; this is ample for the file system's own records. */
    static constexpr juce::int64 roomForTheHeader = 256 * 1024;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

private:
    using ThreadedWriter = juce::AudioFormatWriter::ThreadedWriter;

    juce::Result checkDevice() const;
    void writeFailed (const juce::String& reason);
    void write (ThreadedWriter&, const float* samples, int numSamples) noexcept;

    juce::AudioThumbnail& thumbnail;
    juce::TimeSliceThread writerThread { "Audio Recorder Thread" };
    std::atomic<ThreadedWriter*> writer { nullptr };
    RenderFence writerFence;
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> inputChannels { 0 };
    static constexpr int channelCount = 1;
    std::atomic<juce::int64> samplesWritten { 0 }, samplesLost { 0 };
    std::atomic<bool> fileFailed { false };

    juce::CriticalSection failureLock;
    juce::String writeFailure;

    // What a device without an input channel records.
    std::array<float, 512> silence {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
