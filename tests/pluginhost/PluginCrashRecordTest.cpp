// Plug-ins that crash the program: a scan of dropped files or a chain's load
// that crashes leaves the plug-in named in the crash record, and from then on
// scans and loads leave it out, name it, and keep everything else (the other
// plug-ins, their curves, the sound on both channels).

#include "canvas/ParamEnvelopeEditor.h"
#include "pluginhost/DroppedPluginScan.h"
#include "pluginhost/PluginBlockNodes.h"
#include "trackgraph/PluginCrashRecord.h"

#include "PluginHostFixture.h"

namespace
{
const juce::File crashingPlugin = juce::File (QUILLTONE_TEST_LADSPA_DIR).getChildFile ("crash_when_made.so");
const juce::String ampFile = "/usr/lib/ladspa/amp.so";

juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);
    lines.removeEmptyStrings();
    return lines;
}

juce::String namesOf (const juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    juce::StringArray names;

    for (auto* d : descriptions)
        names.add (d->name);

    return names.joinIntoString (", ");
}

/** The crashing plug-in as a list would describe it, had a scan got through. */
juce::PluginDescription describeCrashingPlugin()
{
    juce::PluginDescription d;
    d.name = d.descriptiveName = "Crash When Made";
    d.pluginFormatName = "LADSPA";
    d.fileOrIdentifier = crashingPlugin.getFullPathName();
    d.category = "Effect";
    d.numInputChannels = d.numOutputChannels = 1;
    d.uniqueId = d.deprecatedUid = 4242;
    return d;
}
} // namespace

class PluginCrashRecordTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        ASSERT_TRUE (crashingPlugin.existsAsFile()) << "the tests' crashing LADSPA plug-in is built";
        ASSERT_TRUE (juce::File (ampFile).existsAsFile()) << "ladspa-sdk is installed";

        record = PluginCrashRecord::getFile (properties.getUserSettings());
        mediator->getProjectTracks().addTrackEditor (0);
        chain = mediator->getProjectTracks().getTrackGraph (0);
        ASSERT_NE (chain, nullptr);
        MessagePump::until ([this] { return chain->audioTrack.getNumNodes() >= 2; });
        chain->showWarning = [this] (const juce::String& title, const juce::String& text) { warnings.add (title + ": " + text); };
    }

    juce::KnownPluginList& known() { return player->getKnownPluginList(); }

    /** A LADSPA plug-in of the file, by the name a scan gives it. */
    static juce::PluginDescription ladspa (const juce::String& file, const juce::String& name)
    {
        auto description = chaintest::ladspaType (file, name);
        return description != nullptr ? *description : juce::PluginDescription();
    }

    juce::File record;
    AudioTrackGraph* chain = nullptr;
    juce::StringArray warnings;
};

TEST_F (PluginCrashRecordTest, AFileThatCrashesTheDropScanIsRecordedThenSkippedAndNamed)
{
    // The scan of a dropped plug-in that crashes ends the program...
    EXPECT_DEATH (DroppedPluginScan::scan (known(), formats, record, { crashingPlugin.getFullPathName() }), "");

    // ...with the plug-in named in the record, as the list window's scan leaves it.
    EXPECT_EQ (linesOf (record), juce::StringArray (crashingPlugin.getFullPathName()));

    // The next drop does not scan it again (it would crash this test), names
    // it, and scans the other files dropped with it.
    const auto scan = DroppedPluginScan::scan (known(), formats, record, { crashingPlugin.getFullPathName(), ampFile });
    EXPECT_EQ (scan.skipped, juce::StringArray (crashingPlugin.getFullPathName()));
    EXPECT_EQ (namesOf (scan.found), "Mono Amplifier, Stereo Amplifier");
    EXPECT_TRUE (known().getBlacklistedFiles().contains (crashingPlugin.getFullPathName()));
    EXPECT_TRUE (linesOf (record).isEmpty()) << "the blacklist holds it now";

    // A folder is searched through for plug-ins; the crashing one stays skipped.
    const auto folder = scratch.getFolder ("dropped");
    ASSERT_TRUE (crashingPlugin.createSymbolicLink (folder.getChildFile ("a.so"), true));
    ASSERT_TRUE (juce::File (ampFile).copyFileTo (folder.getChildFile ("b.so")));
    known().addToBlacklist (folder.getChildFile ("a.so").getFullPathName());
    const auto inFolder = DroppedPluginScan::scan (known(), formats, record, { folder.getFullPathName() });
    EXPECT_EQ (inFolder.skipped, juce::StringArray (folder.getChildFile ("a.so").getFullPathName()));
    EXPECT_EQ (namesOf (inFolder.found), "Mono Amplifier, Stereo Amplifier");
}

TEST_F (PluginCrashRecordTest, APluginThatCrashesALoadIsRecordedAndTheNextLoadOpensWithoutIt)
{
    // A chain file naming the crashing plug-in (known to the list, so that the
    // file may load it) after the tone.
    add (*chain, testPlugin ("Tone"));
    const auto file = scratch.getFolder ("graphs").getChildFile ("crashing.filtergraph");
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    known().addType (describeCrashingPlugin());

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* filter = xml->createNewChildElement ("FILTER");
    filter->setAttribute ("uid", 77);
    filter->addChildElement (describeCrashingPlugin().createXml().release());
    ASSERT_TRUE (xml->writeTo (file));

    EXPECT_DEATH (chain->loadDocument (file), "");
    EXPECT_EQ (linesOf (record), juce::StringArray (crashingPlugin.getFullPathName()));

    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "Audio Output" }));
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("Crash When Made")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("crashed the program before")) << warnings[0];
    EXPECT_TRUE (known().getBlacklistedFiles().contains (crashingPlugin.getFullPathName()));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
}

TEST_F (PluginCrashRecordTest, AProjectNamingABlacklistedPluginOpensWithoutItKeepingTheRestAsSaved)
{
    // Tone, the mono amplifier and the parameter tester, whose "Level" follows a curve.
    add (*chain, testPlugin ("Tone"));
    ASSERT_NE (add (*chain, ladspa (ampFile, "Mono Amplifier")), nullptr);
    auto tester = add (*chain, testPlugin ("Param Tester"));
    ASSERT_NE (tester, nullptr);
    auto track = mediator->getTrackTree (0);
    PluginBlockNodes::mirrorGraph (track, *chain);

    const PluginParamCurveID level ("Param Tester Level", 0, (int) tester->nodeID.uid, 4);
    mediator->setParamCurveState (level, true, true, 1, 0.25f);
    ASSERT_NE (mediator->findParamEnvelopeEditor (level), nullptr);
    auto* curve = mediator->findParamEnvelopeEditor (level);
    curve->getEnvelope().movePoint (1, 3600.0, 0.75);
    ASSERT_TRUE (MessagePump::until ([curve] { return (double) curve->getCurvePointsTree().getChildWithName (IDs::Pitch).getChild (1)["value"] == 0.75; }))
        << "the curve stores its points";

    const auto project = scratch.getFolder ("projects").getChildFile ("amplified.qltxml");
    ASSERT_TRUE (mediator->saveProject (project).wasOk());
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));

    // Whether the list blacklists it or the record names it (a crash while it
    // was scanned or made, not yet moved to the list), the amplifier stays out.
    for (const bool recorded : { false, true })
    {
        SCOPED_TRACE (recorded ? "named by the record" : "on the blacklist");
        known().clearBlacklistedFiles();
        warnings.clear();

        if (recorded)
            record.replaceWithText (ampFile, true, true);
        else
            known().addToBlacklist (ampFile);

        ASSERT_TRUE (mediator->loadProject (project).wasOk());
        EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "Param Tester", "Audio Output" }));
        ASSERT_EQ (warnings.size(), 1);
        EXPECT_TRUE (warnings[0].contains ("amp_mono") || warnings[0].contains ("Mono Amplifier")) << warnings[0];
        EXPECT_TRUE (warnings[0].contains (ampFile)) << warnings[0];
        EXPECT_TRUE (known().getBlacklistedFiles().contains (ampFile));
        EXPECT_TRUE (linesOf (record).isEmpty());

        auto* loaded = mediator->findParamEnvelopeEditor (level);
        ASSERT_NE (loaded, nullptr) << "the other plug-in's curve is back";
        EXPECT_EQ (loaded->getEnvelope().size(), 2);
        EXPECT_DOUBLE_EQ (loaded->getEnvelope().getPoints()[1].y, 0.75);
        EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
    }
}
