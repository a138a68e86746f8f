#include "engine/GestureAudioSource.h"

#include "engine/analysis/AudioMosaic.h"
#include "engine/analysis/FrameKind.h"
#include "model/Gesture.h"
#include "model/QltAssetManager.h"
#include "model/RegularFileInputStream.h"

#include <muParser.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Multiplies the samples by a linear ramp from g0 towards g1: sample k gets
    g0 + k (g1 - g0) / n, so the last sample stays one step short of g1. */
void applyRamp (float* samples, int numSamples, float g0, float g1) noexcept
{
    if (g0 == g1)
    {
        if (g0 != 1.0f)
            juce::FloatVectorOperations::multiply (samples, g0, numSamples);

        return;
    }

    const float step = (g1 - g0) / (float) numSamples;

    for (int k = 0; k < numSamples; ++k)
        samples[k] *= g0 + (float) k * step;
}

/** sin x for 0 <= x < 2 pi, to about 1e-9: folded onto [-pi/2, pi/2] and
    summed as a polynomial, with no branch, so that runs of it vectorise. */
inline double sineOfPhase (double x) noexcept
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double halfPi = juce::MathConstants<double>::halfPi;

    // sin x = -sin y with y = x - pi in [-pi, pi); then sin y = sin (pi - y) above pi/2
    // and sin (-pi - y) below -pi/2.
    double y = x - pi;
    y = y > halfPi ? pi - y : y;
    y = y < -halfPi ? -pi - y : y;

    const double y2 = y * y;
    const double series = 1.0 + y2 * (-1.0 / 6.0 + y2 * (1.0 / 120.0 + y2 * (-1.0 / 5040.0 + y2 * (1.0 / 362880.0
                        + y2 * (-1.0 / 39916800.0 + y2 * (1.0 / 6227020800.0))))));
    return -y * series;
}

void sineRun (const double* phases, float* samples, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        samples[k] = (float) sineOfPhase (phases[k]);
}

/** A ramp from -1 up to just under 1 per cycle. */
void sawRun (const double* phases, float* samples, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        samples[k] = (float) (phases[k] / juce::MathConstants<double>::pi - 1.0);
}

/** -1 for the first half of each cycle, +1 for the second. */
void squareRun (const double* phases, float* samples, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        samples[k] = phases[k] < juce::MathConstants<double>::pi ? -1.0f : 1.0f;
}

void silentRun (const double*, float* samples, int length) noexcept
{
    juce::FloatVectorOperations::clear (samples, length);
}

float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

/** Adds (or copies) count samples into a circular channel from index at,
    wrapping at its end; count is at most the channel's length. */
void writeWrapped (float* ring, int ringLength, int at, const float* source, int count, bool add) noexcept
{
    const int first = juce::jmin (count, ringLength - at);

    if (add)
    {
        juce::FloatVectorOperations::add (ring + at, source, first);
        juce::FloatVectorOperations::add (ring, source + first, count - first);
    }
    else
    {
        juce::FloatVectorOperations::copy (ring + at, source, first);
        juce::FloatVectorOperations::copy (ring, source + first, count - first);
    }
}

/** Copies count samples out of a circular channel from index at. */
void readWrapped (const float* ring, int ringLength, int at, float* destination, int count) noexcept
{
    const int first = juce::jmin (count, ringLength - at);
    juce::FloatVectorOperations::copy (destination, ring + at, first);
    juce::FloatVectorOperations::copy (destination + first, ring, count - first);
}

/** The pitch in midics of a frequency in Hz. */
double midicsOf (double hz) noexcept
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

/** The text of a file of the synthesis library; empty when it is missing, not
    a regular file (a pipe would never end), or far too large to be a formula. */
juce::String readSynthesisFile (const juce::String& relativePath)
{
    constexpr juce::int64 largestFormula = 64 * 1024;
    const auto file = QltAssetManager::getSynthesisLibraryDirectory().getChildFile (relativePath);

    auto stream = RegularFileInputStream::open (file);

    if (stream == nullptr || stream->getTotalLength() > largestFormula)
        return {};

    return stream->readEntireStreamAsString();
}
} // namespace

//==============================================================================
/** A compiled waveform formula. Compiled on the message thread; evaluated on
    the audio thread, where muparser runs its byte code without allocating. */
struct GestureAudioSource::Expression
{
    explicit Expression (const juce::String& text)
    {
        try
        {
            parser.DefineVar ("x", &x);
            parser.DefineConst ("pi", juce::MathConstants<double>::pi);
            parser.DefineConst ("epsilon", 1e-10);
            parser.DefineConst ("inf", std::numeric_limits<double>::infinity());
            parser.SetExpr (text.trim().toStdString());

            // muparser parses on the first evaluation: do it here, so that a
            // syntax error is caught now and the audio thread only runs byte code.
            parser.Eval();
            compiled = true;
        }
        catch (const mu::Parser::exception_type&)
        {
            compiled = false;
        }
    }

    /** The sample at phase x: the formula's value clipped to full scale
        (-1 to 1), as the built-in waveforms play, so that a formula such as
        1e38 * sin(x) reaches the track's chain as a loud wave rather than
        values no plug-in expects; 0 where the formula has no finite value. */
    float evaluate (double phaseValue) noexcept
    {
        x = phaseValue;

        try
        {
            const double value = parser.Eval();
            return std::isfinite (value) ? (float) juce::jlimit (-1.0, 1.0, value) : 0.0f;
        }
        catch (...)
        {
            return 0.0f;
        }
    }

    mu::Parser parser;
    double x = 0.0;
    bool compiled = false;
};

//==============================================================================
GestureAudioSource::GestureAudioSource (Gesture* gesture)
    : gestureRef (gesture), madeForGesture (gesture != nullptr)
{
    if (gesture != nullptr)
    {
        setSynthesis (gesture->getSynthMethod(), gesture->getOriginalFile());
        setTimeSpan (gesture->getCueTime(), gesture->getCueLength());
    }
}

GestureAudioSource::~GestureAudioSource()
{
    delete expression.exchange (nullptr);
    masterReference.clear();
}

void GestureAudioSource::setAudioMosaic (juce::ReferenceCountedObjectPtr<AudioMosaic> sample)
{
    if (sample == audioMosaic)
        return;

    liveMosaic.store (sample.get());
    fence.synchronise();    // no block reads the previous sample any more
    audioMosaic = std::move (sample);
}

Gesture* GestureAudioSource::getGesture() const
{
    return gestureRef.get();
}

void GestureAudioSource::setParameters (double newPitch, double newGain, double newPosition) noexcept
{
    // Each value stands alone: no ordering between them is needed, and a
    // project's thousands of voices are set on every block.
    pitch.store (newPitch, std::memory_order_relaxed);
    gain.store ((float) newGain, std::memory_order_relaxed);
    position.store (newPosition, std::memory_order_relaxed);
}

void GestureAudioSource::setSilentAt (double newPosition) noexcept
{
    gain.store (0.0f, std::memory_order_relaxed);
    position.store (newPosition, std::memory_order_relaxed);
}

void GestureAudioSource::setTimeSpan (double startSeconds, double lengthSeconds)
{
    spanStart.store (startSeconds, std::memory_order_relaxed);
    spanLength.store (lengthSeconds, std::memory_order_relaxed);

    if (spanListener != nullptr)
        spanListener->voiceSpanChanged();
}

//==============================================================================
GestureAudioSource::Method GestureAudioSource::methodFromName (const juce::String& synthMethod)
{
    if (synthMethod == basicOscillatorMethod)
        return Method::oscillator;

    if (synthMethod == resynthesisMethod)
        return Method::resynthesis;

    return Method::silent;
}

GestureAudioSource::Waveform GestureAudioSource::waveformFromFile (const juce::String& synthesisFile)
{
    if (synthesisFile == "Basic/Sine.txt")   return Waveform::sine;
    if (synthesisFile == "Basic/Saw.txt")    return Waveform::saw;
    if (synthesisFile == "Basic/Square.txt") return Waveform::square;
    if (synthesisFile == "Basic/Expr.txt")   return Waveform::expression;

    return Waveform::none;
}

void GestureAudioSource::setSynthesis (const juce::String& synthMethod, const juce::String& synthesisFile)
{
    const auto newMethod = methodFromName (synthMethod);
    const auto newWaveform = waveformFromFile (synthesisFile);

    // Only the expression file's text is used; the other waveforms are built in.
    if (newMethod == Method::oscillator && newWaveform == Waveform::expression)
        compileExpression (readSynthesisFile (synthesisFile));

    // Sized before the audio thread can take the voice for a resynthesis
    // one, and in step with a preparation for another rate.
    const juce::ScopedLock sl (preparationLock);

    if (newMethod == Method::resynthesis && sampleRate > 0.0)
        sizeResynthesisBuffers();

    waveform.store (newWaveform);
    method.store (newMethod);
}

bool GestureAudioSource::compileExpression (const juce::String& text)
{
    auto compiled = std::make_unique<Expression> (text);
    const bool ok = compiled->compiled;

    std::unique_ptr<Expression> previous (expression.exchange (ok ? compiled.release() : nullptr));
    fence.synchronise();    // no block uses the previous one any more
    return ok;
}

//==============================================================================
void GestureAudioSource::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // Before any device is open the rate can be 0: nothing sensible can be
    // computed from it (nor from an absurd one), so such a call changes nothing.
    constexpr double highestRate = 1.0e6;
    constexpr int longestBlock = 1 << 20;

    if (! (newSampleRate > 0.0 && newSampleRate <= highestRate))
        return;

    samplesPerBlockExpected = juce::jlimit (0, longestBlock, samplesPerBlockExpected);

    const juce::ScopedLock sl (preparationLock);
    sampleRate = newSampleRate;
    preparedBlockSize = samplesPerBlockExpected;
    phaseIncrement = frequency / sampleRate * twoPi;

    // Only a resynthesis voice needs the grain buffers: an oscillator voice
    // stays small, however many a project holds.
    if (method.load() == Method::resynthesis)
        sizeResynthesisBuffers();

    // Second-order Butterworth high-pass at 50 Hz (bilinear transform).
    const double k = std::tan (juce::MathConstants<double>::pi * 50.0 / sampleRate);
    const double c = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * k + k * k);
    const juce::IIRCoefficients highPass (c, -2.0 * c, c,
                                          1.0, 2.0 * c * (k * k - 1.0),
                                          c * (1.0 - juce::MathConstants<double>::sqrt2 * k + k * k));

    for (auto& filter : highPassFilters)
        filter.setCoefficients (highPass);
}

void GestureAudioSource::sizeResynthesisBuffers()
{
    // A size that stays is left alone: a block may be reading it.
    const int grainLength = (int) (0.15 * sampleRate);

    if (grainBuffer.getNumSamples() != grainLength)
        grainBuffer.setSize (2, grainLength, false, false, true);

    const int ringLength = 3 * juce::jmax (preparedBlockSize, grainLength);

    if (ringBuffer.getNumSamples() != ringLength)
    {
        ringBuffer.setSize (2, ringLength);
        ringBuffer.clear();
        ringReadPosition = 0;
        ringWritePosition = 0;
    }

    const int crossfadeLength = (int) (0.05 * sampleRate);

    if (crossfadeTable.getNumSamples() == crossfadeLength)
        return;

    crossfadeTable.setSize (2, crossfadeLength);

    for (int i = 0; i < crossfadeLength; ++i)
    {
        const float angle = (float) i * 1.5707964f / (float) crossfadeLength;
        crossfadeTable.setSample (0, i, std::sin (angle));
        crossfadeTable.setSample (1, i, std::cos (angle));
    }
}

void GestureAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& region)
{
    const RenderFence::ScopedRead reading (fence);
    const double blockPosition = position.load();

    if (sampleRate <= 0.0 || region.numSamples <= 0)
    {
        renderSilence (region);
        return;
    }

    switch (method.load())
    {
        case Method::oscillator:  renderOscillator (region, blockPosition); break;
        case Method::resynthesis: renderResynthesis (region, blockPosition, liveMosaic.load()); break;
        case Method::silent:      renderSilence (region); break;
    }
}

void GestureAudioSource::renderSilence (const juce::AudioSourceChannelInfo& region) noexcept
{
    region.clearActiveBufferRegion();
    lastGain = 0.0f;
    sounding = false;
}

void GestureAudioSource::renderResynthesis (const juce::AudioSourceChannelInfo& region, double blockPosition,
                                            AudioMosaic* sample)
{
    const int crossfadeLength = crossfadeTable.getNumSamples();

    // Nothing to play yet (no sample, or its analysis is still running), or
    // outside the gesture: silence, and the next sounding block fades in from 0.
    // A rate too low to hold a crossfade cannot make grains.
    if (sample == nullptr || ! sample->isAnalysed() || ! (blockPosition >= 0.0 && blockPosition <= 1.0)
        || crossfadeLength < 1 || grainBuffer.getNumSamples() < 2 * crossfadeLength)
    {
        renderSilence (region);
        return;
    }

    const int segmentIndex = sample->getSegmentIndexAt ((float) blockPosition);

    // The sound's own pitch here, read without waiting: while the message
    // thread reads the sample's pitch envelope, this block goes on with the
    // previous block's, which lay a block's distance away.
    if (! sample->tryGetSourcePitch (blockPosition, sourceFrequency, sourceLastIndex))
    {
        if (sourcePitchOf != sample)
        {
            renderSilence (region);
            return;
        }
    }

    sourcePitchOf = sample;

    if (segmentIndex < 0)
    {
        renderSilence (region);
        return;
    }

    // The position is the block's, so the segment under it is too.
    const bool tonal = sample->getSegments().getUnchecked (segmentIndex)->getFrame (0).kind == FrameKind::tonal;

    // The sample's buffer runs at its analysis rate. Played at another device
    // rate every source sample lasts analysisRate / deviceRate as long, which
    // would shift the pitch by that ratio: the grains are asked for a pitch
    // shifted the other way.
    const double pitchCorrection = 12.0 * std::log2 (sample->getSampleRate() / sampleRate);

    const int n = region.numSamples;
    const int numChannels = juce::jmin (2, region.buffer->getNumChannels());

    // The ring holds three of the longest pieces: longer regions are rendered
    // piece by piece, so the grains written ahead never overrun it.
    const int longestPiece = ringBuffer.getNumSamples() / 3;

    for (int done = 0; done < n;)
    {
        const int piece = juce::jmin (longestPiece, n - done);
        fillRing (*sample, piece, blockPosition, tonal, numChannels, pitchCorrection);
        readRing (region, done, piece, numChannels);
        done += piece;
    }

    for (int channel = 0; channel < numChannels; ++channel)
        highPassFilters[channel].processSamples (region.buffer->getWritePointer (channel, region.startSample), n);

    // Near the sample's end (fewer than four blocks' worth of its positions
    // left) and over its silent, noisy and onset parts the block fades from the
    // gain the previous one ended on to 0, and the blocks after stay silent
    // until the position leaves there; elsewhere it ramps to the gain.
    const double lastIndex = (double) sourceLastIndex;
    const bool nearTheEnd = 4.0 * n + blockPosition * lastIndex > lastIndex;
    const float target = (nearTheEnd || ! tonal) ? 0.0f : finiteOrZero (gain.load());

    for (int channel = 0; channel < numChannels; ++channel)
        applyRamp (region.buffer->getWritePointer (channel, region.startSample), n, lastGain, target);

    lastGain = target;

    for (int channel = numChannels; channel < region.buffer->getNumChannels(); ++channel)
        region.buffer->clear (channel, region.startSample, n);

    // The oscillator, should the gesture switch to it, starts at its own pitch.
    sounding = false;
}

int GestureAudioSource::getRingAvailable() const noexcept
{
    const int available = ringWritePosition - ringReadPosition;
    return available >= 0 ? available : available + ringBuffer.getNumSamples();
}

void GestureAudioSource::fillRing (const AudioMosaic& sample, int numSamples, double blockPosition, bool tonal,
                                   int numChannels, double pitchCorrection) noexcept
{
    const int crossfadeLength = crossfadeTable.getNumSamples();
    const int grainLength = grainBuffer.getNumSamples();

    // Reading a source faster than to the device's half rate only makes aliases
    // (and costs time in proportion): the grain's pitch stops there.
    const double highestPitch = midicsOf (0.5 * sampleRate);

    // Until more than numSamples final samples are ready; the last crossfade's
    // worth of the ring is the newest grain's tail, still open for the next.
    while (getRingAvailable() - crossfadeLength <= numSamples)
    {
        // A pitch that is not a number reaches the renderers, which give silence for it.
        const double outputPitch = std::min (pitch.load(), highestPitch);
        const double grainPitch = outputPitch + pitchCorrection;

        int g = tonal ? sample.renderPitchedGrain (grainBuffer, crossfadeLength, blockPosition, grainPitch, sourceFrequency)
                      : sample.renderUnpitchedGrain (grainBuffer, crossfadeLength, blockPosition, grainPitch,
                                                     sourceFrequency);

        // A grain always spans its fade-in and fade-out; the renderers never
        // return less, but a shorter one is padded with silence.
        if (g < 2 * crossfadeLength)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::clear (grainBuffer.getWritePointer (channel, juce::jmax (g, 0)),
                                                    2 * crossfadeLength - juce::jmax (g, 0));

            g = 2 * crossfadeLength;
        }

        g = juce::jmin (g, grainLength);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            float* samples = grainBuffer.getWritePointer (channel);
            juce::FloatVectorOperations::multiply (samples, crossfadeTable.getReadPointer (0), crossfadeLength);
            juce::FloatVectorOperations::multiply (samples + g - crossfadeLength, crossfadeTable.getReadPointer (1),
                                                   crossfadeLength);
        }

        writeGrainToRing (g, numChannels, 440.0 * std::pow (2.0, (outputPitch - 69.0) / 12.0));
    }
}

void GestureAudioSource::writeGrainToRing (int grainLength, int numChannels, double frequency) noexcept
{
    const int crossfadeLength = crossfadeTable.getNumSamples();
    const int ringLength = ringBuffer.getNumSamples();
    const int available = getRingAvailable();

    // The fade-in lands on the previous grain's fade-out. Every grain starts at
    // the same phase of its tone (a rising zero crossing of the source), so the
    // new one is placed where the previous one's tone is back at that phase:
    // up to one period later than a crossfade before the previous grain's end.
    // Were it placed exactly a crossfade back, tones whose period does not
    // divide the crossfade would cancel in every crossfade (a 20 Hz tremolo,
    // silent at its troughs, at 110 Hz for one). A sounding grain spans two
    // crossfades, so the new one starts a crossfade (and the delay) after it.
    int overlap = juce::jmin (crossfadeLength, available);

    if (overlap == crossfadeLength && frequency > 0.0 && std::isfinite (frequency))
    {
        const double period = sampleRate / frequency;
        const double hop = (double) crossfadeLength;
        const double delay = std::ceil (hop / period - 1.0e-9) * period - hop;
        overlap -= juce::jlimit (0, crossfadeLength - 1, (int) std::lround (delay));
    }

    // Where the ring holds less than the overlap (a fresh ring), or past the
    // previous grain's end, the fade-in is copied, so it never adds to whatever
    // an earlier round left there.
    const int start = (ringWritePosition - overlap + ringLength) % ringLength;
    const int afterOverlap = (start + overlap) % ringLength;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* ring = ringBuffer.getWritePointer (channel);
        const float* grain = grainBuffer.getReadPointer (channel);
        writeWrapped (ring, ringLength, start, grain, overlap, true);
        writeWrapped (ring, ringLength, afterOverlap, grain + overlap, grainLength - overlap, false);
    }

    ringWritePosition = (start + grainLength) % ringLength;
}

void GestureAudioSource::readRing (const juce::AudioSourceChannelInfo& region, int offset, int numSamples,
                                   int numChannels) noexcept
{
    const int ringLength = ringBuffer.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
        readWrapped (ringBuffer.getReadPointer (channel), ringLength, ringReadPosition,
                     region.buffer->getWritePointer (channel, region.startSample + offset), numSamples);

    ringReadPosition = (ringReadPosition + numSamples) % ringLength;
}

//==============================================================================
double GestureAudioSource::getGestureLengthInSamples() const noexcept
{
    // The gesture outlives every block that renders its voice: it takes the
    // voice out of the player before it goes.
    if (auto* gesture = gestureRef.get())
        return sampleRate * gesture->getCueLength();

    // Without a gesture the voice has no end to fade out at.
    return std::numeric_limits<double>::infinity();
}

template <typename RunFunction>
void GestureAudioSource::runOscillator (float* out, int numSamples, double targetFrequency, RunFunction&& wave) noexcept
{
    // The phases of a run of samples are laid out first, then the waveform
    // turns the whole run into samples in one loop the compiler can vectorise.
    constexpr int runLength = 64;
    double phases[runLength];
    const double radiansPerHz = twoPi / sampleRate;
    const bool glide = targetFrequency != frequency;
    const double step = glide ? (targetFrequency - frequency) / numSamples : 0.0;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int length = juce::jmin (runLength, numSamples - start);

        if (glide)
        {
            // The frequency moves linearly to the target across the block.
            for (int k = 0; k < length; ++k)
            {
                phases[k] = phase;
                frequency += step;
                phase += frequency * radiansPerHz;

                if (phase >= twoPi)
                    phase -= twoPi;
            }
        }
        else
        {
            for (int k = 0; k < length; ++k)
            {
                phases[k] = phase;
                phase += phaseIncrement;

                if (phase >= twoPi)
                    phase -= twoPi;
            }
        }

        wave (phases, out + start, length);
    }

    if (glide)
    {
        frequency = targetFrequency;
        phaseIncrement = frequency * radiansPerHz;
    }
}

void GestureAudioSource::renderOscillator (const juce::AudioSourceChannelInfo& region, double blockPosition)
{
    // Outside the gesture, or at a position that is not a number: silence.
    if (! (blockPosition >= 0.0 && blockPosition <= 1.0))
    {
        renderSilence (region);
        return;
    }

    const double lengthInSamples = getGestureLengthInSamples();

    // A gesture without length has nothing to play.
    if (! (lengthInSamples > 0.0))
    {
        renderSilence (region);
        return;
    }

    const int n = region.numSamples;
    float* out = region.buffer->getWritePointer (0, region.startSample);

    double target = 440.0 * std::pow (2.0, (pitch.load() - 69.0) / 12.0);

    if (! std::isfinite (target))
        target = frequency;

    target = juce::jlimit (0.0, 0.5 * sampleRate, target);

    if (! sounding || ! std::isfinite (phase))
    {
        // A voice that starts sounding starts at its own pitch, not with a
        // glide from wherever it last stopped.
        frequency = target;
        phaseIncrement = frequency / sampleRate * twoPi;

        if (! std::isfinite (phase))
            phase = 0.0;
    }

    using Run = void (*) (const double*, float*, int);

    switch (waveform.load())
    {
        case Waveform::sine:   runOscillator (out, n, target, Run (&sineRun)); break;
        case Waveform::saw:    runOscillator (out, n, target, Run (&sawRun)); break;
        case Waveform::square: runOscillator (out, n, target, Run (&squareRun)); break;
        case Waveform::none:   runOscillator (out, n, target, Run (&silentRun)); break;

        case Waveform::expression:
            if (auto* formula = expression.load())
                runOscillator (out, n, target, [formula] (const double* phases, float* samples, int length) {
                    for (int k = 0; k < length; ++k)
                        samples[k] = formula->evaluate (phases[k]);
                });
            else
                runOscillator (out, n, target, Run (&silentRun));
            break;
    }

    sounding = true;
    applyGainStage (out, n, blockPosition, lengthInSamples);

    // The system's blocks are stereo: the second channel gets the same signal.
    const int numChannels = region.buffer->getNumChannels();

    if (numChannels > 1)
        region.buffer->copyFrom (1, region.startSample, out, n);

    for (int channel = 2; channel < numChannels; ++channel)
        region.buffer->clear (channel, region.startSample, n);
}

void GestureAudioSource::applyGainStage (float* samples, int numSamples, double blockPosition,
                                         double lengthInSamples) noexcept
{
    if (blockPosition * lengthInSamples > lengthInSamples - numSamples)
    {
        // The gesture ends within this block: fade out.
        applyRamp (samples, numSamples, lastGain, 0.0f);
        lastGain = 0.0f;
        return;
    }

    const float target = finiteOrZero (gain.load());
    applyRamp (samples, numSamples, lastGain, target);
    lastGain = target;
}
