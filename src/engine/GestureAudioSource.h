#pragma once

#include "engine/RenderFence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

class AudioMosaic;
class Gesture;

/**
    The voice of one gesture: an audio source that turns the gesture's pitch,
    gain and position, set once per block by the player (or by the side bar's
    preview), into sound.

    How it sounds is chosen by the gesture's synthesis method:
    - "BasicOscillator": a phase oscillator whose waveform comes from the
      gesture's synthesis file ("Basic/Sine.txt", "Basic/Saw.txt",
      "Basic/Square.txt", or "Basic/Expr.txt", a formula in the phase "x");
    - "ResynthFromSampleV2": resynthesis of an analysed sound sample. The
      gesture's position is also the reading position in the sample (so the
      sample is stretched or squeezed over the gesture), and grains read there
      are resampled to the drawn pitch, overlap-added in a ring buffer, then
      high-passed at 50 Hz. Non-tonal parts of the sample and its last blocks
      fade to silence; the voice is silent until the sample is analysed;
    - anything else: silence.

    Threads. The audio thread calls getNextAudioBlock(), and during playback
    setParameters() just before it. Everything else runs on the message thread.
    The voice never reads the project tree on the audio thread: the synthesis
    method and waveform are cached in atomics by setSynthesis(), and a new
    expression is swapped in without a lock (the old one is deleted only once
    no block can still be using it). The voice takes no lock and allocates
    nothing while rendering.
*/
class GestureAudioSource : public juce::AudioSource
{
public:
    /** The synthesis method of a gesture, as cached for the audio thread. */
    enum class Method
    {
        silent = 0,     // an unknown method: the voice renders silence
        oscillator,     // "BasicOscillator"
        resynthesis     // "ResynthFromSampleV2"
    };

    /** The oscillator's waveform, chosen by the gesture's synthesis file. */
    enum class Waveform
    {
        none = 0,       // a file the library does not have: the oscillator outputs 0
        sine,           // "Basic/Sine.txt"
        saw,            // "Basic/Saw.txt"
        square,         // "Basic/Square.txt"
        expression      // "Basic/Expr.txt"
    };

    static constexpr const char* basicOscillatorMethod = "BasicOscillator";
    static constexpr const char* resynthesisMethod = "ResynthFromSampleV2";

    /** Builds the voice of a gesture and reads its synthesis (see setSynthesis).
        A null gesture gives a voice without an end (it never fades out on its
        own), silent until setSynthesis() is called. */
    explicit GestureAudioSource (Gesture* gesture);
    ~GestureAudioSource() override;

    //==============================================================================
    /** Stores the pitch (midics), gain and position (0 at the gesture's start,
        1 at its end) for the next block. Any thread; each value is stored
        atomically. A position outside 0..1, or not a number, gives silence. */
    void setParameters (double pitch, double gain, double position) noexcept;

    /** Silence until set again: gain 0 at a position (outside 0..1) that
        says so. Any thread. */
    void setSilentAt (double position) noexcept;

    /** Told on the message thread whenever a voice's span changes, after the
        voice holds the new span. */
    class SpanListener
    {
    public:
        virtual ~SpanListener() = default;
        virtual void voiceSpanChanged() = 0;
    };

    /** The gesture's start and length in seconds, which its gesture hands
        over whenever they change (message thread), so that the player can
        tell on every block whether the voice sounds without reaching the
        gesture. The span listener hears of it. */
    void setTimeSpan (double startSeconds, double lengthSeconds);

    /** Message thread: the one listener to span changes (null for none). */
    void setSpanListener (SpanListener* listener) noexcept { spanListener = listener; }
    double getSpanStart() const noexcept { return spanStart.load (std::memory_order_relaxed); }
    double getSpanLength() const noexcept { return spanLength.load (std::memory_order_relaxed); }

    /** Whether the voice was made for a gesture (a voice of none is left alone
        by the player). */
    bool isGestureVoice() const noexcept { return madeForGesture; }

    /** Audio thread: true when the next block would be silence (its position
        lies outside the gesture) and the voice is silent already, so that
        leaving the block out changes nothing. */
    bool isQuiet() const noexcept
    {
        const double now = position.load (std::memory_order_relaxed);
        return ! (now >= 0.0 && now <= 1.0) && ! sounding && lastGain == 0.0f;
    }

    /** Audio thread: starts fetching what the player and the tracks read of
        a voice on every block, ahead of its turn. */
    static void prefetch (const GestureAudioSource* voice) noexcept
    {
        __builtin_prefetch (&voice->position);
    }

    /** The gesture this voice sounds, or null once it is gone. */
    Gesture* getGesture() const;

    /** Message thread: the analysed sample that the resynthesis plays (null for
        none). The voice keeps its own reference; a block in progress goes on
        with the sample it started with, and the previous sample is released
        only once no block can still be using it. The same sample again changes
        nothing. */
    void setAudioMosaic (juce::ReferenceCountedObjectPtr<AudioMosaic> sample);

    //==============================================================================
    /** Message thread: sets the synthesis method and file (the file's path
        relative to the synthesis library, e.g. "Basic/Expr.txt"). For the
        expression file, the file's text is read from the synthesis library and
        compiled now; the other files are not read, their waveform is built in. */
    void setSynthesis (const juce::String& synthMethod, const juce::String& synthesisFile);

    /** Message thread: compiles an expression in "x" (the phase, 0 up to 2 pi) with
        the constants "pi", "epsilon" and "inf", and makes it the waveform that the
        expression file plays: its values clipped to -1..1, silence where it has no
        finite value. Returns false (and plays silence) when it does not compile;
        the error never leaves this call. */
    bool compileExpression (const juce::String& text);

    Method getMethod() const noexcept { return method.load(); }
    Waveform getWaveform() const noexcept { return waveform.load(); }

    static Method methodFromName (const juce::String& synthMethod);
    static Waveform waveformFromFile (const juce::String& synthesisFile);

    //==============================================================================
    /** Sizes the buffers for blocks of up to samplesPerBlockExpected samples at the
        given rate. A rate of 0 or less is ignored; a voice that was never prepared
        renders silence. Not on the audio thread while it renders this voice. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}

    /** Renders the region (audio thread). Channels 0 and 1 get the voice, any
        further channel is cleared. A region longer than the prepared block size
        is rendered in pieces. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& region) override;

    //==============================================================================
    /** The oscillator's frequency at the end of the last block (audio-thread state). */
    double getCurrentFrequency() const noexcept { return frequency; }

    /** The gain the last block ended on (audio-thread state). */
    float getLastGain() const noexcept { return lastGain; }

private:
    struct Expression;

    void renderOscillator (const juce::AudioSourceChannelInfo& region, double position);
    void renderResynthesis (const juce::AudioSourceChannelInfo& region, double position, AudioMosaic* sample);
    void fillRing (const AudioMosaic& sample, int numSamples, double position, bool tonal, int numChannels,
                   double pitchCorrection) noexcept;
    void writeGrainToRing (int grainLength, int numChannels, double frequency) noexcept;
    void readRing (const juce::AudioSourceChannelInfo& region, int offset, int numSamples, int numChannels) noexcept;
    int getRingAvailable() const noexcept;
    void renderSilence (const juce::AudioSourceChannelInfo& region) noexcept;
    void sizeResynthesisBuffers();
    void applyGainStage (float* samples, int numSamples, double position, double lengthInSamples) noexcept;
    double getGestureLengthInSamples() const noexcept;

    template <typename RunFunction>
    void runOscillator (float* out, int numSamples, double targetFrequency, RunFunction&& wave) noexcept;

    //==============================================================================
    // What the player reads and writes for every voice on every block, kept
    // together: a long piece's many silent voices cost one cache line each.
    juce::WeakReference<Gesture> gestureRef;

    // Written by the voice's driver, read once per block.
    std::atomic<double> pitch { 60.0 };
    std::atomic<double> position { -1.0 };
    std::atomic<float> gain { 1.0f };

    // Audio-thread state, kept from block to block (see also below).
    float lastGain = 0.0f;
    bool sounding = false;
    const bool madeForGesture;

    // The gesture's span, handed over by the gesture.
    std::atomic<double> spanStart { 0.0 }, spanLength { 0.0 };

    // Resynthesis path: the sample held for the message thread, and the same
    // sample as the audio thread reads it, once per block.
    juce::ReferenceCountedObjectPtr<AudioMosaic> audioMosaic;
    std::atomic<AudioMosaic*> liveMosaic { nullptr };
    juce::SingleThreadedIIRFilter highPassFilters[2];   // set only while no block renders
    // Sized (two channels) when a sample is prepared; empty, they allocate nothing.
    juce::AudioBuffer<float> ringBuffer, grainBuffer, crossfadeTable;
    int ringReadPosition = 0, ringWritePosition = 0;

    // The sample's own pitch at the last block's position and the index of its
    // pitch envelope's last point, and the sample they were read from.
    double sourceFrequency = 0.0;
    int sourceLastIndex = 0;
    const AudioMosaic* sourcePitchOf = nullptr;

    // Serialises preparing with a switch to resynthesis, which sizes the
    // grain buffers of a voice prepared without them.
    juce::CriticalSection preparationLock;
    int preparedBlockSize = 0;

    // Written on the message thread, read once per block.
    std::atomic<Method> method { Method::silent };
    std::atomic<Waveform> waveform { Waveform::none };
    std::atomic<Expression*> expression { nullptr };

    // Audio-thread state, kept from block to block.
    double frequency = 440.0;
    double sampleRate = 0.0;
    double phase = 0.0;
    double phaseIncrement = 0.0;

    RenderFence fence;
    SpanListener* spanListener = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GestureAudioSource)
    JUCE_DECLARE_NON_COPYABLE (GestureAudioSource)
};
