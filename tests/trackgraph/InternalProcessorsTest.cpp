/*
 * Exercises the built-in audio processors, the wrapper that turns them into plugin instances and
 * the format that lists and creates those instances. Small helpers build bus layouts, repeatable
 * noise and raw state bytes, and process() passes a block through a processor, which changes it in
 * place. Tests that depend on time set the sample rate and block size first, then call
 * prepareToPlay, then feed blocks. The processors are tested on their own first, then through the
 * format and the wrapper, where the wrapper's buses must stay equal to those of the processor
 * inside it. Tests share no processors, only constants and helpers, so they can run in any order.
 */
#include "trackgraph/GainProcessor.h"
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/InternalPluginFormat.h"
#include "trackgraph/NoiseGate.h"
#include "trackgraph/ReverbPlugin.h"
#include "trackgraph/SurroundProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;
const auto stereo = juce::AudioChannelSet::stereo();
const auto mono = juce::AudioChannelSet::mono();
const auto surround51 = juce::AudioChannelSet::create5point1();
// A disabled bus still exists and counts as a bus, but carries no channels. That differs from
// leaving the bus out of a layout, which changes the bus count.
const auto disabled = juce::AudioChannelSet::disabled();

Layout makeLayout (juce::Array<juce::AudioChannelSet> ins, juce::Array<juce::AudioChannelSet> outs)
{
    Layout layout;
    layout.inputBuses = ins;
    layout.outputBuses = outs;
    return layout;
}

// The fixed seed makes each call with the same arguments return the same samples, so a failure can
// be repeated. Values lie between -1 and 1, filled channel by channel.
juce::AudioBuffer<float> noise (int channels, int samples, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}

// Takes the base class so that bare processors and wrapped ones go through the same call. It
// covers float blocks only; the double precision test calls processBlock itself.
void process (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

/** Counts parameter changes reported to the host. */
struct HostListener : juce::AudioProcessorListener
{
    // Keeps the reports in order of arrival, so a test can check how many there were as well as
    // their values.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.add ({ index, value }); }
    // Overridden only because the base class declares it pure virtual; changes other than
    // parameter values are not recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::Array<std::pair<int, float>> changes;
};

// Packs the values back to back with no header or count, the same form the processors save. The
// length of the block is then the only sign of how many values it holds.
juce::MemoryBlock floats (std::initializer_list<float> values)
{
    juce::MemoryBlock block;

    for (float v : values)
    {
        juce::uint8 bytes[4];
        std::memcpy (bytes, &v, 4);   // the test machine is little-endian
        block.append (bytes, 4);
    }

    return block;
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. There is no
// bounds check: callers assert the block's size first. The bytes are taken in the machine's own
// order, so this proves little-endian storage only on a little-endian machine.
float readLittleEndianFloat (const juce::MemoryBlock& block, size_t offset)
{
    float value;
    std::memcpy (&value, static_cast<const char*> (block.getData()) + offset, 4);
    return value;
}
} // namespace

//==============================================================================
TEST (GainProcessor, ScalesEveryChannelByTheGain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // 1 and 0 are tested apart from 0.5 because they promise more than a multiplication gives: at
    // 1 the bits must not change, and at 0 even NaN and infinity must come out as 0, though NaN *
    // 0 is NaN.
    for (float g : { 1.0f, 0.0f, 0.5f })
    {
        SCOPED_TRACE (g);
        GainProcessor gain;
        gain.getGainParameter() = g;

        auto input = noise (2, 256);
        input.setSample (0, 3, nan);
        input.setSample (1, 7, inf);
        // The buffer copy owns its samples, so input keeps the original values while block is
        // overwritten.
        auto block = input;
        process (gain, block);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 256; ++i)
            {
                const float in = input.getSample (c, i), out = block.getSample (c, i);

                // A NaN never equals itself, so the unity case compares bytes. At 0.5 the two
                // non-finite samples are left unchecked.
                if (g == 1.0f)
                {
                    EXPECT_EQ (0, std::memcmp (&in, &out, sizeof (float)));   // bit for bit, NaN included
                }
                else if (g == 0.0f)
                {
                    EXPECT_EQ (out, 0.0f);
                }
                else if (std::isfinite (in))
                {
                    EXPECT_EQ (out, in * 0.5f);
                }
            }
        }
    }

    GainProcessor gain;
    juce::AudioBuffer<float> empty (0, 64);
    process (gain, empty);   // no channels: nothing to touch
}

// The gain is not set here, so the result also pins the default: 0.75 becomes 0.375 only if a new
// processor starts at 0.5.
TEST (GainProcessor, DoublePrecisionPathHalvesToo)
{
    GainProcessor gain;
    juce::AudioBuffer<double> block (1, 4);
    block.clear();
    block.setSample (0, 1, 0.75);
    juce::MidiBuffer midi;
    gain.processBlock (block, midi);
    EXPECT_EQ (block.getSample (0, 1), 0.375);
}

TEST (BuiltInProcessors, StateIsLittleEndianFloatsAndShortStatesReadAsZero)
{
    GainProcessor gain;
    gain.getGainParameter() = 0.25f;
    juce::MemoryBlock state;
    gain.getStateInformation (state);
    // An assertion, not an expectation, because the next line reads four bytes and must not run on
    // a shorter block.
    ASSERT_EQ (state.getSize(), 4u);
    EXPECT_EQ (readLittleEndianFloat (state, 0), 0.25f);

    NoiseGate gate;
    gate.getThresholdParameter() = 0.125f;
    gate.getAlphaParameter() = 0.75f;
    juce::MemoryBlock gateState;
    gate.getStateInformation (gateState);
    ASSERT_EQ (gateState.getSize(), 8u);
    EXPECT_EQ (readLittleEndianFloat (gateState, 0), 0.125f);
    EXPECT_EQ (readLittleEndianFloat (gateState, 4), 0.75f);

    // One set of bytes is loaded into both processors: the gain takes the first float, the gate
    // takes the first as threshold and the second as alpha. Each row gives the values expected
    // after limiting, so 1.5 becomes 1, -2 becomes 0 and NaN becomes 0.
    struct Case { juce::MemoryBlock data; float gain, threshold, alpha; };
    const Case cases[] = {
        { floats ({ 0.3f, 0.6f }), 0.3f, 0.3f, 0.6f },
        { floats ({ 0.3f }), 0.3f, 0.3f, 0.0f },                         // 4 bytes: alpha reads 0
        { juce::MemoryBlock (2, true), 0.0f, 0.0f, 0.0f },               // 2 bytes: nothing whole
        { floats ({ 1.5f, -2.0f }), 1.0f, 1.0f, 0.0f },                  // limited to the range
        { floats ({ std::numeric_limits<float>::quiet_NaN(), 0.5f }), 0.0f, 0.0f, 0.5f },
        { floats ({ 0.2f, 0.4f, 0.9f }), 0.2f, 0.2f, 0.4f },             // longer data: read as far as the format goes
    };

    for (auto& c : cases)
    {
        GainProcessor g;
        NoiseGate n;
        HostListener host;
        g.addListener (&host);
        g.setStateInformation (c.data.getData(), (int) c.data.getSize());
        n.setStateInformation (c.data.getData(), (int) c.data.getSize());
        // host is declared after g and so is destroyed before it; detaching it keeps g from
        // holding a pointer to a dead listener.
        g.removeListener (&host);

        EXPECT_EQ (g.getGainParameter().get(), c.gain);
        EXPECT_EQ (n.getThresholdParameter().get(), c.threshold);
        EXPECT_EQ (n.getAlphaParameter().get(), c.alpha);
        // Loading a state must report the gain exactly once, even when the data is too short or
        // out of range. The size is asserted because the next line reads element 0.
        ASSERT_EQ (host.changes.size(), 1);
        EXPECT_EQ (host.changes[0].second, c.gain);
    }

    // Empty data is not ignored: the gain was 0.25 above and must now read 0, by the same rule as
    // any other short state.
    gain.setStateInformation (nullptr, 0);
    EXPECT_EQ (gain.getGainParameter().get(), 0.0f);
}

//==============================================================================
TEST (NoiseGate, OpensAtTheFourthSampleOfAFullScaleSideChain)
{
    // Threshold and alpha stay at their defaults, so the opening point pins the two together. The
    // smoothed level climbs towards 1 and must first reach the threshold at index 3, which leaves
    // indices 0 to 2 silent.
    NoiseGate gate;
    gate.setRateAndBufferSizeDetails (48000.0, 16);
    gate.prepareToPlay (48000.0, 16);

    // Channels 0 and 1 are the main input and receive the output; channels 2 and 3 are the side
    // chain. The opposite signs on the main channels show that each keeps its own signal.
    juce::AudioBuffer<float> block (4, 6);
    block.clear();

    for (int i = 0; i < 6; ++i)
    {
        block.setSample (0, i, 0.25f);
        block.setSample (1, i, -0.25f);
        block.setSample (2, i, 1.0f);
        block.setSample (3, i, 1.0f);
    }

    process (gate, block);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (block.getSample (0, i), i < 3 ? 0.0f : 0.25f) << i;
        EXPECT_EQ (block.getSample (1, i), i < 3 ? 0.0f : -0.25f) << i;
    }
}

TEST (NoiseGate, HoldsOneSecondAfterTheLastTriggerAcrossBlockBorders)
{
    // alpha 0: the level is the side-chain mean itself, so the last sample at
    // or above the threshold is known exactly.
    constexpr double sampleRate = 1000.0;
    // One second at the sample rate above. The low rate keeps the runs short, and the total leaves
    // closed samples at the end of each case: the latest trigger, 1234, closes the gate at 2234.
    constexpr int holdLength = 1000;
    constexpr int total = 2600;

    struct Case { int blockSize; int lastTrigger; };
    // The pairs put the trigger and the closing point at different places within blocks. With 1000
    // / 999 the trigger is the last sample of the first block and the gate closes at 1999, the
    // last sample of the second. Block size 1 carries the hold across a border at each sample, and
    // 2600 does it all in one block.
    const Case cases[] = { { 64, 0 }, { 64, 300 }, { 7, 411 }, { 1000, 999 }, { 2600, 1234 }, { 1, 5 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.blockSize) + " / " + juce::String (c.lastTrigger));
        NoiseGate gate;
        gate.getAlphaParameter() = 0.0f;
        gate.getThresholdParameter() = 0.5f;
        gate.setRateAndBufferSizeDetails (sampleRate, c.blockSize);
        gate.prepareToPlay (sampleRate, c.blockSize);

        // Remembers only the first wrong sample, so a shifted closing point gives one readable
        // index instead of hundreds of failures.
        int firstWrong = -1;

        for (int start = 0; start < total; start += c.blockSize)
        {
            // The last block may be shorter than the prepared size: with 64 samples, 40 full
            // blocks cover 2560 and the last holds 40.
            const int n = juce::jmin (c.blockSize, total - start);
            juce::AudioBuffer<float> block (4, n);

            for (int i = 0; i < n; ++i)
            {
                const int t = start + i;
                // Up to the last trigger the mean equals the threshold exactly, so this also
                // checks that reaching the threshold is enough to open. The two channels are then
                // 0.75 and 0.25, and later 0.25 and -0.25, whose mean is 0. These values are exact
                // in binary, so rounding cannot move the trigger.
                const float key = t <= c.lastTrigger ? 0.5f : 0.0f;
                block.setSample (0, i, 1.0f);
                block.setSample (1, i, 1.0f);
                block.setSample (2, i, key + 0.25f);   // the mean of the two side-chain channels
                block.setSample (3, i, key - 0.25f);
            }

            process (gate, block);

            for (int i = 0; i < n; ++i)
            {
                const int t = start + i;
                // The trigger sample is itself the first of the 1000 open ones. With the last
                // trigger at 300, samples up to 1299 pass and 1300 is the first silent one.
                const float expected = t < c.lastTrigger + holdLength ? 1.0f : 0.0f;

                if (firstWrong < 0 && (block.getSample (0, i) != expected || block.getSample (1, i) != expected))
                    firstWrong = t;
            }
        }

        EXPECT_EQ (firstWrong, -1);
    }
}

// A silent side chain gives a level of 0, which still counts as reaching a threshold of 0. The
// gate must therefore be open from the first sample, and the main channels pass bit for bit.
TEST (NoiseGate, ZeroThresholdPassesASilentSideChain)
{
    NoiseGate gate;
    gate.getThresholdParameter() = 0.0f;
    gate.setRateAndBufferSizeDetails (44100.0, 128);
    gate.prepareToPlay (44100.0, 128);

    auto block = noise (4, 128);
    block.clear (2, 0, 128);
    block.clear (3, 0, 128);
    const auto input = block;
    process (gate, block);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (0, std::memcmp (input.getReadPointer (c), block.getReadPointer (c), 128 * sizeof (float)));
}

TEST (BuiltInProcessors, LayoutRules)
{
    GainProcessor gain;
    NoiseGate gate;
    SurroundProcessor surround;

    struct Case { Layout layout; bool gainAccepts; };
    // The last row refuses disabled main buses when they are asked for, although a new gain
    // processor starts with its buses disabled, as the wrapper's bus test shows.
    const Case gainCases[] = {
        { makeLayout ({ stereo }, { stereo }), true },
        { makeLayout ({ mono }, { mono }), true },
        { makeLayout ({ stereo }, { mono }), false },
        { makeLayout ({ disabled }, { disabled }), false },
    };

    for (auto& c : gainCases)
        EXPECT_EQ (gain.checkBusesLayoutSupported (c.layout), c.gainAccepts);

    // The gate ties its main input to its output but leaves the side chain free, so mono with a
    // 5.1 side chain is accepted while stereo into mono is not.
    EXPECT_TRUE (gate.checkBusesLayoutSupported (makeLayout ({ stereo, stereo }, { stereo })));
    EXPECT_TRUE (gate.checkBusesLayoutSupported (makeLayout ({ mono, surround51 }, { mono })));
    EXPECT_FALSE (gate.checkBusesLayoutSupported (makeLayout ({ stereo, stereo }, { mono })));
    EXPECT_FALSE (gate.checkBusesLayoutSupported (makeLayout ({ disabled, stereo }, { disabled })));

    EXPECT_TRUE (surround.checkBusesLayoutSupported (makeLayout ({ stereo }, { stereo })));
    EXPECT_TRUE (surround.checkBusesLayoutSupported (makeLayout ({ surround51 }, { surround51 })));
    // Input and output must match, and a matching pair can still be refused: two discrete channels
    // are as many as stereo but name no speaker positions.
    EXPECT_FALSE (surround.checkBusesLayoutSupported (makeLayout ({ stereo }, { surround51 })));
    EXPECT_FALSE (surround.checkBusesLayoutSupported (makeLayout ({ juce::AudioChannelSet::discreteChannels (2) },
                                                                 { juce::AudioChannelSet::discreteChannels (2) })));
    EXPECT_FALSE (surround.checkBusesLayoutSupported (makeLayout ({ disabled }, { disabled })));
}

//==============================================================================
namespace
{
struct PreparedSurround
{
    explicit PreparedSurround (double rate = 48000.0, int blockSize = 512)
    {
        // The rate must be stored separately, since prepareToPlay does not itself update what
        // getSampleRate returns.
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // Fills each channel with one constant value, silence by default, and returns the processed
    // block. The channel count may exceed the processor's buses, which the test for wide blocks
    // uses. Processor state carries over from one call to the next.
    juce::AudioBuffer<float> run (int numSamples, float value = 0.0f, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, numSamples);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), value, numSamples);

        process (processor, block);
        return block;
    }

    SurroundProcessor processor;
};
} // namespace

TEST (SurroundProcessor, TestToneLastsOneSecondOnTheClickedChannelOnly)
{
    constexpr double rate = 48000.0;
    PreparedSurround s (rate, 500);

    EXPECT_EQ (s.run (500).getMagnitude (0, 500), 0.0f) << "no tone before a click";

    s.processor.outputChannelClicked (1);
    // Phase step per sample, 440 Hz times two pi over the rate, about 0.0576. Samples are compared
    // for exact equality below, so the place where this is rounded to float matters.
    const float w = (float) (440.0 / rate) * 6.2831855f;
    int position = 0, wrong = 0;

    // The tone fills the first 96 blocks, 96 * 500 = 48000 samples; the last four must be silent.
    // position runs on across blocks, so a phase that restarted at a border would show as wrong
    // samples.
    for (int block = 0; block < 100; ++block)   // 50000 samples, block borders inside the tone
    {
        const auto out = s.run (500);
        EXPECT_EQ (out.getMagnitude (0, 0, 500), 0.0f);

        for (int i = 0; i < 500; ++i, ++position)
        {
            const float expected = position < 48000 ? std::sin (w * (float) position) : 0.0f;

            if (out.getSample (1, i) != expected)
                ++wrong;
        }
    }

    EXPECT_EQ (wrong, 0);

    // A click beyond the block's channels adds nothing; a new click restarts at phase 0.
    s.processor.outputChannelClicked (7);
    EXPECT_EQ (s.run (500).getMagnitude (0, 500), 0.0f);
    // The first sample is sin(0) = 0, which silence would give too, so sample 2 is checked as well
    // to prove that the tone is running.
    s.processor.outputChannelClicked (0);
    const auto restarted = s.run (3);
    EXPECT_EQ (restarted.getSample (0, 0), 0.0f);
    EXPECT_EQ (restarted.getSample (0, 2), std::sin (w * 2.0f));
}

TEST (SurroundProcessor, ChannelsLightWhileTheyCarrySound)
{
    PreparedSurround s (48000.0, 512);
    s.run (512);
    EXPECT_FALSE (s.processor.isOutputChannelActive (0));
    EXPECT_FALSE (s.processor.isOutputChannelActive (1));

    s.run (512, -1.0f);   // a negative signal counts like a positive one
    EXPECT_TRUE (s.processor.isOutputChannelActive (0));
    EXPECT_TRUE (s.processor.isOutputChannelActive (1));

    // Counts the blocks until the light goes out. After the first silent block 24000 - 512 = 23488
    // samples remain, which take 46 blocks when rounded up, so the total is 47.
    int silentBlocks = 0;

    // The limit of 100 blocks turns a light that never goes out into a failed count instead of an
    // endless loop.
    while (s.processor.isOutputChannelActive (0) && silentBlocks < 100)
    {
        s.run (512);
        ++silentBlocks;
    }

    // The smoothed level still reaches 0.1 early in the first silent block;
    // from that block on the channel stays lit for half a second (24000
    // samples) less the rest of that block.
    EXPECT_EQ (silentBlocks, 1 + (24000 - 512 + 511) / 512);

    // Indices outside the stereo layout, negative ones included, must answer false.
    EXPECT_FALSE (s.processor.isOutputChannelActive (2));
    EXPECT_FALSE (s.processor.isOutputChannelActive (-1));
}

// The block is wider than both the two tracked channels and the fixed maximum. Channels beyond
// those tracked pass through unchanged, and asking about them gives false even though they carried
// a signal.
TEST (SurroundProcessor, BlocksWiderThanItsTrackedChannelsStayInBounds)
{
    PreparedSurround s (48000.0, 64);
    EXPECT_EQ (s.processor.getNumTrackedChannels(), 2);

    auto out = s.run (64, 1.0f, SurroundProcessor::maxTrackedChannels + 6);
    EXPECT_EQ (out.getSample (SurroundProcessor::maxTrackedChannels + 5, 0), 1.0f);
    EXPECT_FALSE (s.processor.isOutputChannelActive (5));
    EXPECT_FALSE (s.processor.isOutputChannelActive (SurroundProcessor::maxTrackedChannels + 5));
}

//==============================================================================
TEST (ReverbPlugin, EqualsTheFrameworksReverbAndSilencesFurtherChannels)
{
    for (int channels : { 1, 2, 4 })
    {
        SCOPED_TRACE (channels);
        ReverbPlugin plugin;
        plugin.prepareToPlay (44100.0, 256);
        // Lives outside the block loop, as the plugin does, so both carry their reverb tail from
        // block to block. Neither has its parameters set, so the exact match also depends on equal
        // defaults.
        juce::Reverb reference;
        reference.setSampleRate (44100.0);

        for (int block = 0; block < 4; ++block)
        {
            // A different seed for each block, so output repeated from an earlier block could not
            // match.
            auto buffer = noise (channels, 256, block + 1);
            auto expected = buffer;

            if (channels == 1)
                reference.processMono (expected.getWritePointer (0), 256);
            else
                reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 256);

            process (plugin, buffer);

            for (int c = 0; c < juce::jmin (2, channels); ++c)
                EXPECT_EQ (0, std::memcmp (expected.getReadPointer (c), buffer.getReadPointer (c), 256 * sizeof (float)));

            for (int c = 2; c < channels; ++c)
                EXPECT_EQ (buffer.getMagnitude (c, 0, 256), 0.0f);
        }
    }

    // Never prepared, and given a block without channels: the call must return without touching
    // sample data.
    ReverbPlugin plugin;
    juce::AudioBuffer<float> none (0, 32);
    process (plugin, none);
    EXPECT_FALSE (plugin.hasEditor());
    EXPECT_EQ (plugin.createEditor(), nullptr);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
}

//==============================================================================
namespace
{
// Makes the callback form of createPluginInstance public, so a test can call it directly instead
// of through a format manager.
struct ExposedFormat : InternalPluginFormat
{
    using InternalPluginFormat::createPluginInstance;
};
} // namespace

TEST (InternalPluginFormat, ListsTheSixTypesInOrder)
{
    // Two separate formats, to show that descriptions and identifier strings do not depend on the
    // instance that made them.
    InternalPluginFormat format, second;
    const auto& types = format.getAllTypes();
    ASSERT_EQ (types.size(), 6u);

    // The channel counts are those of a new instance: the gain shows 0 and 0 because its buses
    // start disabled, and the gate shows 4 inputs, two main and two side chain.
    struct Row { const char* name; const char* category; int ins, outs; };
    const Row rows[] = {
        { "Audio Input", "I/O devices", 0, 0 },   { "Gain PlugIn", "Generator", 0, 0 },
        { "Audio Output", "I/O devices", 0, 0 },  { "Reverb", "Effect", 2, 2 },
        { "NoiseGate", "Effect", 4, 2 },          { "Surround PlugIn", "Effect", 2, 2 },
    };

    for (size_t i = 0; i < 6; ++i)
    {
        const auto& d = types[i];
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (d.name, rows[i].name);
        EXPECT_EQ (d.category, rows[i].category);
        EXPECT_EQ (d.numInputChannels, rows[i].ins);
        EXPECT_EQ (d.numOutputChannels, rows[i].outs);
        EXPECT_EQ (d.pluginFormatName, "Internal");
        EXPECT_EQ (d.manufacturerName, "JUCE");
        EXPECT_EQ (d.uniqueId, d.name.hashCode());
        EXPECT_TRUE (d.isDuplicateOf (second.getAllTypes()[i]));
        EXPECT_EQ (d.createIdentifierString(), second.getAllTypes()[i].createIdentifierString());

        // Rows 0 and 2, the audio input and output, follow other rules than the wrapped
        // processors: their own version, no file or identifier, and a deprecated id equal to the
        // unique id.
        const bool io = i == 0 || i == 2;
        EXPECT_EQ (d.version, io ? "1.0" : "2.5");
        EXPECT_EQ (d.fileOrIdentifier, io ? juce::String() : d.name);
        EXPECT_EQ (d.deprecatedUid, io ? d.uniqueId : 0);
    }

    // The unique ids are name hashes, so the hash itself is pinned: (97 * 31 + 98) * 31 + 99 =
    // 96354. The next line shows that it runs over code points; the two bytes would give 195 * 31
    // + 169 = 6214.
    EXPECT_EQ (juce::String ("abc").hashCode(), 96354);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")).hashCode(), 0xe9);   // one code point, not two bytes
}

TEST (InternalPluginFormat, CreatesEveryTypeByNameThroughAFormatManager)
{
    juce::AudioPluginFormatManager manager;
    // The manager takes ownership of the format, so nothing deletes it here.
    manager.addFormat (new InternalPluginFormat());
    InternalPluginFormat local;

    for (auto description : local.getAllTypes())
    {
        juce::String error;
        auto instance = manager.createPluginInstance (description, 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << description.name;
        EXPECT_EQ (instance->getName(), description.name);
        EXPECT_TRUE (error.isEmpty());
    }

    // Only the name counts, compared exactly.
    juce::PluginDescription odd;
    // The manager uses this field to find the format; the id and path set below match no listed
    // type and must not stop the creation.
    odd.pluginFormatName = "Internal";
    odd.name = "Reverb";
    odd.uniqueId = 12345;
    odd.fileOrIdentifier = "/somewhere/else.so";
    juce::String error;
    auto reverb = manager.createPluginInstance (odd, 44100.0, 512, error);
    ASSERT_NE (reverb, nullptr);
    // The wrapper cast is to a reference and throws if the instance is no InternalPlugin; the
    // inner cast is to a pointer and gives null for any processor but the reverb.
    EXPECT_NE (dynamic_cast<ReverbPlugin*> (&dynamic_cast<InternalPlugin&> (*reverb).getInnerProcessor()), nullptr);

    odd.name = "reverb";
    EXPECT_EQ (manager.createPluginInstance (odd, 44100.0, 512, error), nullptr);
    EXPECT_EQ (error, "Invalid internal plugin name");

    // odd still holds the lower-case name. The flag is checked straight after the call, so the
    // callback must have run before createPluginInstance returned; an error may not be dropped or
    // delivered later.
    ExposedFormat format;
    bool answered = false;
    format.createPluginInstance (odd, 44100.0, 512, [&] (std::unique_ptr<juce::AudioPluginInstance> p, const juce::String& e)
                                 {
                                     answered = true;
                                     EXPECT_EQ (p, nullptr);
                                     EXPECT_EQ (e, "Invalid internal plugin name");
                                 });
    EXPECT_TRUE (answered);
}

// The description starts with leftover values from another format. Each must be overwritten or
// reset to its default, or data from an earlier use would survive in a reused description.
TEST (InternalPlugin, FillsInOnlyItsOwnDescriptionFields)
{
    InternalPlugin gate (std::make_unique<NoiseGate>());
    juce::PluginDescription d;
    d.pluginFormatName = "VST3";
    d.deprecatedUid = 77;
    d.lastFileModTime = juce::Time (123456789);
    d.hasSharedContainer = true;
    d.version = "9";
    gate.fillInPluginDescription (d);

    EXPECT_EQ (d.pluginFormatName, "Internal");
    EXPECT_EQ (d.deprecatedUid, 0);
    EXPECT_EQ (d.lastFileModTime, juce::Time());
    EXPECT_FALSE (d.hasSharedContainer);
    EXPECT_EQ (d.version, "2.5");
    EXPECT_EQ (d.descriptiveName, "NoiseGate");
    EXPECT_FALSE (d.isInstrument);
}

TEST (InternalPlugin, MirrorsTheInnerBuses)
{
    InternalPlugin gate (std::make_unique<NoiseGate>());
    // Asserted because getBus returns null for a missing bus and the name checks below dereference
    // it.
    ASSERT_EQ (gate.getBusCount (true), 2);
    ASSERT_EQ (gate.getBusCount (false), 1);
    EXPECT_EQ (gate.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (gate.getBus (true, 1)->getName(), "Input #1");
    EXPECT_EQ (gate.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (gate.getBusesLayout(), makeLayout ({ stereo, stereo }, { stereo }));

    InternalPlugin gain (std::make_unique<GainProcessor>());
    EXPECT_EQ (gain.getBusesLayout(), makeLayout ({ disabled }, { disabled }));
    EXPECT_EQ (gain.getTotalNumInputChannels(), 0);

    // The track chain enables the gain's buses; the inner gain follows.
    EXPECT_TRUE (gain.enableAllBuses());
    EXPECT_EQ (gain.getBusesLayout(), makeLayout ({ stereo }, { stereo }));
    EXPECT_EQ (gain.getInnerProcessor().getBusesLayout(), gain.getBusesLayout());
}

TEST (InternalPlugin, RefusesLayoutsItsInnerProcessorDoesNotTakeOn)
{
    InternalPlugin gate (std::make_unique<NoiseGate>());
    InternalPlugin surround (std::make_unique<SurroundProcessor>());
    InternalPlugin reverb (std::make_unique<ReverbPlugin>());

    // Bus counts other than the inner processor's: refused, even when the main buses would do.
    EXPECT_FALSE (gate.checkBusesLayoutSupported (makeLayout ({ stereo }, { stereo })));
    EXPECT_FALSE (gate.removeBus (true));
    EXPECT_FALSE (reverb.addBus (true));
    EXPECT_FALSE (reverb.addBus (false));
    // Refused bus changes must leave the counts as they were, or the wrapper would no longer match
    // its inner processor.
    EXPECT_EQ (gate.getBusCount (true), 2);
    EXPECT_EQ (reverb.getBusCount (true), 1);

    EXPECT_FALSE (surround.setBusesLayout (makeLayout ({ stereo }, { surround51 })));
    EXPECT_FALSE (surround.setBusesLayout (makeLayout ({ disabled }, { disabled })));
    // Still the starting layout: a refused request changes nothing.
    EXPECT_EQ (surround.getBusesLayout(), makeLayout ({ stereo }, { stereo }));

    // Layouts it takes reach the inner processor, so its blocks match its buses.
    EXPECT_TRUE (surround.setBusesLayout (makeLayout ({ surround51 }, { surround51 })));
    EXPECT_EQ (surround.getInnerProcessor().getBusesLayout(), surround.getBusesLayout());
    EXPECT_TRUE (gate.setBusesLayout (makeLayout ({ mono, disabled }, { mono })));
    EXPECT_EQ (gate.getInnerProcessor().getBusesLayout(), gate.getBusesLayout());
    // Unlike the gain and the surround processor, the reverb takes disabled buses, which leaves it
    // with no channels at all.
    EXPECT_TRUE (reverb.setBusesLayout (makeLayout ({ disabled }, { disabled })));
    EXPECT_EQ (reverb.getInnerProcessor().getTotalNumOutputChannels(), 0);
}

TEST (InternalPlugin, RunsItsProcessorsOnBlocksOfItsOwnLayout)
{
    // Each wrapper in an unusual layout it accepted, fed blocks as a graph
    // would size them (the wider of its input and output channel counts);
    // under AddressSanitizer any access beyond a block shows.
    struct Case { std::function<std::unique_ptr<juce::AudioProcessor>()> make; Layout layout; };
    // Each case holds a factory because the wrapper takes ownership of its processor, and a
    // unique_ptr could not be moved out of this const array.
    const Case cases[] = {
        { [] { return std::make_unique<NoiseGate>(); }, makeLayout ({ mono, disabled }, { mono }) },
        { [] { return std::make_unique<NoiseGate>(); }, makeLayout ({ surround51, mono }, { surround51 }) },
        { [] { return std::make_unique<SurroundProcessor>(); }, makeLayout ({ surround51 }, { surround51 }) },
        { [] { return std::make_unique<SurroundProcessor>(); }, makeLayout ({ mono }, { mono }) },
        { [] { return std::make_unique<ReverbPlugin>(); }, makeLayout ({ disabled }, { disabled }) },
        { [] { return std::make_unique<ReverbPlugin>(); }, makeLayout ({ mono }, { mono }) },
        { [] { return std::make_unique<GainProcessor>(); }, makeLayout ({ mono }, { mono }) },
    };

    for (auto& c : cases)
    {
        InternalPlugin plugin (c.make());
        // The layout is set before preparing, so that prepareToPlay sees the final channel counts.
        // If it is refused, the rest of the test makes no sense and stops.
        ASSERT_TRUE (plugin.setBusesLayout (c.layout)) << plugin.getName();
        plugin.setRateAndBufferSizeDetails (48000.0, 256);
        plugin.prepareToPlay (48000.0, 256);

        // Clicks the last output channel where the inner processor listens for clicks, index 5 for
        // 5.1, so a tone is written at the edge of the block. For other processors the cast gives
        // null.
        if (auto* listener = dynamic_cast<ChannelClickListener*> (&plugin.getInnerProcessor()))
            listener->outputChannelClicked (plugin.getTotalNumOutputChannels() - 1);

        // A gate with 5.1 main buses and a mono side chain has 7 inputs and 6 outputs, so its
        // block needs 7 channels. The reverb with disabled buses gets a block with none.
        const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        auto block = noise (channels, 256);
        process (plugin, block);
        plugin.releaseResources();
    }
}

TEST (InternalPlugin, DeletingTheWrapperDeletesItsProcessor)
{
    // The flag outlives the object because it is held by reference, so it can still be read after
    // the destructor has set it.
    struct Watched : ReverbPlugin
    {
        explicit Watched (bool& f) : flag (f) {}
        ~Watched() override { flag = true; }
        bool& flag;
    };

    bool deleted = false;
    {
        InternalPlugin plugin (std::make_unique<Watched> (deleted));
        EXPECT_FALSE (deleted);
    }
    EXPECT_TRUE (deleted);
}
