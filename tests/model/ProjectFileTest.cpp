/*
 * Exercises saving and loading of whole projects through the mediator, by writing project files
 * into scratch folders and then comparing the project tree, the gestures, the curves and the file
 * text. The tests on ProjectFiles put RecordingTracks where a tracks window would be and read its
 * call log, while those on ProjectWithPlayer use real tracks, plug-in chains and rendered sound.
 * Whatever the mediator would show the user is gathered in a list of messages, so a test can tell
 * a silent success from a reported failure. Much of the model reports its changes through the
 * message loop, which is why a test delivers the posted messages or waits on a condition before it
 * looks at the result. The last tests call the XML reader, the display settings reader and the
 * curve interpolation names directly.
 */
#include "ChangeCounter.h"
#include "ClosedStandardInput.h"
#include "ModelFixture.h"
#include "ProjectWithPlayer.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "engine/SoundsPlayer.h"
#include "model/CurveInterpolation.h"
#include "model/DisplaySettings.h"
#include "model/ProjectFile.h"
#include "model/ProjectTracks.h"
#include "model/SafeXmlReader.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include <fcntl.h>
#include <future>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Tracks as a plug-in tracks window would hold them, recording what the
    project file asks of them; each writes a small graph element of its own. */
struct RecordingTracks : ProjectTracks
{
    // Registers a tree node for each starting track, so that buildProject can hang a plug-in block
    // under track 1 without any window. The body reads the members and not the parameters, which
    // works because they are initialised before it runs.
    explicit RecordingTracks (AudioMediator& m, int initialCount) : mediator (m), count (initialCount)
    {
        for (int i = 0; i < count; ++i)
            mediator.addTrackTree (i);
    }

    int getNumTrackEditors() override { return count; }
    // There is no graph behind these tracks, so whatever asks for one here has to cope with null.
    AudioTrackGraph* getTrackGraph (int) override { return nullptr; }

    // The caller owns the returned element. Its tag carries the track index, so index 0 gives
    // FILTERGRAPH0 with uid 1, and a saved file shows both how many tracks were asked and in which
    // order.
    std::unique_ptr<juce::XmlElement> createMixerSettingsXml (int index) override
    {
        auto element = std::make_unique<juce::XmlElement> ("FILTERGRAPH" + juce::String (index));
        element->createNewChildElement ("FILTER")->setAttribute ("uid", index + 1);
        return element;
    }

    // Adding registers the track's tree node as well, while removeTrackEditor lowers the count and
    // leaves the tree alone. The legacy test relies on that difference: if two nodes remain after
    // three removals and two additions, the loading code itself took the stored nodes away.
    void addTrackEditor (int trackNumber) override
    {
        calls.add ("add " + juce::String (trackNumber));
        ++count;
        mediator.addTrackTree (trackNumber);
    }

    void removeTrackEditor (int index) override
    {
        calls.add ("remove " + juce::String (index));
        --count;
    }

    void deleteAllBlocks (int index) override { calls.add ("blocks " + juce::String (index)); }

    AudioMediator& mediator;
    // Tests may set this directly to pretend that more tracks are open. Doing so registers no tree
    // node for the extra ones.
    int count;
    // Requests in the order they came. An empty list after a load means that the tracks were left
    // as they were.
    juce::StringArray calls;
};

class ProjectFiles : public ModelFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the lines below use its scratch folder and its
        // mediator.
        ModelFixture::SetUp();
        folder = scratch.getFolder ("projects");
        folder.createDirectory();
        useRecordingTracks (*mediator);
    }

    void TearDown() override
    {
        // The mediator was given a plain pointer to tracks, which this fixture owns. It is
        // detached before the base class takes the model down, so that nothing can call tracks
        // through the mediator while it goes.
        mediator->setProjectTracks (nullptr);
        ModelFixture::TearDown();
    }

    // Also called for a second mediator when a test replaces the first. The new tracks register
    // their nodes in m, and its messages go to the same list, each stored as "title: message", so
    // one entry stands for one thing told to the user.
    void useRecordingTracks (AudioMediator& m, int count = 2)
    {
        tracks = std::make_unique<RecordingTracks> (m, count);
        m.setProjectTracks (tracks.get());
        m.showMessage = [this] (const juce::String& title, const juce::String& message) { messages.add (title + ": " + message); };
    }

    /** A project with settings, a plug-in block with two curve parameters (one
        curve edited) and three gestures. */
    void buildProject()
    {
        mediator->setDisplaySetting ("vertLinesPerSec", 4);
        mediator->setDisplaySetting ("horizLinesPerOct", 24);
        mediator->setDisplaySetting ("pitchStyle", "PitchMidics");
        mediator->setDisplaySetting ("onlyPitchCurvesAreDisplayed", true);
        mediator->setDisplaySetting ("shouldShowGrid", false);
        mediator->setAutomataSetting ("Suite", "1 2 3");
        mediator->setAutomataSetting ("HowManyElements", 7);
        mediator->setTrackSetting ("TrackNumber", 1);

        juce::ValueTree block (IDs::PluginBlock);
        block.setProperty (IDs::NodeUniqueID, 5, nullptr);

        // The parameters are appended in the order 1, 0 on purpose. Curves come back in the order
        // of the nodes, so after a reload the first curve belongs to parameter 1, which an
        // accidental sort by parameter number would reveal.
        for (int index : { 1, 0 })
        {
            juce::ValueTree parameter (IDs::PluginParameter);
            parameter.setProperty (IDs::parameterID, index, nullptr);
            parameter.setProperty (IDs::PluginParamName, "Level" + juce::String (index), nullptr);
            parameter.setProperty (IDs::PluginParamIsEditableByCurve, 1, nullptr);
            parameter.setProperty (IDs::PluginParamCurveIsVisible, 1, nullptr);
            block.appendChild (parameter, nullptr);
        }

        mediator->getTrackTree (1).appendChild (block, nullptr);
        // The braces give name, track, node and parameter, here track 1, node 5 and parameter 0.
        // The last argument is the height at which the curve starts: the reload test reads 0.25 at
        // time 0 for this one.
        mediator->setParamCurveState ({ "Gain Level0", 1, 5, 0 }, true, true, 1, 0.25f);
        mediator->setParamCurveState ({ "Gain Level1", 1, 5, 1 }, true, true, 0, 0.75f);
        // The name is left empty because a curve is found by its track, node and parameter. Moving
        // point 1 to 0.5 at 3600 s makes this curve differ from an untouched one, so a reload that
        // rebuilt a default curve would be noticed.
        mediator->findParamEnvelopeEditor ({ "", 1, 5, 0 })->getEnvelope().movePoint (1, 3600.0, 0.5);

        drawSine ({ { 0.0f, 60.0f }, { 1.0f, 64.0f }, { 2.0f, 61.0f } });
        // Group 2 belongs to this gesture alone, so the reload test can check that the group
        // returned to the right one.
        drawSine ({ { 3.0f, 50.0f }, { 3.5f, 52.0f } })->setGroup (2);
        drawSine ({ { 1.0f, 70.0f }, { 2.0f, 72.0f } });
        // Lets the updates posted by these edits run before a test saves the project or takes a
        // snapshot of it.
        MessagePump::deliverPosted();
    }

    juce::File fileNamed (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File writeFile (const juce::String& name, const juce::String& text) const
    {
        auto file = fileNamed (name);
        // The two false arguments ask for plain UTF-8 without a byte order mark, and the last
        // keeps line ends as a single newline, so the file holds the text as given.
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    juce::StringArray uuids() const
    {
        juce::StringArray result;

        for (auto* g : mediator->getGestures())
            result.add (g->getUuid().toString());

        return result;
    }

    // Looks the node up at each call, since a load may put another one in its place. The result is
    // an invalid tree when the project has no settings yet.
    juce::ValueTree settings() const { return mediator->getProjectTree().getChildWithName ("ProjectSettings"); }

    juce::File folder;
    std::unique_ptr<RecordingTracks> tracks;
    juce::StringArray messages;
};

/** Runs a block with the effective user of "nobody", so that file permissions
    hold even for a test run by root. */
struct AsNobody
{
    // Nothing happens unless the process runs as root and the change succeeds, and switched
    // remembers which it was. Only the effective user changes, so the real user stays root and the
    // destructor can return to it. The change holds for the whole process, so keep the scope to
    // the one call that needs it.
    AsNobody() : switched (geteuid() == 0 && seteuid (65534) == 0) {}
    ~AsNobody()
    {
        if (switched)
            (void) seteuid (0);
    }

    const bool switched;
};
} // namespace

//==============================================================================
TEST_F (ProjectFiles, TheSavedFileHasTheProjectsStructure)
{
    buildProject();
    const auto file = fileNamed ("piece.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    // The raw text is kept beside the parsed document, because the XML declaration, the exact
    // spelling of numbers and the absence of a name anywhere in the file can be checked only on
    // the text.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quilltone");

    juce::StringArray children;

    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());

    // The first two follow the order of the tree, where buildProject made the settings before the
    // first gesture. The graphs are not part of the tree: the save asks the tracks for them and
    // writes them last.
    EXPECT_EQ (children.joinIntoString (","), "ProjectSettings,Gestures,FilterGraphs");

    const auto* projectSettings = xml->getChildByName ("ProjectSettings");
    EXPECT_EQ (projectSettings->getStringAttribute ("Version"), "2.5");

    for (auto* container : { "DisplaySettings", "AutomataSettings", "Tracks" })
        EXPECT_NE (projectSettings->getChildByName (container), nullptr) << container;

    EXPECT_EQ (xml->getChildByName ("Gestures")->getNumChildElements(), 3);

    const auto* graphs = xml->getChildByName ("FilterGraphs");
    ASSERT_EQ (graphs->getNumChildElements(), 2);
    EXPECT_EQ (graphs->getChildElement (0)->getTagName(), "FILTERGRAPH0");
    EXPECT_EQ (graphs->getChildElement (1)->getTagName(), "FILTERGRAPH1");

    // The stored curve hangs first under its parameter, with the keys' exact spelling.
    const auto* track = projectSettings->getChildByName ("Tracks")->getChildByAttribute ("TrackNumber", "1");
    ASSERT_NE (track, nullptr);
    const auto* parameter = track->getChildByName ("PluginBlock")->getChildByAttribute ("parameterID", "0");
    ASSERT_NE (parameter, nullptr);
    // buildProject wrote 1 here, and giving the parameter a curve turned it into 2.
    EXPECT_EQ (parameter->getIntAttribute ("PluginParamIsEditableByCurve"), 2);
    EXPECT_EQ (parameter->getChildElement (0)->getTagName(), "PluginParamCurvePoints");
    // Compared as text, since a check on the number would also accept "3600" or "3.6e3".
    EXPECT_TRUE (text.contains ("<Point time=\"3600.0\" value=\"0.5\"/>"));

    // Spare and legacy names never reach a file.
    for (auto* name : { "PluginBlocks", "PluginParameters", "AudioDocs", "Absolute", "OriginalDuration",
                        "OriginalPitchMidics", "Transposition", "DrawnPitchValues", "TimeStretch" })
        EXPECT_FALSE (text.contains (name)) << name;
}

// Covers a save with hardly anything in the tree, and then one whose root children were made in an
// unusual order. In both cases the file must load again as a current project.
TEST_F (ProjectFiles, AProjectSavedBeforeAnythingExistedStillLoads)
{
    // Nothing has created the gestures or the display settings yet.
    ASSERT_FALSE (mediator->getProjectTree().getChildWithName ("Gestures").isValid());
    const auto file = fileNamed ("empty.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    const auto xml = juce::parseXML (file);
    // The tree held no gestures node at the time, so the save itself supplies the empty element.
    EXPECT_NE (xml->getChildByName ("Gestures"), nullptr);
    EXPECT_EQ (xml->getChildByName ("ProjectSettings")->getStringAttribute ("Version"), "2.5");

    // Drawn after the save, so that the empty list after the load shows that loading removed a
    // gesture and did not merely find none.
    drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });
    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    EXPECT_EQ (mediator->getGestures().size(), 0);
    EXPECT_TRUE (tracks->calls.isEmpty()) << "a current project keeps its tracks";

    // The root's children are written in the tree's order: a project that
    // gained its gestures before its settings writes them first, and loads whole.
    mediator->getProjectTree().removeAllChildren (nullptr);
    drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });
    mediator->setDisplaySetting ("pitchStyle", "PitchMidics");
    const auto reordered = fileNamed ("gestures first.qltxml");
    ASSERT_TRUE (mediator->saveProject (reordered).wasOk());

    const auto xmlReordered = juce::parseXML (reordered);
    ASSERT_NE (xmlReordered, nullptr);
    juce::StringArray children;
    for (auto* child : xmlReordered->getChildIterator())
        children.add (child->getTagName());

    EXPECT_EQ (children.joinIntoString (","), "Gestures,ProjectSettings,FilterGraphs");
    ASSERT_TRUE (mediator->loadProject (reordered).wasOk());
    EXPECT_EQ (mediator->getGestures().size(), 1);
    EXPECT_EQ (mediator->getDisplaySettingsTree()["pitchStyle"].toString(), "PitchMidics");
}

// Saves, loads into a new model and saves again. Single values are compared first to name what was
// lost; the two texts are compared last, to catch whatever the single checks do not look at.
TEST_F (ProjectFiles, SaveLoadSaveKeepsTheTextAndEverythingInIt)
{
    buildProject();
    const auto first = fileNamed ("first.qltxml");
    ASSERT_TRUE (mediator->saveProject (first).wasOk());

    // Values are copied rather than pointers kept, because the gestures go away with the first
    // mediator.
    const auto savedUuids = uuids();
    const auto lastUuid = mediator->getGestures().getLast()->getUuid();
    std::vector<std::vector<std::pair<double, double>>> savedPitches;

    for (auto* g : mediator->getGestures())
        savedPitches.push_back (pointsOf (g->getPitchEnvelope()));

    // Load into a fresh model, as the program does at start.
    mediator->setProjectTracks (nullptr);
    // The order matters here. The old tracks were detached above, the application's plain pointer
    // must follow to the new mediator before anything uses it, and the tracks and the message hook
    // are then attached again, since a new mediator has neither.
    mediator = std::make_unique<AudioMediator>();
    TestApplication::get().mediator = mediator.get();
    useRecordingTracks (*mediator);

    ASSERT_TRUE (mediator->loadProject (first).wasOk());
    MessagePump::deliverPosted();
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    EXPECT_EQ (uuids(), savedUuids);

    for (int i = 0; i < mediator->getGestures().size(); ++i)
        EXPECT_EQ (pointsOf (mediator->getGestures()[i]->getPitchEnvelope()), savedPitches[(size_t) i]);

    // After a load the last gesture of the file is the selected one.
    ASSERT_NE (mediator->getSelectedGesture(), nullptr);
    EXPECT_EQ (mediator->getSelectedGesture()->getUuid(), lastUuid);
    EXPECT_EQ (mediator->getGestures()[1]->getGroup(), 2);

    const auto display = mediator->getLoadedDisplaySettings();
    EXPECT_EQ (display.vertLinesPerSec, 4.0f);
    EXPECT_EQ (display.horizLinesPerOct, 24.0f);
    EXPECT_EQ (display.pitchStyle, "PitchMidics");
    EXPECT_TRUE (display.onlyPitchCurvesAreDisplayed);
    EXPECT_FALSE (display.shouldShowGrid);
    EXPECT_FALSE (display.gridFlag1);

    const auto automata = mediator->getAutomataSettingsTree();
    EXPECT_EQ (automata["Suite"].toString(), "1 2 3");
    EXPECT_EQ ((int) automata["HowManyElements"], 7);

    // Both stored curves come back under their restored names, the edited one with its points.
    const auto& curves = mediator->getParamEnvelopeEditors().getItems();
    ASSERT_EQ (curves.size(), 2);
    // The names given in buildProject, such as "Gain Level1", are not restored. A new name is
    // built from the track number, the stored parameter name and the parameter number: track 1,
    // "Level1" and 1 give Track1_PluginLevel1_Param1.
    EXPECT_EQ (curves[0]->getCurveID().name, "Track1_PluginLevel1_Param1");
    EXPECT_EQ (curves[1]->getCurveID().name, "Track1_PluginLevel0_Param0");
    EXPECT_TRUE (curves[1]->getCurveID().sameCurveAs ({ "", 1, 5, 0 }));
    EXPECT_NEAR (curves[1]->getValueAt (3600.0), 0.5, 1e-9);
    EXPECT_NEAR (curves[1]->getValueAt (0.0), 0.25, 1e-6);
    EXPECT_EQ (mediator->getSelectedParamEnvelopeEditor(), curves[1]);

    // After a load the flags are text, and still read as 2.
    EXPECT_EQ ((int) mediator->getTreeForCurveID ({ "", 1, 5, 1 })[IDs::PluginParamIsEditableByCurve], 2);

    const auto second = fileNamed ("second.qltxml");
    ASSERT_TRUE (mediator->saveProject (second).wasOk());
    // Equality of the text is stricter than equality of the values: a number written differently
    // after being read as text, a changed UUID or a moved node would each show here.
    EXPECT_EQ (second.loadFileAsString(), first.loadFileAsString());
}

// Loading over an open project has to replace it. The danger is a mixture: old nodes beside new
// ones, or undo steps that still refer to the project that went away.
TEST_F (ProjectFiles, LoadingLeavesOneProjectAndNoUndoHistory)
{
    buildProject();
    const auto file = fileNamed ("piece.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    // Another project is open when the file is loaded.
    mediator->clearGestures();
    drawTone ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });
    drawSine ({ { 5.0f, 60.0f }, { 6.0f, 62.0f } });
    mediator->setDisplaySetting ("vertLinesPerSec", 9);
    // Without some history to lose, the later check that nothing can be undone would prove
    // nothing.
    ASSERT_TRUE (mediator->getUndoManager().canUndo());

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    MessagePump::deliverPosted();

    auto& root = mediator->getProjectTree();
    // Two children, although the file has three under its root: the filter graphs go to the tracks
    // and are not kept in the tree. More than two would mean that the new project was added beside
    // the old one.
    EXPECT_EQ (root.getNumChildren(), 2);
    EXPECT_TRUE (root.getChild (0).hasType ("ProjectSettings"));
    EXPECT_TRUE (root.getChild (1).hasType ("Gestures"));
    EXPECT_FALSE (mediator->getUndoManager().canUndo());

    // Undo brings nothing of the previous project back.
    mediator->getUndoManager().undo();
    EXPECT_EQ (mediator->getGestures().size(), 3);
    EXPECT_EQ (root.getChild (1).getNumChildren(), 3);
    // The project open before the load had 9 here, and the file has 4.
    EXPECT_EQ ((int) settings().getChildWithName ("DisplaySettings")["vertLinesPerSec"], 4);

    // A later save writes the loaded project only.
    const auto again = fileNamed ("again.qltxml");
    ASSERT_TRUE (mediator->saveProject (again).wasOk());
    EXPECT_EQ (again.loadFileAsString(), file.loadFileAsString());
}

// The file is taken for a legacy one because its settings carry no Version attribute. Its tracks,
// curves and track assignments are then given up, while the gestures and the display settings are
// kept.
TEST_F (ProjectFiles, ALegacyProjectGetsTwoFreshTracksWithEveryGestureOnTrackZero)
{
    const auto file = writeFile ("legacy.qltxml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Quilltone>
  <ProjectSettings>
    <DisplaySettings vertLinesPerSec="2"/>
    <Tracks>
      <Track TrackNumber="1">
        <PluginBlock NodeUniqueID="5">
          <PluginParameter parameterID="0" PluginParamName="Level" PluginParamIsEditableByCurve="2">
            <PluginParamCurvePoints><Pitch><Point time="0" value="0.5"/></Pitch></PluginParamCurvePoints>
          </PluginParameter>
        </PluginBlock>
      </Track>
    </Tracks>
  </ProjectSettings>
  <Gestures>
    <Gesture UUID="1d8e4d2fa6f54a3a9b7c51a6b0c0a001" DisplayName="a" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="0" CueLength="1" MinMidics="60" MaxMidics="63" AssignedTrack="1"/>
    <Gesture UUID="1d8e4d2fa6f54a3a9b7c51a6b0c0a002" DisplayName="b" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="2" CueLength="1" MinMidics="60" MaxMidics="63" AssignedTrack="3"/>
  </Gestures>
  <FilterGraphs><FILTERGRAPH0/><FILTERGRAPH1/></FilterGraphs>
</Quilltone>)");

    // Pretends that a third track is open, although nodes 0 and 1 alone are registered. The
    // teardown must go by the number of editors, not by the tracks in the file or in the tree.
    tracks->count = 3;
    ASSERT_TRUE (mediator->loadProject (file).wasOk());

    // First the blocks of every track go, then the tracks, then two new ones are made. Removal
    // runs from the highest index down, because taking out index 0 first would shift the others
    // and the following indices would miss.
    EXPECT_EQ (tracks->calls.joinIntoString (", "),
               "blocks 0, blocks 1, blocks 2, remove 2, remove 1, remove 0, add 0, add 1");
    EXPECT_EQ (tracks->count, 2);
    ASSERT_EQ (mediator->getGestures().size(), 2);

    for (auto* g : mediator->getGestures())
    {
        // The file says tracks 1 and 3. Both the gesture and its node must say 0, or the next save
        // would bring the old number back.
        EXPECT_EQ (g->getAssignedTrack(), 0);
        EXPECT_EQ ((int) g->getState()[IDs::AssignedTrack], 0);
    }

    // No curve comes back, and the stored tracks made way for the fresh ones.
    EXPECT_EQ (mediator->getParamEnvelopeEditors().size(), 0);
    auto trackNodes = mediator->getTracksTree();
    ASSERT_EQ (trackNodes.getNumChildren(), 2);
    EXPECT_EQ ((int) trackNodes.getChild (0)[IDs::TrackNumber], 0);
    EXPECT_EQ (trackNodes.getChild (1).getNumChildren(), 0);
    // Loading does not write a version into the tree of a legacy project.
    EXPECT_FALSE (settings().hasProperty (IDs::Version));
    EXPECT_EQ (mediator->getLoadedDisplaySettings().vertLinesPerSec, 2.0f);
}

// With no tracks to ask for new editors, the load has to register the two nodes itself. Otherwise
// a later lookup of track 0 or 1 would find nothing.
TEST_F (ProjectFiles, WithoutAPlayerALegacyProjectRegistersTracksZeroAndOne)
{
    mediator->setProjectTracks (nullptr);
    const auto file = writeFile ("legacy.qltxml", "<Quilltone><ProjectSettings/><Gestures/></Quilltone>");
    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    EXPECT_TRUE (mediator->getTrackTree (0).isValid());
    EXPECT_TRUE (mediator->getTrackTree (1).isValid());
    EXPECT_EQ (mediator->getTracksTree().getNumChildren(), 2);
}

//==============================================================================
TEST_F (ProjectFiles, BadFilesLeaveTheOpenProjectAsItWasAndSayWhy)
{
    buildProject();
    // Taken as text, so that a later comparison covers every node and property of the project and
    // not just the number of gestures.
    const auto before = mediator->getProjectTree().toXmlString();
    const auto gesturesBefore = uuids();

    // The tags are opened and never closed. A parser that calls itself for each level could run
    // out of stack on 100000 of them before it noticed the missing ends, so the depth has to be
    // checked first.
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    struct Case
    {
        const char* what;
        juce::String text;   // empty: the file does not exist
    };

    const Case cases[] = {
        { "missing", {} },
        { "empty", " \n" },
        { "not XML", "this is not a project" },
        { "cut short", "<Quilltone><ProjectSettings Version=\"2.5\"><Tracks>" },
        { "another root", "<FILTERGRAPH0><FILTER uid=\"1\"/></FILTERGRAPH0>" },
        { "a declaration reaching other files",
          "<!DOCTYPE Quilltone [<!ENTITY secret SYSTEM \"/etc/passwd\">]><Quilltone><Gestures><Gesture DisplayName=\"&secret;\"/></Gestures></Quilltone>" },
        { "entities without end", "<!DOCTYPE q [<!ENTITY a \"&a;&a;\">]><Quilltone a=\"&a;\"/>" },
        { "nested beyond any project", "<Quilltone>" + deep },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Cleared for each case, so that exactly one message can be demanded for each failure.
        messages.clear();

        auto file = fileNamed ("bad.qltxml");
        // Each case uses the same name, so the file of the previous case must go, above all if the
        // next case needs a missing file.
        file.deleteFile();

        // The case called "empty" holds a space and a newline and is therefore written, while the
        // "missing" case has no text and leaves no file behind.
        if (c.text.isNotEmpty())
            file.replaceWithText (c.text);

        const auto result = mediator->loadProject (file);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].contains (file.getFullPathName()));

        // A refusal has to come before anything is changed: the tree, the gestures, the two curves
        // and the tracks are all as they were. A load that cleared the project first and parsed
        // afterwards would fail here.
        EXPECT_EQ (mediator->getProjectTree().toXmlString(), before);
        EXPECT_EQ (uuids(), gesturesBefore);
        EXPECT_EQ (mediator->getParamEnvelopeEditors().size(), 2);
        EXPECT_TRUE (tracks->calls.isEmpty());
    }
}

// Each node in this file has its own kind of damage, and the checks below follow the file from top
// to bottom. The load succeeds in spite of it, repairs what it can and says so in one message,
// while a sound file that cannot be found is told separately.
TEST_F (ProjectFiles, DamagedContentLoadsRepairedAndIsReported)
{
    juce::MemoryOutputStream manyPoints;

    // Gives 25000 points at times from 0 to exactly 1, since the last one is 24999 / 24999. That
    // is more than an envelope may keep, and the known last time lets the test check that thinning
    // keeps the end.
    for (int i = 0; i < 25000; ++i)
        manyPoints << "<Point time=\"" << (double) i / 24999.0 << "\" value=\"0.5\"/>";

    const auto file = writeFile ("damaged.qltxml", R"(<Quilltone>
  <ProjectSettings Version="2.5">
    <DisplaySettings vertLinesPerSec="-5" horizLinesPerOct="1000000" pitchStyle="Bogus" shouldShowGrid="0"/>
    <Tracks>
      <Track TrackNumber="0">
        <PluginBlock NodeUniqueID="5">
          <PluginParameter parameterID="2" PluginParamName="Mix" PluginParamIsEditableByCurve="1">
            <PluginParamCurvePoints>
              <Pitch><Point time="7200" value="2"/><Point time="nan" value="0.1"/><Point time="10" value="nan"/></Pitch>
            </PluginParamCurvePoints>
          </PluginParameter>
          <PluginParameter parameterID="3" PluginParamName="Empty"><PluginParamCurvePoints><Pitch/></PluginParamCurvePoints></PluginParameter>
        </PluginBlock>
      </Track>
    </Tracks>
  </ProjectSettings>
  <Gestures>
    <Note pitch="60"/>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0a001" DisplayName="nan" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="nan" CueLength="-3" MinMidics="inf" MaxMidics="62">
      <Pitch><Point time="1" value="0.5"/><Point time="0" value="-4"/><Marker/></Pitch>
    </Gesture>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0a001" DisplayName="twin" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="-2" CueLength="0" MinMidics="70" MaxMidics="60">
      <Amplitude>)" + manyPoints.toString() + R"(</Amplitude>
    </Gesture>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0a003" DisplayName="fine" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="1.5" CueLength="2" MinMidics="60" MaxMidics="63"/>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0a004" DisplayName="lost" OriginalLocation="Factory" OriginalFile="Tones/gone.wav"
             GestureSynthMethod="ResynthFromSampleV2" CueTime="4" CueLength="1" MinMidics="60" MaxMidics="63"/>
  </Gestures>
</Quilltone>)");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());

    // The foreign node is gone; the gestures remain, each usable (one has lost its sound file).
    const auto& gestures = mediator->getGestures();
    // The Note between the gestures is the one child left out. The gesture without its sound file
    // still counts.
    ASSERT_EQ (gestures.size(), 4);
    EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 4);
    ASSERT_NE (gestures[3]->getAudioMosaic(), nullptr);
    // The sound is loaded in the background, so its failure has to be waited for. Counting the
    // messages straight after the load could miss the second one.
    EXPECT_TRUE (MessagePump::until ([&] { return gestures[3]->getAudioMosaic()->hasFailed(); }));
    MessagePump::until ([this] { return messages.size() >= 2; });   // the lost sound is told through the message loop
    MessagePump::deliverPosted();

    // What was repaired, and the sound that is gone, naming it.
    ASSERT_EQ (messages.size(), 2);
    const auto told = messages.joinIntoString ("\n");
    EXPECT_TRUE (told.contains ("left out")) << told;
    EXPECT_TRUE (told.contains ("thinned")) << told;
    EXPECT_TRUE (told.contains ("Tones/gone.wav")) << told;

    auto* first = gestures[0];
    // A time that is not a number becomes 0, and a length of -3 becomes the shortest allowed.
    EXPECT_EQ (first->getCueTime(), 0.0);
    EXPECT_EQ (first->getCueLength(), Gesture::minimumDuration);
    // The lower pitch was infinite and the upper one 62, so the good value is kept and the lower
    // one is placed the smallest range beneath it.
    EXPECT_EQ (first->getMinMidics(), 62.0 - Gesture::minimumPitchRange);
    EXPECT_EQ (first->getMaxMidics(), 62.0);
    // The file has (1, 0.5) before (0, -4). The points are put in order of time, the value -4 is
    // raised to 0, and the Marker between them is dropped.
    EXPECT_EQ (pointsOf (first->getPitchEnvelope()), (std::vector<std::pair<double, double>> { { 0.0, 0.0 }, { 1.0, 0.5 } }));

    auto* twin = gestures[1];
    // Both gestures carry the same UUID. One of them has to change, or a lookup by UUID could not
    // tell them apart.
    EXPECT_NE (twin->getUuid(), first->getUuid());
    EXPECT_EQ (twin->getCueTime(), 0.0);
    EXPECT_EQ (twin->getCueLength(), Gesture::minimumDuration);
    // The file has 70 as the minimum and 60 as the maximum; the two are exchanged, which keeps the
    // range that was written.
    EXPECT_EQ (twin->getMinMidics(), 60.0);
    EXPECT_EQ (twin->getMaxMidics(), 70.0);
    EXPECT_EQ (twin->getAmplitudeEnvelope().size(), ProjectRepair::maxPointsPerEnvelope);
    EXPECT_EQ (twin->getAmplitudeEnvelope().getPoints().getLast().x, 1.0);

    EXPECT_EQ (gestures[2]->getCueTime(), 1.5);
    EXPECT_EQ (gestures[2]->getCueLength(), 2.0);
    EXPECT_EQ (gestures[2]->getState()[IDs::CueTime].toString(), "1.5") << "sound values keep their text";

    // Display settings are brought into the panel's ranges, in the record and the tree.
    const auto display = mediator->getLoadedDisplaySettings();
    // The file has -5 and 1000000, which are brought to the nearest ends of the ranges, 1 and 72.
    // The tree is corrected too, so the next save does not write the bad values again.
    EXPECT_EQ (display.vertLinesPerSec, 1.0f);
    EXPECT_EQ (display.horizLinesPerOct, 72.0f);
    EXPECT_FALSE (display.shouldShowGrid);
    const auto stored = settings().getChildWithName ("DisplaySettings");
    EXPECT_EQ ((int) stored["horizLinesPerOct"], 72);

    // A pitch style this version does not know is kept as written, and labels as pitch names.
    EXPECT_EQ (display.pitchStyle, "Bogus");
    EXPECT_EQ (display.getShownPitchStyle(), "PitchNames");
    EXPECT_EQ (stored["pitchStyle"].toString(), "Bogus");

    // The curve with points comes back with its points in range; the empty one does not.
    const auto& curves = mediator->getParamEnvelopeEditors().getItems();
    ASSERT_EQ (curves.size(), 1);
    // Of the three points, (7200, 2) is limited to (3600, 1), the one whose time is not a number
    // is dropped, and (10, nan) keeps its time and gets the value 0. The remaining two are then in
    // order of time.
    EXPECT_EQ (pointsOf (curves[0]->getEnvelope()),
               (std::vector<std::pair<double, double>> { { 10.0, 0.0 }, { 3600.0, 1.0 } }));
}

TEST_F (ProjectFiles, RepeatedUuidsInALargeProjectGetNewOnesWhateverTheirSpelling)
{
    // Thousands of gestures, each UUID used twice: once as written, once in
    // capitals with dashes, the way another tool might spell the same one.
    constexpr int pairs = 2000;
    juce::MemoryOutputStream text;
    text << "<Quilltone><ProjectSettings Version=\"2.5\"/><Gestures>";
    juce::StringArray written;

    for (int i = 0; i < pairs; ++i)
    {
        const auto uuid = juce::Uuid().toString();
        written.add (uuid);
        // One dash after the eighth digit and capitals throughout: 1d8e4d2fa6f5... becomes
        // 1D8E4D2F-A6F5... As text the two differ, so repeats must be looked for among the parsed
        // UUIDs.
        const auto respelled = (uuid.substring (0, 8) + "-" + uuid.substring (8)).toUpperCase();

        for (auto& spelling : { uuid, respelled })
            text << "<Gesture UUID=\"" << spelling << "\" DisplayName=\"Sine-" << i << "\" OriginalLocation=\"Synth\""
                 << " OriginalFile=\"Basic/Sine.txt\" GestureSynthMethod=\"BasicOscillator\" CueTime=\"" << i
                 << "\" CueLength=\"1\" MinMidics=\"60\" MaxMidics=\"63\"/>";
    }

    text << "</Gestures></Quilltone>";
    const auto file = writeFile ("repeated.qltxml", text.toString());

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    // One message gives the number of gestures changed, 2000 here, instead of one message for each
    // of them.
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (juce::String (pairs) + " gestures")) << messages[0];

    // Every node has its gesture, each gesture its own UUID; the first of
    // each pair keeps the one it had.
    const auto& gestures = mediator->getGestures();
    ASSERT_EQ (gestures.size(), 2 * pairs);
    std::set<juce::Uuid> distinct;

    for (int i = 0; i < gestures.size(); ++i)
    {
        distinct.insert (gestures[i]->getUuid());
        EXPECT_EQ (gestures[i]->getState().getParent(), mediator->getGesturesTree());

        // The originals sit at even positions and the respelled ones at odd positions, so position
        // i belongs to pair i / 2. A renamed gesture must also have its new UUID in the tree, or
        // the repeat would return with the next save.
        if (i % 2 == 0)
            EXPECT_EQ (gestures[i]->getUuid().toString(), written[i / 2]);
        else
            EXPECT_EQ (gestures[i]->getState()[IDs::UUID].toString(), gestures[i]->getUuid().toString());
    }

    // A set drops repeats, so reaching 4000 entries shows that no two gestures share a UUID.
    EXPECT_EQ ((int) distinct.size(), 2 * pairs);
    // Pair 7 begins at position 2 * 7 = 14, and the old UUID must lead to the gesture that kept
    // it.
    EXPECT_EQ (mediator->findGestureByUuid (juce::Uuid (written[7])), gestures[14]);
}

// A missing gestures element counts as an empty list, not as damage, so nothing is reported. The
// parameter in this file has no editable flag either, and its stored points are enough to bring
// the curve back.
TEST_F (ProjectFiles, AFileWithoutGesturesLoadsItsSettingsAndCurves)
{
    // An open gesture that has to disappear although the file says nothing about gestures.
    drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });

    const auto file = writeFile ("settings-only.qltxml", R"(<Quilltone>
  <ProjectSettings Version="2.5">
    <DisplaySettings horizLinesPerOct="6"/>
    <AutomataSettings Suite="4 4"/>
    <Tracks>
      <Track TrackNumber="0">
        <PluginBlock NodeUniqueID="9">
          <PluginParameter parameterID="1" PluginParamName="Drive">
            <PluginParamCurvePoints><Pitch><Point time="0" value="0.2"/><Point time="3600" value="0.2"/></Pitch></PluginParamCurvePoints>
          </PluginParameter>
        </PluginBlock>
      </Track>
    </Tracks>
  </ProjectSettings>
</Quilltone>)");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (mediator->getGestures().size(), 0);
    EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 0);
    EXPECT_EQ (mediator->getLoadedDisplaySettings().horizLinesPerOct, 6.0f);
    EXPECT_EQ (mediator->getAutomataSettingsTree()["Suite"].toString(), "4 4");
    ASSERT_EQ (mediator->getParamEnvelopeEditors().size(), 1);
    EXPECT_EQ (mediator->getParamEnvelopeEditors().getItems()[0]->getCurveID().name, "Track0_PluginDrive_Param1");
    EXPECT_TRUE (tracks->calls.isEmpty());
}

// Calls the reader directly with one stored value for both line settings, once as a number and
// once as text, since values read from a file arrive as text.
TEST_F (ProjectFiles, DisplaySettingsAreReadInsideTheirRanges)
{
    struct Case
    {
        juce::var stored;
        // The second column tells a default from a limit, which the first cannot, as its default
        // and its lower end are both 1. For lines per octave 0.5 gives the default 12, while -5 is
        // raised to the lower end 1.
        float linesPerSec, linesPerOct;
    };

    // Missing, empty, below 1 or not a number: the default; else inside the panel's ranges.
    const Case cases[] = {
        { {}, 1.0f, 12.0f },        { "", 1.0f, 12.0f },   { 0.5, 1.0f, 12.0f },          { "0.5", 1.0f, 12.0f },
        { "abc", 1.0f, 12.0f },     { "nan", 1.0f, 12.0f }, { -5, 1.0f, 1.0f },           { 3, 3.0f, 3.0f },
        { "2.5", 2.5f, 2.5f },      { 1000000, 25.0f, 72.0f }, { "1e300", 25.0f, 72.0f },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree node ("DisplaySettings");

        // A void value leaves the properties out altogether, which is a different case from a
        // property holding an empty text.
        if (! c.stored.isVoid())
        {
            node.setProperty ("vertLinesPerSec", c.stored, nullptr);
            node.setProperty ("horizLinesPerOct", c.stored, nullptr);
        }

        const auto settings = readDisplaySettings (node);
        EXPECT_EQ (settings.vertLinesPerSec, c.linesPerSec) << c.stored.toString();
        EXPECT_EQ (settings.horizLinesPerOct, c.linesPerOct) << c.stored.toString();
    }

    juce::ValueTree node ("DisplaySettings");
    node.setProperty ("pitchStyle", "PitchFrequency", nullptr);
    // Flags are given as the texts "1" and "0", as they stand in a loaded file. The two grid flags
    // are not set at all and have to read as false.
    node.setProperty ("onlyPitchCurvesAreDisplayed", "1", nullptr);
    node.setProperty ("shouldShowGrid", "0", nullptr);
    const auto settings = readDisplaySettings (node);
    EXPECT_EQ (settings.pitchStyle, "PitchFrequency");
    EXPECT_TRUE (settings.onlyPitchCurvesAreDisplayed);
    EXPECT_FALSE (settings.shouldShowGrid || settings.gridFlag1 || settings.gridFlag2);
}

//==============================================================================
TEST_F (ProjectFiles, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    buildProject();
    const auto locked = scratch.getFolder ("locked");
    locked.createDirectory();
    const auto file = locked.getChildFile ("piece.qltxml");
    // Known content, so that the test can tell an untouched file from one that was emptied or half
    // written.
    file.replaceWithText ("the old project");

    // Without write permission on the folder, no temporary file can be created in it and no file
    // in it can be replaced, though the old file stays readable.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    juce::Result result = juce::Result::ok();

    {
        // Root may write in spite of the permissions, so the save would succeed and the test would
        // fail for no fault of the program. The scope ends right after the save, and the result is
        // kept outside it.
        const AsNobody nobody;
        result = mediator->saveProject (file);
    }

    // Done before any check that could leave the test early, so that the folder can be cleaned up.
    // The save at the end of this test needs it writable as well.
    chmod (locked.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Couldn't write to the file");
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (file.getFullPathName()));
    EXPECT_EQ (file.loadFileAsString(), "the old project");
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";

    // A folder that does not exist, and a folder in place of the file.
    EXPECT_TRUE (mediator->saveProject (scratch.getFolder ("nowhere").getChildFile ("x/piece.qltxml")).failed());
    const auto directory = folder.getChildFile ("a folder");
    directory.createDirectory();
    EXPECT_TRUE (mediator->saveProject (directory).failed());
    EXPECT_TRUE (directory.isDirectory());
    // One message for each of the three failures: the locked folder, the folder that does not
    // exist, and the folder standing in place of the file.
    EXPECT_EQ (messages.size(), 3);

    // The same save into a writable place replaces the old file whole.
    ASSERT_TRUE (mediator->saveProject (file).wasOk());
    EXPECT_TRUE (file.loadFileAsString().contains ("<Quilltone>"));
}

// Descriptors are handed out from the lowest free number, so a closed standard input gives the
// next opened file number 0. The save may either cope with that or fail openly, but it must not
// report success for a file that lacks its content.
TEST_F (ProjectFiles, ASaveWhoseBytesMissTheirFileSaysSoAndKeepsTheOldFile)
{
    buildProject();
    const auto file = fileNamed ("piece.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());
    const auto good = file.loadFileAsString();
    // Makes sure that the earlier file has real content, since keeping an empty one would prove
    // nothing.
    ASSERT_GT (good.length(), 1000);

    // A fourth gesture, so that a complete new save (4) can be told from the earlier file (3), and
    // so that there is a change to be saved.
    drawSine ({ { 4.0f, 60.0f }, { 5.0f, 62.0f } });
    MessagePump::deliverPosted();
    ASSERT_TRUE (mediator->hasUnsavedChanges());

    // Something closed standard input: the save's temporary file gets
    // descriptor 0, which the framework's stream takes for no file at all.
    juce::Result result = juce::Result::ok();

    {
        const ClosedStandardInput closed;
        // If descriptor 0 were still in use, the save would get another number and the case would
        // not be tested at all.
        ASSERT_TRUE (ClosedStandardInput::isFree());
        result = mediator->saveProject (file);
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";

    // Reads the file afresh at each call. The result is -1 if the file cannot be parsed or has no
    // gestures element, which no real count can equal.
    const auto gesturesSaved = [&file] {
        const auto xml = juce::parseXML (file);
        const auto* gestures = xml != nullptr ? xml->getChildByName ("Gestures") : nullptr;
        return gestures != nullptr ? gestures->getNumChildElements() : -1;
    };

    // Two outcomes are accepted. If the save says it succeeded, all four gestures must be in the
    // file and the project counts as saved, and the rest of the test does not apply.
    if (result.wasOk())
    {
        EXPECT_EQ (gesturesSaved(), 4) << "a save said to be done wrote the whole project: " << file.getSize() << " bytes";
        EXPECT_FALSE (mediator->hasUnsavedChanges());
        return;
    }

    EXPECT_EQ (file.loadFileAsString(), good) << "the earlier file is whole";
    // Were the project marked as saved here, it could be closed without a question and the fourth
    // gesture would be lost.
    EXPECT_TRUE (mediator->hasUnsavedChanges()) << "the project is not taken for saved";
    ASSERT_EQ (messages.size(), 1) << "the failure is told";
    EXPECT_TRUE (messages[0].contains (file.getFullPathName()));
    EXPECT_TRUE (messages[0].contains ("Not all of the file reached the disk")) << messages[0];

    // With standard input back, the same save writes it all.
    ASSERT_TRUE (mediator->saveProject (file).wasOk());
    EXPECT_EQ (gesturesSaved(), 4);
}

//==============================================================================
TEST_F (ProjectFiles, AutomataSettingsAreReadFromTheirFile)
{
    // The project gets a value of its own that differs from the file, so the comparison below
    // shows that loading such a file fills a separate tree and leaves the project's settings
    // alone.
    mediator->setAutomataSetting ("Suite", "5 5");
    const auto projectNode = mediator->getAutomataSettingsTree().toXmlString();

    const auto file = writeFile ("gen.aqltxml", R"(<?xml version="1.0" encoding="UTF-8"?>
<AutomataSettings Suite="1 3 8 2 5" HowManyElements="20" OperationType="SUB"/>)");

    ASSERT_TRUE (mediator->loadAutomataSettings (file).wasOk());
    const auto loaded = mediator->getLoadedAutomataSettings();
    EXPECT_TRUE (loaded.hasType ("AutomataSettings"));
    EXPECT_EQ (loaded["Suite"].toString(), "1 3 8 2 5");
    EXPECT_EQ ((int) loaded["HowManyElements"], 20);
    EXPECT_EQ (mediator->getAutomataSettingsTree().toXmlString(), projectNode);

    // Any root element is read; a file that is not XML changes nothing.
    const auto other = writeFile ("other.aqltxml", "<Quilltone Suite=\"2\"/>");
    ASSERT_TRUE (mediator->loadAutomataSettings (other).wasOk());
    EXPECT_EQ (mediator->getLoadedAutomataSettings()["Suite"].toString(), "2");

    const auto bad = writeFile ("bad.aqltxml", "Suite=1");
    EXPECT_TRUE (mediator->loadAutomataSettings (bad).failed());
    EXPECT_TRUE (mediator->loadAutomataSettings (fileNamed ("missing.aqltxml")).failed());
    EXPECT_EQ (mediator->getLoadedAutomataSettings()["Suite"].toString(), "2");
    // One message for each of the two failed loads, and none for the two that succeeded.
    EXPECT_EQ (messages.size(), 2);
}

TEST (SafeXmlReading, MeasuresNestingPastCommentsQuotesAndSections)
{
    // Here a is at depth 1, b and c at 2, and d at 3. The '>' inside the quotes must not end the
    // tag of d.
    EXPECT_EQ (SafeXmlReader::measureDepth ("<a><b/><c><d x='>'/></c></a>"), 3);
    EXPECT_EQ (SafeXmlReader::measureDepth ("<a/>"), 1);
    // Tags inside a comment or a CDATA section are text, and the declaration is no element, so
    // only a itself counts.
    EXPECT_EQ (SafeXmlReader::measureDepth ("<?xml version=\"1.0\"?><!-- <x><y><z> --><a><![CDATA[<b><c>]]></a>"), 1);
    // A closing tag inside quotes does not close anything. The two b elements stand side by side,
    // so the depth is 2 and not 3.
    EXPECT_EQ (SafeXmlReader::measureDepth ("<a x=\"</a>\"><b></b><b></b></a>"), 2);
    // The result is -1 for any document type declaration, whatever its case, so a caller can
    // refuse it without parsing. That is what keeps entities from ever being expanded.
    EXPECT_EQ (SafeXmlReader::measureDepth ("<!doctype a><a/>"), -1);

    // Refused for its depth as soon as that passes the limit, whatever follows.
    const auto deep = juce::String::repeatedString ("<a>", SafeXmlReader::maxDepth + 1);
    // The text has one level too many before its document type. The result is the limit plus one
    // and not -1, which shows that the scan stopped there and did not read on through a long file.
    EXPECT_EQ (SafeXmlReader::measureDepth (deep + "<!DOCTYPE a>" + deep, SafeXmlReader::maxDepth), SafeXmlReader::maxDepth + 1);

    juce::String error;
    EXPECT_NE (SafeXmlReader::parseText ("<a><b/></a>", error), nullptr);
    EXPECT_EQ (SafeXmlReader::parseText ("<a><b></a>", error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    // A pipe chosen as a project is refused at once: reading it would wait for a writer.
    ScratchFolders scratch;
    const auto pipe = scratch.getFolder ("pipes").getChildFile ("project.qltxml");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Runs on another thread, so that a read which blocks makes the test fail after ten seconds
    // instead of hanging the whole run.
    auto parsed = std::async (std::launch::async, [&pipe] { juce::String e; return SafeXmlReader::parse (pipe, e) == nullptr; });

    if (parsed.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "reading a pipe blocked";
        ::close (::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
    }

    EXPECT_TRUE (parsed.get());
}

// The reason is put together from translated parts, while names taken from the file, such as the
// attribute 'b', stay as they are. A missing language file or an untranslated part would show as a
// difference in the text.
TEST (SafeXmlReading, SaysWhyAFileIsNotWellFormedInTheInterfaceLanguage)
{
    struct Case { const char* language; const char* xml; const char* told; };
    const Case cases[] = {
        { nullptr, "<a><b></a>", "The file is not well-formed XML: unmatched tags." },
        { nullptr, "<a b></a>", "The file is not well-formed XML: expected '=' after attribute 'b'." },
        { "fr.txt", "<a><b></a>", "Le fichier n'est pas un document XML bien formé : balises non appariées." },
        { "fr.txt", "<a b></a>", "Le fichier n'est pas un document XML bien formé : « = » attendu après l'attribut 'b'." },
        { "fr.txt", "<a !></a>", "Le fichier n'est pas un document XML bien formé : caractère interdit dans a: '!'." },
        { "gr.txt", "<a><b></a>", "Το αρχείο δεν είναι σωστά σχηματισμένο έγγραφο XML: ετικέτες που δεν ταιριάζουν." },
        { "gr.txt", "<a b></a>", "Το αρχείο δεν είναι σωστά σχηματισμένο έγγραφο XML: αναμενόταν «=» μετά το χαρακτηριστικό 'b'." },
    };

    for (auto& c : cases)
    {
        const juce::File languages (juce::String (QUILLTONE_SOURCE_DIR) + "/data/Languages");
        // The framework takes ownership of the mappings and deletes the previous ones, so nothing
        // is freed here. Null means no translation, which leaves the English texts.
        juce::LocalisedStrings::setCurrentMappings (c.language != nullptr ? new juce::LocalisedStrings (languages.getChildFile (c.language), true)
                                                                          : nullptr);
        juce::String error;
        EXPECT_EQ (SafeXmlReader::parseText (c.xml, error), nullptr);
        EXPECT_EQ (error, juce::String::fromUTF8 (c.told)) << c.xml;
    }

    // The mappings are global to the process, so they are removed for the tests that follow. The
    // checks above do not end the test when they fail, so this line is reached after a mismatch
    // too.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

//==============================================================================
TEST_F (ProjectWithPlayer, EachTracksChainTravelsWithTheProject)
{
    addReadyTrack (0);
    auto* second = addReadyTrack (1);

    second->addPlugin (InternalPluginFormat().getAllTypes()[(size_t) InternalPluginFormat::reverbIndex], { 200.0, 0.0 });
    // Plug-ins are added through the message loop. Three nodes are the audio input, the audio
    // output and the new reverb, and saving earlier could write a chain without it.
    ASSERT_TRUE (MessagePump::until ([second] { return second->audioTrack.getNumNodes() == 3; }));
    drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } })->assignToTrack (1);

    const auto file = scratch.getFolder ("projects").getChildFile ("chains.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    const auto xml = juce::parseXML (file);
    const auto* graphs = xml->getChildByName ("FilterGraphs");
    ASSERT_NE (graphs, nullptr);
    ASSERT_EQ (graphs->getNumChildElements(), 2);
    EXPECT_EQ (graphs->getChildElement (0)->getTagName(), "FILTERGRAPH0");
    EXPECT_EQ (graphs->getChildElement (1)->getTagName(), "FILTERGRAPH1");
    EXPECT_EQ (graphs->getChildElement (1)->getChildByName ("FILTER")->getNumChildElements(), 3);
    EXPECT_EQ (pluginNames (*second).joinIntoString (","), "Audio Input,Audio Output,Reverb");

    // The chain changes, then the project comes back with it.
    second->clear();
    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    // The chain is rebuilt through the message loop as well. The outcome of the wait is not
    // checked here, because the comparison of the names below fails if it ran out.
    MessagePump::until ([&] { return pluginNames (*second).joinIntoString (",") == "Audio Input,Audio Output,Reverb"; });
    MessagePump::deliverPosted();

    ASSERT_EQ (player->getTracks().size(), 2);
    // The same track object as before, so the load filled the existing track and did not create
    // another in its place.
    EXPECT_EQ (player->getTracks()[1], second) << "a current project keeps its tracks";
    EXPECT_EQ (pluginNames (*second).joinIntoString (","), "Audio Input,Audio Output,Reverb");
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    ASSERT_EQ (mediator->getGestures().size(), 1);
    // The gesture was assigned to track 1 before the save, and its new voice must be connected
    // there and not merely carry the number.
    EXPECT_TRUE (second->audioTrack.holdsGestureSource (mediator->getGestures()[0]->getVoice()));

    const auto again = scratch.getFolder ("projects").getChildFile ("again.qltxml");
    ASSERT_TRUE (mediator->saveProject (again).wasOk());
    EXPECT_EQ (again.loadFileAsString(), file.loadFileAsString());
}

// Loading has two halves: read fills the contents from the file, and install puts them into the
// model. Calling them apart lets the test take the file away in between.
TEST_F (ProjectWithPlayer, TheChainsComeFromTheFileAsItWasRead)
{
    addReadyTrack (0);
    auto* second = addReadyTrack (1);
    second->addPlugin (InternalPluginFormat().getAllTypes()[(size_t) InternalPluginFormat::reverbIndex], { 200.0, 0.0 });
    ASSERT_TRUE (MessagePump::until ([second] { return second->audioTrack.getNumNodes() == 3; }));

    const auto file = scratch.getFolder ("projects").getChildFile ("read-once.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());
    second->clear();

    // The file goes between its reading and the install: what was read is
    // what the project becomes, its chains included.
    ProjectFile::Contents contents;
    ASSERT_TRUE (ProjectFile::read (file, contents).wasOk());
    ASSERT_TRUE (file.deleteFile());
    // The file is passed although it no longer exists. If install opened it again, the chain of
    // the second track would stay empty or a message would appear, and both are checked below.
    ProjectFile::install (*mediator, mediator->getProjectTracks(), contents, file);

    EXPECT_TRUE (MessagePump::until ([&] { return pluginNames (*second).joinIntoString (",") == "Audio Input,Audio Output,Reverb"; }))
        << pluginNames (*second).joinIntoString (",");
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}

// The legacy case with real tracks: beside the tree, the player, its mixer and the voices must
// follow. Two of the gestures name tracks 2 and 1, and the third names none.
TEST_F (ProjectWithPlayer, ALegacyProjectLoadsOntoTwoTracksWithEveryGestureOnTrackZero)
{
    for (int number : { 0, 1, 2 })
        addReadyTrack (number);

    const auto file = scratch.getFolder ("projects").getChildFile ("legacy.qltxml");
    file.replaceWithText (R"(<Quilltone>
  <ProjectSettings><DisplaySettings/></ProjectSettings>
  <Gestures>
    <Gesture UUID="3d8e4d2fa6f54a3a9b7c51a6b0c0a001" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="0" CueLength="1" MinMidics="60" MaxMidics="63" AssignedTrack="2"/>
    <Gesture UUID="3d8e4d2fa6f54a3a9b7c51a6b0c0a002" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="1" CueLength="1" MinMidics="60" MaxMidics="63" AssignedTrack="1"/>
    <Gesture UUID="3d8e4d2fa6f54a3a9b7c51a6b0c0a003" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="2" CueLength="1" MinMidics="60" MaxMidics="63"/>
  </Gestures>
</Quilltone>)");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    MessagePump::deliverPosted();

    ASSERT_EQ (player->getTracks().size(), 2);
    // An input left over from one of the three old tracks would show in this count.
    EXPECT_EQ (player->getMixer().getNumInputs(), 2);
    EXPECT_EQ (player->getTracks()[0]->getTrackNumber(), 0);
    EXPECT_EQ (player->getTracks()[1]->getTrackNumber(), 1);

    ASSERT_EQ (mediator->getGestures().size(), 3);
    auto& trackZero = player->getTracks()[0]->audioTrack;
    // All three voices have to sit in the new track 0. One left behind with an old track would be
    // silent, although its node says track 0.
    EXPECT_EQ (trackZero.getNumGestureSources(), 3);

    for (auto* gesture : mediator->getGestures())
    {
        EXPECT_TRUE (trackZero.holdsGestureSource (gesture->getVoice()));
        EXPECT_EQ ((int) gesture->getState()[IDs::AssignedTrack], 0);
    }

    EXPECT_EQ (mediator->getTracksTree().getNumChildren(), 2);
    EXPECT_FALSE (mediator->getUndoManager().canUndo());
}

// The canvas ends at 3600 s. Times beyond it are limited when a project is loaded, and the player
// is tested separately with a length that was put into the tree afterwards.
TEST_F (ProjectWithPlayer, TimesBeyondTheCanvasAreBroughtBackAndNothingPlaysPastItsEnd)
{
    addReadyTrack (0);
    const auto file = scratch.getFolder ("projects").getChildFile ("far.qltxml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (R"(<Quilltone><ProjectSettings Version="2.5"><Tracks><Track TrackNumber="0"/></Tracks></ProjectSettings><Gestures>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0b001" DisplayName="far" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="1e308" CueLength="1e308" MinMidics="60" MaxMidics="63"/>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0b002" DisplayName="long" OriginalLocation="Synth" OriginalFile="Basic/Sine.txt"
             GestureSynthMethod="BasicOscillator" CueTime="3000" CueLength="5000" MinMidics="60" MaxMidics="63"/>
    <Gesture UUID="2d8e4d2fa6f54a3a9b7c51a6b0c0b003" DisplayName="old" OriginalFile="Basic/Sine.txt" GestureSynthMethod="BasicOscillator">
      <DrawnPitchValues><point X="0" Y="60"/><point X="1e308" Y="62"/></DrawnPitchValues>
    </Gesture>
  </Gestures></Quilltone>)");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("repaired")) << messages[0];

    const auto& gestures = mediator->getGestures();
    ASSERT_EQ (gestures.size(), 3);
    // The start is limited so that the shortest possible gesture still fits before the end, and
    // its length then becomes that shortest duration. The next check allows a small difference,
    // because subtracting numbers near 3600 loses some digits.
    EXPECT_DOUBLE_EQ (gestures[0]->getCueTime(), 3600.0 - Gesture::minimumDuration);
    EXPECT_NEAR (gestures[0]->getCueLength(), Gesture::minimumDuration, 1.0e-9);
    // Starting at 3000, a length of 5000 would end at 8000, so 3600 - 3000 = 600 s are left.
    EXPECT_DOUBLE_EQ (gestures[1]->getCueLength(), 600.0);
    // This gesture has no cue values, just drawn points from 0 to 1e308, and the length taken from
    // them is limited to the whole canvas.
    EXPECT_DOUBLE_EQ (gestures[2]->getCueLength(), 3600.0);

    // A length set some other way (an edit of the tree) still gives a piece that ends.
    gestures[1]->getState().setProperty (IDs::CueLength, 1.0e308, nullptr);
    double start = 0.0, end = 0.0;
    player->getStartAndEndTimes (start, end);
    EXPECT_EQ (start, 0.0);
    // The gesture starts at 3000 and now claims a length of 1e308. Taken as it stands, the piece
    // would have no usable end and an export would go on without limit.
    EXPECT_EQ (end, 3600.0);

    // Rendered from a second before the end, the file holds that second.
    const auto rendered = scratch.getFolder ("projects").getChildFile ("far.wav");
    ASSERT_TRUE (player->exportAudio (rendered, 3599.0f).wasOk());
    // The stream is handed over to the format: the reader owns it when opening succeeds, and the
    // last argument has it deleted when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (rendered.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // One second is 48000 samples at this rate, and up to one block of 512 more is allowed, since
    // rendering goes in whole blocks.
    EXPECT_LE (reader->lengthInSamples, 48000 + 512);

    // Playing stops moving at the end of the canvas.
    player->setPlayheadPosition (3600.0 - 0.005);
    // The playhead stands 0.005 s before the end, which is 240 samples and less than one block of
    // 512. The first block therefore crosses the end, and the three after it would carry on if the
    // playhead did not stop.
    player->setState (SoundsPlayer::playing);
    juce::AudioBuffer<float> block (2, 512);

    for (int b = 0; b < 4; ++b)
        player->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));

    EXPECT_EQ (player->getPlayheadSample(), (juce::int64) 3600 * 48000);
}

namespace
{
/** The piece rendered to a WAV file and read back (left channel). */
std::vector<float> renderPiece (SoundsPlayer& player, const juce::File& file)
{
    // Stays empty if the export or the reading fails. Callers must check the size, since two
    // failed renders would otherwise compare as equal.
    std::vector<float> samples;

    if (! player.exportAudio (file, 0.0f).wasOk())
        return samples;

    const juce::SharedResourcePointer<QltAssetManager> audioFormats;
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats->createReaderFor (file));

    if (reader == nullptr)
        return samples;

    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    // Reads both channels from the start of the file into the start of the buffer; the left one
    // alone is then copied out.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return samples;
}

size_t countDifferentSamples (const std::vector<float>& a, const std::vector<float>& b)
{
    // Samples that one side has beyond the other count as different. The smaller size is taken
    // from the larger because the type is unsigned: 100 against 90 starts the count at 10, where
    // the reverse would wrap round to a huge number.
    size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        count += std::abs (a[i] - b[i]) > 1.0e-3f ? 1 : 0;

    return count;
}
} // namespace

// Renders a tone through a gain plug-in whose gain follows a curve, then saves, reloads and
// renders again. An interpolation lost on the way would still leave the points in place, so it is
// the sound that is compared as well as the stored kind.
TEST_F (ProjectWithPlayer, StepAndCubicCurvesSoundTheSameAfterSaveAndReload)
{
    auto* track = addReadyTrack (0);
    addReadyTrack (1);

    const auto gainType = InternalPluginFormat().getAllTypes()[(size_t) InternalPluginFormat::gainIndex];
    track->addPlugin (gainType, { 200.0, 0.0 });
    ASSERT_TRUE (MessagePump::until ([track] { return track->audioTrack.getNumNodes() == 3; }));

    AudioTrackGraph::Node* gain = nullptr;

    // The graph numbers its nodes itself, so the gain is found by the name of its processor. Its
    // number then goes into the block and the curve ID, without which the curve would not lead to
    // this plug-in.
    for (auto* node : track->audioTrack.getNodes())
        if (node->getProcessor()->getName() == gainType.name)
            gain = node;

    ASSERT_NE (gain, nullptr);
    juce::ValueTree block (IDs::PluginBlock);
    block.setProperty (IDs::NodeUniqueID, (int) gain->nodeID.uid, nullptr);
    juce::ValueTree parameter (IDs::PluginParameter);
    parameter.setProperty (IDs::parameterID, 0, nullptr);
    parameter.setProperty (IDs::PluginParamName, "Gain", nullptr);
    // Neither of the kinds tested below, so a reload that fell back to this value would be
    // noticed.
    parameter.setProperty (IDs::Interpolation, "linear", nullptr);
    block.appendChild (parameter, nullptr);
    mediator->getTrackTree (0).appendChild (block, nullptr);

    const PluginParamCurveID id ("Gain PlugIn Gain", 0, (int) gain->nodeID.uid, 0);
    const auto folder = scratch.getFolder ("projects");

    // Between these points a step, a line and a cubic all give different gains.
    const std::pair<double, double> points[] = { { 0.0, 1.0 }, { 0.4, 0.2 }, { 0.9, 0.9 }, { 1.2, 0.3 }, { 3600.0, 0.3 } };
    // Filled in the first round and compared in the second, so the step has to come before the
    // cubic in the list below.
    std::vector<float> stepRender;

    for (int kind : { CurveInterpolation::step, CurveInterpolation::cubic })
    {
        SCOPED_TRACE (kind);
        mediator->setParamCurveState (id, true, true, kind, 1.0f);
        auto* curve = mediator->findParamEnvelopeEditor (id);
        ASSERT_NE (curve, nullptr);

        // A new curve already has points of its own. They are removed so that the shape is made by
        // the five above and nothing else.
        curve->getEnvelope().clear();

        for (auto [time, value] : points)
            curve->getEnvelope().addPoint (time, value);

        // The points were put straight into the envelope, so the change is announced by hand. The
        // announcement is posted, and delivering it before the render lets its listeners take up
        // the new shape.
        curve->getEditor().sendChangeMessage();
        MessagePump::deliverPosted();

        // A fresh voice, as the reloaded project will have.
        mediator->clearGestures();
        drawSine ({ { 0.0f, 69.0f }, { 1.5f, 69.0f } })->assignToTrack (0);

        const auto before = renderPiece (*player, folder.getChildFile ("before.wav"));
        // More than one second at 48000 samples each, as the tone lasts 1.5 s. This also catches a
        // failed render, which gives no samples.
        ASSERT_GT (before.size(), 48000u);

        // The curve is heard: a cubic shapes the sound unlike a step, so the
        // comparison after the reload has something to tell apart.
        if (kind == CurveInterpolation::step)
            stepRender = before;
        else
            EXPECT_GT (countDifferentSamples (before, stepRender), 4800u) << "the two curves sound alike";

        const auto file = folder.getChildFile ("curve.qltxml");
        ASSERT_TRUE (mediator->saveProject (file).wasOk());
        ASSERT_TRUE (mediator->loadProject (file).wasOk());
        MessagePump::deliverPosted();

        // Looked up again, because a load rebuilds the curves and the pointer from before it must
        // not be used any more.
        auto* reloaded = mediator->findParamEnvelopeEditor (id);
        ASSERT_NE (reloaded, nullptr);
        EXPECT_EQ (reloaded->getEnvelope().getInterpolation(), kind);

        const auto after = renderPiece (*player, folder.getChildFile ("after.wav"));
        // Has to hold before the loop below, which uses one index for both.
        ASSERT_EQ (after.size(), before.size());

        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_NEAR (after[i], before[i], 1.0e-6f) << "sample " << i;

        // Switches the curve off, so that the second round turns it on afresh with its own kind.
        mediator->setParamCurveState (id, false, false, kind, 0.0f);
    }

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}

// Files hold a word for the interpolation, and older forms with a number are read too. Anything
// unknown falls back to linear, so a strange value never prevents a curve from loading.
TEST_F (ProjectWithPlayer, CurveInterpolationIsStoredByName)
{
    using namespace CurveInterpolation;

    // Blanks around a word are ignored, and 0 and "2" are read as numbers. The word "cubic" is not
    // among the stored ones, as that kind is written "smooth", so it gives linear like 7, -1,
    // "1.5" and a missing value.
    const std::pair<juce::var, int> stored[] = {
        { "discrete", step }, { "linear", linear }, { "smooth", cubic }, { " smooth ", cubic },
        { 0, step }, { "2", cubic }, { 7, linear }, { -1, linear }, { "cubic", linear }, { {}, linear }, { "1.5", linear },
    };

    for (auto& [value, kind] : stored)
        EXPECT_EQ (fromStored (value), kind) << value.toString();

    // Whatever is written has to be read back as the same kind, so the words in both directions
    // must be changed together.
    for (int kind : { step, linear, cubic })
        EXPECT_EQ (fromStored (toStored (kind)), kind);

    // A kind outside the three is written as linear, so no invalid word reaches a file.
    EXPECT_EQ (toStored (9), "linear");
}
