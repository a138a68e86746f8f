// The plug-in tracks window as the user meets it: two track editors with
// their chain editors, driven through the same functions their clicks call,
// and what each edit does to the block row, the graph, the sound and the
// project tree together.

#include "canvas/DisplayPluginParam.h"
#include "pluginhost/MixTableWindow.h"
#include "pluginhost/ParameterAudioProcessorEditor.h"
#include "trackgraph/PluginCrashRecord.h"

#include "DesktopInput.h"
#include "PluginHostFixture.h"

using NodeID = juce::AudioProcessorGraph::NodeID;

namespace
{
/** A press on a component, as the window's mouse listeners receive it. */
juce::MouseEvent pressOn (juce::Component& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods, 1.0f,
             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, { 5.0f, 5.0f }, now, 1, false };
}

juce::StringArray blockNames (const PluginBlockOrganiser& chainEditor)
{
    juce::StringArray names;

    for (int i = 0; i < chainEditor.getNumBlocks(); ++i)
        names.add (chainEditor.getBlock (i)->getName());

    return names;
}

/** The id of the menu item with that text, or 0. */
int itemWithText (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;

    return 0;
}

void closeAlerts()
{
    if (auto* modal = juce::ModalComponentManager::getInstance())
        modal->cancelAllModalComponents();

    MessagePump::deliverPosted();
}
} // namespace

class MixTableWindowTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs a display";

        window = new MixTableWindow (formats, devices);
        window->setUsingNativeTitleBar (true);
        TestApplication::get().mixTableWindow = window.get();
        ASSERT_EQ (window->getNumTrackEditors(), 2);

        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE (MessagePump::until ([&] { return chainEditor (i).getNumBlocks() == 2; }));
    }

    void TearDown() override
    {
        closeAlerts();
        TestApplication::get().mixTableWindow = nullptr;
        window = nullptr;
        PluginHostFixture::TearDown();
    }

    PluginBlockOrganiser& chainEditor (int track) { return window->getTrackEditor (track)->getChainEditor(); }
    AudioTrackGraph& graph (int track) { return *window->getTrackEditor (track)->getGraph(); }

    /** Adds a plug-in through the chain editor's add menu, as a click on an item does. */
    NodeID addFromMenu (int track, const juce::String& itemText)
    {
        window->setSelectedTrack (track);
        juce::PopupMenu menu;
        window->fillAddPluginMenu (menu);
        const int id = itemWithText (menu, itemText);
        EXPECT_NE (id, 0) << itemText;

        const int before = graph (track).audioTrack.getNumNodes();
        chainEditor (track).addPluginFromMenu (id, { 100, 10 });
        MessagePump::until ([&] { return chainEditor (track).getNumBlocks() > before; });
        return chainEditor (track).getBlock (chainEditor (track).getNumBlocks() - 2)->getNodeID();
    }

    /** The row, the graph's order, its signal path and the project's nodes all read the same. */
    void expectChainEverywhere (int track, const juce::StringArray& names)
    {
        EXPECT_EQ (blockNames (chainEditor (track)), names);
        EXPECT_EQ (chainNames (graph (track)), names);
        EXPECT_EQ (chaintest::signalPath (graph (track)), names);
        EXPECT_EQ (blockTypesInTree (track), names);
    }

    /** A one-second gesture of the synthesis library's sine, shown. */
    Gesture* drawSine()
    {
        const auto synth = QltAssetManager::getSynthesisLibraryDirectory().getChildFile ("Basic/Sine.txt");

        if (! synth.existsAsFile())
        {
            synth.getParentDirectory().createDirectory();
            synth.replaceWithText ("sin(x)");
        }

        juce::Array<juce::Point<float>> stroke;
        stroke.add (juce::Point<float> (0.0f, 60.0f), juce::Point<float> (1.0f, 62.0f));
        auto* gesture = mediator->createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, stroke);
        EXPECT_NE (gesture, nullptr);

        if (gesture != nullptr)
            gesture->setVisible (true);

        return gesture;
    }

    MixTableWindow::Ptr window;
};

TEST_F (MixTableWindowTest, TwoTracksWithTheirNodesVeilsAndSwitches)
{
    const auto tracks = mediator->getTracksTree();
    EXPECT_EQ (tracks.getNumChildren(), 2);
    EXPECT_EQ ((int) tracks[IDs::SelectedTrack], 1) << "the last editor built selects its track";
    EXPECT_EQ (window->getName(), "Plugin Tracks");
    EXPECT_EQ (window->getTrackEditor (2), nullptr);
    EXPECT_EQ (window->getTrackEditor (-1), nullptr);

    for (int track = 0; track < 2; ++track)
    {
        expectChainEverywhere (track, { "Audio Input", "Audio Output" });
        EXPECT_TRUE (mediator->isTrackOn (track));
        EXPECT_TRUE (window->getTrackEditor (track)->isTrackOn());
        EXPECT_EQ (chainEditor (track).getBlock (0)->getWidth(), 30);
        EXPECT_EQ (chainEditor (track).getBlock (0)->getHeight(), chainEditor (track).getHeight());
    }

    // A press on the second chain's background selects it; one on a block
    // of the first does not.
    auto* first = window->getTrackEditor (0);
    auto* second = window->getTrackEditor (1);
    second->mouseDown (pressOn (second->getChainEditor()));
    first->mouseDown (pressOn (second->getChainEditor()));
    EXPECT_TRUE (second->isSelected());
    EXPECT_FALSE (first->isSelected());
    EXPECT_EQ (window->getSelectedTrack(), 1);

    first->mouseDown (pressOn (*first->getChainEditor().getBlock (0)));
    EXPECT_EQ (window->getSelectedTrack(), 1);

    // The first track's loudspeaker: pressed, it selects its track, and its
    // click switches that track off, and only that one.
    add (graph (0), testPlugin ("Tone"));
    add (graph (1), testPlugin ("Tone"));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 1.6f, 0.02f));

    first->mouseDown (pressOn (first->getLoudspeaker()));
    EXPECT_EQ (window->getSelectedTrack(), 0);
    EXPECT_EQ ((int) tracks[IDs::SelectedTrack], 0);
    window->setSelectedTrack (1);
    first->getLoudspeaker().triggerClick();
    MessagePump::until ([&] { return ! first->isTrackOn(); });
    EXPECT_FALSE (mediator->isTrackOn (0));
    EXPECT_TRUE (mediator->isTrackOn (1));
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.8f, 0.02f));

    // A layout keeps the switch; a change of the project's flag shows on it.
    window->setSize (900, 380);
    EXPECT_FALSE (first->isTrackOn());
    mediator->setTrackOnOff (0, true);
    EXPECT_TRUE (first->isTrackOn());
}

TEST_F (MixTableWindowTest, EachStatusLineShowsItsOwnTracksTipsAndNoTipFloatsOverTheTracks)
{
    auto* first = window->getTrackEditor (0);
    auto* second = window->getTrackEditor (1);
    auto& speaker = first->getLoudspeaker();
    auto& input = *first->getChainEditor().getBlock (0);
    ASSERT_TRUE (speaker.getTooltip().isNotEmpty());

    EXPECT_EQ (first->getTooltipBar().tipFor (&speaker), speaker.getTooltip());
    EXPECT_EQ (first->getTooltipBar().tipFor (&input), input.getTooltip());
    EXPECT_EQ (second->getTooltipBar().tipFor (&speaker), juce::String()) << "the other track's line stays quiet";
    EXPECT_EQ (second->getTooltipBar().tipFor (nullptr), juce::String());

    // The program's floating tips leave the tracks to their status lines.
    DisplayPluginParam::TipWindow tips;
    EXPECT_EQ (tips.getTipFor (speaker), juce::String());
    EXPECT_EQ (tips.getTipFor (input), juce::String());
    EXPECT_EQ (tips.getTipFor (*first), juce::String());

    juce::TextButton elsewhere;
    elsewhere.setTooltip ("Elsewhere");
    EXPECT_EQ (tips.getTipFor (elsewhere), "Elsewhere");
}

TEST_F (MixTableWindowTest, EditsChangeTheRowTheGraphTheSoundAndTheProjectTogether)
{
    add (graph (0), testPlugin ("Tone"));
    const auto clip = addFromMenu (0, "Clip");
    const auto halve = addFromMenu (0, "Halve");
    expectChainEverywhere (0, { "Audio Input", "Tone", "Clip", "Halve", "Audio Output" });
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.05f, 0.002f));

    // Reordering: the plug-in moves in the chain and in the sound.
    auto& editor = chainEditor (0);
    EXPECT_TRUE (editor.moveBlock (halve, 2));
    expectChainEverywhere (0, { "Audio Input", "Tone", "Halve", "Clip", "Audio Output" });
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.1f, 0.002f));
    EXPECT_FALSE (editor.moveBlock (halve, 0)) << "nothing goes before the input";
    EXPECT_FALSE (editor.moveBlock (editor.getBlock (0)->getNodeID(), 2)) << "the input does not move";

    // A block dragged out of the row stays in the chain, which still sounds.
    editor.itemDragExit ({ PluginBlockOrganiser::blockDragDescription, editor.findBlock (clip), {} });
    expectChainEverywhere (0, { "Audio Input", "Tone", "Halve", "Clip", "Audio Output" });
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.1f, 0.002f));

    // Bypass, through the block's menu.
    editor.performBlockMenuItem (clip, PluginBlockOrganiser::bypassItem);
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.4f, 0.01f));
    EXPECT_TRUE ((bool) mediator->getTrackTree (0).getChildWithProperty (IDs::NodeUniqueID, (int) clip.uid)[IDs::PluginBypass]);
    editor.performBlockMenuItem (clip, PluginBlockOrganiser::bypassItem);
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.1f, 0.002f));

    // Deleting joins the neighbours.
    editor.performBlockMenuItem (halve, PluginBlockOrganiser::deleteItem);
    expectChainEverywhere (0, { "Audio Input", "Tone", "Clip", "Audio Output" });
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.1f, 0.002f));

    // The chain's ends are not deleted, and an answer for a node deleted
    // while its menu was open does nothing.
    editor.deleteNode (editor.getBlock (0)->getNodeID());
    closeAlerts();
    editor.getBlock (2)->showPopupMenu();
    editor.performBlockMenuItem (halve, PluginBlockOrganiser::deleteItem);
    juce::PopupMenu::dismissAllActiveMenus();
    MessagePump::deliverPosted();
    expectChainEverywhere (0, { "Audio Input", "Tone", "Clip", "Audio Output" });

    // The other track was never touched.
    expectChainEverywhere (1, { "Audio Input", "Audio Output" });
}

TEST_F (MixTableWindowTest, BlockMenusOfferWhatThePluginHas)
{
    const auto items = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            texts.add (it.getItem().isSeparator ? "---" : juce::String (it.getItem().itemID) + " " + it.getItem().text);

        return texts;
    };

    EXPECT_EQ (items (PluginBlockOrganiser::createBlockMenu (true)),
               juce::StringArray ({ "1 Delete this filter", "3 Toggle Bypass", "---", "10 Show plugin GUI", "11 Show all programs",
                                    "12 Show all parameters", "14 Show debug log", "---", "21 Test state save/load" }));
    EXPECT_EQ (items (PluginBlockOrganiser::createBlockMenu (false)),
               juce::StringArray ({ "1 Delete this filter", "3 Toggle Bypass", "---", "11 Show all programs",
                                    "12 Show all parameters", "14 Show debug log", "---", "21 Test state save/load" }));

    // The window items open the node's windows, one per type.
    const auto reverb = addFromMenu (0, "Reverb (Internal)");
    chainEditor (0).performBlockMenuItem (reverb, PluginBlockOrganiser::showParametersItem);
    chainEditor (0).performBlockMenuItem (reverb, PluginBlockOrganiser::showParametersItem);
    chainEditor (0).performBlockMenuItem (reverb, PluginBlockOrganiser::showProgramsItem);
    EXPECT_EQ (graph (0).getNumOpenWindows(), 2);
    EXPECT_NE (graph (0).findPluginWindow (reverb, PluginWindow::Generic), nullptr);
}

TEST_F (MixTableWindowTest, TheWindowLiesWholeOnTheScreen)
{
    // The size the main content gives it is wider than the test screen, and
    // a stored place may lie beyond any screen (the constructor keeps a
    // restored place on the screen the same way).
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_LT (screen.getWidth(), 1400);

    for (auto* stored : { "", "3000 2000 900 300", "-2000 -500 1400 700" })
    {
        if (*stored != 0)
            window->restoreWindowStateFromString (stored);

        window->setSize (1400, 200);
        window->keepOnScreen();
        EXPECT_TRUE (screen.contains (window->getBounds())) << stored << ": " << window->getBounds().toString();
        EXPECT_EQ (window->getHeight(), 200) << stored;
    }
}

TEST_F (MixTableWindowTest, ALoadedProjectsNodesMirrorItsGraphs)
{
    add (graph (0), testPlugin ("Tone"));
    addFromMenu (0, "Halve");
    addFromMenu (1, "Reverb (Internal)");
    addFromMenu (1, "Param Tester");

    const auto file = scratch.getFolder ("projects").getChildFile ("two tracks.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    // Another chain in between, whose ids the file's graphs reuse.
    chainEditor (0).deleteNode (chainEditor (0).getBlock (2)->getNodeID());
    addFromMenu (0, "Clip");
    addFromMenu (1, "Tone");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    ASSERT_TRUE (MessagePump::until ([&] { return chainEditor (1).getNumBlocks() == 4 && chainEditor (0).getNumBlocks() == 4; }));
    MessagePump::deliverPosted();

    expectChainEverywhere (0, { "Audio Input", "Tone", "Halve", "Audio Output" });
    expectChainEverywhere (1, { "Audio Input", "Reverb", "Param Tester", "Audio Output" });

    for (int track = 0; track < 2; ++track)
        for (const auto& block : mediator->getTrackTree (track))
            EXPECT_EQ (graph (track).audioTrack.getNodeForId (NodeID ((juce::uint32) (int) block[IDs::NodeUniqueID]))->getProcessor()->getName(),
                       block[IDs::PluginType].toString());
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.4f, 0.01f));
}

TEST_F (MixTableWindowTest, AProjectNamingAMissingTrackLoadsAndItsFlagsChangeSafely)
{
    const auto file = scratch.getFolder ("projects").getChildFile ("ghost track.qltxml");
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Quilltone><ProjectSettings Version="2.5"><DisplaySettings/><AutomataSettings/>
<Tracks SelectedTrack="7"><Track TrackNumber="7" TrackOnOff="0"><PluginBlock NodeUniqueID="5" NodeItemID="1" PluginType="Ghost">
<PluginParameter parameterID="0" PluginParamName="Level" PluginParamValue="0.5" Interpolation="linear"
 PluginParamIsEditableByCurve="1" PluginParamCurveIsVisible="1"/></PluginBlock></Track></Tracks></ProjectSettings>
<Gestures/><FilterGraphs/></Quilltone>)");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    MessagePump::deliverPosted();

    mediator->setParamCurveState ({ "Ghost Level", 7, 5, 0 }, true, true, 1, 0.5f);
    mediator->setParamCurveState ({ "", 7, 5, 0 }, true, false, 1, 0.5f);
    mediator->setParamCurveState ({ "", 7, 5, 0 }, false, false, 1, 0.5f);
    mediator->setTrackOnOff (7, true);

    EXPECT_EQ (window->getNumTrackEditors(), 2);
    EXPECT_TRUE (mediator->isTrackOn (0));
}

TEST_F (MixTableWindowTest, TitleAndDropsFollowTheSelectedTrack)
{
    auto& chain = graph (0);
    add (chain, testPlugin ("Tone"));
    const auto file = scratch.getFolder ("graphs").getChildFile ("Lead.filtergraph");
    ASSERT_EQ (chain.saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);

    window->setSelectedTrack (0);
    chain.setChangedFlag (true);
    MessagePump::until ([&] { return window->getName() == "Lead.filtergraph - Plugin Tracks"; });
    EXPECT_EQ (window->getName(), "Lead.filtergraph - Plugin Tracks");

    // One graph file dropped loads into the selected track (a file keeps
    // its track: this one is track 0's).
    addFromMenu (0, "Clip");
    window->setSelectedTrack (0);
    chain.setChangedFlag (false);
    window->filesDropped ({ file.getFullPathName() }, 300, 300);
    MessagePump::until ([&] { return chainEditor (0).getNumBlocks() == 3; });
    expectChainEverywhere (0, { "Audio Input", "Tone", "Audio Output" });

    // Plug-in files: at most five of the plug-ins found are added (a plug-in
    // that cannot be made is reported instead).
    const juce::File cmt ("/usr/lib/ladspa/cmt.so");

    if (! cmt.existsAsFile())
        GTEST_SKIP() << "the cmt LADSPA plug-ins are not installed";

    juce::StringArray warnings;
    chain.showWarning = [&] (const juce::String& title, const juce::String&) { warnings.add (title); };
    window->filesDropped ({ cmt.getFullPathName(), file.getFullPathName() }, 300, 300);
    MessagePump::until ([&] { return chainEditor (0).getNumBlocks() + warnings.size() == 8; }, 10000);
    MessagePump::deliverPosted();   // a block or warning more would have come by now
    EXPECT_EQ (chainEditor (0).getNumBlocks() + warnings.size(), 8) << warnings.joinIntoString (", ");
    EXPECT_GT (player->getKnownPluginList().getNumTypes(), 10);
}

TEST_F (MixTableWindowTest, UnsavedChainChangesAreSavedUnderTheWholeNameTypedBeforeADropReplacesThem)
{
    using Answer = MixTableWindow::ChainQuestions::Answer;

    // What each question gets and what it answers.
    struct Case
    {
        const char* what;
        Answer answer;
        const char* typed;            // in the save box (nothing: cancelled)
        const char* existing;         // a file already there
        bool replace;                 // the answer to the replace question
        const char* written;          // the chain's file afterwards (nothing: none written)
        const char* askedAbout;       // what the replace question named (nothing: not asked)
        bool loads;
    };

    const Case cases[] = {
        { "a name with a dot", Answer::save, "Sonata 1.5", nullptr, false, "Sonata 1.5.filtergraph", nullptr, true },
        { "a name sharing what comes before a dot", Answer::save, "Sonata 1.2", "Sonata 1.filtergraph", false,
          "Sonata 1.2.filtergraph", nullptr, true },
        { "a name with the extension in capitals", Answer::save, "Lead.FILTERGRAPH", nullptr, false, "Lead.FILTERGRAPH", nullptr, true },
        { "an existing name, replaced", Answer::save, "Lead", "Lead.filtergraph", true, "Lead.filtergraph", "Lead.filtergraph", true },
        { "an existing name, kept, then the box cancelled", Answer::save, "Lead", "Lead.filtergraph", false, nullptr,
          "Lead.filtergraph", false },
        { "changes thrown away", Answer::discard, nullptr, nullptr, false, nullptr, nullptr, true },
        { "the chain kept", Answer::cancel, nullptr, nullptr, false, nullptr, nullptr, false },
    };

    int run = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = scratch.getFolder ("chains" + juce::String (++run));
        const auto dropped = folder.getChildFile ("dropped.filtergraph");
        ASSERT_TRUE (dropped.replaceWithText ("<FILTERGRAPH0><FILTER uid=\"1\"><PLUGIN format=\"Internal\" name=\"Audio Input\"/></FILTER>"
                                              "<FILTER uid=\"2\"><PLUGIN format=\"Internal\" name=\"Audio Output\"/></FILTER>"
                                              "<CONNECTION srcFilter=\"1\" srcChannel=\"0\" dstFilter=\"2\" dstChannel=\"0\"/>"
                                              "</FILTERGRAPH0>"));

        if (c.existing != nullptr)
        {
            ASSERT_TRUE (folder.getChildFile (c.existing).replaceWithText ("keep me"));
        }

        // A chain never saved, with changes.
        window->setSelectedTrack (0);
        graph (0).setFile ({});
        graph (0).setChangedFlag (true);

        juce::StringArray chainNames;
        juce::Array<juce::File> asked;
        std::vector<const char*> typed { c.typed, nullptr };   // then Cancel, should the box come again
        size_t boxes = 0;
        window->chainQuestions.saveChanges = [&] (const juce::String& name) { chainNames.add (name); return c.answer; };
        window->chainQuestions.chooseFile = [&] (const juce::File&) {
            const auto* name = boxes < typed.size() ? typed[boxes] : nullptr;
            ++boxes;
            return name != nullptr ? folder.getChildFile (name) : juce::File();
        };
        window->chainQuestions.confirmReplace = [&] (const juce::File& file) { asked.add (file); return c.replace; };

        window->filesDropped ({ dropped.getFullPathName() }, 300, 300);
        MessagePump::deliverPosted();

        EXPECT_EQ (chainNames, juce::StringArray ("Unnamed"));
        EXPECT_EQ (boxes, (size_t) (c.typed == nullptr ? 0 : c.askedAbout != nullptr && ! c.replace ? 2 : 1));
        EXPECT_EQ (asked, c.askedAbout != nullptr ? juce::Array<juce::File> (folder.getChildFile (c.askedAbout)) : juce::Array<juce::File>());
        EXPECT_EQ (graph (0).getFile() == dropped, c.loads);

        // The chain went to the file of the whole name, and nowhere else.
        juce::StringArray files;

        for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
            if (f != dropped)
                files.add (f.getFileName() + (f.loadFileAsString() == "keep me" ? " (kept)" : ""));

        juce::StringArray expected;

        if (c.existing != nullptr && (c.written == nullptr || juce::String (c.existing) != c.written))
            expected.add (juce::String (c.existing) + " (kept)");

        if (c.written != nullptr)
            expected.add (c.written);

        files.sort (true);
        expected.sort (true);
        EXPECT_EQ (files, expected);

        if (c.written != nullptr)
        {
            const auto xml = juce::XmlDocument::parse (folder.getChildFile (c.written));
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getTagName(), "FILTERGRAPH0");
        }
    }
}

TEST_F (MixTableWindowTest, AChainFileDroppedOnATrackTakesAwayTheCurvesOfTheChainItReplaces)
{
    // A curve on the first parameter of a plug-in of track 0; track 1 has a
    // curve of its own, which no load on track 0 touches.
    const auto otherCurve = PluginParamCurveID ("Param Tester Gain", 1, (int) addFromMenu (1, "Param Tester").uid, 0);
    mediator->setParamCurveState (otherCurve, true, true, 1, 0.5f);

    // The plug-in the curve was made for, and what the file puts under its id.
    struct Case { const char* what; const char* before; const char* plugin; const char* name; };
    const Case cases[] = {
        { "another plug-in under the same id", "Param Tester", "format=\"Internal\" name=\"NoiseGate\"", "NoiseGate" },
        { "the same plug-in under the same id", "NoiseGate (Internal)", "format=\"Internal\" name=\"NoiseGate\"", "NoiseGate" },
        { "nothing under that id", "Param Tester", nullptr, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto tester = addFromMenu (0, c.before);
        const PluginParamCurveID curve ("Old curve", 0, (int) tester.uid, 0);
        mediator->setParamCurveState (curve, true, true, 1, 0.5f);
        ASSERT_NE (mediator->findParamEnvelopeEditor (curve), nullptr);

        // The file's plug-in takes the tester's id, with its parameters window open.
        const juce::String uid (tester.uid);
        juce::String xml = "<FILTERGRAPH0><FILTER uid=\"1\"><PLUGIN format=\"Internal\" name=\"Audio Input\"/></FILTER>"
                           "<FILTER uid=\"2\"><PLUGIN format=\"Internal\" name=\"Audio Output\"/></FILTER>";
        juce::StringArray expected { "Audio Input", "Audio Output" };

        if (c.plugin != nullptr)
        {
            xml << "<FILTER uid=\"" << uid << "\" uiopen_Generic=\"1\"><PLUGIN " << c.plugin << "/></FILTER>"
                << "<CONNECTION srcFilter=\"1\" srcChannel=\"0\" dstFilter=\"" << uid << "\" dstChannel=\"0\"/>"
                << "<CONNECTION srcFilter=\"" << uid << "\" srcChannel=\"0\" dstFilter=\"2\" dstChannel=\"0\"/>";
            expected.insert (1, c.name);
        }
        else
        {
            xml << "<CONNECTION srcFilter=\"1\" srcChannel=\"0\" dstFilter=\"2\" dstChannel=\"0\"/>";
        }

        xml << "</FILTERGRAPH0>";
        const auto file = scratch.getFolder ("graphs").getChildFile ("replacing.filtergraph");
        ASSERT_TRUE (file.replaceWithText (xml));

        window->setSelectedTrack (0);
        graph (0).setChangedFlag (false);
        window->filesDropped ({ file.getFullPathName() }, 300, 300);
        ASSERT_TRUE (MessagePump::until ([&] { return blockNames (chainEditor (0)) == expected; }));
        MessagePump::deliverPosted();
        expectChainEverywhere (0, expected);

        // The curve left with the plug-in it was drawn for; the project keeps
        // no flag or point of it.
        EXPECT_EQ (mediator->findParamEnvelopeEditor (curve), nullptr);
        EXPECT_NE (mediator->findParamEnvelopeEditor (otherCurve), nullptr);

        const auto block = mediator->getTreeForCurveID ({ {}, 0, (int) tester.uid, -1 });
        EXPECT_EQ (block.isValid(), c.plugin != nullptr);

        for (const auto& parameter : block)
        {
            EXPECT_EQ ((int) parameter[IDs::PluginParamIsEditableByCurve], 1);
            EXPECT_FALSE (parameter.getChildWithName (IDs::PluginParamCurvePoints).isValid());
        }

        // The window the file reopened shows live rows: a curve switched on
        // there is made and stays.
        if (c.plugin != nullptr)
        {
            auto* pluginWindow = graph (0).findPluginWindow (tester, PluginWindow::Generic);
            ASSERT_NE (pluginWindow, nullptr);
            auto* editor = dynamic_cast<ParameterAudioProcessorEditor*> (pluginWindow->getContentComponent());
            ASSERT_NE (editor, nullptr);

            CurveToggles* toggles = nullptr;

            for (auto* row : editor->getPanel().rows)
                if (toggles == nullptr)
                    toggles = row->getCurveToggles();

            ASSERT_NE (toggles, nullptr);
            EXPECT_TRUE (toggles->getTree().getParent() == block);

            toggles->editable.triggerClick();
            MessagePump::until ([&] { return mediator->getParamEnvelopeEditors().getItems().size() == 2; }, 2000);
            MessagePump::deliverPosted();
            EXPECT_TRUE (toggles->editable.getToggleState());
            EXPECT_EQ ((int) toggles->getTree()[IDs::PluginParamIsEditableByCurve], 2);
            EXPECT_EQ (mediator->getParamEnvelopeEditors().getItems().size(), 2) << "the new curve stays";

            chainEditor (0).deleteNode (tester);
        }

        graph (0).closeAnyOpenPluginWindows();
        expectChainEverywhere (0, { "Audio Input", "Audio Output" });
        EXPECT_EQ (mediator->getParamEnvelopeEditors().getItems().size(), 1);
    }
}

TEST_F (MixTableWindowTest, ADropLeavesOutAndNamesAPluginThatCrashedTheProgramBefore)
{
    // The record names the tests' crashing plug-in, as a crash while it was
    // scanned left it; dropped again with the LADSPA amplifiers, it is not
    // scanned again (that would end this test) but named, and the others come.
    const auto crashing = juce::File (QUILLTONE_TEST_LADSPA_DIR).getChildFile ("crash_when_made.so");
    ASSERT_TRUE (crashing.existsAsFile());
    PluginCrashRecord::getFile (properties.getUserSettings()).replaceWithText (crashing.getFullPathName(), true, true);

    juce::StringArray shown;
    window->showWarning = [&] (const juce::String& title, const juce::String& text) { shown.add (title + ": " + text); };
    window->setSelectedTrack (0);
    window->filesDropped ({ crashing.getFullPathName(), "/usr/lib/ladspa/amp.so" }, 300, 100);
    ASSERT_TRUE (MessagePump::until ([&] { return chainEditor (0).getNumBlocks() == 4; }, 10000));

    ASSERT_EQ (shown.size(), 1);
    EXPECT_TRUE (shown[0].contains (crashing.getFullPathName())) << shown[0];
    expectChainEverywhere (0, { "Audio Input", "amp_mono", "amp_stereo", "Audio Output" });
    EXPECT_TRUE (player->getKnownPluginList().getBlacklistedFiles().contains (crashing.getFullPathName()));
}

TEST_F (MixTableWindowTest, PictureOfTwoTracksWithTheirChains)
{
    add (graph (0), testPlugin ("Tone"));
    addFromMenu (0, "Clip");
    addFromMenu (0, "Halve");
    addFromMenu (1, "Reverb (Internal)");
    addFromMenu (1, "NoiseGate (Internal)");
    chainEditor (1).toggleBypass (chainEditor (1).getBlock (2)->getNodeID());
    window->setSelectedTrack (0);
    MessagePump::deliverPosted();
    ASSERT_TRUE (MessagePump::until ([this] { return chainEditor (0).getNumBlocks() == 5 && chainEditor (1).getNumBlocks() == 4; }));
    ASSERT_TRUE (MessagePump::until ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); })) << "the blocks reach their places";
    ASSERT_TRUE (graph (1).audioTrack.getNodeForId (chainEditor (1).getBlock (2)->getNodeID())->isBypassed());

    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    EXPECT_TRUE (DesktopInput::savePng (image, DesktopInput::screenshotFile ("plugin-tracks")));

    // What the picture must show, measured below each block's name: every
    // plug-in's plate stands out from its row's empty end; the track that is
    // not selected is veiled; a bypassed plug-in's plate is dimmer.
    const auto plate = [&] (int track, int index) {
        auto* block = chainEditor (track).getBlock (index);
        const auto centre = window->getLocalArea (block, block->getLocalBounds()).getCentre();
        return DesktopInput::brightness (image, juce::Rectangle<int> (20, 20).withCentre (centre.translated (0, 60)));
    };
    const auto emptyEnd = [&] (int track) {
        auto& chain = chainEditor (track);
        const auto row = window->getLocalArea (&chain, chain.getLocalBounds());
        const int lastBlockRight = window->getLocalArea (chain.getBlock (chain.getNumBlocks() - 1), chain.getBlock (chain.getNumBlocks() - 1)->getLocalBounds()).getRight();
        return DesktopInput::brightness (image, juce::Rectangle<int> (lastBlockRight + 20, row.getCentreY() - 10, 20, 20));
    };

    for (int index : { 1, 2, 3 })
        EXPECT_GT (plate (0, index), emptyEnd (0) + 60.0) << "the selected track's plug-in " << index;

    for (int index : { 1, 2 })
        EXPECT_GT (plate (1, index), emptyEnd (1) + 40.0) << "the other track's plug-in " << index;

    EXPECT_LT (plate (1, 1), plate (0, 1) - 20.0) << "the track not selected is veiled";
    EXPECT_LT (plate (1, 2), plate (1, 1) - 20.0) << "the bypassed plug-in is dimmer";

    if (const char* hold = std::getenv ("QUILLTONE_GUI_HOLD_MS"))
        MessagePump::pumpFor (juce::String (hold).getIntValue());
}

TEST_F (MixTableWindowTest, TheEyeShowsOrHidesItsTracksGesturesOnly)
{
    auto* onFirst = drawSine();
    auto* onSecond = drawSine();
    ASSERT_TRUE (onFirst != nullptr && onSecond != nullptr);
    onSecond->setAssignedTrack (1);

    auto* second = window->getTrackEditor (1);
    second->getEye().triggerClick();
    MessagePump::until ([&] { return ! second->areGesturesVisible(); });
    EXPECT_TRUE (onFirst->isVisible());
    EXPECT_FALSE (onSecond->isVisible());

    // Layouts keep what the user chose; the next click shows them again.
    window->setSize (1000, 390);
    window->setSize (1100, 420);
    EXPECT_FALSE (second->areGesturesVisible());
    EXPECT_FALSE (onSecond->isVisible());
    EXPECT_TRUE (window->getTrackEditor (0)->areGesturesVisible());

    second->getEye().triggerClick();
    MessagePump::until ([&] { return second->areGesturesVisible(); });
    EXPECT_TRUE (onSecond->isVisible());
    window->setSize (1000, 390);
    EXPECT_TRUE (second->areGesturesVisible());
}

TEST_F (MixTableWindowTest, OpeningAProjectGivesEachPluginOfItsChainsANewBlock)
{
    addFromMenu (0, "Halve");
    const auto file = scratch.getFolder ("projects").getChildFile ("halve.qltxml");
    ASSERT_TRUE (mediator->saveProject (file).wasOk());

    // The project's graph brings its plug-ins back under the ids the row
    // shows now: the blocks made for the plug-ins it replaces go with them
    // (a block that stayed would go on listening to a deleted plug-in).
    std::vector<juce::Component::SafePointer<juce::Component>> previousBlocks;

    for (int i = 0; i < chainEditor (0).getNumBlocks(); ++i)
        previousBlocks.emplace_back (chainEditor (0).getBlock (i));

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    EXPECT_TRUE (MessagePump::until ([&] {
        return std::all_of (previousBlocks.begin(), previousBlocks.end(), [] (auto& block) { return block == nullptr; });
    }));
    MessagePump::deliverPosted();
    expectChainEverywhere (0, { "Audio Input", "Halve", "Audio Output" });
}

TEST_F (MixTableWindowTest, AnOpenedProjectShowsItsOwnSelectedTrackWithEveryEyeOpen)
{
    // Two files of a gesture on the second track, one selecting each track.
    auto* gesture = drawSine();
    ASSERT_NE (gesture, nullptr);
    gesture->setAssignedTrack (1);
    const auto folder = scratch.getFolder ("projects");

    for (int selected : { 0, 1 })
    {
        mediator->setTrackSetting (IDs::TrackNumber.toString(), selected);
        ASSERT_TRUE (mediator->saveProject (folder.getChildFile ("selects " + juce::String (selected) + ".qltxml")).wasOk());
    }

    for (int selected : { 0, 1 })
    {
        SCOPED_TRACE ("the file selects track " + juce::String (selected));

        // Before the open the other track is pressed and the second track's eye shut.
        auto* other = window->getTrackEditor (1 - selected);
        other->mouseDown (pressOn (other->getChainEditor()));
        auto* second = window->getTrackEditor (1);

        if (second->areGesturesVisible())
            second->getEye().triggerClick();

        ASSERT_TRUE (MessagePump::until ([&] { return ! second->areGesturesVisible(); }));

        ASSERT_TRUE (mediator->loadProject (folder.getChildFile ("selects " + juce::String (selected) + ".qltxml")).wasOk());
        MessagePump::deliverPosted();

        // What the window shows is what the gesture menu's assignment takes.
        EXPECT_EQ ((int) mediator->getTracksTree()[IDs::SelectedTrack], selected);
        EXPECT_EQ (window->getSelectedTrack(), selected);

        for (int track = 0; track < 2; ++track)
        {
            EXPECT_EQ (window->getTrackEditor (track)->isSelected(), track == selected) << "track " << track;
            EXPECT_TRUE (window->getTrackEditor (track)->areGesturesVisible()) << "track " << track;
        }
    }
}
