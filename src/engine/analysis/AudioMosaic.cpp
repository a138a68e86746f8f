/*
 * Keeps one sound's analysis and cuts grains from it. The constructor records the file's details
 * and queues the job; until the state reads analysed, the renderers return cleared grains and the
 * pitch curve is empty. Segments gather classified frames and turn tracker estimates into pitch
 * points, repairing octave slips and jumps on the way. To render, a relative position becomes a
 * sample index, the source frequency there and the wanted pitch give a resampling ratio, and the
 * window start is moved to a zero crossing. Each renderer returns how many samples of the grain
 * are valid, which can be fewer than the buffer holds.
 */
#include "engine/analysis/AudioMosaic.h"
#include "engine/analysis/AudioMosaicJob.h"
#include "model/QltAssetManager.h"

#include <cmath>

namespace
{
// The lower limit also stands for a missing pitch: an empty track's mean, a non-tonal frame and an
// unvoiced -1 come out as 50 Hz.
constexpr float lowestTrackedFrequency = 50.0f;
constexpr float highestTrackedFrequency = 2000.0f;
constexpr int trackerBlockSize = 2048;

bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0;
}

/** Resamples with the 5-point Lagrange interpolator from a fresh state, reading
    zeros past the end of the input. */
void resampleInto (const float* input, int numInputAvailable, float* output, int numOutputs, double ratio) noexcept
{
    // The interpolator carries history and a fractional read position from call to call. A new one
    // per call lets the two channels of a grain start from the same state and stay aligned.
    juce::LagrangeInterpolator interpolator;

    if (numInputAvailable > 0)
    {
        interpolator.process (ratio, input, output, numOutputs, numInputAvailable, 0);
    }
    else
    {
        // With nothing to read, one zero sample serves as the input, so the output is still
        // written in full, as silence, and the input pointer is never touched.
        const float zero = 0.0f;
        interpolator.process (ratio, &zero, output, numOutputs, 1, 0);
    }
}
} // namespace

//==============================================================================
AudioMosaic::Segment::Segment (int channels, int rate)
    : numChannels (channels),
      tracker ((float) rate)
{
}

void AudioMosaic::Segment::addFrame (const AnalysisFrame& frame)
{
    frames.push_back (frame);
}

float AudioMosaic::Segment::getMeanFrequency() const
{
    if (pitchTrack.empty())
        return lowestTrackedFrequency;

    float sum = 0.0f;
    for (auto& point : pitchTrack)
        sum += point.frequency;

    const float mean = sum / (float) pitchTrack.size();

    // This test comes before the clamp because NaN fails every comparison and would pass through
    // jlimit unchanged.
    if (! std::isfinite (mean))
        return lowestTrackedFrequency;

    return juce::jlimit (lowestTrackedFrequency, highestTrackedFrequency, mean);
}

std::vector<float> AudioMosaic::Segment::runPitchTracker (const std::vector<float>& samples, int hop, int minimum,
                                                          const std::function<bool()>& shouldStop)
{
    // Input and read position outlive the call: samples left over from one call are tracked
    // together with those of the next. trackerOutput likewise grows over all calls, while the
    // returned vector holds only this call's values.
    trackerInput.insert (trackerInput.end(), samples.begin(), samples.end());

    // Signed arithmetic matters: a hop longer than what is left moves the read position past the
    // end, and the negative remainder then ends the loop instead of wrapping to a huge count.
    auto remaining = [this] { return (juce::int64) trackerInput.size() - readPosition; };

    if (remaining() <= minimum)
    {
        trackerOutput.push_back (-1.0f);
        return { -1.0f };
    }

    std::vector<float> found;
    std::vector<float> block ((size_t) trackerBlockSize, 0.0f);

    // The check above guarantees a first block. With 3000 samples, hop 1024 and minimum 1024,
    // blocks start at 0 and at 1024; the second has 1976 samples and 72 zeros. Then 952 are left,
    // which is not more than the minimum, so two values are found.
    do
    {
        if (shouldStop && shouldStop())
            break;

        const auto available = juce::jmin ((juce::int64) trackerBlockSize, remaining());
        std::copy (trackerInput.begin() + readPosition, trackerInput.begin() + readPosition + available, block.begin());
        std::fill (block.begin() + available, block.end(), 0.0f);

        const float* channels[] = { block.data() };
        const auto features = tracker.process (channels, Vamp::RealTime::frame2RealTime (readPosition, 1));
        readPosition += hop;

        float frequency = -1.0f;
        const auto output = features.find (0);

        // The tracker's output 0 is read as a pair: the first feature lists candidate frequencies,
        // the second their probabilities at the same indices. The most probable candidate wins,
        // the earlier one on a tie.
        if (output != features.end() && output->second.size() >= 2 && ! output->second[0].values.empty())
        {
            const auto& candidates = output->second[0].values;
            const auto& probabilities = output->second[1].values;
            const auto best = (size_t) (std::max_element (probabilities.begin(), probabilities.end()) - probabilities.begin());

            // The lists may differ in length, so an index taken from the probabilities is checked
            // before it is used on the candidates.
            if (best < candidates.size())
                frequency = candidates[best];
        }

        // A block without a finite positive pitch counts as unvoiced.
        if (! (std::isfinite (frequency) && frequency > 0.0f))
            frequency = -1.0f;

        trackerOutput.push_back (frequency);
        found.push_back (frequency);
    }
    while (remaining() > minimum);

    return found;
}

bool AudioMosaic::Segment::trackPitch (int hop, const std::function<bool()>& shouldStop)
{
    // endSample is inclusive, hence the + 1: samples 0 to 2047 make a span of 2048.
    const int span = endSample - startSample + 1;
    std::vector<float> gathered ((size_t) juce::jmax (0, span), 0.0f);
    size_t offset = 0;
    bool hasTonalFrames = false;

    for (auto& frame : frames)
    {
        if (frame.kind != FrameKind::tonal)
            continue;

        hasTonalFrames = true;
        // The copy is capped at the room left, so frames that together exceed the span cannot
        // write past the buffer. If they fall short of it, the tail stays zero.
        const auto count = juce::jmin ((size_t) frame.audio.getNumSamples(), gathered.size() - offset);
        std::copy_n (frame.audio.getReadPointer (0), count, gathered.begin() + (std::ptrdiff_t) offset);
        offset += count;
    }

    // Without a tonal frame every point is the default below, whatever the tracker finds.
    std::vector<float> p = hasTonalFrames ? runPitchTracker (gathered, 1024, 1024, shouldStop)
                                          : std::vector<float> { -1.0f };

    // A stopped tracker returns a partial list. Asking again here keeps such a list from being
    // stored as the segment's pitch track.
    if (shouldStop && shouldStop())
        return false;

    pitchTrack = pitchTrackFromEstimates (std::move (p), frames, startSample, hop);
    return true;
}

std::vector<PitchPoint> AudioMosaic::Segment::pitchTrackFromEstimates (std::vector<float> p,
                                                                       const std::vector<AnalysisFrame>& frames,
                                                                       int segmentStart, int hop)
{
    std::vector<PitchPoint> track;
    const auto c = p.size();

    if (c == 0)
        return track;

    // The mean is taken once, before any repair, and includes the -1 of unvoiced blocks, so these
    // pull it down.
    float mean = 0.0f;
    for (auto v : p)
        mean += v;
    mean /= (float) c;

    // Octave repair: a value more than an octave from the next one takes whichever
    // neighbour lies nearer to the mean.
    if (c != 1)
    {
        // Works in place, so the previous value may itself be repaired already; the first value
        // acts as its own previous. For 100, 210, 205 the mean is about 171.7 and 100 / 210 is
        // below 0.5, so 100 becomes 210, the nearer to the mean. An unvoiced -1 beside a voiced
        // value gives a negative ratio and is repaired too; two in a row give 1 and stay.
        for (size_t j = 0; j + 1 < c; ++j)
        {
            const float r = p[j] / p[j + 1];

            if (r > 2.0f || r < 0.5f)
            {
                const float next = p[j + 1];
                const float previous = p[j > 0 ? j - 1 : 0];
                p[j] = std::abs (next - mean) < std::abs (previous - mean) ? next : previous;
            }
        }

        // The last value has no next one to compare with, so the loop leaves it out and it is
        // measured against its predecessor alone.
        if (std::abs (p[c - 2] - mean) < std::abs (p[c - 1] - mean))
            p[c - 1] = p[c - 2];
    }

    // Counts the estimates used, which only tonal frames consume; other frames add a point without
    // advancing it.
    size_t k = 0;

    for (auto& frame : frames)
    {
        // Relative to the segment, not the sound: a frame at 5120 in a segment starting at 4096
        // gets 2048 with a hop of 1024.
        const auto t = (float) (frame.startSample - segmentStart + hop);

        if (frame.kind != FrameKind::tonal)
        {
            track.push_back ({ t, lowestTrackedFrequency });
            continue;
        }

        float v = p[k];
        if (k == c - 1 && k > 0)
            v = p[k - 1];

        if (k == 1)
            track[0].frequency = juce::jlimit (lowestTrackedFrequency, highestTrackedFrequency, p[1]);
        else if (k > 1 && std::abs (track[k - 1].frequency - v) > 250.0f)
            v = track[k - 1].frequency;

        // The clamp also lifts an unvoiced -1 that survived the repair to 50 Hz.
        track.push_back ({ t, juce::jlimit (lowestTrackedFrequency, highestTrackedFrequency, v) });

        if (++k >= c)
            break;
    }

    return track;
}

// Adds to whatever the track already holds, whereas trackPitch() replaces it. The offsets follow
// the same rule in both.
void AudioMosaic::Segment::addConstantPitchPoints (int hop, int frequency)
{
    for (auto& frame : frames)
        pitchTrack.push_back ({ (float) (frame.startSample - startSample + hop), (float) frequency });
}

//==============================================================================
AudioMosaic::AudioMosaic (const juce::String& assetPath, juce::AudioFormatReader* reader, juce::ThreadPool& poolToUse,
                          double rate)
    : path (assetPath),
      sampleRate (isUsableRate (rate) ? rate : fallbackSampleRate),
      pool (poolToUse),
      jobLink (std::make_shared<AudioMosaicJobLink>())
{
    // These fields must be set before the job is queued below, since a pool thread may start it at
    // once. Without a reader they keep their zero defaults.
    if (reader != nullptr)
    {
        claimedLength = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
        lengthInSamples = claimedLength;
        fileSampleRate = reader->sampleRate;
        numChannels = (int) reader->numChannels;
    }

    // Passing true to addJob makes the pool delete the job, so the pointer kept here may dangle
    // later and is valid only while the link says the job exists.
    job = new AudioMosaicJob (this, reader, jobLink);
    pool.addJob (job, true);
}

AudioMosaic::~AudioMosaic()
{
    // The job was given a pointer to this object, so it has to be out of the pool before the
    // members are destroyed; -1 puts no time limit on that wait.
    const juce::ScopedLock sl (jobLink->lock);

    // A job that still exists is queued or running in a pool that still exists:
    // a pool removes and deletes its jobs before it goes.
    if (jobLink->jobExists)
        pool.removeJob (job, true, -1);
}

bool AudioMosaic::isJobPending() const
{
    const juce::ScopedLock sl (jobLink->lock);
    return jobLink->jobExists;
}

double AudioMosaic::getLengthInSeconds() const noexcept
{
    return fileSampleRate > 0.0 ? (double) getLengthInSamples() / fileSampleRate : 0.0;
}

juce::String AudioMosaic::getReadProblem() const
{
    const auto sound = QltAssetManager::parseAssetPath (path);
    const auto file = QltAssetManager::getFileFor (sound);
    const auto name = file != juce::File() ? file.getFullPathName() : sound.path;

    if (hasFailed())
        return (file == juce::File() ? TRANS ("The sound FLNM could not be found.")
                                     : TRANS ("The sound FLNM could not be read: the file holds no sound this program can use."))
            .replace ("FLNM", name);

    // The placeholders are filled in after translation, so a translation may place them freely.
    // The seconds go in before the name; otherwise a file name containing SSS would be altered.
    if (isPartlyRead())
        return TRANS ("Only the first SSS seconds of the sound FLNM could be read: the rest of the file is missing or damaged.")
            .replace ("SSS", juce::String (getLengthInSeconds(), 2)).replace ("FLNM", name);

    return {};
}

std::unique_ptr<AudioMosaic::PitchCurve> AudioMosaic::makePitchCurve (const Envelope<int, double>& detected,
                                                                      juce::Range<double> midiRange)
{
    auto made = std::make_unique<PitchCurve>();

    if (detected.size() <= 1)
        return made;

    // The sample's own MIDI range, never narrower than the minimum: a sound
    // held on one pitch would otherwise normalise over an empty range.
    double low = midiRange.getStart(), high = midiRange.getEnd();

    if (! std::isfinite (low) || ! std::isfinite (high))
        low = high = 69.0;

    // Widens around the centre, so a sound held at 69 gets the range 67.5 to 70.5 and its pitch
    // lies at 0.5. It also keeps the division by high - low below away from zero.
    if (std::abs (high - low) < narrowestPitchCurveRange)
    {
        const double centre = (high + low) / 2.0;
        low = centre - narrowestPitchCurveRange / 2.0;
        high = centre + narrowestPitchCurveRange / 2.0;
    }

    const double lastX = (double) detected.getLastX();
    Envelope<double, double> curve (detected.getInterpolation());

    for (auto& p : detected.getPoints())
    {
        if (! (p.y > 0.0) || ! std::isfinite (p.y))
            continue; // no pitch to speak of

        // Scaled by the last x of the detected envelope, so if its last point carries no pitch,
        // the curve ends before 1.
        const double x = lastX > 0.0 ? (double) p.x / lastX : 0.0;
        // Converts Hz to a MIDI number, 440 to 69 and 880 to 81; over a range of 69 to 81 these
        // become 0 and 1. Nothing is clamped, so a pitch outside the range lands outside 0..1.
        curve.addPoint (x, (69.0 + 12.0 * std::log2 (p.y / 440.0) - low) / (high - low));
    }

    made->points = Envelope<double, double> (curve, 0.1);
    made->range = { low, high };
    made->fromAnalysis = true;
    return made;
}

const AudioMosaic::PitchCurve& AudioMosaic::takePitchCurve()
{
    ++pitchCurvesTaken;

    // The analysis is final once analysed: the curve made of it is too.
    if (! isAnalysed())
        return noPitchCurve;

    // Built on demand without a lock, which is why calls must stay on one thread. The curve is
    // never replaced, so the returned reference holds for as long as this object lives.
    if (pitchCurve == nullptr)
        pitchCurve = makePitchCurve (pitchEnvelope, midiRange);

    return *pitchCurve;
}

int AudioMosaic::getAnalysedIndexAt (double position) const noexcept
{
    // Position 1 gives the length itself, one past the last sample: with 48000 samples, 0.5 gives
    // 24000 and 1.0 gives 48000. Callers that index the buffer must limit the result first. A
    // non-finite position counts as 0.
    const auto length = analysedBuffer.getNumSamples();
    return (int) ((double) length * juce::jlimit (0.0, 1.0, std::isfinite (position) ? position : 0.0));
}

int AudioMosaic::getSegmentIndexAt (float position) const noexcept
{
    if (segments.isEmpty())
        return -1;

    const int index = getAnalysedIndexAt ((double) position);

    // Relies on segments being in ascending order. End samples are inclusive: with ends at 999 and
    // 2999, index 999 is in the first segment and 1000 in the second.
    for (int i = 0; i < segments.size(); ++i)
        if (segments.getUnchecked (i)->getEndSample() >= index)
            return i;

    return segments.size() - 1;
}

int AudioMosaic::findReferenceSegment (int startSample) const noexcept
{
    if (segments.isEmpty())
        return -1;

    const int from = juce::jmin (startSample, 0);
    int i = 0;

    while (i < segments.size() && segments.getUnchecked (i)->getStartSample() < from)
        ++i;

    for (; i < segments.size(); ++i)
        if (segments.getUnchecked (i)->getFrame (0).kind == FrameKind::noisy)
            return i;

    return segments.size() - 1;
}

//==============================================================================
bool AudioMosaic::clearGrainIfOutOfRange (juce::AudioBuffer<float>& grain, double sourceFrequency) const noexcept
{
    // Written as a test for the good range so that NaN, which fails both comparisons, also ends in
    // a cleared grain. Passing it also means the renderers never divide by a zero frequency.
    if (sourceFrequency >= 20.0 && sourceFrequency <= 20000.0)
        return false;

    grain.clear();
    return true;
}

int AudioMosaic::findSourceWindow (int grainLength, double position, double ratio, bool capAtEnd) const noexcept
{
    // Needs at least one sample in the buffer, as x[s] is read below without a check; the
    // renderers test for that before they call.
    const int length = analysedBuffer.getNumSamples();
    const auto* x = analysedBuffer.getReadPointer (0);

    const int centre = getAnalysedIndexAt (position);
    const double need = std::ceil ((double) grainLength * ratio);
    // Limited while still a double, because an extreme ratio could give a value that does not fit
    // an int. A grain of 1000 at ratio 2 needs 2000 source samples, so in a buffer of 48000 the
    // latest start is 46000.
    const int maxStart = (int) juce::jlimit (-1.0e9, 1.0e9, (double) length - need);
    const int start = centre - grainLength / 2;

    // maxStart is negative when the window is longer than the sound; the inner jmax then makes the
    // start 0.
    int s = juce::jlimit (0, juce::jmax (maxStart, 0), start);

    if (capAtEnd || s > length - 1)
        s = juce::jmin (s, length - 1);

    // Forward to a rising zero crossing: past the positive half-wave, past the
    // samples of exactly 0 where it falls through zero (stopping on those would
    // start the grain half a period early, in opposite phase to its neighbours),
    // and past the negative half-wave. The scan stops at the buffer's last
    // sample, and a grain's length on: a source without a crossing that near (an
    // offset, a very low rumble) is read from there.
    const int last = juce::jmin (length - 1, s + grainLength);
    // Zeros are skipped only when reached from a positive sample. From the first of 0.5, 0, -0.5,
    // 0, 0.5 the scan passes three samples and stops at the second zero, where the wave rises.
    const bool falling = x[s] > 0.0f || (x[s] == 0.0f && s > 0 && x[s - 1] > 0.0f);

    while (s < last && x[s] > 0.0f)
        ++s;

    if (falling)
        while (s < last && x[s] == 0.0f)
            ++s;

    while (s < last && x[s] < 0.0f)
        ++s;

    return s;
}

bool AudioMosaic::tryGetSourcePitch (double position, double& frequency, int& lastIndex) const noexcept
{
    // The envelope's own lock is re-entrant: once held here, the reads below take it again without waiting.
    const juce::ScopedTryLock sl (pitchEnvelope.getLock());

    if (! sl.isLocked())
        return false;

    // Both values are read under one hold of the lock, so they describe the same state of the
    // envelope.
    frequency = pitchEnvelope.getValueAt (getAnalysedIndexAt (position));
    lastIndex = pitchEnvelope.getLastX();
    return true;
}

int AudioMosaic::renderPitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position,
                                     double pitch) const
{
    return renderPitchedGrain (grain, crossfadeLength, position, pitch,
                               pitchEnvelope.getValueAt (getAnalysedIndexAt (position)));
}

int AudioMosaic::renderUnpitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position,
                                       double pitch) const
{
    return renderUnpitchedGrain (grain, crossfadeLength, position, pitch,
                                 pitchEnvelope.getValueAt (getAnalysedIndexAt (position)));
}

int AudioMosaic::renderPitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position,
                                     double pitch, double f0) const noexcept
{
    const int grainLength = grain.getNumSamples();

    if (! isAnalysed() || analysedBuffer.getNumSamples() == 0 || grain.getNumChannels() == 0)
    {
        grain.clear();
        return grainLength;
    }

    if (clearGrainIfOutOfRange (grain, f0))
        return grainLength;

    // Source samples per output sample: pitch 81 is 880 Hz, so a source at 440 Hz gives 2 and is
    // read twice as fast, an octave up.
    const double ratio = std::pow (2.0, (pitch - 69.0) / 12.0) * 440.0 / f0;

    if (! (std::isfinite (ratio) && ratio > 0.0))
    {
        grain.clear();
        return grainLength;
    }

    const int s = findSourceWindow (grainLength, position, ratio, true);
    // Only this many samples are written. The rest of the grain keeps its old content, so callers
    // must go by the returned count.
    const int count = juce::jmin (2 * crossfadeLength, grainLength);
    // Reading begins half a crossfade ahead of the zero crossing, or at the buffer's start when
    // there is less room.
    const int readStart = juce::jmax (s - crossfadeLength / 2, 0);
    const int available = analysedBuffer.getNumSamples() - readStart;

    resampleInto (analysedBuffer.getReadPointer (0, readStart), available, grain.getWritePointer (0), count, ratio);

    if (grain.getNumChannels() > 1)
    {
        // A mono sound has no second channel to read, so the finished first channel is copied.
        if (numChannels < 2)
            grain.copyFrom (1, 0, grain, 0, 0, count);
        else
            resampleInto (analysedBuffer.getReadPointer (1, readStart), available, grain.getWritePointer (1), count, ratio);
    }

    return count;
}

int AudioMosaic::renderUnpitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position,
                                       double pitch, double f0) const noexcept
{
    const int grainLength = grain.getNumSamples();

    if (! isAnalysed() || analysedBuffer.getNumSamples() == 0)
    {
        grain.clear();
        return grainLength;
    }

    if (clearGrainIfOutOfRange (grain, f0))
        return grainLength;

    double ratio = std::pow (2.0, (pitch - 69.0) / 12.0) * 440.0 / f0;
    // The ratio only shapes the length of a silent grain here, so an unusable one falls back to 1
    // instead of ending the call as in renderPitchedGrain().
    if (! (std::isfinite (ratio) && ratio > 0.0))
        ratio = 1.0;

    const int s = findSourceWindow (grainLength, position, ratio, false);
    const int length = analysedBuffer.getNumSamples();
    const auto* x = analysedBuffer.getReadPointer (0);

    // Limiting before the cast keeps a huge ratio within int. A grain of 1000 at ratio 2.5 gives 3
    // steps and a span of 333, unless two crossfades are longer.
    const int steps = (int) juce::jlimit (1.0, (double) grainLength + 1.0, std::ceil (ratio));
    const int span = juce::jmax (grainLength / steps, 2 * crossfadeLength);

    // Back to a falling zero crossing before the window's end; never past the buffer.
    int e = juce::jmin (s + span - crossfadeLength, grainLength - 1, length - 1);
    e = juce::jmax (e, 0);

    while (e > 0 && x[e] < 0.0f)
        --e;
    while (e > 0 && x[e] > 0.0f)
        --e;

    // Two crossfades are the floor even when e lies before s, and the grain's length is the
    // ceiling, so the clearing below stays inside the buffer.
    const int count = juce::jlimit (0, grainLength, juce::jmax (crossfadeLength + e - s, 2 * crossfadeLength));

    for (int channel = 0; channel < grain.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (grain.getWritePointer (channel), count);

    return count;
}
