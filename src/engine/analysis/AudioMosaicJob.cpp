/*
 * Turns a sound file into the segments, pitch envelope and MIDI range of an AudioMosaic, on a
 * thread-pool thread. runJob() drives the rest: loadSample() fills the analysed buffer,
 * analyseFrames() cuts it up, two passes settle the frame kinds, and buildSegments() groups the
 * frames before the pitch steps run. Later steps read what earlier ones left in the mosaic or the
 * frame vector, so their order is fixed. The mosaic's state records how far the work has come. A
 * stop cuts the longer steps short, and runJob() then clears what was half built.
 */
#include "engine/analysis/AudioMosaicJob.h"
#include "engine/analysis/AudioFeatures.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/DeliveredSound.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int resampleChunk = 1 << 16;
constexpr int framesBetweenStopChecks = 64;

// MIDI note number of a frequency: 440 Hz gives 69, 880 Hz gives 81. The frequency must be above
// 0.
double midicsOf (double hz)
{
    return 12.0 * std::log2 (hz / 440.0) + 69.0;
}

/** Bytes the analysis of a sound holds at its peak: the file-rate copy while
    loading, then the analysed buffer with the frames and their copies in the
    segments. */
double peakBytesFor (double fileSamples, double analysedSamples, int channels)
{
    return (double) channels * sizeof (float) * (fileSamples + 3.0 * analysedSamples);
}
} // namespace

AudioMosaicJob::AudioMosaicJob (AudioMosaic* mosaicToFill, juce::AudioFormatReader* readerToUse,
                                std::shared_ptr<AudioMosaicJobLink> sharedLink)
    : juce::ThreadPoolJob ("Analysis"),
      mosaic (mosaicToFill),
      reader (readerToUse),
      link (std::move (sharedLink))
{
}

AudioMosaicJob::~AudioMosaicJob()
{
    if (link != nullptr)
    {
        // The flag changes under the lock, so another thread that holds the lock and reads true
        // knows the job exists until it lets go.
        const juce::ScopedLock sl (link->lock);
        link->jobExists = false;
    }
}

juce::ThreadPoolJob::JobStatus AudioMosaicJob::runJob()
{
    if (mosaic == nullptr)
        return jobHasFinished;

    auto& state = mosaic->state;

    try
    {
        // Only an idle sample is loaded; one that was stopped during its analysis goes straight on
        // to the frames.
        if (state.load() == AudioMosaic::idle)
        {
            state.exchange (AudioMosaic::loading);

            if (! loadSample())
            {
                // loadSample() returns false both for a stop and for a failure, so the stop
                // request decides which of the two it was.
                if (stopRequested())
                {
                    // Interrupted, not failed: a later run starts the load again.
                    mosaic->analysedBuffer.setSize (0, 0);
                    state.exchange (AudioMosaic::idle);
                    return jobNeedsRunningAgain;
                }

                mosaic->analysedBuffer.setSize (0, 0);
                state.exchange (AudioMosaic::failed);
                mosaic->sendChangeMessage();
                return jobHasFinished;
            }

            state.exchange (AudioMosaic::loaded);
        }

        if (stopRequested() || state.load() != AudioMosaic::loaded)
            return jobNeedsRunningAgain;

        auto frames = analyseFrames();

        if (stopRequested())
        {
            abandonAnalysis();
            return jobNeedsRunningAgain;
        }

        // Smoothing has to come before the onsets: an onset can be a single frame, and smoothing
        // would overwrite such a short run.
        smoothFrameKinds (frames);
        markOnsets (frames);
        buildSegments (frames);
        frames.clear();
        frames.shrink_to_fit();

        if (! trackSegmentPitches())
        {
            abandonAnalysis();
            return jobNeedsRunningAgain;
        }

        buildPitchEnvelope();
        mosaic->midiRange = computeMidiRange();

        // The state changes only once segments, envelope and range are complete, so whoever sees
        // analysed finds all three filled.
        state.exchange (AudioMosaic::analysed);
        mosaic->sendChangeMessage();
        return jobHasFinished;
    }
    catch (const std::exception&)
    {
        // Out of memory (or a failure inside the tracker): give up on this sound,
        // keep the program running.
        abandonAnalysis();
        mosaic->analysedBuffer.setSize (0, 0);
        state.exchange (AudioMosaic::failed);
        mosaic->sendChangeMessage();
        return jobHasFinished;
    }
}

// Empties the results for the next run. buildSegments() appends, so segments left behind would mix
// with the new ones.
void AudioMosaicJob::abandonAnalysis()
{
    mosaic->segments.clear();
    mosaic->pitchEnvelope.clear();
    mosaic->midiRange = {};
}

//==============================================================================
bool AudioMosaicJob::loadSample()
{
    if (reader == nullptr || mosaic == nullptr)
        return false;

    const auto channels = mosaic->numChannels;
    const auto fileRate = mosaic->fileSampleRate;
    const auto rate = mosaic->sampleRate;

    // A corrupt header can claim anything: no channels, no rate, absurd lengths.
    if (channels <= 0 || ! (std::isfinite (fileRate) && fileRate > 0.0))
        return false;

    const double ratio = fileRate / rate;

    // Refuse a sound that would take more than half the machine's memory
    // rather than have the system run out of it part-way. The header's length
    // is not trusted for this: the sound is read for what it really holds.
    const auto memoryBytes = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;
    // Half the memory is divided by the cost of one file frame. With ratio 2 and two channels that
    // is 2 * 4 * (1 + 3 * 0.5) = 20 bytes, so 8 GiB allows 214748364 frames.
    const auto mostFrames = memoryBytes > 0.0 ? (juce::int64) (memoryBytes * 0.5 / peakBytesFor (1.0, 1.0 / ratio, channels))
                                              : std::numeric_limits<juce::int64>::max();

    juce::AudioBuffer<float> fileAudio;
    const auto delivered = DeliveredSound::read (*reader, fileAudio, juce::jmin (reader->lengthInSamples, mostFrames + 1),
                                                 [this] { return stopRequested(); });

    // Stopped, a file that holds no sound, or one too large to analyse.
    if (delivered <= 0 || delivered > mostFrames)
        return false;

    const int n = (int) delivered;
    const double analysedLength = (double) n / ratio + 1.0;

    // The margin of two hops keeps the int frame positions in analyseFrames() from overflowing
    // near the end. The negated test also turns away NaN.
    if (! (analysedLength < (double) (std::numeric_limits<int>::max() - 2 * hopSize)))
        return false;

    const int length = (int) analysedLength;
    mosaic->lengthInSamples.store (delivered);

    auto& analysed = mosaic->analysedBuffer;
    analysed.setSize (channels, length);

    for (int channel = 0; channel < channels; ++channel)
    {
        // The interpolator carries its last input samples from chunk to chunk, so each channel
        // needs a fresh one for all its chunks.
        juce::LagrangeInterpolator interpolator;
        const auto* input = fileAudio.getReadPointer (channel);
        auto* output = analysed.getWritePointer (channel);
        int used = 0;
        const float zero = 0.0f;

        for (int done = 0; done < length; done += resampleChunk)
        {
            if (stopRequested())
                return false;

            const int count = juce::jmin (resampleChunk, length - done);
            const int available = (n + 1) - used;

            // process() returns how many input samples it took, which moves the read position.
            // Once the input is used up, silence fills the remaining output.
            if (available > 0)
                used += interpolator.process (ratio, input + used, output + done, count, available, 0);
            else
                interpolator.process (ratio, &zero, output + done, count, 1, 0);
        }
    }

    return true;
}

//==============================================================================
std::vector<AnalysisFrame> AudioMosaicJob::analyseFrames()
{
    std::vector<AnalysisFrame> frames;

    if (mosaic == nullptr)
        return frames;

    const auto& buffer = mosaic->analysedBuffer;
    const int length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    frames.reserve ((size_t) (juce::jmax (0, length - 1) / hopSize + 2));

    // Starts one hop early, so the first frame holds only zeros. A sound of 1500 samples gives
    // frames at -1024, 0 and 1024, the last with 476 samples copied and zeros after them.
    for (juce::int64 start = -hopSize; start < length; start += hopSize)
    {
        if (frames.size() % framesBetweenStopChecks == 0 && stopRequested())
            break;

        AnalysisFrame frame;
        frame.audio.setSize (channels, frameLength);
        frame.audio.clear();
        frame.startSample = (int) start;
        frame.endSample = (int) start + frameLength - 1;

        const auto first = juce::jmax<juce::int64> (start, 0);
        const auto last = juce::jmin<juce::int64> (start + frameLength, length);

        if (last > first)
            for (int channel = 0; channel < channels; ++channel)
                frame.audio.copyFrom (channel, (int) (first - start), buffer, channel, (int) first, (int) (last - first));

        computeFrameFeatures (frame);
        frames.push_back (std::move (frame));
    }

    return frames;
}

void AudioMosaicJob::computeFrameFeatures (AnalysisFrame& frame) const
{
    frame.energy = computeWindowedEnergy (frame.audio);
    frame.zeroCrossingRate = computeZeroCrossingRate (frame.audio);
    frame.rms = computeMeanRms (frame.audio);

    // The level is tested first, so a quiet frame is silent whatever its other values. With rms
    // 0.2 and energy 0.3, a zero-crossing rate of 0.05 makes a frame tonal and one of 0.2 makes it
    // noisy.
    if (frame.rms < 0.01)
        frame.kind = FrameKind::silent;
    else if (frame.energy > 0.1 && frame.zeroCrossingRate < 0.15)
        frame.kind = FrameKind::tonal;
    else
        frame.kind = FrameKind::noisy;
}

// Works in place and judges a run only when the kind changes, so a short run at the very end
// stays. Frame 0 is never overwritten and is the reference until some run reaches its fifth frame.
// Example: frames 0 to 4 silent, 5 and 6 tonal, silent from 7 on. At i = 7 the run is 2 long, so
// frames 5 and 6 become silent like frame 0.
void AudioMosaicJob::smoothFrameKinds (std::vector<AnalysisFrame>& frames) const
{
    const int n = (int) frames.size();
    if (n < 2)
        return;

    int run = 1;
    int reference = 0;

    for (int i = 2; i < n; ++i)
    {
        if (frames[(size_t) i].kind == frames[(size_t) i - 1].kind)
        {
            if (++run > minRunLength)
                reference = i;
        }
        else
        {
            if (i >= minRunLength - 1 && run < minRunLength)
                for (int j = i - run; j < i; ++j)
                    frames[(size_t) j].kind = frames[(size_t) reference].kind;

            run = 1;
        }
    }
}

// Levels of 0.1, 0.3, 0.2 and 0.4 in one noisy stretch give onset, onset, noisy, noisy: the first
// frame that is not louder ends the onset.
void AudioMosaicJob::markOnsets (std::vector<AnalysisFrame>& frames) const
{
    const size_t n = frames.size();
    size_t i = 0;

    while (i < n)
    {
        if (frames[i].kind != FrameKind::noisy)
        {
            ++i;
            continue;
        }

        frames[i].kind = FrameKind::onset;

        while (i + 1 < n && frames[i + 1].kind == FrameKind::noisy && frames[i + 1].rms > frames[i].rms)
            frames[++i].kind = FrameKind::onset;

        ++i;

        // Skips the rest of the stretch, so a later rise in level cannot begin a second onset
        // inside it.
        while (i < n && frames[i].kind == FrameKind::noisy)
            ++i;
    }
}

void AudioMosaicJob::buildSegments (const std::vector<AnalysisFrame>& frames)
{
    if (mosaic == nullptr || frames.empty())
        return;

    auto& segments = mosaic->segments;
    const int channels = mosaic->numChannels;
    const int rate = (int) mosaic->sampleRate;

    // Kind and start come from the segment's first frame; the end is set when the run closes. The
    // array owns the segment.
    auto startSegment = [&] (const AnalysisFrame& frame)
    {
        auto* segment = segments.add (std::make_unique<AudioMosaic::Segment> (channels, rate));
        segment->setKind (frame.kind);
        segment->setStartSample (frame.startSample);
        segment->addFrame (frame);
        return segment;
    };

    auto* current = startSegment (frames.front());
    current->setEndSample (frames.front().endSample);

    const size_t n = frames.size();

    for (size_t i = 1; i < n; ++i)
    {
        const auto& frame = frames[i];

        // Tested before the kind, so the last frame never opens a segment. Silent, silent, tonal,
        // tonal, noisy gives two segments: frames 0 and 1, then 2 to 4.
        if (i == n - 1)
        {
            current->setEndSample (frame.endSample);
            current->addFrame (frame);
        }
        else if (frame.kind != current->getKind())
        {
            current->setEndSample (frames[i - 1].endSample);
            current = startSegment (frame);
        }
        else
        {
            current->addFrame (frame);
        }
    }
}

bool AudioMosaicJob::trackSegmentPitches()
{
    auto& segments = mosaic->segments;
    const std::function<bool()> shouldStop = [this] { return stopRequested(); };

    // Every segment is tracked before the second loop begins, because that loop takes mean
    // frequencies from other segments.
    for (auto* segment : segments)
        if (! segment->trackPitch (hopSize, shouldStop))
            return false;

    for (auto* segment : segments)
    {
        if (segment->getFrame (0).kind == FrameKind::tonal)
            continue;

        const auto reference = mosaic->findReferenceSegment (segment->getStartSample());
        const auto frequency = segments.getUnchecked (reference)->getMeanFrequency();
        segment->addConstantPitchPoints (hopSize, (int) frequency);
    }

    return ! stopRequested();
}

void AudioMosaicJob::buildPitchEnvelope()
{
    buildPitchEnvelope (mosaic->segments, mosaic->pitchEnvelope);
}

void AudioMosaicJob::buildPitchEnvelope (const juce::OwnedArray<AudioMosaic::Segment>& segments,
                                         Envelope<int, double>& envelope)
{
    envelope.clear();

    if (segments.isEmpty())
        return;

    // The mean of the first tonal segment from k on, or of the last segment.
    auto meanFromSegment = [&segments] (int k)
    {
        for (int i = k; i < segments.size(); ++i)
            if (segments.getUnchecked (i)->getKind() == FrameKind::tonal)
                return (double) segments.getUnchecked (i)->getMeanFrequency();

        return (double) segments.getLast()->getMeanFrequency();
    };

    double fallback = -1.0;

    for (int k = 0; k < segments.size(); ++k)
    {
        const auto* segment = segments.getUnchecked (k);

        if (segment->getKind() != FrameKind::tonal)
            fallback = meanFromSegment (k);

        // Starts anew in each segment, so a trusted frequency is not carried into the next one.
        double last = -1.0;

        for (auto& point : segment->getPitchTrack())
        {
            // An offset of 2048 in a segment starting at 10240 lands at 12288. The first segment
            // starts at -1024, so x can be negative.
            const int x = (int) point.offset + segment->getStartSample();
            const float f = point.frequency;

            // The tracked frequency goes in as found (not cut to whole hertz, which
            // would leave low sounds up to a third of a semitone flat); what lies
            // at the limits of the tracked range, in whole hertz, is not trusted.
            const int wholeHertz = (int) f;

            // With a fallback of 300, a track of 50, 220.5 and 2000 goes in as 300, 220.5 and
            // 220.5. A value of 50.7 counts as a limit, 51.2 does not.
            if (wholeHertz == 50 || wholeHertz == 2000)
            {
                // A clamped or default value: the segment's latest trusted frequency,
                // else the fallback (worked out here when none was set yet, so
                // that no value of 0 or less ever enters the envelope).
                if (last <= 0.0 && fallback <= 0.0)
                    fallback = meanFromSegment (k);

                envelope.addPoint (x, last > 0.0 ? last : fallback);
            }
            else
            {
                envelope.addPoint (x, (double) f);
                last = f;
            }
        }
    }
}

juce::Range<double> AudioMosaicJob::computeMidiRange() const
{
    const auto values = mosaic->pitchEnvelope.getValueRange();

    // Every value is a positive frequency; an empty envelope stands for the lowest pitch.
    const double lowest = values.getStart() > 0.0 ? values.getStart() : 50.0;
    const double highest = values.getEnd() > 0.0 ? values.getEnd() : lowest;

    double lo = midicsOf (lowest);
    double hi = juce::jmax (midicsOf (highest), lo);

    // Widens both sides equally: an envelope at 440 Hz throughout gives 69 to 69, so h is 1.5 and
    // the range becomes 67.5 to 70.5.
    if (hi - lo < 3.0)
    {
        const double h = (3.0 - (hi - lo)) * 0.5;
        lo -= h;
        hi = juce::jmax (hi + h, lo);
    }

    return { lo, hi };
}
