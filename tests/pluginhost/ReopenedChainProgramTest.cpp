// The real program, driven as a user drives it: the shipped gain stage of the
// first track set with the pointer, the piece rendered, the project saved and
// opened again, and the piece rendered once more; both renders are the same,
// sample for sample. A project's chains open and save whole whatever another
// user left in the shared temporary folder under the program's name. An
// opened project's chains are its own: a track it holds no chain for sounds
// as in a session that opened nothing before, a damaged chain is joined up,
// the open says so, and a save writes whole chains of the project's own.

#include "ChooserInput.h"
#include "DesktopInput.h"
#include "ForeignTemporaryFolder.h"
#include "ProgramUnderTest.h"
#include "SignalMeasures.h"

#include "trackgraph/InternalPluginFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{
/** A rendered file of the program's, read back; empty when it is missing.
    Its sample rate goes to sampleRate when one is given. */
juce::AudioBuffer<float> readRender (const ProgramUnderTest& program, const juce::String& name, double* sampleRate = nullptr)
{
    juce::AudioBuffer<float> audio;
    const auto files = program.getHome().findChildFiles (juce::File::findFiles, true, name);

    if (files.isEmpty())
        return audio;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (files[0].createInputStream().release(), true));

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
    }

    return audio;
}

int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::max (a.getNumSamples(), b.getNumSamples());

    int count = 0;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            count += a.getSample (channel, i) != b.getSample (channel, i) ? 1 : 0;

    return count;
}
/** A "FILTER" element of a chain: the plug-in's description and, when given, its state. */
juce::XmlElement* addFilter (juce::XmlElement& chain, int uid, const juce::PluginDescription& plugin,
                             const juce::MemoryBlock* state = nullptr)
{
    auto* filter = chain.createNewChildElement ("FILTER");
    filter->setAttribute ("uid", uid);
    filter->setAttribute ("x", 100.0 * uid);
    filter->setAttribute ("y", 0.0);
    filter->addChildElement (plugin.createXml().release());

    if (state != nullptr)
        filter->createNewChildElement ("STATE")->addTextElement (state->toBase64Encoding());

    return filter;
}

/** A shipped plug-in as the program finds it in its own plug-in folder. */
std::unique_ptr<juce::AudioPluginInstance> shippedPlugin (const char* bundle)
{
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, juce::File (QUILLTONE_STAGE_DIR).getChildFile ("share/quilltone/CompiledPlugins")
                                         .getChildFile (bundle).getFullPathName());
    juce::String error;
    return found.isEmpty() ? nullptr : vst3.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

/** Appends the connections of a linear stereo chain through the node ids. */
void joinInOrder (juce::XmlElement& chain, const std::vector<int>& uids)
{
    for (size_t i = 0; i + 1 < uids.size(); ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* connection = chain.createNewChildElement ("CONNECTION");
            connection->setAttribute ("srcFilter", uids[i]);
            connection->setAttribute ("srcChannel", channel);
            connection->setAttribute ("dstFilter", uids[i + 1]);
            connection->setAttribute ("dstChannel", channel);
        }
}

/** Writes a project into the program's project folder, an hour old (so that
    a save shows as a change of its time). */
::testing::AssertionResult writeInto (const ProgramUnderTest& program, const juce::XmlElement& project, const juce::String& name)
{
    const auto file = program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles").getChildFile (name);

    if (! file.getParentDirectory().createDirectory() || ! project.writeTo (file)
        || ! file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)))
        return ::testing::AssertionFailure() << "written to " << file.getFullPathName();

    return ::testing::AssertionSuccess();
}

/** The shipped demo project the tests start from, read. */
std::unique_ptr<juce::XmlElement> demoProject()
{
    return juce::parseXML (juce::File (QUILLTONE_SOURCE_DIR "/data/DemoFiles/Oscillator Melody.qltxml"));
}

/** A shipped demo project whose two tracks both run through the shipped gain
    at that setting (its state, as the program saves it, goes to gainState)
    and the shipped pan, written into the program's project folder. */
::testing::AssertionResult writeProject (const ProgramUnderTest& program, const juce::String& name, float gainDecibels,
                                         juce::String& gainState)
{
    auto project = demoProject();
    auto gain = shippedPlugin ("QuilltoneGain.vst3");
    auto pan = shippedPlugin ("QuilltonePan.vst3");

    if (project == nullptr || project->getChildByName ("FilterGraphs") == nullptr || gain == nullptr || pan == nullptr)
        return ::testing::AssertionFailure() << "the demo project and the shipped plug-ins read";

    // The gain's range runs from -60 to +12 dB.
    gain->getParameters()[0]->setValueNotifyingHost ((gainDecibels + 60.0f) / 72.0f);
    juce::MemoryBlock state;
    gain->getStateInformation (state);
    gainState = state.toBase64Encoding();

    auto* graphs = project->getChildByName ("FilterGraphs");
    graphs->deleteAllChildElements();
    InternalPluginFormat internalFormat;
    const auto& internal = internalFormat.getAllTypes();

    for (int track = 0; track < 2; ++track)
    {
        auto* chain = graphs->createNewChildElement ("FILTERGRAPH" + juce::String (track));
        addFilter (*chain, 1, internal[(size_t) InternalPluginFormat::audioInputIndex]);
        addFilter (*chain, 2, internal[(size_t) InternalPluginFormat::audioOutputIndex]);
        addFilter (*chain, 3, gain->getPluginDescription(), &state);
        addFilter (*chain, 4, pan->getPluginDescription());
        joinInOrder (*chain, { 1, 3, 4, 2 });
    }

    return writeInto (program, *project, name);
}

/** The states of the shipped gain in the chains of a project file. */
juce::StringArray gainStatesIn (const juce::File& project)
{
    juce::StringArray states;

    if (auto xml = juce::parseXML (project))
        if (auto* graphs = xml->getChildByName ("FilterGraphs"))
            for (auto* chain : graphs->getChildIterator())
                for (auto* filter : chain->getChildWithTagNameIterator ("FILTER"))
                    if (auto* plugin = filter->getChildByName ("PLUGIN");
                        plugin != nullptr && plugin->getStringAttribute ("name") == "Quilltone Gain")
                        states.add (filter->getChildElementAllSubText ("STATE", {}));

    return states;
}

/** Opens a project through the open box with the pointer: its row (the
    folder's entries by name, from 1) clicked, then Open. A repaired project
    shows the box that says what was repaired: given a name, the box is
    awaited, kept as a screenshot of that name, and closed with Return. */
::testing::AssertionResult openProject (ProgramUnderTest& program, int row, const juce::String& name,
                                        const juce::String& repairedBoxScreenshot = {})
{
    program.focusMainWindow();

    if (! ChooserInput::open (program, "ctrl+o", "Open Quilltone Project...", row))
        return ::testing::AssertionFailure() << "the open box came and went";

    if (! DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : " + name; }))
        return ::testing::AssertionFailure() << "the window's title is " << program.getWindowTitle();

    if (repairedBoxScreenshot.isNotEmpty())
    {
        const auto box = program.waitForWindowTitled ("The project was repaired", 30000);

        if (box == 0)
            return ::testing::AssertionFailure() << "no box tells what was repaired: "
                                                 << program.getVisibleWindowTitles().joinIntoString (" | ");

        DesktopInput::waitForStillScreen (DesktopInput::getWindowBounds (box));
        DesktopInput::takeScreenshot (DesktopInput::screenshotFile (repairedBoxScreenshot));
        program.pressKeys ("Return");

        if (! program.waitForNoWindowTitled ("The project was repaired"))
            return ::testing::AssertionFailure() << "the box stays";
    }

    // No other message about the open comes.
    program.settle();
    const auto windows = program.getVisibleWindowTitles().joinIntoString (" | ");

    if (windows.contains ("Failed to open file") || windows.contains ("left out") || windows.contains ("was repaired"))
        return ::testing::AssertionFailure() << "the open told of a failure: " << windows;

    return ::testing::AssertionSuccess();
}

/** An instance of the plug-in of that name in that file, of that format; null when there is none. */
std::unique_ptr<juce::AudioPluginInstance> installedPlugin (juce::AudioPluginFormat& format, const juce::String& file,
                                                            const juce::String& name)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, file);
    juce::String error;

    for (auto* description : found)
        if (description->name == name)
            return format.createInstanceFromDescription (*description, 48000.0, 512, error);

    return nullptr;
}

/** The plug-in's state after its first parameter was set to a normalised value. */
juce::MemoryBlock stateAt (juce::AudioPluginInstance& plugin, float value)
{
    plugin.getParameters()[0]->setValueNotifyingHost (value);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

/** The chain a new project has: input 1, output 2, the shipped gain 3 and pan 4 at their defaults, joined in order. */
juce::XmlElement* addNewChain (juce::XmlElement& graphs, int track)
{
    InternalPluginFormat internalFormat;
    const auto& internal = internalFormat.getAllTypes();
    auto* chain = graphs.createNewChildElement ("FILTERGRAPH" + juce::String (track));
    addFilter (*chain, 1, internal[(size_t) InternalPluginFormat::audioInputIndex]);
    addFilter (*chain, 2, internal[(size_t) InternalPluginFormat::audioOutputIndex]);
    addFilter (*chain, 3, shippedPlugin ("QuilltoneGain.vst3")->getPluginDescription());
    addFilter (*chain, 4, shippedPlugin ("QuilltonePan.vst3")->getPluginDescription());
    joinInOrder (*chain, { 1, 3, 4, 2 });
    return chain;
}

/** Saves the open project, its file, with Ctrl+S; the file as written, null
    when it was not written again. */
std::unique_ptr<juce::XmlElement> saveWithTheKeys (ProgramUnderTest& program, const juce::File& file)
{
    const auto before = file.getLastModificationTime();
    program.focusMainWindow();
    program.pressKeys ("ctrl+s");

    if (! DesktopInput::waitUntil ([&] { return file.getLastModificationTime() != before; }))
        return nullptr;

    return juce::parseXML (file);
}
} // namespace

TEST (ReopenedChainProgram, ProjectsOpenAndSaveWithTheirChainsWhateverStandsAtTheSharedTemporaryName)
{
    // The shared temporary folder holds, under the program's name, a plain
    // file, or another user's folder that the program cannot use (it can as
    // root, which is why nothing in it may change).
    for (auto kind : { ForeignTemporaryFolder::Kind::plainFile, ForeignTemporaryFolder::Kind::othersFolder })
    {
        SCOPED_TRACE (ForeignTemporaryFolder::describe (kind));
        ProgramUnderTest program;
        const ForeignTemporaryFolder shared (program.getTemporaryFolder(), kind);

        // Two projects of the same piece: one whose gains stand at 0 dB, one
        // whose gains stand at -12.27 dB.
        juce::String unityState, lowState;
        ASSERT_TRUE (writeProject (program, "a-unity.qltxml", 0.0f, unityState));
        ASSERT_TRUE (writeProject (program, "b-low.qltxml", -12.27f, lowState));

        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

        ASSERT_TRUE (openProject (program, 1, "a-unity.qltxml"));
        program.focusMainWindow();
        ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "unity", ".wav"));
        ASSERT_TRUE (openProject (program, 2, "b-low.qltxml"));
        program.focusMainWindow();
        ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "low", ".wav"));

        // The second piece sounds 12.27 dB below the first.
        const auto unity = readRender (program, "unity.wav");
        const auto low = readRender (program, "low.wav");
        ASSERT_GT (unity.getNumSamples(), 0);
        ASSERT_EQ (low.getNumSamples(), unity.getNumSamples());
        const float unityPeak = unity.getMagnitude (0, unity.getNumSamples());
        const float lowPeak = low.getMagnitude (0, low.getNumSamples());
        EXPECT_GT (unityPeak, 0.01f);
        EXPECT_NEAR (lowPeak / unityPeak, std::pow (10.0f, -12.27f / 20.0f), 0.005f)
            << "peaks " << unityPeak << " at 0 dB and " << lowPeak << " at -12.27 dB";

        // Ctrl+S writes the chains the project opened with.
        const auto lowFile = program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles/b-low.qltxml");
        const auto written = lowFile.getLastModificationTime();
        program.focusMainWindow();
        program.pressKeys ("ctrl+s");
        EXPECT_TRUE (DesktopInput::waitUntil ([&] { return lowFile.getLastModificationTime() != written; }));
        EXPECT_EQ (gainStatesIn (lowFile).joinIntoString ("|"), lowState + "|" + lowState);

        program.focusMainWindow();
        program.pressKeys ("ctrl+q");
        EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
        EXPECT_EQ (shared.findChanges(), "");
    }
}

TEST (ReopenedChainProgram, TheGainSetBeforeTheSaveIsHeardTheSameAfterReopening)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    program.waitForFullSize();
    program.drawWithTheSine ({ { 340, 200 }, { 380, 205 }, { 420, 210 }, { 460, 215 }, { 500, 220 } });

    // The gain's block menu shows all its parameters (after the separator).
    const auto tracks = program.raiseWindow ("Plugin Tracks");
    ASSERT_FALSE (tracks.isEmpty());
    const auto gainBlock = tracks.getPosition() + juce::Point<int> (170, tracks.getHeight() / 4);
    ASSERT_TRUE (program.pickFromMenu (gainBlock, 3, 4, 1));
    const auto parameters = program.raiseWindow ("Quilltone Gain");
    ASSERT_FALSE (parameters.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");

    // The window's first row is the gain's slider (from x 128 to 310), the
    // thumb at 0 dB, five sixths of the way along. A click a quarter of the
    // way along takes the gain down to -42 dB; the value shown changes.
    const auto before = DesktopInput::takeScreenshot();
    DesktopInput::click (parameters.getPosition() + juce::Point<int> (128 + (310 - 128) / 4, 47));
    const auto set = DesktopInput::waitForScreen ([&] (const juce::Image& shot) {
        return DesktopInput::shareOfSamePixels (shot.getClippedImage (parameters), before.getClippedImage (parameters), 0) < 1.0;
    });
    DesktopInput::savePng (set.getClippedImage (parameters), DesktopInput::screenshotFile ("program-gain-set"));

    // Back to the main window for its keys: a click on the toolbar between its buttons.
    program.raiseWindow();
    program.click ({ 800, 70 });
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "before", ".wav"));
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+s", "Save Quilltone Project...", "song", ".qltxml"));

    ASSERT_TRUE (ChooserInput::open (program, "ctrl+o", "Open Quilltone Project...", 2));
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : song.qltxml"; }));

    program.raiseWindow();
    program.click ({ 800, 70 });
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "after", ".wav"));

    const auto saved = readRender (program, "before.wav");
    const auto reopened = readRender (program, "after.wav");
    ASSERT_GT (saved.getNumSamples(), 0);
    const float peak = saved.getMagnitude (0, saved.getNumSamples());
    EXPECT_GT (peak, 1.0e-5f) << "the piece sounds";
    EXPECT_LT (peak, 0.02f) << "through the gain set down";
    EXPECT_EQ (countDifferences (saved, reopened), 0)
        << "peak before " << peak << ", after " << reopened.getMagnitude (0, reopened.getNumSamples());

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

TEST (ReopenedChainProgram, AProjectWithoutAChainForATrackSoundsAsInASessionThatOpenedNothingBefore)
{
    ProgramUnderTest program;

    // Project A: the demo piece, its first track through the shipped gain at
    // -12.27 dB, the shipped pan towards the left and a mono amplifier at 0.3.
    auto project = demoProject();
    ASSERT_NE (project, nullptr);
    auto gain = shippedPlugin ("QuilltoneGain.vst3");
    auto pan = shippedPlugin ("QuilltonePan.vst3");
    juce::LADSPAPluginFormat ladspa;
    auto amp = installedPlugin (ladspa, "/usr/lib/ladspa/amp.so", "Mono Amplifier");
    ASSERT_TRUE (gain != nullptr && pan != nullptr && amp != nullptr);
    const auto gainState = stateAt (*gain, (60.0f - 12.27f) / 72.0f);
    const auto panState = stateAt (*pan, 0.2f);
    const auto ampState = stateAt (*amp, 0.3f);

    auto* graphs = project->getChildByName ("FilterGraphs");
    graphs->deleteAllChildElements();
    auto* chainOfA = addNewChain (*graphs, 0);
    chainOfA->deleteAllChildElements();
    InternalPluginFormat internalFormat;
    const auto& internal = internalFormat.getAllTypes();
    addFilter (*chainOfA, 1, internal[(size_t) InternalPluginFormat::audioInputIndex]);
    addFilter (*chainOfA, 2, internal[(size_t) InternalPluginFormat::audioOutputIndex]);
    addFilter (*chainOfA, 3, gain->getPluginDescription(), &gainState);
    addFilter (*chainOfA, 4, pan->getPluginDescription(), &panState);
    addFilter (*chainOfA, 5, amp->getPluginDescription(), &ampState);
    joinInOrder (*chainOfA, { 1, 3, 4, 5, 2 });
    addNewChain (*graphs, 1);
    ASSERT_TRUE (writeInto (program, *project, "a-three-plugins.qltxml"));

    // Project B: the same piece without a chain for the first track.
    graphs->removeChildElement (chainOfA, true);
    ASSERT_TRUE (writeInto (program, *project, "b-no-chain-for-track-1.qltxml"));

    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

    // B as a session that opened nothing before plays it; then A, then B again.
    EXPECT_TRUE (openProject (program, 2, "b-no-chain-for-track-1.qltxml", "repaired-no-chain-fresh-session"));
    program.focusMainWindow();
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "fresh", ".wav"));
    ASSERT_TRUE (openProject (program, 1, "a-three-plugins.qltxml"));
    EXPECT_TRUE (openProject (program, 2, "b-no-chain-for-track-1.qltxml", "repaired-no-chain-after-another-project"));
    program.focusMainWindow();
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "after-a", ".wav"));

    const auto fresh = readRender (program, "fresh.wav");
    const auto afterA = readRender (program, "after-a.wav");
    ASSERT_GT (fresh.getNumSamples(), 0);
    EXPECT_GT (fresh.getMagnitude (0, fresh.getNumSamples()), 0.01f);
    EXPECT_EQ (countDifferences (fresh, afterA), 0)
        << "peaks " << fresh.getMagnitude (0, fresh.getNumSamples()) << " and " << afterA.getMagnitude (0, afterA.getNumSamples());

    // Ctrl+S writes the chain a new project has for the first track, nothing of A's.
    const auto b = program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles/b-no-chain-for-track-1.qltxml");
    const auto saved = saveWithTheKeys (program, b);
    ASSERT_NE (saved, nullptr);
    const auto* chain = saved->getChildByName ("FilterGraphs")->getChildByName ("FILTERGRAPH0");
    ASSERT_NE (chain, nullptr);
    EXPECT_FALSE (chain->toString().contains ("amp.so"));
    EXPECT_FALSE (gainStatesIn (b).contains (gainState.toBase64Encoding()));
    EXPECT_EQ (gainStatesIn (b).size(), 2);

    program.focusMainWindow();
    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}

TEST (ReopenedChainProgram, DamagedChainsAreJoinedUpAndEveryTrackSoundsAsInTheIntactProject)
{
    ProgramUnderTest program;

    // The demo piece cut down to a sine on the first track (0 to 0.9 s)
    // and a saw on the second (1.3 to 2.2 s), through the chains a new
    // project has.
    auto project = demoProject();
    ASSERT_NE (project, nullptr);
    auto* gestures = project->getChildByName ("Gestures");
    juce::XmlElement* kept[2] = {};

    for (auto* gesture : gestures->getChildIterator())
    {
        const int track = gesture->getIntAttribute ("AssignedTrack");

        if (kept[track] == nullptr)
            kept[track] = gesture;
    }

    ASSERT_TRUE (kept[0] != nullptr && kept[1] != nullptr);
    kept[0]->setAttribute ("CueTime", 0.0);
    kept[1]->setAttribute ("CueTime", 1.3);
    kept[1]->setAttribute ("CueLength", 0.9);

    for (int i = gestures->getNumChildElements(); --i >= 0;)
        if (gestures->getChildElement (i) != kept[0] && gestures->getChildElement (i) != kept[1])
            gestures->removeChildElement (gestures->getChildElement (i), true);

    auto* graphs = project->getChildByName ("FilterGraphs");
    graphs->deleteAllChildElements();
    addNewChain (*graphs, 0);
    addNewChain (*graphs, 1);
    ASSERT_TRUE (writeInto (program, *project, "1-intact.qltxml"));

    struct Case
    {
        const char* name;
        int track;   // the damaged chain's
        std::function<void (juce::XmlElement& chain)> damage;
    };

    const Case cases[] = {
        { "2-a-connection-without-its-source", 1, [] (juce::XmlElement& chain) { chain.getChildByName ("CONNECTION")->removeAttribute ("srcFilter"); } },
        { "3-an-empty-chain", 1, [] (juce::XmlElement& chain) { chain.deleteAllChildElements(); } },
        { "4-ends-but-no-connection", 0, [] (juce::XmlElement& chain)
          {
              while (auto* connection = chain.getChildByName ("CONNECTION"))
                  chain.removeChildElement (connection, true);
          } },
    };

    for (auto& c : cases)
    {
        auto damaged = std::make_unique<juce::XmlElement> (*project);
        c.damage (*damaged->getChildByName ("FilterGraphs")->getChildByName ("FILTERGRAPH" + juce::String (c.track)));
        ASSERT_TRUE (writeInto (program, *damaged, juce::String (c.name) + ".qltxml"));
    }

    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();

    // The level of each track's gesture in a render, both channels together.
    const auto levels = [&program] (const juce::String& render)
    {
        double rate = 0.0;
        const auto audio = readRender (program, render + ".wav", &rate);
        std::array<double, 2> result {};
        const std::pair<double, double> stretches[] = { { 0.1, 0.8 }, { 1.4, 2.1 } };

        if (audio.getNumSamples() < stretches[1].second * rate)
            return result;

        for (size_t track = 0; track < 2; ++track)
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                result[track] += SignalMeasures::level (audio, channel, (int) (stretches[track].first * rate),
                                                        (int) ((stretches[track].second - stretches[track].first) * rate))
                               / audio.getNumChannels();

        return result;
    };

    ASSERT_TRUE (openProject (program, 1, "1-intact.qltxml"));
    program.focusMainWindow();
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "intact", ".wav"));
    const auto intact = levels ("intact");
    ASSERT_GT (intact[0], 0.01);
    ASSERT_GT (intact[1], 0.01);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto name = juce::String (c.name) + ".qltxml";
        EXPECT_TRUE (openProject (program, (int) i + 2, name, "repaired-" + juce::String (c.name)));
        program.focusMainWindow();
        ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", c.name, ".wav"));

        // Every track sounds as in the intact project.
        const auto heard = levels (c.name);

        for (size_t track = 0; track < 2; ++track)
            EXPECT_NEAR (heard[track] / intact[track], 1.0, 0.2)
                << "track " << track + 1 << ": RMS " << heard[track] << " against " << intact[track];

        // Ctrl+S writes the chain whole: input, shipped gain and pan, output, joined up.
        const auto saved = saveWithTheKeys (program, program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles").getChildFile (name));
        ASSERT_NE (saved, nullptr);
        const auto* chain = saved->getChildByName ("FilterGraphs")->getChildByName ("FILTERGRAPH" + juce::String (c.track));
        ASSERT_NE (chain, nullptr);
        EXPECT_EQ (chain->getNumChildElements(), 4 + 6) << chain->toString();

        for (auto* connection : chain->getChildWithTagNameIterator ("CONNECTION"))
            EXPECT_TRUE (connection->hasAttribute ("srcFilter") && connection->hasAttribute ("dstFilter")) << chain->toString();
    }

    program.focusMainWindow();
    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}
