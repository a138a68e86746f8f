#pragma once

#include "engine/analysis/AnalysisFrame.h"
#include "engine/analysis/AudioMosaic.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

/** What an AudioMosaic and its job share: whether the job still exists. The job
    clears the flag in its destructor under the lock; the sample holds the lock
    while it removes the job from its pool. */
struct AudioMosaicJobLink
{
    juce::CriticalSection lock;
    bool jobExists = true;
};

/**
    The background analysis of one AudioMosaic, a thread-pool job named "Analysis":
    reads the whole sound, resamples it to the analysis rate, cuts it into
    classified frames and segments, tracks the pitch of every segment, then builds
    the sample's pitch envelope and MIDI range, marks it analysed and sends its
    change message.

    The sample adds the job to its pool, which owns it and deletes it once it has
    left the pool (finished, removed, or the pool destroyed); the sample learns
    that through the shared link. The job looks at the pool's stop request all
    through its work, so that removing it (or destroying
    the pool) ends it within moments: stopped while loading, the sample goes back
    to idle; stopped while analysing, it stays loaded with no segments; a later
    run starts again from there. A missing reader, a file that holds no sound
    and a sound too large for memory end in the failed state, and the sample
    sends its change message then too.
*/
class AudioMosaicJob : public juce::ThreadPoolJob
{
public:
    /** Takes ownership of the reader (may be null). The mosaic may be null for a
        job used only for its frame steps (features, smoothing, onsets). */
    AudioMosaicJob (AudioMosaic* mosaic, juce::AudioFormatReader* reader,
                    std::shared_ptr<AudioMosaicJobLink> link = {});
    ~AudioMosaicJob() override;

    JobStatus runJob() override;

    //==============================================================================
    // The steps of runJob(), in calling order.

    /** Reads what the file really holds (DeliveredSound: the length found
        becomes the sample's length) and resamples it into the sample's
        analysed buffer. False when the file holds no sound, on failure and
        when stopped. */
    bool loadSample();

    /** Cuts the analysed buffer into frames of frameLength samples every hopSize,
        from -hopSize on, and measures and classifies each one. Returns what it has
        cut when stopped. */
    std::vector<AnalysisFrame> analyseFrames();

    /** Measures (rms, windowed energy, zero-crossing rate) and kind of one frame. */
    void computeFrameFeatures (AnalysisFrame& frame) const;

    /** Overwrites runs shorter than minRunLength with the kind of the latest frame
        that stood fifth or later in its run. */
    void smoothFrameKinds (std::vector<AnalysisFrame>& frames) const;

    /** Marks the first frame of every noisy stretch, and each following frame whose
        level keeps rising, as onset. */
    void markOnsets (std::vector<AnalysisFrame>& frames) const;

    /** Appends one segment per run of equal kinds to the sample's (empty) array;
        the last frame always joins the last segment. */
    void buildSegments (const std::vector<AnalysisFrame>& frames);

    /** Tracks every segment's pitch, then gives the non-tonal ones constant points
        at the mean frequency of their reference segment. False when stopped. */
    bool trackSegmentPitches();

    /** Fills the sample's pitch envelope from the segments' pitch tracks, replacing
        the clamped values 50 and 2000 Hz by trusted ones. */
    void buildPitchEnvelope();

    /** The pitch envelope of segments: every point of every track at its
        sample index (track offset + segment start). A frequency at a limit of
        the tracked range (50 up to 51 Hz, or 2000 Hz: a clamped or default
        value) is replaced by the segment's latest trusted frequency, else by
        the fallback: the mean frequency of the first tonal segment from the
        latest non-tonal one on, or of the last segment when none is tonal. */
    static void buildPitchEnvelope (const juce::OwnedArray<AudioMosaic::Segment>& segments,
                                    Envelope<int, double>& envelope);

    /** The MIDI range of the pitch envelope, widened to 3 around its centre. */
    juce::Range<double> computeMidiRange() const;

    //==============================================================================
    const int frameLength = 1024;
    const int hopSize = 1024;
    const int minRunLength = 4;
    const int onsetFeature = 0; // rms

private:
    bool stopRequested() const noexcept                 { return shouldExit(); }
    void abandonAnalysis();

    AudioMosaic* mosaic;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::shared_ptr<AudioMosaicJobLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMosaicJob)
};
