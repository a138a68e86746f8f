#include "app/AudioRecorder.h"

#include "model/WriteThroughFileStream.h"

AudioRecorder::AudioRecorder (juce::AudioThumbnail& thumbnailToFeed)
    : thumbnail (thumbnailToFeed)
{
    writerThread.startThread();
}

AudioRecorder::~AudioRecorder()
{
    stop();
    // Waited for however long it takes: the framework kills a thread that
    // outlives a time limit, which a busy machine can make happen, and a
    // killed writer may leave a file half-written or end the program.
    writerThread.stopThread (-1);
}

juce::Result AudioRecorder::startRecording (const juce::File& file)
{
    stop();

    // Checked before the file is touched, so that a failed start leaves it alone.
    if (auto device = checkDevice(); device.failed())
        return device;

    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail (TRANS ("Could not replace the file:") + "\n" + file.getFullPathName());

    // Unbuffered: the WAV writer counts a block as written once the stream
    // says so, and its header must never claim what the disk refused. The
    // room kept in hand lets the header be brought up to date on a full
    // copy-on-write disk too.
    auto stream = std::make_unique<WriteThroughFileStream> (file, roomForTheHeader);

    if (! stream->openedOk())
        return juce::Result::fail (TRANS ("Could not create the file:") + "\n" + file.getFullPathName() + "\n"
                                   + stream->getStatus().getErrorMessage());

    stream->onFailure = [this] (const juce::String& reason) { writeFailed (reason); };
    return startRecording (std::move (stream));
}

juce::Result AudioRecorder::startRecording (std::unique_ptr<juce::OutputStream> stream)
{
    stop();

    if (auto device = checkDevice(); device.failed())
        return device;

    const double rate = sampleRate.load();
    jassert (stream != nullptr);

    {
        const juce::ScopedLock lock (failureLock);
        writeFailure.clear();
    }

    fileFailed = false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> fileWriter (wav.createWriterFor (stream.get(), rate, (unsigned int) channelCount,
                                                                              16, {}, 0));

    if (fileWriter == nullptr)
        return juce::Result::fail (TRANS ("Could not write a WAV file at this sample rate."));

    stream.release(); // now the writer's

    auto threaded = std::make_unique<ThreadedWriter> (fileWriter.release(), writerThread, fifoSamples);
    threaded->setDataReceiver (&thumbnail);
    samplesWritten = 0;
    samplesLost = 0;
    writer.store (threaded.release());
    return juce::Result::ok();
}

juce::Result AudioRecorder::checkDevice() const
{
    if (sampleRate.load() <= 0.0)
        return juce::Result::fail (TRANS ("No audio device is running, so nothing can be recorded. Choose an audio device in the settings."));

    if (inputChannels.load() <= 0)
        return juce::Result::fail (TRANS ("The audio device has no input, so nothing can be recorded. Choose an input in the settings."));

    return juce::Result::ok();
}

juce::String AudioRecorder::getWriteFailure() const
{
    const juce::ScopedLock lock (failureLock);
    return writeFailure;
}

void AudioRecorder::writeFailed (const juce::String& reason)
{
    {
        const juce::ScopedLock lock (failureLock);
        writeFailure = reason;
    }

    fileFailed = true;

    if (onWriteFailure != nullptr)
        onWriteFailure();
}

void AudioRecorder::stop()
{
    std::unique_ptr<ThreadedWriter> finished (writer.exchange (nullptr));

    if (finished == nullptr)
        return;

    // After this no audio block still holds the writer; the flush below is ours alone.
    writerFence.synchronise();
    finished.reset();
}

void AudioRecorder::write (ThreadedWriter& threaded, const float* samples, int numSamples) noexcept
{
    const float* channels[] = { samples };

    if (threaded.write (channels, numSamples))
        samplesWritten += numSamples;
    else
        samplesLost += numSamples;
}

void AudioRecorder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    {
        const RenderFence::ScopedRead read (writerFence);

        if (auto* threaded = writer.load())
        {
            // Nothing more reaches a file that failed: what comes now was
            // recorded, and was not lost to a disk that fell behind (the
            // writer may well stand still while the disk frees its room).
            if (fileFailed.load())
                samplesWritten += numSamples;
            else if (numInputChannels > 0 && inputChannelData[0] != nullptr)
            {
                write (*threaded, inputChannelData[0], numSamples);
            }
            else
            {
                for (int done = 0; done < numSamples;)
                {
                    const int n = juce::jmin (numSamples - done, (int) silence.size());
                    write (*threaded, silence.data(), n);
                    done += n;
                }
            }
        }
    }

    // The recorder adds silence to what the device plays.
    for (int i = 0; i < numOutputChannels; ++i)
        if (outputChannelData[i] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
}

void AudioRecorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    inputChannels = device != nullptr ? device->getActiveInputChannels().countNumberOfSetBits() : 0;
    sampleRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

void AudioRecorder::audioDeviceStopped()
{
    sampleRate = 0.0;
}
