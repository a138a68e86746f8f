#pragma once

#include "engine/analysis/AnalysisFrame.h"
#include "engine/analysis/FrameKind.h"
#include "engine/analysis/PitchPoint.h"
#include "engine/pitch/PYIN.h"
#include "model/Envelope.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AudioMosaicJob;
struct AudioMosaicJobLink;

/**
    One sound file prepared for resynthesis: the whole sound resampled to the
    analysis rate, cut into classified frames and segments, with a pitch envelope
    that gives the sound's own frequency (Hz) at every sample of the analysed
    buffer.

    Shared by reference count: the mediator caches one per sound, and the
    gestures and voices that play it hold references. Its AudioMosaicJob fills it
    on a thread pool; readers on other threads test isAnalysed() first and read
    nothing else until it is true (the state is stored after every other write).
    A change message is sent when the analysis has finished; none on failure.

    getPath(), getFileSampleRate(), getSampleRate() and getNumChannels() are
    fixed by the constructor and may be read at any time. getLengthInSamples()
    is the length the file's header claims until the sound has been read, and
    from then on the length of what the file really held.

    A file that holds no sound at all ends in the failed state; one that holds
    less than its header claims is analysed for what it holds. Either way
    getReadProblem() says so, naming the file, and a change message is sent
    when the analysis ends, failed or not.
*/
class AudioMosaic : public juce::ReferenceCountedObject,
                    public juce::ChangeBroadcaster
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioMosaic>;

    /** The analysis state, kept as an int. */
    enum State : int
    {
        idle = 0,       ///< created, job not started
        loading = 1,
        loaded = 2,     ///< the analysed buffer is filled
        analysed = 3,   ///< every member final
        failed = 4      ///< no reader, a file that holds no sound, or not enough memory
    };

    /** The analysis rate used when the player has no rate yet. */
    static constexpr double fallbackSampleRate = 48000.0;

    //==============================================================================
    /**
        A run of consecutive analysis frames of one kind, with its pitch track.
        Built by the analysis job on its thread; read-only once the sample is analysed.
    */
    class Segment
    {
    public:
        Segment (int numChannels, int sampleRate);

        void addFrame (const AnalysisFrame& frame);
        const AnalysisFrame& getFrame (int index) const     { return frames[(size_t) index]; }
        int getNumFrames() const noexcept                   { return (int) frames.size(); }
        const std::vector<AnalysisFrame>& getFrames() const { return frames; }

        /** The kind of the segment's first frame. */
        int getKind() const noexcept                        { return kind; }
        void setKind (int newKind) noexcept                 { kind = newKind; }

        int getStartSample() const noexcept                 { return startSample; }
        int getEndSample() const noexcept                   { return endSample; }
        void setStartSample (int s) noexcept                { startSample = s; }
        void setEndSample (int s) noexcept                  { endSample = s; }
        int getNumChannels() const noexcept                 { return numChannels; }

        const std::vector<PitchPoint>& getPitchTrack() const noexcept  { return pitchTrack; }

        /** Mean frequency of the pitch track, clamped to 50 .. 2000 Hz
            (50 Hz for a track without points). */
        float getMeanFrequency() const;

        /** Runs the tracker over the segment's tonal frames, packed together, and
            turns its estimates into pitch-track points, one per frame, offset by
            the hop. Returns false when shouldStop asked it to stop part-way. */
        bool trackPitch (int hopSize, const std::function<bool()>& shouldStop = {});

        /** Appends one point per frame at the given frequency. */
        void addConstantPitchPoints (int hopSize, int frequency);

        void setPitchTrack (std::vector<PitchPoint> points)                { pitchTrack = std::move (points); }

        /** The pitch track of a segment's frames from the tracker's estimates
            for its tonal frames, taken in order: estimates more than an octave
            from the next one take the neighbour nearer to their mean, the last
            one the one before when that lies nearer; the first frame takes the
            second estimate, the last tonal frame the one before its own, a jump
            of more than 250 Hz from the previous point (from the third point on)
            repeats that point, and everything is kept within 50 .. 2000 Hz.
            Non-tonal frames get 50 Hz. Once the estimates run out, the frames
            after get no point. Offsets are from segmentStart plus the hop. */
        static std::vector<PitchPoint> pitchTrackFromEstimates (std::vector<float> estimates,
                                                                const std::vector<AnalysisFrame>& frames,
                                                                int segmentStart, int hopSize);

        /** Appends the samples to the tracker's input and tracks every whole block
            of 2048 samples, stepping by the hop, while more than the minimum is
            left. Returns the frequencies found by this call, -1 for a block
            without a finite positive pitch (unvoiced), or a single -1 when no block
            could be run. Returns what it has so far when shouldStop asks it to stop. */
        std::vector<float> runPitchTracker (const std::vector<float>& samples, int hopSize, int minimum,
                                            const std::function<bool()>& shouldStop = {});

        const std::vector<float>& getTrackerOutput() const noexcept  { return trackerOutput; }

    private:
        int startSample = 0;
        int endSample = 0;
        int numChannels;
        PYIN tracker;
        std::vector<float> trackerInput;
        std::vector<float> trackerOutput;
        juce::int64 readPosition = 0;
        std::vector<PitchPoint> pitchTrack;
        int kind = FrameKind::unclassified;
        std::vector<AnalysisFrame> frames;

        JUCE_DECLARE_NON_COPYABLE (Segment)
    };

    //==============================================================================
    /** Creates the sample and queues its analysis job on the pool. Takes ownership
        of the reader (null when the file could not be opened: the job then fails).
        A rate that is not a positive number analyses at fallbackSampleRate. */
    AudioMosaic (const juce::String& path, juce::AudioFormatReader* reader, juce::ThreadPool& pool,
                 double sampleRate);

    /** Removes the job from its pool first when it is still queued or running
        there (asking it to stop and waiting until it has stopped); a pool that has
        already gone has removed and deleted it before. */
    ~AudioMosaic() override;

    const juce::String& getPath() const noexcept        { return path; }
    /** Length of the sound in the file's own samples (see the class comment). */
    juce::int64 getLengthInSamples() const noexcept     { return lengthInSamples.load(); }
    /** Length in seconds at the file's own rate; 0 when that rate is not above 0. */
    double getLengthInSeconds() const noexcept;
    double getFileSampleRate() const noexcept           { return fileSampleRate; }
    /** The analysis rate: the rate of the analysed buffer and of every sample index here. */
    double getSampleRate() const noexcept               { return sampleRate; }
    int getNumChannels() const noexcept                 { return numChannels; }

    int getState() const noexcept                       { return state.load(); }
    bool isAnalysed() const noexcept                    { return state.load() == analysed; }
    bool hasFailed() const noexcept                     { return state.load() == failed; }

    /** Analysed from a file that held less than its header claimed. */
    bool isPartlyRead() const noexcept                  { return isAnalysed() && getLengthInSamples() < claimedLength; }

    /** For the user, naming the sound's file: why it could not be read (failed),
        or how much of it could be (partly read); empty otherwise. */
    juce::String getReadProblem() const;

    /** True while the analysis job exists: queued or running on its pool. */
    bool isJobPending() const;

    /** Lowest and highest pitch as MIDI numbers, at least 3 apart once analysed; (0, 0) before. */
    juce::Range<double> getMidiRange() const noexcept   { return midiRange; }

    /** Analysed-buffer sample index -> frequency in Hz; every value is a finite positive frequency. */
    Envelope<int, double>& getPitchEnvelope() noexcept              { return pitchEnvelope; }
    const Envelope<int, double>& getPitchEnvelope() const noexcept  { return pitchEnvelope; }

    const juce::OwnedArray<Segment>& getSegments() const noexcept   { return segments; }

    //==============================================================================
    /** The sound's pitch as a gesture's pitch curve takes it: x the position
        in the sound (0..1), y the pitch in midics normalised over range (the
        sound's MIDI range, never narrower than narrowestPitchCurveRange),
        simplified to within a tenth of that range. fromAnalysis is false when
        the analysis found too little pitch (fewer than two points) to make
        one: the curve is then empty. */
    struct PitchCurve
    {
        Envelope<double, double> points { 1 };
        juce::Range<double> range;
        bool fromAnalysis = false;
    };

    /** The narrowest pitch range of a curve, in midics, as for drawn gestures. */
    static constexpr double narrowestPitchCurveRange = 3.0;

    /** Makes a pitch curve from a pitch envelope (sample index -> Hz; points
        at 0 Hz or below, or not finite, carry no pitch and are left out) and
        the sound's MIDI range (one that is not finite stands for 69). */
    static std::unique_ptr<PitchCurve> makePitchCurve (const Envelope<int, double>& detected, juce::Range<double> midiRange);

    /** The sound's pitch curve, the same for every gesture that takes its
        curve from the sound: made once, on the first call after the analysis
        has ended, not once per gesture; an empty one before that. Message
        thread. Every call is counted, so that tests can tell how
        often gestures took their curves from the sample. */
    const PitchCurve& takePitchCurve();
    int getNumPitchCurvesTaken() const noexcept                     { return pitchCurvesTaken; }

    /** The whole sound at the analysis rate (numChannels x length). */
    const juce::AudioBuffer<float>& getAnalysedBuffer() const noexcept  { return analysedBuffer; }

    /** The analysed-buffer index of a relative position 0..1 in the sound. */
    int getAnalysedIndexAt (double position) const noexcept;

    /** Index of the segment under a relative position 0..1: the first segment that
        ends at or after it, else the last one; -1 without segments. */
    int getSegmentIndexAt (float position) const noexcept;

    /** From the first segment starting at or after min(startSample, 0), the first
        noisy segment, else the last index; -1 without segments. */
    int findReferenceSegment (int startSample) const noexcept;

    /** For the audio thread: the sound's own frequency (Hz) at a relative
        position 0..1 and the sample index of the pitch envelope's last point,
        read without waiting. Returns false, leaving both alone, while another
        thread holds the envelope at this moment. */
    bool tryGetSourcePitch (double position, double& frequency, int& lastIndex) const noexcept;

    /** Renders one tonal grain of the sound at a relative position, resampled to the
        target pitch (MIDI number) into both channels of the grain buffer, and
        returns how many of its samples are used (2 x crossfade at most). The
        sound's own frequency there (Hz) comes from tryGetSourcePitch(). Out-of-
        range source frequencies give a cleared grain of full length. For the
        audio thread: no allocation, no lock. */
    int renderPitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position,
                            double pitch, double sourceFrequency) const noexcept;

    /** The grain of a non-tonal segment: silence, with a length that follows the
        sound's zero crossings. Same rules as renderPitchedGrain(). */
    int renderUnpitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position,
                              double pitch, double sourceFrequency) const noexcept;

    /** The same grains with the source frequency read from the pitch envelope,
        waiting for its lock (message thread, tests). */
    int renderPitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position, double pitch) const;
    int renderUnpitchedGrain (juce::AudioBuffer<float>& grain, int crossfadeLength, double position, double pitch) const;

    /** The start of a grain's source window (see the renderers): the window of
        grainLength samples at ratio source samples per grain sample, centred
        on the position and kept inside the sound (at the latest start where it
        still fits, or at 0 when it fits nowhere), then moved forward to the
        next rising zero crossing. */
    int findSourceWindow (int grainLength, double position, double ratio, bool capAtEnd) const noexcept;

private:
    friend class AudioMosaicJob;

    bool clearGrainIfOutOfRange (juce::AudioBuffer<float>& grain, double sourceFrequency) const noexcept;

    juce::String path;
    std::atomic<juce::int64> lengthInSamples { 0 };
    juce::int64 claimedLength = 0;
    double fileSampleRate = 0.0;
    double sampleRate = fallbackSampleRate;
    int numChannels = 0;
    juce::AudioBuffer<float> analysedBuffer;
    juce::Range<double> midiRange;
    Envelope<int, double> pitchEnvelope { 1 };
    juce::OwnedArray<Segment> segments;
    std::unique_ptr<PitchCurve> pitchCurve;
    const PitchCurve noPitchCurve;
    int pitchCurvesTaken = 0;
    std::atomic<int> state { idle };
    juce::ThreadPool& pool;

    // The pool owns the job and deletes it once it has left the pool; the link
    // tells whether it still exists.
    AudioMosaicJob* job = nullptr;
    std::shared_ptr<AudioMosaicJobLink> jobLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMosaic)
};
