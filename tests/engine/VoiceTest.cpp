#include "engine/GestureAudioSource.h"
#include "model/Gesture.h"
#include "model/QltAssetManager.h"

#include "AllocationCounter.h"
#include "ScratchFolders.h"
#include "VoiceRenderingThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A voice prepared at 48 kHz with blocks of 512, rendering into a stereo buffer. */
struct VoiceRig
{
    explicit VoiceRig (const juce::String& file = "Basic/Sine.txt",
                       const juce::String& method = GestureAudioSource::basicOscillatorMethod)
    {
        voice.setSynthesis (method, file);
        voice.prepareToPlay (blockSize, rate);
    }

    /** Renders blocks at the given parameters and returns channel 0 of all of them. */
    std::vector<float> render (int numBlocks, double pitch = 69.0, double gain = 1.0, double position = 0.5)
    {
        std::vector<float> out;

        for (int b = 0; b < numBlocks; ++b)
        {
            voice.setParameters (pitch, gain, position);
            buffer.clear();
            voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        return out;
    }

    GestureAudioSource voice { nullptr };
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

/** Times (in samples, interpolated) at which the signal crosses zero upwards. */
std::vector<double> upwardCrossings (const std::vector<float>& s)
{
    std::vector<double> times;

    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
            times.push_back ((double) (i - 1) + s[i - 1] / (s[i - 1] - s[i]));

    return times;
}

double measuredFrequency (const std::vector<float>& s)
{
    const auto t = upwardCrossings (s);

    if (t.size() < 2)
        return 0.0;

    return rate * (double) (t.size() - 1) / (t.back() - t.front());
}

float peak (const std::vector<float>& s)
{
    float p = 0.0f;

    for (auto v : s)
        p = std::max (p, std::abs (v));

    return p;
}
} // namespace

//==============================================================================
TEST (Voice, PitchInMidicsSetsTheFrequency)
{
    const std::pair<double, double> cases[] = { { 69.0, 440.0 }, { 81.0, 880.0 }, { 57.0, 220.0 }, { 60.0, 261.6256 } };

    for (auto [pitch, hz] : cases)
    {
        for (auto* file : { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt" })
        {
            VoiceRig rig (file);
            const auto out = rig.render (94, pitch);   // about one second
            EXPECT_NEAR (measuredFrequency (out), hz, hz * 1e-4) << file << " at pitch " << pitch;
        }
    }
}

TEST (Voice, GlidesLinearlyToANewPitchWithinOneBlockThenHolds)
{
    VoiceRig rig;
    rig.render (4, 69.0);
    EXPECT_DOUBLE_EQ (rig.voice.getCurrentFrequency(), 440.0);

    const auto glide = rig.render (1, 81.0);
    EXPECT_DOUBLE_EQ (rig.voice.getCurrentFrequency(), 880.0);

    // Across the glide block each cycle is shorter than the one before.
    const auto t = upwardCrossings (glide);
    ASSERT_GE (t.size(), 4u);

    for (size_t i = 2; i < t.size(); ++i)
        EXPECT_LT (t[i] - t[i - 1], t[i - 1] - t[i - 2]);

    // The next blocks hold the target exactly.
    EXPECT_NEAR (measuredFrequency (rig.render (40, 81.0)), 880.0, 0.1);
    EXPECT_DOUBLE_EQ (rig.voice.getCurrentFrequency(), 880.0);
}

TEST (Voice, StartsSoundingAtItsOwnPitchNotWithAGlide)
{
    VoiceRig rig;

    // A new voice: the first block is at 880 Hz from its first cycle.
    const auto first = rig.render (1, 81.0);
    const auto t = upwardCrossings (first);
    ASSERT_GE (t.size(), 3u);
    EXPECT_NEAR (t[1] - t[0], rate / 880.0, 0.05);

    // After silence the next gesture starts at its own pitch too.
    rig.render (2, 81.0, 1.0, 1.5);
    const auto after = rig.render (2, 57.0);
    const auto t2 = upwardCrossings (after);
    ASSERT_GE (t2.size(), 3u);
    EXPECT_NEAR (t2[1] - t2[0], rate / 220.0, 0.05);
}

TEST (Voice, WaveformsSpanMinusOneToOne)
{
    VoiceRig saw ("Basic/Saw.txt");
    const auto s = saw.render (40, 69.0);
    const auto [lo, hi] = std::minmax_element (s.begin() + blockSize, s.end());
    EXPECT_GE (*lo, -1.0f);
    EXPECT_LT (*lo, -0.98f);
    EXPECT_LE (*hi, 1.0f);
    EXPECT_GT (*hi, 0.98f);

    double sum = 0.0;
    for (size_t i = blockSize; i < s.size(); ++i)
        sum += s[i];
    EXPECT_NEAR (sum / (double) (s.size() - blockSize), 0.0, 0.01) << "no DC offset";

    // The square starts each cycle at -1 and is +1 from half a cycle on.
    VoiceRig square ("Basic/Square.txt");
    square.voice.setParameters (69.0, 1.0, 0.5);
    square.render (1, 69.0);   // ramps in from silence
    const auto q = square.render (1, 69.0);
    for (auto v : q)
        EXPECT_EQ (std::abs (v), 1.0f);
}

TEST (Voice, GainRampsFromTheLastBlocksGain)
{
    VoiceRig rig ("Basic/Square.txt");   // every sample is +-1, so |output| is the gain

    // From silence the first block ramps up from 0.
    const auto first = rig.render (1, 69.0, 0.5);
    EXPECT_EQ (first[0], 0.0f);

    for (int k = 0; k < blockSize; ++k)
        EXPECT_NEAR (std::abs (first[(size_t) k]), 0.5 * k / blockSize, 1e-6);

    // From 0.5 to 1.0: 0.5 upwards by 0.5/n per sample...
    const auto second = rig.render (1, 69.0, 1.0);

    for (int k = 0; k < blockSize; ++k)
        EXPECT_NEAR (std::abs (second[(size_t) k]), 0.5 + 0.5 * k / blockSize, 1e-6);

    // ...then a constant 1.
    const auto third = rig.render (1, 69.0, 1.0);

    for (auto v : third)
        EXPECT_EQ (std::abs (v), 1.0f);

    EXPECT_EQ (rig.voice.getLastGain(), 1.0f);
}

TEST (Voice, FadesOutInTheBlockWhereItsGestureEnds)
{
    // A square gesture of exactly one second: 48000 samples.
    Gesture gesture ("Basic/Square.txt", Gesture::Stroke { juce::Point<float> { 2.0f, 69.0f }, juce::Point<float> { 3.0f, 69.0f } });
    auto* voice = gesture.getVoice();
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getGesture(), &gesture);
    EXPECT_EQ (voice->getMethod(), GestureAudioSource::Method::oscillator);
    EXPECT_EQ (voice->getWaveform(), GestureAudioSource::Waveform::square);

    voice->prepareToPlay (blockSize, rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::AudioSourceChannelInfo region (&buffer, 0, blockSize);
    auto play = [&] (double position) {
        voice->setParameters (69.0, 0.8, position);
        voice->getNextAudioBlock (region);
    };

    play (0.5);
    play (0.5);
    EXPECT_FLOAT_EQ (buffer.getMagnitude (0, blockSize), 0.8f);

    // 100 samples of the gesture are left: the whole block fades from 0.8 to 0.
    play (1.0 - 100.0 / rate);

    for (int k = 0; k < blockSize; ++k)
        ASSERT_NEAR (std::abs (buffer.getSample (0, k)), 0.8 - 0.8 * k / blockSize, 1e-6) << k;

    EXPECT_EQ (voice->getLastGain(), 0.0f);

    // Exactly at its end the gesture still fades (from 0 here) instead of sounding.
    play (1.0);
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);

    // Past its end: cleared.
    play (1.0 + 512.0 / rate);
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST (Voice, ThePositionsZeroAndOneGoThroughTheGainStage)
{
    // Playback that starts exactly at a gesture's start ramps up from silence
    // instead of jumping to full scale.
    for (double position : { 0.0, 1.0 })
    {
        VoiceRig rig ("Basic/Square.txt");
        const auto out = rig.render (1, 69.0, 0.25, position);
        EXPECT_EQ (out[0], 0.0f) << position;
        EXPECT_LE (peak (out), 0.25f) << position;
        EXPECT_EQ (rig.voice.getLastGain(), 0.25f) << position;
    }
}

TEST (Voice, RendersSilenceWhereThereIsNothingToPlay)
{
    struct Case
    {
        const char* what;
        const char* method;
        const char* file;
        const char* expression;
        double position;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "position before the gesture", "BasicOscillator", "Basic/Sine.txt", nullptr, -0.01 },
        { "position after the gesture", "BasicOscillator", "Basic/Sine.txt", nullptr, 1.01 },
        { "position not a number", "BasicOscillator", "Basic/Sine.txt", nullptr, nan },
        { "unknown method", "UnknownSynth", "Basic/Sine.txt", nullptr, 0.5 },
        { "empty method", "", "Basic/Sine.txt", nullptr, 0.5 },
        { "file not in the library", "BasicOscillator", "Basic/Triangle.txt", nullptr, 0.5 },
        { "expression that does not compile", "BasicOscillator", "Basic/Expr.txt", "sin(x", 0.5 },
        { "empty expression", "BasicOscillator", "Basic/Expr.txt", "", 0.5 },
        { "unknown variable", "BasicOscillator", "Basic/Expr.txt", "sin(y)", 0.5 },
        { "division by zero", "BasicOscillator", "Basic/Expr.txt", "1/0", 0.5 },
        { "infinity", "BasicOscillator", "Basic/Expr.txt", "-inf", 0.5 },
        { "not a number", "BasicOscillator", "Basic/Expr.txt", "sqrt(-1-x)", 0.5 },
        { "resynthesis without a sample", "ResynthFromSampleV2", "", nullptr, 0.5 },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (c.file, c.method);

        if (c.expression != nullptr)
            rig.voice.compileExpression (c.expression);

        rig.buffer.clear();
        rig.buffer.setSample (1, 7, 0.5f);   // whatever was in the block goes
        const auto out = rig.render (3, 69.0, 1.0, c.position);

        for (auto v : out)
            ASSERT_EQ (v, 0.0f) << c.what;

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < blockSize; ++k)
                ASSERT_EQ (rig.buffer.getSample (ch, k), 0.0f) << c.what;
    }
}

TEST (Voice, AFormulasValuesAreClippedToFullScale)
{
    // Whatever a formula gives, the track's chain gets what a voice may play:
    // -1 to 1 at full gain.
    struct Case
    {
        const char* formula;
        float lowest, highest;
    };

    const Case cases[] = {
        { "1e38 * sin(x)", -1.0f, 1.0f },
        { "2 * sin(x)", -1.0f, 1.0f },
        { "1e39", 1.0f, 1.0f },
        { "-1e39 - x", -1.0f, -1.0f },
        { "0.5 * sin(x)", -0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig ("Basic/Expr.txt");
        ASSERT_TRUE (rig.voice.compileExpression (c.formula)) << c.formula;
        rig.render (1);   // the fade-in from silence
        const auto out = rig.render (3);
        const auto [low, high] = std::minmax_element (out.begin(), out.end());
        EXPECT_NEAR (*low, c.lowest, 1e-3) << c.formula;
        EXPECT_NEAR (*high, c.highest, 1e-3) << c.formula;
        EXPECT_GE (*low, -1.0f) << c.formula;
        EXPECT_LE (*high, 1.0f) << c.formula;
    }

    // Below full scale a clipped formula keeps its shape: 2 sin x is a sine
    // twice as loud wherever it does not reach 1.
    VoiceRig clipped ("Basic/Expr.txt"), sine ("Basic/Expr.txt");
    ASSERT_TRUE (clipped.voice.compileExpression ("2 * sin(x)"));
    ASSERT_TRUE (sine.voice.compileExpression ("sin(x)"));
    clipped.render (1);
    sine.render (1);
    const auto a = clipped.render (2), b = sine.render (2);

    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_NEAR (a[k], juce::jlimit (-1.0f, 1.0f, 2.0f * b[k]), 1e-5) << k;
}

TEST (Voice, IsSilentUntilPreparedWithARealRate)
{
    GestureAudioSource voice (nullptr);
    voice.setSynthesis ("BasicOscillator", "Basic/Sine.txt");
    voice.setParameters (69.0, 1.0, 0.5);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::AudioSourceChannelInfo region (&buffer, 0, blockSize);

    for (double badRate : { 0.0, -44100.0, 1.0e15, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity() })
    {
        voice.prepareToPlay (blockSize, badRate);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        voice.getNextAudioBlock (region);
        EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << badRate;
    }

    // A bad prepare after a good one keeps the good rate; absurd block sizes are survived.
    voice.prepareToPlay (std::numeric_limits<int>::max(), rate);
    voice.prepareToPlay (-5, rate);
    voice.prepareToPlay (blockSize, rate);
    voice.prepareToPlay (blockSize, 0.0);
    std::vector<float> out;

    for (int b = 0; b < 40; ++b)
    {
        voice.getNextAudioBlock (region);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, blockSize)));
    }

    EXPECT_NEAR (measuredFrequency (out), 440.0, 0.05);
}

TEST (Voice, TheSynthesisLibrarysFormulasMatchTheBuiltInWaveforms)
{
    // Each library file holds its waveform as a formula in "x"; played as an
    // expression it must sound exactly like the built-in waveform.
    const auto library = juce::File (QUILLTONE_SOURCE_DIR).getChildFile ("data/Synthesis");

    for (auto* file : { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt" })
    {
        const auto formula = library.getChildFile (file).loadFileAsString();
        VoiceRig expression ("Basic/Expr.txt");
        ASSERT_TRUE (expression.voice.compileExpression (formula)) << file;
        VoiceRig builtIn (file);

        // A glide in the middle, so the phase runs through both code paths.
        for (double pitch : { 69.0, 69.0, 74.5, 74.5 })
        {
            const auto a = expression.render (1, pitch, 0.8);
            const auto b = builtIn.render (1, pitch, 0.8);

            for (size_t k = 0; k < a.size(); ++k)
                ASSERT_NEAR (a[k], b[k], 1e-6) << file << " sample " << k;
        }
    }

    // The expression file itself compiles and stays within full scale.
    VoiceRig expr ("Basic/Expr.txt");
    ASSERT_TRUE (expr.voice.compileExpression (library.getChildFile ("Basic/Expr.txt").loadFileAsString()));
    const auto out = expr.render (20, 60.0);
    EXPECT_GT (peak (out), 0.5f);
    EXPECT_LE (peak (out), 1.0f);
}

TEST (Voice, PlaysTheExpressionFileOfTheSynthesisLibrary)
{
    ScratchFolders scratch;
    const auto root = scratch.getFolder ("install");
    const auto file = root.getChildFile ("share/quilltone/Synthesis/Basic/Expr.txt");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    QltAssetManager::setInstallRootOverride (root);

    // The same formula as the sine, with a trailing newline as editors write it.
    ASSERT_TRUE (file.replaceWithText ("sin(x)\n"));
    VoiceRig fromFile ("Basic/Expr.txt");
    VoiceRig sine ("Basic/Sine.txt");
    const auto a = fromFile.render (3);
    const auto b = sine.render (3);

    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_NEAR (a[k], b[k], 1e-6) << k;

    // A file that is not a formula, or no file at all: silence.
    ASSERT_TRUE (file.replaceWithText ("<xml>not a formula</xml>"));
    EXPECT_EQ (peak (VoiceRig ("Basic/Expr.txt").render (3)), 0.0f);
    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (peak (VoiceRig ("Basic/Expr.txt").render (3)), 0.0f);

    QltAssetManager::setInstallRootOverride ({});
}

TEST (Voice, AMonoRegionGetsChannelZeroOnly)
{
    VoiceRig rig;
    juce::AudioBuffer<float> mono (1, blockSize);
    rig.voice.setParameters (69.0, 1.0, 0.5);
    rig.voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&mono, 0, blockSize));
    EXPECT_GT (mono.getMagnitude (0, 0, blockSize), 0.1f);

    // Channels past the second are cleared, not left with stale samples.
    juce::AudioBuffer<float> four (4, blockSize);
    four.clear();
    four.setSample (3, 10, 0.9f);
    rig.voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&four, 0, blockSize));
    EXPECT_EQ (four.getMagnitude (3, 0, blockSize), 0.0f);
    EXPECT_EQ (four.getMagnitude (0, 0, blockSize), four.getMagnitude (1, 0, blockSize));
}

TEST (Voice, RenderingAllocatesNothing)
{
    {
        ScopedAllocationCount selfCheck;
        ::operator delete (::operator new (16));   // a direct call is never left out
        ASSERT_EQ (selfCheck.count(), 1) << "the counting allocator is not in use";
    }

    std::vector<std::unique_ptr<VoiceRig>> rigs;

    for (auto* file : { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt", "Basic/Expr.txt", "Basic/None.txt" })
        rigs.push_back (std::make_unique<VoiceRig> (file));

    rigs[3]->voice.compileExpression ("sin(x) * 0.5 + 0.25 * sin(2 * x) + (x > pi ? epsilon : 0)");
    const juce::AudioSourceChannelInfo region (&rigs[0]->buffer, 0, blockSize);

    ScopedAllocationCount counting;

    for (auto& rig : rigs)
    {
        for (auto [pitch, position] : { std::pair { 69.0, 0.0 }, { 69.0, 0.5 }, { 75.0, 0.6 }, { 75.0, 2.0 } })
        {
            rig->voice.setParameters (pitch, 0.7, position);
            rig->voice.getNextAudioBlock (region);
        }
    }

    EXPECT_EQ (counting.count(), 0);
}

TEST (Voice, AnExpressionCanBeReplacedWhileAnotherThreadRenders)
{
    VoiceRig rig ("Basic/Expr.txt");
    rig.voice.compileExpression ("sin(x)");
    const char* formulas[] = { "sin(x)", "cos(x)", "sin(", "x/pi-1", "" };

    {
        VoiceRenderingThread audio (rig.voice, [] (GestureAudioSource& voice, int) { voice.setParameters (69.0, 1.0, 0.5); });

        for (int i = 0; i < 300 || audio.getBlocksRendered() < 300; ++i)
            rig.voice.compileExpression (formulas[i % 5]);

        EXPECT_LE (audio.getLargestMagnitude(), 1.0f);
    }
}
