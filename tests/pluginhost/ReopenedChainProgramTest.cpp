// The real program, driven as a user drives it: the shipped gain stage of the
// first track set with the pointer, the piece rendered, the project saved and
// opened again, and the piece rendered once more; both renders are the same,
// sample for sample. A project's chains open and save whole whatever another
// user left in the shared temporary folder under the program's name.

#include "ChooserInput.h"
#include "DesktopInput.h"
#include "ForeignTemporaryFolder.h"
#include "ProgramUnderTest.h"

#include "trackgraph/InternalPluginFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
/** A rendered file of the program's, read back; empty when it is missing. */
juce::AudioBuffer<float> readRender (const ProgramUnderTest& program, const juce::String& name)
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

/** A shipped demo project whose two tracks both run through the shipped gain
    at that setting (its state, as the program saves it, goes to gainState)
    and the shipped pan, written into the program's project folder. */
::testing::AssertionResult writeProject (const ProgramUnderTest& program, const juce::String& name, float gainDecibels,
                                         juce::String& gainState)
{
    auto project = juce::parseXML (juce::File (QUILLTONE_SOURCE_DIR "/data/DemoFiles/Oscillator Melody.qltxml"));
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

        for (auto [source, destination] : { std::pair (1, 3), std::pair (3, 4), std::pair (4, 2) })
            for (int channel = 0; channel < 2; ++channel)
            {
                auto* connection = chain->createNewChildElement ("CONNECTION");
                connection->setAttribute ("srcFilter", source);
                connection->setAttribute ("srcChannel", channel);
                connection->setAttribute ("dstFilter", destination);
                connection->setAttribute ("dstChannel", channel);
            }
    }

    const auto file = program.getHome().getChildFile ("Documents/QuilltoneDocuments/ProjectFiles").getChildFile (name);

    if (! file.getParentDirectory().createDirectory() || ! project->writeTo (file)
        || ! file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)))
        return ::testing::AssertionFailure() << "written to " << file.getFullPathName();

    return ::testing::AssertionSuccess();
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
    folder's entries by name, from 1) clicked, then Open. */
::testing::AssertionResult openProject (ProgramUnderTest& program, int row, const juce::String& name)
{
    program.focusMainWindow();
    program.pressKeys ("ctrl+o");
    const auto chooser = program.waitForWindowTitled ("Open Quilltone Project...");

    if (chooser == 0 || ! ChooserInput::pickAndOpen (program, chooser, "Open Quilltone Project...", row))
        return ::testing::AssertionFailure() << "the open box came and went";

    if (! DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : " + name; }))
        return ::testing::AssertionFailure() << "the window's title is " << program.getWindowTitle();

    // No message about the open comes.
    program.settle();
    const auto windows = program.getVisibleWindowTitles().joinIntoString (" | ");

    if (windows.contains ("Failed to open file") || windows.contains ("left out"))
        return ::testing::AssertionFailure() << "the open told of a failure: " << windows;

    return ::testing::AssertionSuccess();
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

    program.pressKeys ("ctrl+o");
    const auto chooser = program.waitForWindowTitled ("Open Quilltone Project...");
    ASSERT_NE (chooser, 0u);
    ASSERT_TRUE (ChooserInput::pickAndOpen (program, chooser, "Open Quilltone Project...", 2));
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
