#include "engine/GestureAudioSource.h"
#include "trackgraph/AudioTrack.h"
#include "trackgraph/BuiltInProcessor.h"
#include "trackgraph/MixTableAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A processor whose block processing is a function; it records the calls it gets. */
class ScriptedProcessor : public BuiltInProcessor
{
public:
    using Process = std::function<void (juce::AudioBuffer<float>&)>;

    explicit ScriptedProcessor (Process p, bool* deletedFlag = nullptr)
        : BuiltInProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                               .withOutput ("Out", juce::AudioChannelSet::stereo())),
          process (std::move (p)), deleted (deletedFlag)
    {
    }

    ~ScriptedProcessor() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    /** Overwrites every channel with a constant; 0 clears the block (marking it clear). */
    static Process constant (float value)
    {
        return [value] (juce::AudioBuffer<float>& b) {
            if (value == 0.0f)
                b.clear();
            else
                for (int ch = 0; ch < b.getNumChannels(); ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, b.getNumSamples());
        };
    }

    const juce::String getName() const override { return "Scripted"; }
    void prepareToPlay (double sr, int bs) override { ++prepares; preparedRate = sr; preparedBlock = bs; }
    void releaseResources() override { ++releases; }
    void reset() override
    {
        ++resets;

        if (onReset)
            onReset();
    }
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { process (b); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::function<void()> onReset;
    std::atomic<int> prepares { 0 }, releases { 0 }, resets { 0 };
    double preparedRate = 0.0;
    int preparedBlock = 0;

private:
    Process process;
    bool* deleted;
};

std::unique_ptr<GestureAudioSource> makeVoice (const char* file, double pitch)
{
    auto voice = std::make_unique<GestureAudioSource> (nullptr);
    voice->setSynthesis (GestureAudioSource::basicOscillatorMethod, file);
    voice->setParameters (pitch, 0.5, 0.5);
    return voice;
}

/** Gives the track a chain "Audio Input" -> [middle] -> "Audio Output", as its chain document does. */
void buildChain (AudioTrack& track, std::unique_ptr<juce::AudioProcessor> middle = nullptr)
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    track.clearAndEnableAllBuses();
    track.inputNode = track.addNode (std::make_unique<IO> (IO::audioInputNode));
    track.outputNode = track.addNode (std::make_unique<IO> (IO::audioOutputNode));

    if (middle == nullptr)
    {
        ASSERT_TRUE (track.connectInputToOutput());
        return;
    }

    auto node = track.addNode (std::move (middle));

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_TRUE (track.addConnection ({ { track.inputNode->nodeID, ch }, { node->nodeID, ch } }));
        ASSERT_TRUE (track.addConnection ({ { node->nodeID, ch }, { track.outputNode->nodeID, ch } }));
    }
}

/** What the given voices sound like summed, rendered by twins of them in
    blocks of the given lengths, one after the other. */
juce::AudioBuffer<float> referenceSum (const std::vector<std::pair<const char*, double>>& voices,
                                       const std::vector<int>& blockLengths)
{
    int total = 0;

    for (auto length : blockLengths)
        total += length;

    juce::AudioBuffer<float> sum (2, total), one (2, blockSize);
    sum.clear();

    for (auto [file, pitch] : voices)
    {
        auto twin = makeVoice (file, pitch);
        twin->prepareToPlay (blockSize, rate);
        int start = 0;

        for (auto length : blockLengths)
        {
            twin->getNextAudioBlock (juce::AudioSourceChannelInfo (&one, 0, length));

            for (int ch = 0; ch < 2; ++ch)
                sum.addFrom (ch, start, one, ch, 0, length);

            start += length;
        }
    }

    return sum;
}

void expectSamplesNear (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                        int expectedOffset, float scale = 1.0f)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < actual.getNumSamples(); ++k)
            ASSERT_NEAR (actual.getSample (ch, k), scale * expected.getSample (ch, expectedOffset + k), 2e-6)
                << "channel " << ch << " sample " << k;
}
} // namespace

//==============================================================================
TEST (AudioTrack, SumsItsVoicesThroughItsChain)
{
    AudioTrack track;
    buildChain (track, std::make_unique<ScriptedProcessor> ([] (juce::AudioBuffer<float>& b) { b.applyGain (0.5f); }));
    track.prepareToPlay (rate, blockSize);

    auto sine = makeVoice ("Basic/Sine.txt", 69.0);
    auto saw = makeVoice ("Basic/Saw.txt", 76.0);
    track.addGestureSource (sine.get());
    track.addGestureSource (saw.get());
    track.addGestureSource (saw.get());   // a voice is held once
    EXPECT_EQ (track.getNumGestureSources(), 2);

    const auto expected = referenceSum ({ { "Basic/Sine.txt", 69.0 }, { "Basic/Saw.txt", 76.0 } }, { blockSize, blockSize, blockSize });
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 3; ++b)
    {
        // Whatever the caller left in the block never reaches the chain.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.9f, blockSize);

        track.processBlock (block, midi);
        expectSamplesNear (block, expected, b * blockSize, 0.5f);
    }

    // Removing a voice the track does not hold changes nothing; removing one it holds takes it out.
    auto stranger = makeVoice ("Basic/Sine.txt", 60.0);
    track.removeGestureSource (stranger.get());
    EXPECT_EQ (track.getNumGestureSources(), 2);

    track.removeGestureSource (saw.get());
    EXPECT_FALSE (track.holdsGestureSource (saw.get()));
    track.clearGestureSources();
    EXPECT_EQ (track.getNumGestureSources(), 0);

    block.setSample (0, 3, 0.7f);
    track.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f) << "a track without voices is silent";
}

TEST (AudioTrack, PreparesTheVoicesItHoldsAndTheOnesAddedLater)
{
    AudioTrack track;
    buildChain (track);
    auto early = makeVoice ("Basic/Sine.txt", 69.0);
    track.addGestureSource (early.get());
    track.prepareToPlay (rate, blockSize);

    auto late = makeVoice ("Basic/Sine.txt", 72.0);
    track.addGestureSource (late.get());

    // A voice that was never prepared would render silence.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    track.removeGestureSource (early.get());
    track.processBlock (block, midi);
    EXPECT_GT (block.getMagnitude (0, blockSize), 0.1f);
}

TEST (AudioTrack, PreparesANodePlacedUnderAnEarlierIdOnceAsTheGraphDoes)
{
    // A chain read back from its file places its nodes under the ids of the
    // nodes it held before. Each is prepared once, as the graph prepares a
    // node: its input and output processors inside the graph (prepared
    // outside one, they fail the framework's check in a debug build).
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    /** Notes, for each preparation, the graph the processor was in then. */
    struct WatchedIO : IO
    {
        WatchedIO (IODeviceType type, std::vector<const juce::AudioProcessorGraph*>& noted) : IO (type), preparedIn (noted) {}

        void prepareToPlay (double sampleRate, int size) override
        {
            preparedIn.push_back (getParentGraph());
            IO::prepareToPlay (sampleRate, size);
        }

        std::vector<const juce::AudioProcessorGraph*>& preparedIn;
    };

    const std::pair<const char*, IO::IODeviceType> cases[] = {
        { "Audio Input", IO::audioInputNode },
        { "Audio Output", IO::audioOutputNode },
    };

    for (auto [name, type] : cases)
    {
        SCOPED_TRACE (name);
        AudioTrack track;
        track.clearAndEnableAllBuses();
        track.prepareToPlay (rate, blockSize);

        std::vector<const juce::AudioProcessorGraph*> first, second;
        const auto id = track.addPreparedNode (std::make_unique<WatchedIO> (type, first))->nodeID;
        EXPECT_EQ (first, std::vector<const juce::AudioProcessorGraph*> { &track }) << "prepared by the graph";

        // The chain is emptied and read back: the same id again.
        track.clearAndEnableAllBuses();
        ASSERT_NE (track.addPreparedNode (std::make_unique<WatchedIO> (type, second), id), nullptr);
        EXPECT_EQ (second, std::vector<const juce::AudioProcessorGraph*> { &track });
    }

    // Any other processor under an earlier id is prepared once as well.
    AudioTrack track;
    track.clearAndEnableAllBuses();
    track.prepareToPlay (rate, blockSize);
    const auto id = track.addPreparedNode (std::make_unique<ScriptedProcessor> (ScriptedProcessor::constant (0.0f)))->nodeID;
    track.clearAndEnableAllBuses();
    auto again = std::make_unique<ScriptedProcessor> (ScriptedProcessor::constant (0.0f));
    auto* placed = again.get();
    ASSERT_NE (track.addPreparedNode (std::move (again), id), nullptr);
    EXPECT_EQ (placed->prepares.load(), 1);
    EXPECT_EQ (placed->preparedRate, rate);
    EXPECT_EQ (placed->preparedBlock, blockSize);
}

TEST (AudioTrack, ConnectsInputToOutputOnlyWhenBothNodesAreSet)
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    AudioTrack track;
    track.clearAndEnableAllBuses();
    EXPECT_EQ (track.getTotalNumInputChannels(), 2);
    EXPECT_EQ (track.getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (track.connectInputToOutput());

    track.inputNode = track.addNode (std::make_unique<IO> (IO::audioInputNode));
    EXPECT_FALSE (track.connectInputToOutput());
    EXPECT_TRUE (track.getConnections().empty());

    track.outputNode = track.addNode (std::make_unique<IO> (IO::audioOutputNode));
    EXPECT_TRUE (track.connectInputToOutput());
    EXPECT_EQ (track.getConnections().size(), 2u);

    // Clearing keeps the two node pointers (the chain relinks by their ids).
    const auto inputId = track.inputNode->nodeID;
    track.clearAndEnableAllBuses();
    EXPECT_EQ (track.getNumNodes(), 0);
    ASSERT_NE (track.inputNode, nullptr);
    EXPECT_EQ (track.inputNode->nodeID, inputId);
}

//==============================================================================
TEST (MixTableAudio, MixesThreeTracksIntoOneBlock)
{
    const std::vector<std::pair<const char*, double>> voices { { "Basic/Sine.txt", 60.0 },
                                                               { "Basic/Square.txt", 67.0 },
                                                               { "Basic/Saw.txt", 72.0 } };
    MixTableAudio mixer;
    std::vector<std::unique_ptr<AudioTrack>> tracks;
    std::vector<std::unique_ptr<GestureAudioSource>> owned;

    for (auto [file, pitch] : voices)
    {
        tracks.push_back (std::make_unique<AudioTrack>());
        buildChain (*tracks.back());
        owned.push_back (makeVoice (file, pitch));
        tracks.back()->addGestureSource (owned.back().get());
        mixer.addInputProcessor (tracks.back().get(), false);
    }

    mixer.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    // Whole blocks, then blocks shorter than prepared: each track advances by
    // exactly the block's length.
    const std::vector<int> lengths { blockSize, blockSize, 200, 200, blockSize };
    const auto expected = referenceSum (voices, lengths);
    int start = 0;

    for (auto length : lengths)
    {
        juce::AudioBuffer<float> block (2, length);
        block.clear();
        mixer.processBlock (block, midi);
        expectSamplesNear (block, expected, start);
        start += length;
    }

    mixer.removeAllInputs();
}

TEST (MixTableAudio, KeepsItsInputsInOrderWithTheirOwnership)
{
    MixTableAudio mixer;
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;

    // No input: the block stays as it was given.
    block.clear();
    block.setSample (0, 5, 0.3f);
    mixer.processBlock (block, midi);
    EXPECT_EQ (block.getSample (0, 5), 0.3f);

    bool ownedDeleted = false, keptDeleted = false;
    auto* first = new ScriptedProcessor (ScriptedProcessor::constant (0.1f), &keptDeleted);
    auto* second = new ScriptedProcessor (ScriptedProcessor::constant (0.2f), &ownedDeleted);
    ScriptedProcessor third (ScriptedProcessor::constant (0.4f));
    ScriptedProcessor silent (ScriptedProcessor::constant (0.0f));

    // Added before the mixer is prepared: not prepared yet.
    mixer.addInputProcessor (first, false);
    mixer.addInputProcessor (first, true);   // a second add is ignored, flag included
    mixer.addInputProcessor (nullptr, false);
    EXPECT_EQ (mixer.getNumInputs(), 1);
    EXPECT_EQ (first->prepares, 0);

    mixer.prepareToPlay (44100.0, 64);
    EXPECT_EQ (first->prepares, 1);
    EXPECT_EQ (first->preparedRate, 44100.0);

    // Added to a prepared mixer: prepared with its settings before it plays.
    mixer.addInputProcessor (second, true);
    mixer.addInputProcessor (&third, false);
    mixer.addInputProcessor (&silent, false);
    EXPECT_EQ (second->prepares, 1);
    EXPECT_EQ (second->preparedBlock, 64);

    mixer.processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.7f);
    EXPECT_FLOAT_EQ (block.getSample (1, 63), 0.7f);

    // Removing the owned second input releases it once and deletes it; the
    // others keep their order and their flags.
    mixer.removeInputProcessor (second);
    EXPECT_TRUE (ownedDeleted);
    ASSERT_EQ (mixer.getNumInputs(), 3);
    EXPECT_EQ (mixer.getInput (0), first);
    EXPECT_EQ (mixer.getInput (1), &third);
    EXPECT_EQ (mixer.getInput (2), &silent);

    ScriptedProcessor stranger (ScriptedProcessor::constant (1.0f));
    mixer.removeInputProcessor (&stranger);
    EXPECT_EQ (stranger.releases, 0);
    EXPECT_EQ (mixer.getNumInputs(), 3);

    mixer.processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.5f);

    // A reset is carried out by the next block, before it renders.
    mixer.reset();
    EXPECT_EQ (third.resets, 0);
    mixer.processBlock (block, midi);
    EXPECT_EQ (third.resets, 1);
    mixer.processBlock (block, midi);
    EXPECT_EQ (third.resets, 1);

    mixer.releaseResources();
    EXPECT_EQ (mixer.getLastSampleRate(), 0.0);
    EXPECT_EQ (mixer.getLastBlockSize(), 0);
    EXPECT_EQ (third.releases, 1);

    // Emptying drops unowned inputs without a call.
    mixer.removeAllInputs();
    EXPECT_EQ (mixer.getNumInputs(), 0);
    EXPECT_EQ (third.releases, 1);
    EXPECT_FALSE (keptDeleted);
    delete first;

    // An owned input is released, then deleted.
    bool lastDeleted = false;
    mixer.addInputProcessor (new ScriptedProcessor (ScriptedProcessor::constant (0.1f), &lastDeleted), true);
    mixer.removeAllInputs();
    EXPECT_TRUE (lastDeleted);
}

TEST (MixTableAudio, NeverSilencesABlockWhileAnotherThreadResetsOrChangesTheInputs)
{
    // A reset that takes its time (a plug-in reactivating itself) on the
    // message thread while the audio thread needs its next block.
    MixTableAudio mixer;
    ScriptedProcessor steady (ScriptedProcessor::constant (0.25f));
    const auto audioThread = std::this_thread::get_id();
    juce::WaitableEvent resetEntered, finishReset;
    std::atomic<bool> resetReturned { false };
    std::atomic<bool> resetOnAudioThread { false };

    steady.onReset = [&]
    {
        if (std::this_thread::get_id() == audioThread)
        {
            resetOnAudioThread = true;
            return;
        }

        resetEntered.signal();
        finishReset.wait (10000);
    };

    mixer.addInputProcessor (&steady, false);
    mixer.prepareToPlay (rate, blockSize);

    std::thread messageThread ([&] {
        mixer.reset();
        resetReturned = true;
    });

    while (! resetReturned && ! resetEntered.wait (1)) {}

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.clear();
    mixer.processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.25f) << "the block came out silent";
    EXPECT_TRUE (resetOnAudioThread) << "the input is reset by the block, before it renders";
    EXPECT_EQ (steady.resets, 1);

    finishReset.signal();
    messageThread.join();
    mixer.removeAllInputs();
}

TEST (MixTableAudio, TracksAndVoicesComeAndGoWhileAnotherThreadRenders)
{
    MixTableAudio mixer;
    mixer.prepareToPlay (rate, blockSize);

    // The first input sounds all along: no block may lose it.
    ScriptedProcessor steady (ScriptedProcessor::constant (0.25f));
    mixer.addInputProcessor (&steady, false);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, silentBlocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        while (running)
        {
            block.clear();
            mixer.processBlock (block, midi);

            if (! std::isfinite (block.getMagnitude (0, blockSize)))
                finite = false;

            if (block.getMagnitude (0, blockSize) < 0.2f)
                ++silentBlocks;

            ++blocks;
        }
    });

    std::mt19937 random (7);
    std::vector<std::unique_ptr<AudioTrack>> tracks;
    std::vector<std::pair<AudioTrack*, std::unique_ptr<GestureAudioSource>>> voices;
    const char* files[] = { "Basic/Sine.txt", "Basic/Saw.txt", "Basic/Square.txt" };
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;
    int changes = 0;

    while (juce::Time::getMillisecondCounter() < deadline || blocks < 200)
    {
        const auto action = random() % 4;
        ++changes;

        if (action == 0 && tracks.size() < 6)
        {
            tracks.push_back (std::make_unique<AudioTrack>());
            buildChain (*tracks.back());
            mixer.addInputProcessor (tracks.back().get(), false);
        }
        else if (action == 1 && ! tracks.empty())
        {
            // A track leaves the mixer, then its voices go and it is deleted.
            const auto index = random() % tracks.size();
            auto* track = tracks[index].get();
            mixer.removeInputProcessor (track);
            track->clearGestureSources();
            voices.erase (std::remove_if (voices.begin(), voices.end(), [track] (auto& v) { return v.first == track; }),
                          voices.end());
            tracks.erase (tracks.begin() + (long) index);
        }
        else if (action == 2 && ! tracks.empty())
        {
            auto* track = tracks[random() % tracks.size()].get();
            auto voice = makeVoice (files[random() % 3], 50.0 + random() % 40);
            track->addGestureSource (voice.get());
            voices.emplace_back (track, std::move (voice));
        }
        else if (action == 3 && ! voices.empty())
        {
            // Deleted as soon as the track lets go of it.
            const auto index = random() % voices.size();
            voices[index].first->removeGestureSource (voices[index].second.get());
            voices.erase (voices.begin() + (long) index);
        }
    }

    running = false;
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_EQ (silentBlocks, 0);
    EXPECT_GT (changes, 100);
    mixer.removeAllInputs();
}
