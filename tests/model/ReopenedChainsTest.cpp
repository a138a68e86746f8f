// A track's plug-in chain comes back from its project or its chain file as
// it was saved: it sounds the same, sample for sample, rendered to a file and
// as the audio device pulls it; the plug-ins are found where this install
// has them, each library read once per open however many are missing; a
// plug-in with a mono side in an older file sounds on both channels;
// nothing another user left in the shared temporary folder under the
// program's name keeps a project's chains from opening or saving whole; and
// an opened project's chains are its own: a track it holds no chain for gets
// the one a new project has, a damaged chain is joined up, and the open
// says so.

#include "ProjectWithPlayer.h"

#include "ForeignTemporaryFolder.h"

#include "../trackgraph/ChainTestSupport.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "model/CurveInterpolation.h"
#include "model/Identifiers.h"
#include "trackgraph/InternalPlugin.h"

#include <algorithm>
#include <functional>
#include <map>

#include <unistd.h>

namespace
{
/** Peak and RMS of each channel, for what a failure says. */
juce::String levelsOf (const juce::AudioBuffer<float>& audio)
{
    juce::String text;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        text << (channel == 0 ? "left" : ", right") << " peak " << juce::String (audio.getMagnitude (channel, 0, audio.getNumSamples()), 3)
             << " RMS " << juce::String (audio.getRMSLevel (channel, 0, audio.getNumSamples()), 3);

    return text;
}

/** How many samples differ (and by how much at most); a length that differs counts as a difference. */
juce::String differences (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    if (expected.getNumSamples() != actual.getNumSamples() || expected.getNumChannels() != actual.getNumChannels())
        return "lengths " + juce::String (expected.getNumSamples()) + " and " + juce::String (actual.getNumSamples());

    int count = 0;
    float largest = 0.0f;

    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const float difference = std::abs (expected.getSample (channel, i) - actual.getSample (channel, i));
            count += difference > 0.0f ? 1 : 0;
            largest = std::max (largest, difference);
        }

    if (count == 0)
        return {};

    return juce::String (count) + " samples differ, by up to " + juce::String (largest, 4) + "; before: " + levelsOf (expected)
         + "; after: " + levelsOf (actual);
}

/** One plug-in of the table: how to find it, and the setting it is given. */
struct PluginCase
{
    const char* name;
    std::function<std::unique_ptr<juce::PluginDescription>()> type;
    float setting;   // normalised, of its first parameter when it has one
};

class ReopenedChains : public ProjectWithPlayer
{
protected:
    void SetUp() override
    {
        ProjectWithPlayer::SetUp();
        ASSERT_TRUE (chaintest::installCompiledPlugins (QltAssetManager::getCompiledPluginsDirectory()))
            << "the shipped plug-ins are built";
        folder = scratch.getFolder ("reopened");
        folder.createDirectory();
    }

    /** Track 0 with its default chain complete (input, shipped gain and pan, output). */
    AudioTrackGraph* addDefaultTrack()
    {
        auto* track = addReadyTrack (0);
        EXPECT_TRUE (MessagePump::until ([track] { return track->audioTrack.getNumNodes() == 4; }));
        MessagePump::deliverPosted();
        return track;
    }

    /** The chain's node of that plug-in, added when the chain has none. */
    static AudioTrackGraph::Node* findOrAdd (AudioTrackGraph& track, const juce::PluginDescription& type)
    {
        const auto find = [&]() -> AudioTrackGraph::Node*
        {
            for (auto* node : track.audioTrack.getNodes())
                if (node->getProcessor()->getName() == type.name)
                    return node;

            return nullptr;
        };

        if (auto* node = find())
            return node;

        const auto before = track.audioTrack.getNodes();
        track.addPlugin (type, { 200.0, 0.0 });
        MessagePump::until ([&] { return track.audioTrack.getNumNodes() > before.size(); }, 10000);
        MessagePump::deliverPosted();

        for (auto* node : track.audioTrack.getNodes())
            if (! before.contains (node))
                return node;

        return nullptr;
    }

    /** A curve over the node's first parameter, through the project as the curve table makes one. */
    void drawCurve (const AudioTrackGraph::Node& node, const juce::String& name)
    {
        juce::ValueTree block (IDs::PluginBlock);
        block.setProperty (IDs::NodeUniqueID, (int) node.nodeID.uid, nullptr);
        juce::ValueTree parameter (IDs::PluginParameter);
        parameter.setProperty (IDs::parameterID, 0, nullptr);
        parameter.setProperty (IDs::PluginParamName, name, nullptr);
        block.appendChild (parameter, nullptr);
        mediator->getTrackTree (0).appendChild (block, nullptr);

        const PluginParamCurveID id (name, 0, (int) node.nodeID.uid, 0);
        mediator->setParamCurveState (id, true, true, CurveInterpolation::linear, 0.5f);
        auto* curve = mediator->findParamEnvelopeEditor (id);
        ASSERT_NE (curve, nullptr);
        curve->getEnvelope().clear();

        const std::pair<double, double> points[] = { { 0.0, 0.1 }, { 0.4, 0.9 }, { 0.8, 0.3 }, { 3600.0, 0.3 } };

        for (auto [time, value] : points)
            curve->getEnvelope().addPoint (time, value);

        curve->getEditor().sendChangeMessage();
        MessagePump::deliverPosted();
    }

    /** The piece as the export writes it, both channels; the transport is
        stopped first unless asked otherwise (the export box only stops playback). */
    juce::AudioBuffer<float> renderToFile (bool stopFirst = true)
    {
        juce::AudioBuffer<float> audio;
        const auto file = folder.getNonexistentChildFile ("render", ".wav");

        if (stopFirst)
            player->stop (0);

        if (! player->exportAudio (file, 0.0f).wasOk())
            return audio;

        const juce::SharedResourcePointer<QltAssetManager> audioFormats;
        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats->createReaderFor (file));

        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }

        return audio;
    }

    /** The piece as the audio device pulls it while it plays from the start. */
    juce::AudioBuffer<float> pullAsDevice (int numBlocks)
    {
        constexpr int blockSize = 512;
        juce::AudioBuffer<float> audio (2, numBlocks * blockSize), block (2, blockSize);
        player->stop (0);
        player->setPlayheadPosition (0.0);
        player->setState (SoundsPlayer::playing);

        for (int b = 0; b < numBlocks; ++b)
        {
            player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));

            for (int channel = 0; channel < 2; ++channel)
                audio.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
        }

        player->stop (0);
        return audio;
    }

    struct Heard
    {
        juce::AudioBuffer<float> rendered, pulled;
    };

    /** As listen(), with a gesture drawn anew: its voice starts as a reopened project's does. */
    Heard listenAfresh()
    {
        mediator->clearGestures();
        drawSine ({ { 0.0f, 69.0f }, { 1.2f, 69.0f } })->assignToTrack (0);
        MessagePump::deliverPosted();
        return listen();
    }

    Heard listen()
    {
        Heard heard;
        heard.rendered = renderToFile();
        heard.pulled = pullAsDevice (heard.rendered.getNumSamples() / 512 + 1);
        return heard;
    }

    /** The description a plug-in instance writes into a chain file. */
    std::unique_ptr<juce::XmlElement> pluginElement (const juce::PluginDescription& type)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (type, 48000.0, 512, error);
        return instance != nullptr ? instance->getPluginDescription().createXml() : nullptr;
    }

    /** The messages since the last look tell that the project was repaired,
        and each of the texts, in so many messages; forgets them. */
    void expectTold (const juce::StringArray& texts, int count)
    {
        const auto told = messages.joinIntoString ("\n");
        EXPECT_EQ (messages.size(), count) << told;
        EXPECT_TRUE (told.contains ("The project was repaired: ")) << told;

        for (auto& text : texts)
            EXPECT_TRUE (told.contains (text)) << text << " in:\n" << told;

        messages.clear();
    }

    juce::File folder;
};

/** The RMS of each channel over the part of the piece that sounds. */
std::pair<float, float> channelLevels (const juce::AudioBuffer<float>& audio)
{
    const int length = juce::jmin (audio.getNumSamples(), 48000);
    return { audio.getRMSLevel (0, 0, length), audio.getRMSLevel (1, 0, length) };
}
} // namespace

TEST_F (ReopenedChains, SoundTheSameAfterTheProjectOrTheChainFileIsOpenedAgain)
{
    using Description = std::unique_ptr<juce::PluginDescription>;
    const auto shipped = [] (const char* bundle)
    {
        return [bundle]() -> Description
        {
            juce::VST3PluginFormat vst3;
            juce::OwnedArray<juce::PluginDescription> found;
            vst3.findAllTypesForFile (found, QltAssetManager::getCompiledPluginsDirectory().getChildFile (bundle).getFullPathName());
            return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
        };
    };

    const PluginCase cases[] = {
        { "Quilltone Gain", shipped (AudioTrackGraph::compiledGainPluginFile), (60.0f - 12.27f) / 72.0f },
        { "Quilltone Pan", shipped (AudioTrackGraph::compiledPanPluginFile), 0.0f },   // hard left
        { "Mono Amplifier", [] { return chaintest::ladspaType ("/usr/lib/ladspa/amp.so", "Mono Amplifier"); }, 0.3f },
        { "Reverb", [] { return std::make_unique<juce::PluginDescription> (
                             InternalPluginFormat().getAllTypes()[(size_t) InternalPluginFormat::reverbIndex]); }, 0.0f },
    };

    for (auto& plugin : cases)
    {
        for (bool withCurve : { false, true })
        {
            SCOPED_TRACE (juce::String (plugin.name) + (withCurve ? " with a curve" : " without a curve"));
            mediator->clearGestures();
            mediator->clearParamEnvelopeEditors();
            MessagePump::deliverPosted();

            for (int i = player->getTracks().size(); --i >= 0;)
                player->removeTrack (player->getTracks()[i]);

            mediator->getTracksTree().removeAllChildren (nullptr);
            auto* track = addDefaultTrack();
            ASSERT_NE (track, nullptr);

            const auto type = plugin.type();
            ASSERT_NE (type, nullptr) << "installed";
            auto* node = findOrAdd (*track, *type);
            ASSERT_NE (node, nullptr);
            // The reverb has no parameter to set or to draw a curve for.
            const auto& parameters = InternalPlugin::parametersOf (*node->getProcessor());

            if (parameters.isEmpty() && withCurve)
                continue;

            if (! parameters.isEmpty())
                parameters[0]->setValueNotifyingHost (plugin.setting);

            if (withCurve)
                drawCurve (*node, juce::String (plugin.name) + " curve");

            const auto before = listenAfresh();
            ASSERT_GT (before.rendered.getNumSamples(), 48000);
            ASSERT_GT (before.rendered.getMagnitude (0, before.rendered.getNumSamples()), 0.01f);

            const auto projectFile = folder.getChildFile ("piece.qltxml");
            const auto chainFile = folder.getChildFile ("track.filtergraph");
            ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());
            ASSERT_EQ (track->saveAs (chainFile, false, false, false), juce::FileBasedDocument::savedOk);

            // The project opened again, with fresh voices as after a restart.
            ASSERT_TRUE (mediator->loadProject (projectFile).wasOk());
            MessagePump::deliverPosted();
            const auto reopened = listen();
            EXPECT_EQ (differences (before.rendered, reopened.rendered), "") << "rendered, project reopened";
            EXPECT_EQ (differences (before.pulled, reopened.pulled), "") << "played, project reopened";

            // The project again, then its chain from the chain file.
            ASSERT_TRUE (mediator->loadProject (projectFile).wasOk());
            ASSERT_TRUE (track->loadFrom (chainFile, false, false).wasOk());
            MessagePump::deliverPosted();
            const auto fromChainFile = listen();
            EXPECT_EQ (differences (before.rendered, fromChainFile.rendered), "") << "rendered, chain file loaded";
            EXPECT_EQ (differences (before.pulled, fromChainFile.pulled), "") << "played, chain file loaded";

            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
            messages.clear();
        }
    }
}

TEST_F (ReopenedChains, OpenAndSaveWithTheirChainsWhateverStandsAtTheSharedTemporaryName)
{
    // The shipped gain at -12.27 dB before the shipped pan.
    auto* track = addDefaultTrack();
    ASSERT_NE (track, nullptr);
    AudioTrackGraph::Node* gain = nullptr;

    for (auto* node : track->audioTrack.getNodes())
        if (node->getProcessor()->getName() == "Quilltone Gain")
            gain = node;

    ASSERT_NE (gain, nullptr);
    InternalPlugin::parametersOf (*gain->getProcessor())[0]->setValueNotifyingHost ((60.0f - 12.27f) / 72.0f);

    const auto before = listenAfresh();
    ASSERT_NEAR (before.rendered.getMagnitude (0, before.rendered.getNumSamples()), 0.172f, 0.01f) << levelsOf (before.rendered);

    const auto projectFile = folder.getChildFile ("shared-temporary.qltxml");
    ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());
    juce::MemoryBlock firstProject;
    ASSERT_TRUE (projectFile.loadFileAsData (firstProject));

    // The track's chain as the project file holds it (but for when the
    // plug-ins' descriptions were made).
    const auto savedChain = [&projectFile]
    {
        const auto project = juce::parseXML (projectFile);
        auto* graphs = project != nullptr ? project->getChildByName ("FilterGraphs") : nullptr;
        auto* chain = graphs != nullptr ? graphs->getChildByName ("FILTERGRAPH0") : nullptr;

        if (chain == nullptr)
            return juce::String();

        for (auto* filter : chain->getChildWithTagNameIterator ("FILTER"))
            if (auto* plugin = filter->getChildByName ("PLUGIN"))
                plugin->removeAttribute ("infoUpdateTime");

        return chain->toString();
    };
    const auto firstSave = savedChain();
    ASSERT_TRUE (firstSave.contains ("Quilltone Gain"));

    for (auto kind : ForeignTemporaryFolder::allKinds)
    {
        SCOPED_TRACE (ForeignTemporaryFolder::describe (kind));
        const ForeignTemporaryFolder shared (ForeignTemporaryFolder::getSystemTemporaryFolder(), kind);
        ASSERT_TRUE (projectFile.replaceWithData (firstProject.getData(), firstProject.getSize()));

        // The track starts from a new chain, as in a program just started.
        track->newDocument();
        ASSERT_TRUE (MessagePump::until ([track] { return track->audioTrack.getNumNodes() == 4; }));
        MessagePump::deliverPosted();

        ASSERT_TRUE (mediator->loadProject (projectFile).wasOk());
        MessagePump::deliverPosted();
        const auto reopened = listen();
        EXPECT_EQ (differences (before.rendered, reopened.rendered), "") << "rendered, project reopened";
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        messages.clear();

        // A save writes the chain it opened with, not a new one.
        ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());
        EXPECT_EQ (savedChain(), firstSave);
        EXPECT_EQ (shared.findChanges(), "");
    }
}

TEST_F (ReopenedChains, PluginsSavedByAnotherInstallAreFoundWhereTheyAreNow)
{
    auto* track = addDefaultTrack();
    const auto amp = chaintest::ladspaType ("/usr/lib/ladspa/amp.so", "Mono Amplifier");
    ASSERT_NE (amp, nullptr);
    auto* ampNode = findOrAdd (*track, *amp);
    ASSERT_NE (ampNode, nullptr);

    // Settings that differ from every plug-in's default, to be found again
    // (a LADSPA plug-in calls itself by its label).
    std::map<juce::String, float> settings { { "Quilltone Gain", 0.3f }, { "Quilltone Pan", 0.2f }, { "amp_mono", 0.7f } };

    for (auto* node : track->audioTrack.getNodes())
        if (settings.count (node->getProcessor()->getName()) != 0)
            InternalPlugin::parametersOf (*node->getProcessor())[0]->setValueNotifyingHost (settings[node->getProcessor()->getName()]);

    const auto here = QltAssetManager::getCompiledPluginsDirectory().getFullPathName();
    const juce::String elsewhere = "/elsewhere/quilltone/share/quilltone/CompiledPlugins";
    const auto otherGain = folder.getChildFile ("another-install").getChildFile (AudioTrackGraph::compiledGainPluginFile);
    otherGain.getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File (here).getChildFile (AudioTrackGraph::compiledGainPluginFile).createSymbolicLink (otherGain, true));

    // The chain as another install (another folder, another machine) saved
    // it, with two plug-ins no one here knows: one of a name nobody has, one
    // that takes the shipped gain stage's name under another id.
    const auto savedElsewhere = [&] (juce::XmlElement chain)
    {
        juce::XmlElement* gainFilter = nullptr;

        for (auto* filter : chain.getChildWithTagNameIterator ("FILTER"))
        {
            auto* plugin = filter->getChildByName ("PLUGIN");
            auto path = plugin->getStringAttribute ("file").replace (here, elsewhere).replace ("/usr/lib/ladspa", "/elsewhere/lib/ladspa");
            plugin->setAttribute ("file", path);

            if (plugin->getStringAttribute ("name") == "Quilltone Gain")
                gainFilter = filter;
        }

        auto* unknown = new juce::XmlElement (*gainFilter);
        unknown->setAttribute ("uid", 77);
        unknown->getChildByName ("PLUGIN")->setAttribute ("name", "Nobody's Delay");
        unknown->getChildByName ("PLUGIN")->setAttribute ("file", "/elsewhere/lib/vst3/NobodysDelay.vst3");
        chain.insertChildElement (unknown, 0);

        auto* impostor = new juce::XmlElement (*gainFilter);
        impostor->setAttribute ("uid", 78);
        impostor->getChildByName ("PLUGIN")->setAttribute ("uniqueId", "1234abcd");
        chain.insertChildElement (impostor, 0);
        return chain;
    };

    drawSine ({ { 0.0f, 69.0f }, { 1.2f, 69.0f } })->assignToTrack (0);
    const auto chainFile = folder.getChildFile ("elsewhere.filtergraph");
    ASSERT_TRUE (savedElsewhere (*track->createXml (0)).writeTo (chainFile));

    const auto projectFile = folder.getChildFile ("elsewhere.qltxml");
    ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());
    auto project = juce::parseXML (projectFile);
    auto* graphs = project->getChildByName ("FilterGraphs");
    auto moved = savedElsewhere (*graphs->getChildByName ("FILTERGRAPH0"));
    graphs->replaceChildElement (graphs->getChildByName ("FILTERGRAPH0"), new juce::XmlElement (moved));
    ASSERT_TRUE (project->writeTo (projectFile));

    const std::pair<const char*, std::function<void()>> opened[] = {
        { "chain file", [&] { ASSERT_TRUE (track->loadFrom (chainFile, false, false).wasOk()); } },
        { "project", [&] { ASSERT_TRUE (mediator->loadProject (projectFile).wasOk()); } },
    };

    // A fresh install whose list was never scanned finds the LADSPA plug-in
    // in the first usual LADSPA folder that holds its file.
    const auto usualAmp = []
    {
        juce::LADSPAPluginFormat ladspa;
        const auto usualFolders = ladspa.getDefaultLocationsToSearch();

        for (int i = 0; i < usualFolders.getNumPaths(); ++i)
            if (usualFolders[i].getChildFile ("amp.so").existsAsFile())
                return usualFolders[i].getChildFile ("amp.so").getFullPathName();

        return juce::String();
    }();

    ASSERT_TRUE (usualAmp.isNotEmpty()) << "ladspa-sdk's amp.so is in a usual LADSPA folder";

    for (const bool scanned : { true, false })
    {
        for (auto& [what, open] : opened)
        {
            SCOPED_TRACE (juce::String (what) + (scanned ? ", plug-in list scanned" : ", plug-in list never scanned"));

            track->newDocument();
            MessagePump::until ([track] { return track->audioTrack.getNumNodes() == 4; });
            MessagePump::deliverPosted();
            messages.clear();

            // The shipped plug-ins this install knows from its own folder,
            // whatever its list holds.
            auto& known = player->getKnownPluginList();
            known.clear();

            if (scanned)
            {
                // The LADSPA plug-in from a scan.
                juce::OwnedArray<juce::PluginDescription> found;
                juce::LADSPAPluginFormat ladspa;
                known.scanAndAddFile ("/usr/lib/ladspa/amp.so", true, found, ladspa);

                // Another install's copy of the shipped gain stage too, listed
                // before its own (the list's order changes from one session
                // to the next): its own is the one loaded.
                juce::VST3PluginFormat vst3;
                known.scanAndAddFile (here + "/" + AudioTrackGraph::compiledGainPluginFile, true, found, vst3);
                ASSERT_FALSE (found.isEmpty());
                auto otherCopy = *found.getLast();
                otherCopy.fileOrIdentifier = otherGain.getFullPathName();
                known.addType (otherCopy);
            }

            open();
            MessagePump::deliverPosted();

            for (auto& [name, setting] : settings)
            {
                AudioTrackGraph::Node* node = nullptr;

                for (auto* n : track->audioTrack.getNodes())
                    if (n->getProcessor()->getName() == name)
                        node = n;

                ASSERT_NE (node, nullptr) << name << " loads";
                EXPECT_NEAR (InternalPlugin::parametersOf (*node->getProcessor())[0]->getValue(), setting, 1.0e-4f) << name;
            }

            EXPECT_EQ (track->audioTrack.getNumNodes(), 5) << "input, output and the three plug-ins found";
            ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
            EXPECT_TRUE (messages[0].contains ("Nobody's Delay")) << messages[0];
            // The impostor is named by its file, its long path shortened in the middle.
            bool impostorNamed = false;

            for (auto& line : juce::StringArray::fromLines (messages[0]))
                impostorNamed = impostorNamed || (line.contains ("(" + elsewhere.substring (0, 20)) && line.endsWith ("/QuilltoneGain.vst3)"));

            EXPECT_TRUE (impostorNamed) << "the impostor is named: " << messages[0];
            EXPECT_FALSE (messages[0].contains ("amp.so")) << messages[0];
            EXPECT_TRUE (messages[0].contains ("If you save now, they will be left out of the file")) << messages[0];

            // Saved again, the chain names where its plug-ins are now.
            const auto saved = track->createXml (0)->toString();
            EXPECT_FALSE (saved.contains ("/elsewhere")) << saved;
            EXPECT_FALSE (saved.contains (otherGain.getFullPathName())) << saved;
            EXPECT_TRUE (saved.contains (here + "/" + AudioTrackGraph::compiledGainPluginFile));
            EXPECT_TRUE (saved.contains (here + "/" + AudioTrackGraph::compiledPanPluginFile));
            EXPECT_TRUE (saved.contains (scanned ? juce::String ("/usr/lib/ladspa/amp.so") : usualAmp)) << saved;
        }
    }
}

TEST_F (ReopenedChains, AMonoPluginOfAnOlderFileSoundsOnBothChannels)
{
    // Files saved before mono plug-ins were fitted to both channels join
    // such a plug-in on channel 0 alone.
    const struct
    {
        const char* file;
        const char* name;
        bool bothChannels;
    } cases[] = {
        { "/usr/lib/ladspa/amp.so", "Mono Amplifier", true },            // one in, one out
        { QUILLTONE_TEST_LADSPA_DIR "/mono_to_stereo.so", "Mono To Stereo", true },   // one in, two out
        { "/usr/lib/ladspa/cmt.so", "Mixer (Stereo to Mono)", true },    // two in, one out
        { "/usr/lib/ladspa/amp.so", "Stereo Amplifier", false },         // stereo: the file's wiring holds
    };

    auto* track = addDefaultTrack();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto type = chaintest::ladspaType (c.file, c.name);
        ASSERT_NE (type, nullptr) << "installed or built";
        juce::OwnedArray<juce::PluginDescription> found;
        juce::LADSPAPluginFormat ladspa;
        player->getKnownPluginList().scanAndAddFile (c.file, true, found, ladspa);

        auto plugin = pluginElement (*type);
        ASSERT_NE (plugin, nullptr);
        juce::XmlElement chain ("FILTERGRAPH0");

        const std::tuple<int, const char*, int> ends[] = { { 1, "Audio Input", 0 }, { 2, "Audio Output", 400 } };

        for (auto [uid, name, x] : ends)
        {
            auto* filter = chain.createNewChildElement ("FILTER");
            filter->setAttribute ("uid", uid);
            filter->setAttribute ("x", x);
            filter->setAttribute ("y", 0);
            auto* io = filter->createNewChildElement ("PLUGIN");
            io->setAttribute ("name", name);
            io->setAttribute ("format", "Internal");
        }

        auto* filter = chain.createNewChildElement ("FILTER");
        filter->setAttribute ("uid", 5);
        filter->addChildElement (plugin.release());

        const std::pair<int, int> links[] = { { 1, 5 }, { 5, 2 } };

        for (auto [source, destination] : links)
        {
            auto* connection = chain.createNewChildElement ("CONNECTION");
            connection->setAttribute ("srcFilter", source);
            connection->setAttribute ("srcChannel", 0);
            connection->setAttribute ("dstFilter", destination);
            connection->setAttribute ("dstChannel", 0);
        }

        const auto file = folder.getNonexistentChildFile ("older", ".filtergraph");
        ASSERT_TRUE (chain.writeTo (file));
        ASSERT_TRUE (track->loadFrom (file, false, false).wasOk());
        MessagePump::deliverPosted();

        const auto heard = listenAfresh();

        for (auto* audio : { &heard.rendered, &heard.pulled })
        {
            const auto [left, right] = channelLevels (*audio);
            EXPECT_GT (left, 0.05f) << levelsOf (*audio);

            if (c.bothChannels)
                EXPECT_GT (right, 0.05f) << levelsOf (*audio);
            else
                EXPECT_EQ (right, 0.0f) << levelsOf (*audio);
        }

        // Saved again, the chain keeps what it sounds like.
        const auto again = folder.getNonexistentChildFile ("again", ".filtergraph");
        ASSERT_EQ (track->saveAs (again, false, false, false), juce::FileBasedDocument::savedOk);
        ASSERT_TRUE (track->loadFrom (again, false, false).wasOk());
        MessagePump::deliverPosted();
        const auto reloaded = listenAfresh();
        EXPECT_EQ (differences (heard.rendered, reloaded.rendered), "");
        EXPECT_EQ (differences (heard.pulled, reloaded.pulled), "");
    }

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}

TEST_F (ReopenedChains, ARenderStartsAtTheSettingsAsTheyStandAfterAChangeWhileNothingPlayed)
{
    // A fresh run: the chain was prepared at the gain's default; the gain is
    // then set while nothing plays, and the piece rendered at once.
    auto* track = addDefaultTrack();
    AudioTrackGraph::Node* gain = nullptr;

    for (auto* node : track->audioTrack.getNodes())
        if (node->getProcessor()->getName() == "Quilltone Gain")
            gain = node;

    ASSERT_NE (gain, nullptr);
    drawSine ({ { 0.0f, 69.0f }, { 1.2f, 69.0f } })->assignToTrack (0);
    MessagePump::deliverPosted();
    InternalPlugin::parametersOf (*gain->getProcessor())[0]->setValueNotifyingHost ((60.0f - 43.0f) / 72.0f);

    const auto rendered = renderToFile (false);
    ASSERT_GT (rendered.getNumSamples(), 48000);

    // The whole piece sounds at the level set (-43 dB and the centred pan's
    // -3 dB), its first milliseconds too.
    const float settled = juce::Decibels::decibelsToGain (-43.0f) * juce::MathConstants<float>::sqrt2 / 2.0f;
    const float firstBlocks = rendered.getMagnitude (0, 0, 2048);
    const float whole = rendered.getMagnitude (0, 0, rendered.getNumSamples());
    EXPECT_LT (whole, settled * 1.01f) << "first 2048 samples: peak " << firstBlocks;
    EXPECT_GT (whole, settled * 0.9f);
}

TEST_F (ReopenedChains, AnOpenReadsEachKnownLibraryOnceHoweverManyOfItsPluginsAreMissing)
{
    // A collection of LADSPA libraries the list knows, none holding the
    // plug-ins the project names: each might hold any of them under another
    // file name, so each is asked, but once for the whole open, not once per
    // missing plug-in and track.
    const juce::File countingLibrary (QUILLTONE_TEST_LADSPA_DIR "/counts_its_loads.so");
    ASSERT_TRUE (countingLibrary.existsAsFile()) << "the tests' counting LADSPA library is built";
    const auto collection = folder.getChildFile ("collection");
    ASSERT_TRUE (collection.createDirectory());
    constexpr int numLibraries = 3;

    auto& known = player->getKnownPluginList();
    known.clear();

    for (int i = 0; i < numLibraries; ++i)
    {
        const auto copy = collection.getChildFile ("counted_" + juce::String (i) + ".so");
        ASSERT_TRUE (countingLibrary.copyFileTo (copy));
        juce::OwnedArray<juce::PluginDescription> found;
        juce::LADSPAPluginFormat ladspa;
        known.scanAndAddFile (copy.getFullPathName(), true, found, ladspa);
    }

    ASSERT_EQ (known.getNumTypes(), numLibraries * 8);

    // Each library loaded notes it in the log, one line per load with the
    // loading process's id (tests of other processes load it meanwhile).
    const auto loads = []
    {
        juce::StringArray lines;
        juce::File (QUILLTONE_TEST_LADSPA_DIR "/counts_its_loads.log").readLines (lines);
        return (int) std::count (lines.begin(), lines.end(), juce::String ((juce::int64) getpid()));
    };

    // Three missing plug-ins on each of two tracks, one of them under the
    // file name of a library that does not hold it.
    auto* first = addDefaultTrack();
    auto* second = addReadyTrack (1);
    ASSERT_TRUE (MessagePump::until ([second] { return second->audioTrack.getNumNodes() == 4; }));
    MessagePump::deliverPosted();

    const auto withMissing = [] (juce::XmlElement chain)
    {
        for (int i = 0; i < 3; ++i)
        {
            auto* filter = chain.createNewChildElement ("FILTER");
            filter->setAttribute ("uid", 50 + i);
            auto* plugin = filter->createNewChildElement ("PLUGIN");
            plugin->setAttribute ("name", "absent_" + juce::String (i));
            plugin->setAttribute ("format", "LADSPA");
            plugin->setAttribute ("uniqueId", juce::String::toHexString (7000 + i));
            plugin->setAttribute ("file", "/elsewhere/lib/ladspa/" + juce::String (i == 0 ? "counted_1.so" : "absent.so"));
        }

        return chain;
    };

    const auto projectFile = folder.getChildFile ("missing.qltxml");
    ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());
    auto project = juce::parseXML (projectFile);
    ASSERT_NE (project, nullptr);
    auto* graphs = project->getChildByName ("FilterGraphs");
    ASSERT_NE (graphs, nullptr);

    for (auto* name : { "FILTERGRAPH0", "FILTERGRAPH1" })
    {
        auto* graph = graphs->getChildByName (name);
        ASSERT_NE (graph, nullptr) << name;
        graphs->replaceChildElement (graph, new juce::XmlElement (withMissing (*graph)));
    }

    ASSERT_TRUE (project->writeTo (projectFile));
    const auto chainFile = folder.getChildFile ("missing.filtergraph");
    ASSERT_TRUE (withMissing (*first->createXml (0)).writeTo (chainFile));

    const std::pair<const char*, std::function<void()>> opened[] = {
        { "project", [&] { ASSERT_TRUE (mediator->loadProject (projectFile).wasOk()); } },
        { "chain file", [&] { ASSERT_TRUE (first->loadFrom (chainFile, false, false).wasOk()); } },
    };

    for (auto& [what, open] : opened)
    {
        SCOPED_TRACE (what);
        messages.clear();
        const int loadsBefore = loads();

        open();
        MessagePump::deliverPosted();

        EXPECT_EQ (loads() - loadsBefore, numLibraries) << "libraries opened";
        EXPECT_FALSE (messages.isEmpty()) << "the missing plug-ins are named";
    }
}

TEST_F (ReopenedChains, ATrackTheProjectHoldsNoChainForGetsTheOneANewProjectHasWhateverWasOpenBefore)
{
    // Two tracks with the chains a new project has, and a sine on the first:
    // the piece as a session that opened nothing else before plays it.
    auto* first = addDefaultTrack();
    auto* second = addReadyTrack (1);
    ASSERT_TRUE (MessagePump::until ([second] { return second->audioTrack.getNumNodes() == 4; }));
    MessagePump::deliverPosted();
    const auto fresh = listenAfresh();
    ASSERT_GT (fresh.rendered.getMagnitude (0, fresh.rendered.getNumSamples()), 0.01f);

    // Project A: the first track through the gain at -12.27 dB, the pan
    // towards the left and a mono amplifier.
    const auto amp = chaintest::ladspaType ("/usr/lib/ladspa/amp.so", "Mono Amplifier");
    ASSERT_NE (amp, nullptr);
    ASSERT_NE (findOrAdd (*first, *amp), nullptr);
    std::map<juce::String, float> settings { { "Quilltone Gain", (60.0f - 12.27f) / 72.0f }, { "Quilltone Pan", 0.2f }, { "amp_mono", 0.3f } };

    for (auto* node : first->audioTrack.getNodes())
        if (settings.count (node->getProcessor()->getName()) != 0)
            InternalPlugin::parametersOf (*node->getProcessor())[0]->setValueNotifyingHost (settings[node->getProcessor()->getName()]);

    const auto a = folder.getChildFile ("a.qltxml");
    ASSERT_TRUE (mediator->saveProject (a).wasOk());
    juce::String gainOfA;
    const auto savedA = juce::parseXML (a);

    for (auto* filter : savedA->getChildByName ("FilterGraphs")->getChildByName ("FILTERGRAPH0")->getChildWithTagNameIterator ("FILTER"))
        if (filter->getChildByName ("PLUGIN")->getStringAttribute ("name") == "Quilltone Gain")
            gainOfA = filter->getChildElementAllSubText ("STATE", {});

    ASSERT_TRUE (gainOfA.isNotEmpty());

    // Project B: the same piece, without a chain for the first track.
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement& project)> change;
        juce::StringArray told;   // what the open tells
        int boxes;                // in how many messages
    };

    const auto graphsOf = [] (juce::XmlElement& project) { return project.getChildByName ("FilterGraphs"); };
    const Case cases[] = {
        { "no element for the track",
          [&] (juce::XmlElement& project) { graphsOf (project)->removeChildElement (graphsOf (project)->getChildByName ("FILTERGRAPH0"), true); },
          { "Track 1 had no plug-in chain and got the one a new project starts with." }, 1 },
        { "its element under a number no track has",
          [&] (juce::XmlElement& project) { graphsOf (project)->getChildByName ("FILTERGRAPH0")->setTagName ("FILTERGRAPH2"); },
          { "Track 1 had no plug-in chain and got the one a new project starts with.",
            "The plug-in chain FILTERGRAPH2 belongs to no track and was left out.",
            "3 plug-ins of the project were left out.", "Track 3: Quilltone Gain", "Track 3: amp_mono",
            "If you save now, they will be left out of the file" }, 2 },
        { "no chains at all", [&] (juce::XmlElement& project) { project.removeChildElement (graphsOf (project), true); },
          { "Tracks 1, 2 had no plug-in chain and got the one a new project starts with." }, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto project = juce::parseXML (a);
        c.change (*project);
        const auto b = folder.getChildFile ("b.qltxml");
        ASSERT_TRUE (project->writeTo (b));

        ASSERT_TRUE (mediator->loadProject (a).wasOk());
        MessagePump::deliverPosted();
        messages.clear();

        // Heard at once, before any message of the open is delivered.
        ASSERT_TRUE (mediator->loadProject (b).wasOk());
        EXPECT_EQ (chaintest::describe (chaintest::namesInChainOrder (*first)), "Audio Input, Quilltone Gain, Quilltone Pan, Audio Output");
        const auto heard = listen();
        EXPECT_EQ (differences (fresh.rendered, heard.rendered), "") << "rendered";
        EXPECT_EQ (differences (fresh.pulled, heard.pulled), "") << "played";

        // The open says which track had no chain; a chain no track takes is
        // named, and its plug-ins are told as left out with what a save does.
        expectTold (c.told, c.boxes);

        // A save writes nothing of A's chain.
        ASSERT_TRUE (mediator->saveProject (b).wasOk());
        const auto saved = b.loadFileAsString();
        EXPECT_FALSE (saved.contains ("amp.so"));
        EXPECT_FALSE (saved.contains (gainOfA));
    }
}

TEST_F (ReopenedChains, ADamagedChainIsJoinedUpInItsOrderAndTheOpenSaysWhichTrack)
{
    // A sine on each of two tracks, one after the other, through the chains
    // a new project has.
    ASSERT_NE (addDefaultTrack(), nullptr);
    auto* second = addReadyTrack (1);
    ASSERT_TRUE (MessagePump::until ([second] { return second->audioTrack.getNumNodes() == 4; }));
    drawSine ({ { 0.0f, 69.0f }, { 0.6f, 69.0f } })->assignToTrack (0);
    drawSine ({ { 0.8f, 64.0f }, { 1.4f, 64.0f } })->assignToTrack (1);
    MessagePump::deliverPosted();

    const auto intact = folder.getChildFile ("intact.qltxml");
    ASSERT_TRUE (mediator->saveProject (intact).wasOk());
    ASSERT_TRUE (mediator->loadProject (intact).wasOk());
    MessagePump::deliverPosted();
    const auto heardIntact = listen();
    ASSERT_GT (heardIntact.rendered.getRMSLevel (0, 0, 24000), 0.01f);
    ASSERT_GT (heardIntact.rendered.getRMSLevel (0, 45000, 20000), 0.01f);
    ASSERT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement& graphs)> damage;
        juce::StringArray told;   // what the open tells
        int boxes;                // in how many messages
    };

    const Case cases[] = {
        { "a connection without its source",
          [] (juce::XmlElement& graphs) { graphs.getChildByName ("FILTERGRAPH1")->getChildByName ("CONNECTION")->removeAttribute ("srcFilter"); },
          { "The plug-in chain of track 2 was broken and was joined up in its order." }, 1 },
        { "an empty chain", [] (juce::XmlElement& graphs) { graphs.getChildByName ("FILTERGRAPH1")->deleteAllChildElements(); },
          { "Track 2 had no plug-in chain and got the one a new project starts with." }, 1 },
        { "ends but no connection",
          [] (juce::XmlElement& graphs)
          {
              auto* chain = graphs.getChildByName ("FILTERGRAPH0");

              while (auto* connection = chain->getChildByName ("CONNECTION"))
                  chain->removeChildElement (connection, true);
          },
          { "The plug-in chain of track 1 was broken and was joined up in its order." }, 1 },
        { "a second chain of one track",
          [] (juce::XmlElement& graphs) { graphs.addChildElement (new juce::XmlElement (*graphs.getChildByName ("FILTERGRAPH1"))); },
          { "The plug-in chain FILTERGRAPH1 (again) belongs to no track and was left out.",
            "2 plug-ins of the project were left out.", "Track 2: Quilltone Gain", "Track 2: Quilltone Pan" }, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto project = juce::parseXML (intact);
        c.damage (*project->getChildByName ("FilterGraphs"));
        const auto damaged = folder.getChildFile ("damaged.qltxml");
        ASSERT_TRUE (project->writeTo (damaged));

        // Both tracks sound as in the intact project.
        ASSERT_TRUE (mediator->loadProject (damaged).wasOk());
        const auto heard = listen();
        EXPECT_EQ (differences (heardIntact.rendered, heard.rendered), "") << "rendered";
        EXPECT_EQ (differences (heardIntact.pulled, heard.pulled), "") << "played";

        expectTold (c.told, c.boxes);

        // Saved, the chains are whole: opened again, nothing is repaired.
        ASSERT_TRUE (mediator->saveProject (damaged).wasOk());
        ASSERT_TRUE (mediator->loadProject (damaged).wasOk());
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        EXPECT_EQ (differences (heardIntact.rendered, listen().rendered), "") << "rendered after the save";
        messages.clear();
    }
}
