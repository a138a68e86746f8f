// Plug-ins that crash the program: a scan of dropped files or a chain's load
// that crashes leaves the plug-in named in the crash record, and from then on
// scans and loads leave it out, name it, and keep everything else (the other
// plug-ins, their curves, the sound on both channels).

#include "canvas/ParamEnvelopeEditor.h"
#include "pluginhost/DroppedPluginScan.h"
#include "pluginhost/PluginBlockNodes.h"
#include "trackgraph/InstalledPluginFinder.h"
#include "trackgraph/KnownPluginsSetting.h"
#include "trackgraph/LeftOutPlugins.h"
#include "trackgraph/PluginCrashRecord.h"

#include "FileSizeLimit.h"
#include "PluginHostFixture.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

/** Every line of every file the record keeps, whoever wrote it. */
juce::StringArray everythingIn (const juce::File& record)
{
    juce::StringArray lines;

    for (auto& file : record.getParentDirectory().findChildFiles (juce::File::findFiles, false, record.getFileName() + "*"))
        lines.addArray (linesOf (file));

    return lines;
}

/** The text with each character a name must not hold shown as a lister shows it. */
juce::String shownAsListed (const juce::String& text)
{
    juce::String shown;

    for (auto c : text)
        shown += (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0xfeff) ? (juce::juce_wchar) '?' : c;

    return shown;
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

    /** Saves the chain into the file with the crashing plug-in after its
        plug-ins (known to the list, so that the file may load it). */
    void saveEndingWithTheCrashingPlugin (const juce::File& file)
    {
        ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
        known().addType (describeCrashingPlugin());

        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        auto* filter = xml->createNewChildElement ("FILTER");
        filter->setAttribute ("uid", 77);
        filter->addChildElement (describeCrashingPlugin().createXml().release());
        ASSERT_TRUE (xml->writeTo (file));
    }

    juce::File record;
    AudioTrackGraph* chain = nullptr;
    juce::StringArray warnings;
};

TEST_F (PluginCrashRecordTest, AFileThatCrashesTheDropScanIsRecordedThenSkippedAndNamed)
{
    // The scan of a dropped plug-in that crashes ends the program...
    EXPECT_DEATH (DroppedPluginScan::scan (known(), formats, properties.getUserSettings(), { crashingPlugin.getFullPathName() }), "");

    // ...with the plug-in named in the record, as the list window's scan leaves it.
    EXPECT_EQ (PluginCrashRecord::findCrashes (record), juce::StringArray (crashingPlugin.getFullPathName()));

    // The next drop does not scan it again (it would crash this test), names
    // it, and scans the other files dropped with it.
    const auto scan = DroppedPluginScan::scan (known(), formats, properties.getUserSettings(), { crashingPlugin.getFullPathName(), ampFile });
    EXPECT_EQ (scan.skipped, juce::StringArray (crashingPlugin.getFullPathName()));
    EXPECT_EQ (namesOf (scan.found), "Mono Amplifier, Stereo Amplifier");
    EXPECT_TRUE (known().getBlacklistedFiles().contains (crashingPlugin.getFullPathName()));
    EXPECT_TRUE (PluginCrashRecord::findCrashes (record).isEmpty()) << "the blacklist holds it now";

    // A folder is searched through for plug-ins; the crashing one stays skipped.
    const auto folder = scratch.getFolder ("dropped");
    ASSERT_TRUE (crashingPlugin.createSymbolicLink (folder.getChildFile ("a.so"), true));
    ASSERT_TRUE (juce::File (ampFile).copyFileTo (folder.getChildFile ("b.so")));
    known().addToBlacklist (folder.getChildFile ("a.so").getFullPathName());
    const auto inFolder = DroppedPluginScan::scan (known(), formats, properties.getUserSettings(), { folder.getFullPathName() });
    EXPECT_EQ (inFolder.skipped, juce::StringArray (folder.getChildFile ("a.so").getFullPathName()));
    EXPECT_EQ (namesOf (inFolder.found), "Mono Amplifier, Stereo Amplifier");
}

TEST_F (PluginCrashRecordTest, APluginThatCrashesALoadIsRecordedAndTheNextLoadOpensWithoutIt)
{
    // A chain file naming the crashing plug-in (known to the list, so that the
    // file may load it) after the tone.
    add (*chain, testPlugin ("Tone"));
    const auto file = scratch.getFolder ("graphs").getChildFile ("crashing.filtergraph");
    saveEndingWithTheCrashingPlugin (file);

    EXPECT_DEATH (chain->loadDocument (file), "");
    EXPECT_EQ (PluginCrashRecord::findCrashes (record), juce::StringArray (crashingPlugin.getFullPathName()));

    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "Audio Output" }));
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("Crash When Made")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains ("crashed the program before")) << warnings[0];
    EXPECT_TRUE (known().getBlacklistedFiles().contains (crashingPlugin.getFullPathName()));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
}

TEST_F (PluginCrashRecordTest, ALibraryThatCrashesTheLookupOfAMissingPluginIsRecordedAndNotOpenedAgain)
{
    // A chain saved by another install names a LADSPA plug-in this install
    // never scanned; a library of that file name in the format's usual
    // folder crashes the program as the lookup asks it what it holds...
    const juce::File crashingLibrary (QUILLTONE_TEST_LADSPA_DIR "/crash_when_listed.so");
    ASSERT_TRUE (crashingLibrary.existsAsFile()) << "the tests' crashing LADSPA library is built";
    juce::AudioPluginFormatManager usualFolderIsTheTests;
    usualFolderIsTheTests.addFormat (new chaintest::FormatWithFolders<juce::LADSPAPluginFormat> (
        juce::FileSearchPath (crashingLibrary.getParentDirectory().getFullPathName())));

    auto stored = describeCrashingPlugin();
    stored.fileOrIdentifier = "/elsewhere/lib/ladspa/crash_when_listed.so";
    juce::KnownPluginList neverScanned;
    const auto lookUp = [&] { return InstalledPluginFinder (usualFolderIsTheTests, neverScanned, {}, record).find (stored); };

    EXPECT_DEATH (lookUp(), "");

    // ...which leaves it named in the record: from then on the lookup leaves
    // it alone (opening it would crash this test), and finds nothing.
    EXPECT_EQ (PluginCrashRecord::findCrashes (record), juce::StringArray (crashingLibrary.getFullPathName()));
    PluginCrashRecord::moveToBlacklist (neverScanned, properties.getUserSettings());
    EXPECT_FALSE (lookUp().has_value());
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
        messages.clear();

        if (recorded)
            record.replaceWithText (ampFile, true, true);
        else
            known().addToBlacklist (ampFile);

        ASSERT_TRUE (mediator->loadProject (project).wasOk());
        EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "Param Tester", "Audio Output" }));
        // Told once, for the whole project.
        ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
        EXPECT_TRUE (messages[0].contains ("amp_mono") || messages[0].contains ("Mono Amplifier")) << messages[0];
        EXPECT_TRUE (messages[0].contains (ampFile)) << messages[0];
        EXPECT_TRUE (known().getBlacklistedFiles().contains (ampFile));
        EXPECT_TRUE (linesOf (record).isEmpty());

        auto* loaded = mediator->findParamEnvelopeEditor (level);
        ASSERT_NE (loaded, nullptr) << "the other plug-in's curve is back";
        EXPECT_EQ (loaded->getEnvelope().size(), 2);
        EXPECT_DOUBLE_EQ (loaded->getEnvelope().getPoints()[1].y, 0.75);
        EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.01f));
    }
}

TEST_F (PluginCrashRecordTest, APluginFileNamedWithALineBreakOrControlCharacterIsRefusedAndNeitherRecordedNorBlacklisting)
{
    // A chain with the tone, to which the odd plug-ins are added, and one with
    // the LADSPA amplifier as well, to load after each odd chain.
    add (*chain, testPlugin ("Tone"));
    const auto toneOnly = scratch.getFolder ("graphs").getChildFile ("tone.filtergraph");
    ASSERT_EQ (chain->saveAs (toneOnly, false, false, false), juce::FileBasedDocument::savedOk);
    ASSERT_NE (add (*chain, ladspa (ampFile, "Mono Amplifier")), nullptr);
    const auto withAmp = scratch.getFolder ("graphs").getChildFile ("amplified.filtergraph");
    ASSERT_EQ (chain->saveAs (withAmp, false, false, false), juce::FileBasedDocument::savedOk);
    const auto ampChain = chainNames (*chain);
    ASSERT_EQ (ampChain.size(), 4);

    const juce::String missing = "/usr/lib/ladspa/not_installed_here.so";

    struct Case
    {
        const char* what;
        juce::String between;
    };

    const Case cases[] = {
        { "line feed", "\n" },
        { "carriage return", "\r" },
        { "carriage return and line feed", "\r\n" },
        { "tab", "\t" },
        { "vertical tab", "\v" },
        { "form feed", "\f" },
        { "escape", "\x1b" },
        { "delete", "\x7f" },
        { "next line", juce::String::charToString (0x85) },
        { "line separator", juce::String::charToString (0x2028) },
        { "paragraph separator", juce::String::charToString (0x2029) },
        { "byte-order mark", juce::String::charToString (0xfeff) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        known().clearBlacklistedFiles();
        warnings.clear();

        // One name that passes for a file of a standard plug-in folder and
        // reads, split at the break, as the amplifier; one that is the
        // amplifier, reached through a folder of that odd name, and on the
        // plug-in list as a scan would have put it there.
        const auto outside = "/usr/lib/ladspa/x" + c.between + ampFile;
        const auto oddFolder = scratch.getFolder ("odd").getChildFile ("odd" + c.between + " folder");
        const auto listed = oddFolder.getChildFile ("usr/lib/ladspa/amp.so");
        ASSERT_TRUE (listed.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (ampFile).createSymbolicLink (listed, true));
        ASSERT_TRUE (listed.existsAsFile());

        auto listedAmp = ladspa (listed.getFullPathName(), "Mono Amplifier");
        ASSERT_EQ (listedAmp.fileOrIdentifier, listed.getFullPathName());
        known().addType (listedAmp);

        auto outsideAmp = ladspa (ampFile, "Mono Amplifier");
        outsideAmp.fileOrIdentifier = outside;
        auto missingAmp = ladspa (ampFile, "Mono Amplifier");
        missingAmp.fileOrIdentifier = missing;

        auto xml = juce::parseXML (toneOnly);
        ASSERT_NE (xml, nullptr);
        int uid = 70;

        for (auto* description : { &outsideAmp, &listedAmp, &missingAmp })
        {
            auto* filter = xml->createNewChildElement ("FILTER");
            filter->setAttribute ("uid", ++uid);
            filter->addChildElement (description->createXml().release());
        }

        const auto odd = scratch.getFolder ("graphs").getChildFile ("odd.filtergraph");
        ASSERT_TRUE (xml->writeTo (odd));
        auto reread = juce::parseXML (odd);
        ASSERT_NE (reread, nullptr);
        ASSERT_TRUE (reread->toString().contains ("&#")) << "the file holds the odd characters";

        // Refused with the plug-in that is not installed, and named with it.
        ASSERT_TRUE (chain->loadDocument (odd).wasOk());
        EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "Audio Output" }));
        ASSERT_EQ (warnings.size(), 1);
        EXPECT_TRUE (warnings[0].contains ("could not be loaded")) << warnings[0];
        EXPECT_FALSE (warnings[0].contains ("crashed the program before")) << warnings[0];

        // Each by its name and file, the odd characters shown as "?", as
        // the message lists an entry (a long path shortened in its middle).
        for (auto& name : { outside, listed.getFullPathName(), missing })
            EXPECT_TRUE (warnings[0].contains (LeftOutPlugins::describeEntry ({ 0, LeftOutPlugins::Reason::unloadable,
                                                                                shownAsListed (outsideAmp.name), shownAsListed (name) })))
                << warnings[0];

        // Nothing of it was ever written into the record, and nothing is blacklisted.
        EXPECT_TRUE (everythingIn (record).isEmpty()) << everythingIn (record).joinIntoString ("|");
        EXPECT_TRUE (known().getBlacklistedFiles().isEmpty()) << known().getBlacklistedFiles().joinIntoString ("|");

        // Dropped, the odd file is not scanned either.
        const auto dropped = DroppedPluginScan::scan (known(), formats, properties.getUserSettings(), { listed.getFullPathName() });
        EXPECT_EQ (dropped.found.size(), 0) << namesOf (dropped.found);
        EXPECT_TRUE (dropped.skipped.isEmpty());
        EXPECT_TRUE (everythingIn (record).isEmpty()) << everythingIn (record).joinIntoString ("|");

        // The amplifier itself loads as before.
        warnings.clear();
        ASSERT_TRUE (chain->loadDocument (withAmp).wasOk());
        EXPECT_EQ (chainNames (*chain), ampChain);
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("|");
        EXPECT_TRUE (known().getBlacklistedFiles().isEmpty()) << known().getBlacklistedFiles().joinIntoString ("|");

        known().removeType (listedAmp);
    }
}

TEST_F (PluginCrashRecordTest, ANamedPluginCountsAsACrashOnlyOnceTheRunThatNamedItHasEnded)
{
    add (*chain, testPlugin ("Tone"));
    ASSERT_NE (add (*chain, ladspa (ampFile, "Mono Amplifier")), nullptr);
    const auto file = scratch.getFolder ("graphs").getChildFile ("amplified.filtergraph");
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    const auto ampChain = chainNames (*chain);

    // Another copy of the program is making the amplifier for a chain of its
    // own: it has named it in the record, and is at it until this test lets
    // it go. This copy, for its part, is making another plug-in.
    int ready[2], letGo[2];
    ASSERT_EQ (pipe (ready), 0);
    ASSERT_EQ (pipe (letGo), 0);
    const pid_t other = fork();
    ASSERT_GE (other, 0);

    if (other == 0)
    {
        close (ready[0]);
        close (letGo[1]);
        PluginCrashRecord::ScopedEntry making (record, ampFile);
        char byte = 1;

        if (write (ready[1], &byte, 1) == 1)
            while (read (letGo[0], &byte, 1) > 0) {}

        _exit (0);   // ended with the amplifier still named, as a crash ends it
    }

    close (ready[1]);
    close (letGo[0]);
    char byte = 0;
    ASSERT_EQ (read (ready[0], &byte, 1), 1) << "the other copy named the amplifier";
    close (ready[0]);
    ASSERT_TRUE (everythingIn (record).contains (ampFile));

    const juce::String delay = "/usr/lib/ladspa/delay.so";
    PluginCrashRecord::ScopedEntry thisRunMaking (record, delay);

    // While both run, neither name is a crash: the chain opens whole.
    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    EXPECT_EQ (chainNames (*chain), ampChain);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("|");
    EXPECT_TRUE (known().getBlacklistedFiles().isEmpty()) << known().getBlacklistedFiles().joinIntoString ("|");
    EXPECT_TRUE (everythingIn (record).contains (ampFile)) << "the other copy's name stays while it runs";
    EXPECT_TRUE (everythingIn (record).contains (delay));

    // Once the other copy has ended, its name is a crash.
    close (letGo[1]);
    int status = 0;
    ASSERT_EQ (waitpid (other, &status, 0), other);

    ASSERT_TRUE (chain->loadDocument (file).wasOk());
    EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Tone", "Audio Output" }));
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("crashed the program before")) << warnings[0];
    EXPECT_TRUE (warnings[0].contains (ampFile)) << warnings[0];
    EXPECT_EQ (known().getBlacklistedFiles(), juce::StringArray (ampFile));
    EXPECT_EQ (everythingIn (record), juce::StringArray (delay)) << "this run's name stays";
}

TEST_F (PluginCrashRecordTest, ANameOfAnEarlierRunUnderTheSameProcessIdIsACrash)
{
    // The kernel hands a process id out again after its process ended, and
    // after a reboot: a run is told by its start time and boot as well.
    const auto self = ProcessIdentity::self();
    ASSERT_TRUE (self.isRunning());

    auto startedBefore = self;
    startedBefore.startTime -= 1;
    auto otherBoot = self;
    otherBoot.boot = self.boot == "0123456789abcdef0123456789abcdef" ? "fedcba9876543210fedcba9876543210"
                                                                     : "0123456789abcdef0123456789abcdef";

    using Writer = PluginCrashRecord::Writer;
    const struct
    {
        ProcessIdentity run;
        Writer writer;
        juce::String name;
    } entries[] = {
        { startedBefore, Writer::chainLoad, ampFile },
        { otherBoot, Writer::listScan, "/usr/lib/ladspa/delay.so" },
        { self, Writer::dropScan, "/usr/lib/ladspa/filter.so" },
    };

    for (auto& e : entries)
        ASSERT_TRUE (PluginCrashRecord::fileOf (record, e.run, e.writer).replaceWithText (e.name));

    auto crashes = PluginCrashRecord::findCrashes (record);
    crashes.sort (false);
    EXPECT_EQ (crashes, juce::StringArray (ampFile, "/usr/lib/ladspa/delay.so"));

    PluginCrashRecord::moveToBlacklist (known(), properties.getUserSettings());
    auto blacklisted = known().getBlacklistedFiles();
    blacklisted.sort (false);
    EXPECT_EQ (blacklisted, crashes);
    EXPECT_EQ (everythingIn (record), juce::StringArray ("/usr/lib/ladspa/filter.so")) << "this run's name stays";
}

namespace
{
/** LADSPA_PATH set for as long as it lives, then as it was. */
struct LadspaPathSetter
{
    explicit LadspaPathSetter (const juce::File& folder)
    {
        if (const char* value = std::getenv ("LADSPA_PATH"))
            before = value;

        setenv ("LADSPA_PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~LadspaPathSetter()
    {
        if (before.has_value())
            setenv ("LADSPA_PATH", before->c_str(), 1);
        else
            unsetenv ("LADSPA_PATH");
    }

    std::optional<std::string> before;
};

/** Settings as the program keeps them, in a folder of the profile given. */
juce::PropertiesFile::Options settingsIn (const juce::File& profile)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Juce Audio Plugin Host";
    options.filenameSuffix = "settings";
    options.folderName = profile.getChildFile (".Juce Audio Plugin Host").getFullPathName();
    return options;
}

/** The project file with a plug-in added to a track's chain (the first track's by default). */
void addToChain (const juce::File& project, const juce::PluginDescription& plugin, int uid, int track = 0)
{
    auto xml = juce::parseXML (project);
    ASSERT_NE (xml, nullptr);
    auto* graphs = xml->getChildByName ("FilterGraphs");
    auto* graph = graphs != nullptr ? graphs->getChildByName ("FILTERGRAPH" + juce::String (track)) : nullptr;
    ASSERT_NE (graph, nullptr);
    auto* filter = graph->createNewChildElement ("FILTER");
    filter->setAttribute ("uid", uid);
    filter->addChildElement (plugin.createXml().release());
    ASSERT_TRUE (xml->writeTo (project));
}
} // namespace

TEST_F (PluginCrashRecordTest, OnANewProfileACrashingLibraryCrashesOnlyTheFirstOpenAndIsNamedByItsPathHere)
{
    // A new profile: no settings folder yet. The crashing library lies in a
    // usual LADSPA folder of this machine; the project names it where
    // another machine had it.
    const auto profile = scratch.getFolder ("new-profile");
    properties.closeFiles();
    properties.setStorageParameters (settingsIn (profile));
    const auto newRecord = PluginCrashRecord::getFile (properties.getUserSettings());
    ASSERT_FALSE (newRecord.getParentDirectory().exists());

    const auto usualFolder = scratch.getFolder ("usual-ladspa");
    const auto here = usualFolder.getChildFile ("crash_when_listed.so");
    ASSERT_TRUE (juce::File (QUILLTONE_TEST_LADSPA_DIR "/crash_when_listed.so").copyFileTo (here));
    const LadspaPathSetter usualFolderIsTheTests (usualFolder);

    const auto project = scratch.getFolder ("projects").getChildFile ("elsewhere.qltxml");
    ASSERT_TRUE (mediator->saveProject (project).wasOk());
    const auto savedChain = chainNames (*chain);
    auto stored = describeCrashingPlugin();
    stored.fileOrIdentifier = "/opt/elsewhere/lib/ladspa/crash_when_listed.so";
    addToChain (project, stored, 77);

    // The first open crashes, with the library named in the record.
    EXPECT_DEATH (mediator->loadProject (project), "");
    EXPECT_EQ (PluginCrashRecord::findCrashes (newRecord), juce::StringArray (here.getFullPathName()));

    // The next opens leave it out, and say so, naming it as it is here.
    for (int open = 0; open < 2; ++open)
    {
        SCOPED_TRACE (open);
        messages.clear();
        ASSERT_TRUE (mediator->loadProject (project).wasOk());
        EXPECT_EQ (chainNames (*chain), savedChain);
        ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
        const auto& told = messages[0];
        EXPECT_TRUE (told.contains ("crashed the program before")) << told;
        EXPECT_TRUE (told.contains (LeftOutPlugins::describeEntry ({ 0, LeftOutPlugins::Reason::crashed, "Crash When Made", here.getFullPathName() })))
            << told;
        EXPECT_FALSE (told.contains ("/opt/elsewhere")) << told;
        EXPECT_TRUE (told.replace ("\n", " ").contains ("The plug-in list (Plugins > Show Plugin List) shows them in red")) << told;
        EXPECT_TRUE (known().getBlacklistedFiles().contains (here.getFullPathName()));
    }
}

TEST_F (PluginCrashRecordTest, ACrashStaysInTheRecordUntilTheSettingsFileOnTheDiskHoldsIt)
{
    // A run that ended while it made the amplifier: a crash.
    auto ended = ProcessIdentity::self();
    ended.startTime -= 1;
    ASSERT_TRUE (PluginCrashRecord::fileOf (record, ended, PluginCrashRecord::Writer::chainLoad).replaceWithText (ampFile));

    // The settings cannot be saved (a folder stands where their file goes):
    // the blacklist takes the amplifier, and the record keeps it, for the
    // next look, since nothing else would outlive a crash now.
    auto* settings = properties.getUserSettings();
    const auto settingsFile = settings->getFile();
    settingsFile.deleteFile();
    ASSERT_TRUE (settingsFile.createDirectory());
    PluginCrashRecord::moveToBlacklist (known(), settings);
    EXPECT_TRUE (known().getBlacklistedFiles().contains (ampFile));
    EXPECT_EQ (PluginCrashRecord::findCrashes (record), juce::StringArray (ampFile));

    // Once the settings can be saved, their file holds it and the record lets it go.
    ASSERT_TRUE (settingsFile.deleteRecursively());
    PluginCrashRecord::moveToBlacklist (known(), settings);
    EXPECT_EQ (KnownPluginsSetting::readBlacklistOnDisk (settingsFile), juce::StringArray (ampFile));
    EXPECT_TRUE (everythingIn (record).isEmpty()) << everythingIn (record).joinIntoString ("|");
}

TEST_F (PluginCrashRecordTest, TwoCrashingLibrariesCrashTwoOpensAtMostAndLaterOpensLeaveBothOut)
{
    // A new profile. Two crashing libraries lie in a usual LADSPA folder of
    // this machine; the project names one on each of its two tracks, where
    // another machine had them.
    const auto profile = scratch.getFolder ("new-profile");
    properties.closeFiles();
    properties.setStorageParameters (settingsIn (profile));
    auto* settings = properties.getUserSettings();

    const auto usualFolder = scratch.getFolder ("usual-ladspa");
    const juce::StringArray libraries { usualFolder.getChildFile ("crashA.so").getFullPathName(),
                                        usualFolder.getChildFile ("crashB.so").getFullPathName() };

    for (auto& library : libraries)
        ASSERT_TRUE (juce::File (QUILLTONE_TEST_LADSPA_DIR "/crash_when_listed.so").copyFileTo (library));

    const LadspaPathSetter usualFolderIsTheTests (usualFolder);

    mediator->getProjectTracks().addTrackEditor (1);
    auto* second = mediator->getProjectTracks().getTrackGraph (1);
    ASSERT_NE (second, nullptr);

    // The project is saved with the second track's chain in place.
    ASSERT_TRUE (MessagePump::until ([second] { return second->audioTrack.getNumNodes() >= 2; }));
    const auto project = scratch.getFolder ("projects").getChildFile ("elsewhere.qltxml");
    ASSERT_TRUE (mediator->saveProject (project).wasOk());

    for (int track = 0; track < 2; ++track)
    {
        auto stored = describeCrashingPlugin();
        stored.fileOrIdentifier = "/opt/elsewhere/lib/ladspa/" + juce::File (libraries[track]).getFileName();
        addToChain (project, stored, 77, track);
    }

    // Every session starts from what the settings file on the disk holds.
    const auto startSession = [&] {
        settings->reload();
        KnownPluginsSetting::restore (known(), *settings);
    };

    // Each of the first two opens may crash on one library...
    for (int open = 1; open <= 2; ++open)
    {
        SCOPED_TRACE ("open " + juce::String (open));
        startSession();
        EXPECT_DEATH (mediator->loadProject (project), "");
    }

    // ...and the third gets through (tried in a child first, so that a crash
    // fails the test rather than ending it).
    startSession();
    ASSERT_EXIT ({ mediator->loadProject (project); std::_Exit (0); }, ::testing::ExitedWithCode (0), "");

    // From then on, each open leaves both out and says they crashed before.
    for (int open = 3; open <= 4; ++open)
    {
        SCOPED_TRACE ("open " + juce::String (open));
        startSession();
        messages.clear();
        ASSERT_TRUE (mediator->loadProject (project).wasOk());
        ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
        EXPECT_TRUE (messages[0].contains ("crashed the program before")) << messages[0];

        for (int track = 0; track < 2; ++track)
            EXPECT_TRUE (messages[0].contains (LeftOutPlugins::describeEntry ({ track, LeftOutPlugins::Reason::crashed,
                                                                                "Crash When Made", libraries[track] })))
                << messages[0];

        auto blacklisted = KnownPluginsSetting::readBlacklistOnDisk (settings->getFile());
        blacklisted.sort (false);
        EXPECT_EQ (blacklisted, libraries);
    }
}

TEST_F (PluginCrashRecordTest, ARecordThatCannotBeWrittenOpensNoPluginFileAndSaysWhy)
{
    // A chain of the tone and the amplifier, and the crashing plug-in after them.
    add (*chain, testPlugin ("Tone"));
    ASSERT_NE (add (*chain, ladspa (ampFile, "Mono Amplifier")), nullptr);
    const auto file = scratch.getFolder ("graphs").getChildFile ("crashing.filtergraph");
    saveEndingWithTheCrashingPlugin (file);

    const struct
    {
        const char* name;
        bool folderBlocked;   // else the disk is full
    } cases[] = { { "the settings' folder cannot be made", true }, { "the disk is full", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        warnings.clear();

        // A file standing in the place of the settings' folder, or a profile
        // whose folder is there but whose disk takes no more bytes.
        const auto profile = scratch.getFolder (c.folderBlocked ? "blocked-profile" : "full-profile");

        if (c.folderBlocked)
            ASSERT_TRUE (profile.getChildFile (".Juce Audio Plugin Host").replaceWithText ("not a folder"));
        else
            ASSERT_TRUE (profile.getChildFile (".Juce Audio Plugin Host").createDirectory());

        properties.closeFiles();
        properties.setStorageParameters (settingsIn (profile));
        const auto unwritable = PluginCrashRecord::getFile (properties.getUserSettings());
        std::optional<FileSizeLimit> full;

        if (! c.folderBlocked)
            full.emplace (0);

        ASSERT_FALSE (PluginCrashRecord::canWrite (unwritable));
        EXPECT_FALSE (PluginCrashRecord::ScopedEntry (unwritable, ampFile).isWritten());

        // The load makes none of the plug-ins (the crashing one would end this
        // test), and says which and why.
        ASSERT_TRUE (chain->loadDocument (file).wasOk());
        EXPECT_EQ (chainNames (*chain), juce::StringArray ({ "Audio Input", "Audio Output" }));
        ASSERT_EQ (warnings.size(), 1);
        const auto told = warnings[0].replace ("\n", " ");
        EXPECT_TRUE (told.contains ("These plug-ins were not opened")) << warnings[0];
        EXPECT_TRUE (told.contains ("Crash When Made")) << warnings[0];
        EXPECT_TRUE (told.contains ("Tone")) << warnings[0];
        EXPECT_TRUE (told.contains ("amp.so")) << warnings[0];
        EXPECT_TRUE (warnings[0].contains (unwritable.getFileName())) << warnings[0];

        // A drop is not scanned either.
        const auto dropped = DroppedPluginScan::scan (known(), formats, properties.getUserSettings(),
                                                      { crashingPlugin.getFullPathName(), ampFile });
        EXPECT_TRUE (dropped.unrecorded);
        EXPECT_EQ (dropped.found.size(), 0) << namesOf (dropped.found);
    }
}
