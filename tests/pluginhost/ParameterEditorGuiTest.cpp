// The program's own parameter editor, its rows and curve toggles, the debug
// log, and the curve-parameter table, on in-process test plug-ins (and one
// hosted LADSPA plug-in), checked against the project model they drive.

#include "canvas/ParamEnvelopeEditor.h"
#include "pluginhost/BooleanParameterComponent.h"
#include "pluginhost/ChoiceParameterComponent.h"
#include "pluginhost/MixTableWindow.h"
#include "pluginhost/ParamPluginChooser.h"
#include "pluginhost/ParameterAudioProcessorEditor.h"
#include "pluginhost/PluginBlockNodes.h"
#include "pluginhost/PluginDebugWindow.h"
#include "pluginhost/SliderParameterComponent.h"
#include "pluginhost/SwitchParameterComponent.h"
#include "trackgraph/InternalPlugin.h"

#include "PluginHostFixture.h"

#include <map>
#include <thread>

using NodeID = juce::AudioProcessorGraph::NodeID;
using testplugins::ChoiceLikeParameter;

namespace
{
// Writes a snapshot of the component as a PNG under test-screenshots in the stage directory. The
// picture is there to be looked at: nothing compares it with anything, and a failed write fails no
// test.
void writePng (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto shot = juce::File (QUILLTONE_STAGE_DIR).getChildFile ("test-screenshots/" + name);
    shot.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file appends to it, so an older picture has to go first or
    // the new bytes would follow the old ones.
    shot.deleteFile();
    juce::FileOutputStream stream (shot);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Clicks as a user would and returns once the toggle state has flipped. triggerClick only posts
// the click, so the message loop must run before the button's handlers do. A button that keeps its
// state, such as a radio button already on, uses up the whole wait of 2000 and returns without
// failing, so the caller has to check the effect itself.
void click (juce::Button& button)
{
    const bool before = button.getToggleState();
    button.triggerClick();
    MessagePump::until ([&] { return button.getToggleState() != before; }, 2000);
}
} // namespace

TEST (ParameterRows, RowKindFollowsTheFirstTestThatHolds)
{
    const juce::StringArray three { "a", "b", "c" }, two { "x", "y" };

    // Two steps would also fit a switch row, so this case shows that the test for a boolean comes
    // before the one for the number of steps.
    struct BooleanOfTwoSteps : juce::AudioParameterBool
    {
        using juce::AudioParameterBool::AudioParameterBool;
        int getNumSteps() const override { return 2; }
    };

    // The cases sit on the borders between the kinds. Two steps make a switch with or without
    // texts. Above that, the texts decide: three texts still make a choice at 3 or 4 steps, but at
    // 5 steps, or with no texts at all, the row is a slider.
    const struct { std::shared_ptr<juce::AudioProcessorParameter> parameter; ParameterDisplayComponent::RowKind kind; } cases[] = {
        { std::make_shared<BooleanOfTwoSteps> ("b", "Boolean of two steps", false), ParameterDisplayComponent::booleanRow },
        { std::make_shared<ChoiceLikeParameter> ("Two steps with texts", two, 2), ParameterDisplayComponent::switchRow },
        { std::make_shared<ChoiceLikeParameter> ("Two steps without texts", juce::StringArray(), 2), ParameterDisplayComponent::switchRow },
        { std::make_shared<ChoiceLikeParameter> ("Three steps, three texts", three, 3), ParameterDisplayComponent::choiceRow },
        { std::make_shared<ChoiceLikeParameter> ("Four steps, three texts", three, 4), ParameterDisplayComponent::choiceRow },
        { std::make_shared<ChoiceLikeParameter> ("Five steps, three texts", three, 5), ParameterDisplayComponent::sliderRow },
        { std::make_shared<ChoiceLikeParameter> ("Three steps, no texts", juce::StringArray(), 3), ParameterDisplayComponent::sliderRow },
        { std::make_shared<juce::AudioParameterFloat> ("f", "Continuous", 0.0f, 1.0f, 0.5f), ParameterDisplayComponent::sliderRow },
        { std::make_shared<juce::AudioParameterInt> ("i", "Integer", 0, 4, 0), ParameterDisplayComponent::sliderRow },
    };

    for (auto& c : cases)
        EXPECT_EQ (ParameterDisplayComponent::rowKindFor (*c.parameter), c.kind) << c.parameter->getName (60);

    // One step (or none) is continuous, never a division by zero.
    const struct { int steps; double interval; } intervals[] = {
        { juce::AudioProcessor::getDefaultNumParameterSteps(), 0.0 }, { 1, 0.0 }, { 0, 0.0 }, { 2, 1.0 }, { 5, 0.25 },
    };

    // From two steps up the interval is 1 / (steps - 1): 2 steps give 1 / 1 = 1.0 and 5 steps give
    // 1 / 4 = 0.25. Both are exact as doubles, so plain equality will do.
    for (auto& i : intervals)
        EXPECT_EQ (SliderParameterComponent::intervalForSteps (i.steps), i.interval) << i.steps;
}

//==============================================================================
class ParameterEditorTest : public PluginHostFixture
{
protected:
    // Puts a "Param Tester" in the chain of track 0 and mirrors it into the project, so each test
    // starts with a plug-in that both the graph and the project tree know. A failed assertion in
    // here keeps the test body from running, but TearDown still runs, possibly with the node and
    // the editor null.
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs a display";

        mediator->getProjectTracks().addTrackEditor (0);
        chain = mediator->getProjectTracks().getTrackGraph (0);
        // The new chain gets its two ends while messages are pumped; the plug-in is added only
        // after they are there.
        MessagePump::until ([this] { return chain->audioTrack.getNumNodes() >= 2; });
        node = add (*chain, testPlugin ("Param Tester"));
        ASSERT_NE (node, nullptr);
        mirror();
    }

    // The editor was built on the node, so it goes first; the reference to the node is then
    // dropped before the base fixture takes down the project it belongs to.
    void TearDown() override
    {
        editor = nullptr;
        node = nullptr;
        PluginHostFixture::TearDown();
    }

    // Copies the chain of track 0 into the project's tree. The lookups by curve ID read that tree,
    // so a test that adds a plug-in after SetUp calls this again before it asks for the plug-in's
    // block or builds a table.
    void mirror() { PluginBlockNodes::mirrorGraph (mediator->getTrackTree (0), *chain); }

    // The parameter index -1 asks for the plug-in's block as a whole instead of one of its
    // parameters; the block's children are the parameters.
    juce::ValueTree blockTree (const juce::AudioProcessorGraph::Node& n) const
    {
        return mediator->getTreeForCurveID ({ {}, 0, (int) n.nodeID.uid, -1 });
    }

    // Finds the parameter by its stored index, not by its position among the children. When none
    // matches, the tree is invalid and its properties read as empty.
    juce::ValueTree parameterTree (int index) const { return blockTree (*node).getChildWithProperty (IDs::parameterID, index); }

    // Builds the editor straight on the node and its block, without a plug-in window around it.
    // The fixture owns it, and row() may be used only after this call. A second call destroys the
    // first editor and with it every row pointer taken from it.
    ParameterAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<ParameterAudioProcessorEditor> (node.get(), blockTree (*node));
        return *editor;
    }

    /** The row of the parameter with that index (rows follow the processor's order). */
    ParameterDisplayComponent* row (int parameterIndex) { return editor->getPanel().rows[parameterIndex]; }

    // The two curve flags as "editable/visible", where 2 is on and 1 is off: "2/2" is a curve that
    // shows, "2/1" a curve kept but hidden, "1/1" no curve and the eye off.
    juce::String flags (int parameterIndex) const
    {
        const auto p = parameterTree (parameterIndex);
        return p[IDs::PluginParamIsEditableByCurve].toString() + "/" + p[IDs::PluginParamCurveIsVisible].toString();
    }

    // The curve of one of the tester's parameters, null when it has none. The name in the ID is
    // left empty: track, node and parameter index are enough to find a curve.
    ParamEnvelopeEditor* curveOf (int parameterIndex) const
    {
        return mediator->findParamEnvelopeEditor ({ {}, 0, (int) node->nodeID.uid, parameterIndex });
    }

    // Borrowed from the project's tracks, while the node below is a counted reference that stays
    // valid after the chain has let the node go.
    AudioTrackGraph* chain = nullptr;
    juce::AudioProcessorGraph::Node::Ptr node;
    std::unique_ptr<ParameterAudioProcessorEditor> editor;
};

TEST_F (ParameterEditorTest, RowsAndPanelSizes)
{
    auto& e = openEditor();
    auto& rows = e.getPanel().rows;

    // Five automatable parameters, in the processor's order, "Hidden" left out.
    ASSERT_EQ (rows.size(), 5);
    // The index of a row is also the index of its parameter in the processor, which the other
    // tests rely on: 3 is "Steps" and 4 is "Level".
    const ParameterDisplayComponent::RowKind kinds[] = { ParameterDisplayComponent::booleanRow, ParameterDisplayComponent::switchRow,
                                                         ParameterDisplayComponent::choiceRow, ParameterDisplayComponent::sliderRow,
                                                         ParameterDisplayComponent::sliderRow };

    for (int i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i]->getRowKind(), kinds[i]) << i;
        EXPECT_EQ (rows[i]->getY(), 40 * i) << "no gaps";
        EXPECT_EQ (rows[i]->getCurveToggles() == nullptr, i == 0) << "every row but the boolean one has curve toggles";
    }

    // Five rows of 40 make 200, which lies between the least panel height of 125 and the greatest
    // editor height of 400, so panel and editor are equally high. The width has room for the
    // scroll bar even though nothing scrolls here.
    EXPECT_EQ (e.getPanel().getHeight(), 200);
    EXPECT_EQ (e.getHeight(), 200);
    EXPECT_EQ (e.getWidth(), 500 + e.getViewport().getScrollBarThickness());

    // Many parameters scroll in an editor 400 high; a few leave a panel 125 high.
    for (const auto& [count, panelHeight, editorHeight] : { std::tuple { 11, 440, 400 }, std::tuple { 2, 125, 125 }, std::tuple { 0, 125, 125 } })
    {
        // The callback processes nothing, as only the number of parameters matters for the sizes.
        auto plugin = std::make_unique<testplugins::TestPlugin> ("Many", [] (juce::AudioBuffer<float>&, double&, double) {});

        for (int i = 0; i < count; ++i)
            plugin->addPlainParameter (new juce::AudioParameterFloat ("p" + juce::String (i), "P" + juce::String (i), 0.0f, 1.0f, 0.0f));

        // Declared before the node and the editor, so that it is destroyed after both of them. The
        // editor gets an invalid tree, which shows that the layout needs no project behind it.
        juce::AudioProcessorGraph graph;
        auto many = graph.addNode (std::move (plugin));
        ParameterAudioProcessorEditor manyEditor (many.get(), {});
        // 11 rows need 11 * 40 = 440, which the panel takes in full while the editor stops at 400.
        // 2 rows need only 80 and none need 0, so both heights rise to 125.
        EXPECT_EQ (manyEditor.getPanel().getHeight(), panelHeight) << count;
        EXPECT_EQ (manyEditor.getHeight(), editorHeight) << count;

        // A plug-in without parameters (the reverb) says so instead of leaving a blank window.
        const auto& note = manyEditor.getPanel().emptyNote;
        EXPECT_EQ (note.isVisible(), count == 0) << count;

        if (count == 0)
        {
            // Lays the panel out now, so that the text is measured against the width the note
            // really gets.
            manyEditor.getPanel().resized();
            EXPECT_TRUE (note.getText().isNotEmpty());
            // Without this lower bound, a text measured as next to nothing would pass the check of
            // the width below.
            EXPECT_GE (note.getFont().getStringWidth (note.getText()), 100);
            EXPECT_LE (note.getFont().getStringWidth (note.getText()), note.getWidth()) << "read whole";
        }
    }
}

TEST_F (ParameterEditorTest, ControlsFollowTheParameterOnAPollingSchedule)
{
    openEditor();
    // The control inside the row is also the listener on the parameter, so the test can call its
    // poll() directly in place of a timer.
    auto* level = dynamic_cast<SliderParameterComponent*> (row (4)->getParameterPart());
    ASSERT_NE (level, nullptr);
    auto& parameter = *node->getProcessor()->getParameters()[4];

    // The test drives the ticks itself: nothing pumps the message loop here.
    EXPECT_EQ (level->getPollingInterval(), MyParameterListener::firstInterval);
    EXPECT_DOUBLE_EQ (level->getSlider().getValue(), 0.25);

    // A quiet row slows down by 10 ms a tick; a change from another thread
    // reaches the control on the next tick, which then polls every 20 ms.
    level->poll();
    // The first interval of 100 plus one quiet tick of 10.
    EXPECT_EQ (level->getPollingInterval(), 110);

    // The join makes sure that the change has been announced in full before the flag is read, and
    // that nothing runs beside the checks that follow.
    std::thread ([&] { parameter.setValueNotifyingHost (0.75f); }).join();
    EXPECT_TRUE (level->hasPendingChange());
    EXPECT_DOUBLE_EQ (level->getSlider().getValue(), 0.25) << "nothing moves in the listener";
    level->poll();
    EXPECT_DOUBLE_EQ (level->getSlider().getValue(), 0.75);
    EXPECT_EQ (level->getValueLabel().getText(), parameter.getCurrentValueAsText());
    EXPECT_EQ (level->getPollingInterval(), 20);

    // From 20 ms, 23 quiet ticks of 10 ms lead to exactly 250. The tick after them shows that 250
    // is the upper limit and not just a value passed on the way.
    for (int tick = 0; tick < 23; ++tick)
        level->poll();

    EXPECT_EQ (level->getPollingInterval(), 250);
    level->poll();
    EXPECT_EQ (level->getPollingInterval(), 250);

    // The other controls, and the way back from control to parameter.
    auto* power = dynamic_cast<BooleanParameterComponent*> (row (0)->getParameterPart());
    auto* mode = dynamic_cast<SwitchParameterComponent*> (row (1)->getParameterPart());
    auto* shape = dynamic_cast<ChoiceParameterComponent*> (row (2)->getParameterPart());
    ASSERT_TRUE (power != nullptr && mode != nullptr && shape != nullptr);
    auto& parameters = node->getProcessor()->getParameters();

    EXPECT_EQ (mode->getButton (0).getButtonText(), "Off");
    EXPECT_EQ (mode->getButton (1).getButtonText(), "On");

    // Each value differs from what the control shows, and none of the controls moves until its
    // part is polled below.
    parameters[0]->setValueNotifyingHost (0.5f);
    parameters[1]->setValueNotifyingHost (1.0f);
    parameters[2]->setValueNotifyingHost (1.0f);

    for (MyParameterListener* part : std::initializer_list<MyParameterListener*> { power, mode, shape })
        part->poll();

    EXPECT_TRUE (power->getButton().getToggleState()) << "a boolean at 0.5 is on";
    EXPECT_TRUE (mode->getButton (1).getToggleState());
    EXPECT_EQ (shape->getBox().getText(), "Square");

    // This click pumps the message loop, so the polling may run by itself from here on; the checks
    // of the intervals had to come before it. The second button was on, so the first one really
    // changes state and the click does not wait in vain.
    click (mode->getButton (0));
    EXPECT_EQ (parameters[1]->getValue(), 0.0f);
    // The synchronous notification runs the slider's listener inside this call, so the parameter
    // can be checked right after it. The way from control to parameter needs no poll.
    level->getSlider().setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.5f);
}

TEST_F (ParameterEditorTest, CurveTogglesSwitchTheParametersOwnCurve)
{
    openEditor();

    // Slider, switch and choice rows: a linear curve for the slider, steps for
    // the others; on writes 2/2 and makes the curve, off writes 1/1 and removes it.
    const struct { int parameter; int interpolation; const char* name; } cases[] = {
        { 4, 1, "Param Tester Level" }, { 1, 0, "Param Tester Mode" }, { 2, 0, "Param Tester Shape" },
    };

    for (auto& c : cases)
    {
        auto* toggles = row (c.parameter)->getCurveToggles();
        ASSERT_NE (toggles, nullptr) << c.name;

        click (toggles->editable);
        EXPECT_EQ (flags (c.parameter), "2/2") << c.name;
        // An assertion and not an expectation, because the lines below dereference the curve.
        ASSERT_NE (curveOf (c.parameter), nullptr) << c.name;
        // The click gave only the row, so the curve's name is put together by the program: the
        // plug-in's name, then the parameter's.
        EXPECT_EQ (curveOf (c.parameter)->getCurveID().name, c.name);
        EXPECT_EQ (curveOf (c.parameter)->getEnvelope().getInterpolation(), c.interpolation) << c.name;
        EXPECT_TRUE (toggles->visible.getToggleState()) << c.name;

        // The eye hides the curve and keeps it.
        click (toggles->visible);
        EXPECT_EQ (flags (c.parameter), "2/1") << c.name;
        EXPECT_FALSE (curveOf (c.parameter)->isVisible());

        // Switched off while the curve is hidden, at "2/1". Both flags end at 1, so the next round
        // and the check after the loop start without a curve.
        click (toggles->editable);
        EXPECT_EQ (flags (c.parameter), "1/1") << c.name;
        EXPECT_EQ (curveOf (c.parameter), nullptr) << c.name;
        EXPECT_FALSE (toggles->visible.getToggleState()) << c.name;
    }

    // Without a curve, the eye writes only its own flag.
    auto* level = row (4)->getCurveToggles();
    // The loop left "Level" at "1/1", so only the second flag moves.
    click (level->visible);
    EXPECT_EQ (flags (4), "1/2");
    EXPECT_EQ (curveOf (4), nullptr);

    // Flags written elsewhere show on the toggles, without acting.
    parameterTree (4).setProperty (IDs::PluginParamIsEditableByCurve, 2, nullptr);
    // Both values are the opposite of the "1/2" just written, so each toggle has to change to
    // pass.
    parameterTree (4).setProperty (IDs::PluginParamCurveIsVisible, 1, nullptr);
    // Brings the toggles in line with the tree. If this counted as a click, the editable toggle
    // would make a curve, which the last check rules out.
    editor->updateCurveToggles();
    EXPECT_TRUE (level->editable.getToggleState());
    EXPECT_FALSE (level->visible.getToggleState());
    EXPECT_TRUE (level->rememberedEditable);
    EXPECT_EQ (curveOf (4), nullptr) << "showing flags makes no curve";
}

TEST_F (ParameterEditorTest, DebugLogTakesEventsFromAnyThreadAndKeepsItsLength)
{
    PluginDebugWindow log (*node->getProcessor());
    auto& parameters = node->getProcessor()->getParameters();
    EXPECT_EQ (log.getLog(), juce::StringArray ({ "Parameter debug log started" }));

    // Parameters may change on other threads, such as the audio thread. The listener only queues
    // the events, and after the join all three are waiting for takeEvents() on this thread.
    std::thread ([&]
    {
        parameters[4]->beginChangeGesture();
        parameters[4]->setValueNotifyingHost (0.5f);
        parameters[4]->endChangeGesture();
    }).join();

    EXPECT_EQ (log.getLog().size(), 1) << "lines are written on the message thread";
    log.takeEvents();
    // A line names the parameter and its index. A change also gives the parameter's own text for
    // the value, then the plain value with four decimals.
    EXPECT_EQ (log.getLog()[1], "gesture \"Level\" [4]: start");
    EXPECT_EQ (log.getLog()[2], "parameter change \"Level\" [4]: \"" + parameters[4]->getText (0.5f, 1024) + "\" (0.5000)");
    EXPECT_EQ (log.getLog()[3], "gesture \"Level\" [4]: end");

    // Past 400 lines the oldest go, down to 300, before new ones come.
    for (int i = 0; i < 400; ++i)
        parameters[3]->setValueNotifyingHost ((float) (i % 5) / 4.0f);

    log.takeEvents();
    // The length is checked before the new lines are added, not after. The log held 4 lines at
    // that moment, under the limit, so all 400 stay: 4 + 400 = 404.
    EXPECT_EQ (log.getLog().size(), 404);
    // Now the log is past 400 when the events are taken. It is first cut to 300 and then gets the
    // one new line, which makes 301 with the newest at index 300.
    parameters[3]->setValueNotifyingHost (0.0f);
    log.takeEvents();
    EXPECT_EQ (log.getLog().size(), 301);
    EXPECT_TRUE (log.getLog()[300].startsWith ("parameter change \"Steps\" [3]"));
}

TEST_F (ParameterEditorTest, DebugLogSpeaksTheInterfaceLanguage)
{
    const juce::File languages (juce::String (QUILLTONE_SOURCE_DIR) + "/data/Languages");
    // The mappings must be set before the log is made, as its constructor already writes the first
    // line. LocalisedStrings takes ownership of the object and deletes it when other mappings
    // replace it.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (languages.getChildFile ("fr.txt"), true));

    PluginDebugWindow log (*node->getProcessor());
    auto& parameters = node->getProcessor()->getParameters();
    parameters[4]->beginChangeGesture();
    parameters[4]->endChangeGesture();

    // More events than the queue holds before the log takes them: the rest are counted.
    for (int i = 0; i < 4100; ++i)
        parameters[3]->setValueNotifyingHost ((float) (i % 5) / 4.0f);

    log.takeEvents();
    // The mappings are global to the process, so they are taken back before the checks, and later
    // tests see the untranslated texts again.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    const auto lines = log.getLog();
    // A juce::String made from a plain literal must be ASCII, so the lines compared whole go
    // through fromUTF8 where they have accents.
    EXPECT_EQ (lines[0], juce::String::fromUTF8 ("Journal de débogage des paramètres démarré"));
    EXPECT_EQ (lines[1], juce::String::fromUTF8 ("geste \"Level\" [4]: début"));
    EXPECT_EQ (lines[2], "geste \"Level\" [4]: fin");
    EXPECT_TRUE (lines[3].startsWith ("changement de paramètre \"Steps\" [3]")) << lines[3];
    // The two gesture events and the 4100 changes make 4102. The queue holds 4095 of them, so 7
    // are counted instead of shown. The earliest events are the ones kept, which is why the
    // gesture still stands at the top.
    EXPECT_EQ (lines[lines.size() - 1], juce::String::fromUTF8 ("(7 événements non affichés)"));
}

TEST_F (ParameterEditorTest, CurveTableRowsAddressTheirOwnPlugin)
{
    // A second plug-in of the same type on the same track: names and parameter indices are equal,
    // so only the node ID tells the two apart.
    auto second = add (*chain, testPlugin ("Param Tester"));
    ASSERT_NE (second, nullptr);
    mirror();

    // A project without plug-ins of its own has no rows: the table says how to get some.
    TableParamPluginComponent empty (juce::ValueTree ("Tracks"));
    EXPECT_EQ (empty.getNumRows(), 0);
    EXPECT_TRUE (empty.getEmptyText().contains ("Plugin Tracks")) << empty.getEmptyText();

    TableParamPluginComponent table (mediator->getTracksTree());
    // Two testers with five automatable parameters each. The chain's ends are in the graph too but
    // add no rows.
    ASSERT_EQ (table.getNumRows(), 10) << "the chain's ends have no rows";
    EXPECT_TRUE (table.getEmptyText().isEmpty());

    for (int column = 1; column <= 5; ++column)
        EXPECT_EQ (table.getTable().getHeader().getColumnName (column),
                   juce::StringArray ({ "TrackNumber", "PluginType", "PluginParamName", "PluginParamIsEditableByCurve",
                                        "PluginParamCurveIsVisible" })[column - 1]);

    // Tracks are counted from 1, as in the tracks window.
    EXPECT_EQ (table.getCellText (0, TableParamPluginComponent::trackColumn),
               juce::String ((int) table.getRows().getChild (0)[IDs::TrackNumber] + 1));
    EXPECT_EQ (table.getCellText (0, TableParamPluginComponent::typeColumn),
               table.getRows().getChild (0)[IDs::PluginType].toString());

    // The second plug-in's "Level" row switches the second plug-in's curve.
    int levelOfSecond = -1;

    // Searched by node ID and name, so that the test does not depend on the order of the rows. The
    // name alone would match both plug-ins.
    for (int i = 0; i < table.getNumRows(); ++i)
        if ((int) table.getRows().getChild (i)[IDs::NodeUniqueID] == (int) second->nodeID.uid
            && table.getRows().getChild (i)[IDs::PluginParamName].toString() == "Level")
            levelOfSecond = i;

    ASSERT_GE (levelOfSecond, 0);
    // Does what choosing "on" in the editable column does: 2 is on and 1 is off, as in the
    // project's flags.
    table.curveFlagChanged (levelOfSecond, TableParamPluginComponent::editableColumn, 2);

    const PluginParamCurveID secondLevel { {}, 0, (int) second->nodeID.uid, 4 };
    ASSERT_NE (mediator->findParamEnvelopeEditor (secondLevel), nullptr);
    EXPECT_EQ (mediator->findParamEnvelopeEditor (secondLevel)->getCurveID().name, "Param Tester Level");
    EXPECT_EQ (curveOf (4), nullptr) << "the first plug-in's curve";
    EXPECT_EQ (flags (4), "1/1");
    EXPECT_EQ (table.getRows().getChild (levelOfSecond)[IDs::PluginParamCurveIsVisible].toString(), "2") << "switching on shows";

    // Column 5 alone, then off again.
    table.curveFlagChanged (levelOfSecond, TableParamPluginComponent::visibleColumn, 1);
    // Switching off the visible column hides the curve but keeps it; the editable column below is
    // what removes it.
    EXPECT_FALSE (mediator->findParamEnvelopeEditor (secondLevel)->isVisible());
    table.curveFlagChanged (levelOfSecond, TableParamPluginComponent::editableColumn, 1);
    EXPECT_EQ (mediator->findParamEnvelopeEditor (secondLevel), nullptr);

    // A missing row, or one whose plug-in went, changes nothing.
    const int curvesBefore = mediator->getParamEnvelopeEditors().getItems().size();
    table.curveFlagChanged (999, TableParamPluginComponent::editableColumn, 2);
    // The project is not mirrored again after this, so the row is still in the table while its
    // plug-in has left the chain.
    chain->removeNode (second->nodeID);
    table.curveFlagChanged (levelOfSecond, TableParamPluginComponent::editableColumn, 2);
    EXPECT_EQ (mediator->getParamEnvelopeEditors().getItems().size(), curvesBefore);
}

TEST_F (ParameterEditorTest, CurveTableListsTheShippedGainAndPanWhoseWindowsOfferCurves)
{
    // A track whose chain starts, as every new one does, with the shipped gain and pan.
    ASSERT_TRUE (chaintest::installCompiledPlugins (QltAssetManager::getCompiledPluginsDirectory()))
        << "the VST3 plug-ins built with the program, in " << QUILLTONE_TEST_PLUGIN_DIR;
    // The new chain loads the shipped plug-ins, so they have to be installed before this track is
    // added.
    mediator->getProjectTracks().addTrackEditor (1);
    auto* second = mediator->getProjectTracks().getTrackGraph (1);
    // Four nodes are the two ends with the gain and the pan between them. The long wait leaves
    // time for loading real plug-ins.
    ASSERT_TRUE (MessagePump::until ([&] { return second->audioTrack.getNumNodes() == 4; }, 10000));
    PluginBlockNodes::mirrorGraph (mediator->getTrackTree (1), *second);

    TableParamPluginComponent table (mediator->getTracksTree());
    // Counts the rows for each type of plug-in on the second track only, where TrackNumber is 1,
    // so the tester on the first track stays out.
    std::map<juce::String, int> rowsOf;

    for (const auto& row : table.getRows())
        if ((int) row[IDs::TrackNumber] == 1)
            ++rowsOf[row[IDs::PluginType].toString()];

    // Index 0 is the chain's first end, so the plug-ins start at 1.
    const auto gain = second->getNodesInChainOrder()[1], pan = second->getNodesInChainOrder()[2];
    EXPECT_EQ (rowsOf["Quilltone Gain"], InternalPlugin::parametersOf (*gain->getProcessor()).size());
    EXPECT_EQ (rowsOf["Quilltone Pan"], InternalPlugin::parametersOf (*pan->getProcessor()).size());
    // Without this, two counts of zero would agree and the test would go on to a first row that
    // does not exist.
    ASSERT_GT (rowsOf["Quilltone Pan"], 0);

    // A curve switched on in the pan's window shows in its row; the row switches it off.
    ParameterAudioProcessorEditor panEditor (pan.get(), blockTree (*pan));
    auto& toggles = *panEditor.getPanel().rows[0]->getCurveToggles();
    // The table was built before this click, so the flag found in its row below shows that the
    // rows follow the project without being rebuilt.
    click (toggles.editable);
    const PluginParamCurveID panCurve { {}, 1, (int) pan->nodeID.uid, 0 };
    ASSERT_NE (mediator->findParamEnvelopeEditor (panCurve), nullptr);

    int row = -1;

    for (int i = 0; i < table.getNumRows(); ++i)
        if ((int) table.getRows().getChild (i)[IDs::NodeUniqueID] == (int) pan->nodeID.uid
            && (int) table.getRows().getChild (i)[IDs::parameterID] == 0)
            row = i;

    ASSERT_GE (row, 0);
    EXPECT_EQ (table.getRows().getChild (row)[IDs::PluginParamIsEditableByCurve].toString(), "2");
    table.curveFlagChanged (row, TableParamPluginComponent::editableColumn, 1);
    EXPECT_EQ (mediator->findParamEnvelopeEditor (panCurve), nullptr);
}

TEST_F (ParameterEditorTest, AHostedLadspaPluginsParametersAreSlidersThatACurveDrives)
{
    juce::LADSPAPluginFormat ladspa;
    juce::OwnedArray<juce::PluginDescription> found;
    // When the file is missing, nothing is found and the test is skipped below.
    ladspa.findAllTypesForFile (found, "/usr/lib/ladspa/amp.so");
    const juce::PluginDescription* stereoAmp = nullptr;

    // The chosen description is still owned by the array, so the array has to outlive its use.
    for (auto* d : found)
        if (d->name.containsIgnoreCase ("stereo"))
            stereoAmp = d;

    if (stereoAmp == nullptr)
        GTEST_SKIP() << "the LADSPA amp plug-ins are not installed";

    // The tester makes way for a chain of a tone followed by the amplifier, so that what is
    // rendered depends on the amplifier's gain.
    chain->removeNode (node->nodeID);
    add (*chain, testPlugin ("Tone"));
    auto amp = add (*chain, *stereoAmp);
    ASSERT_NE (amp, nullptr);
    mirror();

    ParameterAudioProcessorEditor ampEditor (amp.get(), blockTree (*amp));
    ASSERT_GE (ampEditor.getPanel().rows.size(), 1);

    for (auto* r : ampEditor.getPanel().rows)
        EXPECT_EQ (r->getRowKind(), ParameterDisplayComponent::sliderRow);

    auto& gain = *amp->getProcessor()->getParameters()[0];
    // Rendered before there is any curve: with sound shown to come through on both sides, the
    // silence further down can only come from the curve.
    const auto loud = renderPeaks();
    EXPECT_GT (loud.left, 0.1f);
    EXPECT_GT (loud.right, 0.1f);

    // A curve made at gain 0, then the gain set back by hand: the render
    // follows the curve.
    gain.setValueNotifyingHost (0.0f);
    click (ampEditor.getPanel().rows[0]->getCurveToggles()->editable);
    ASSERT_EQ (mediator->getParamEnvelopeEditors().getItems().size(), 1);
    gain.setValueNotifyingHost (1.0f);
    // At the gain of 1 set by hand the render would be heard. Silence shows that the curve's 0
    // wins, and the check below that it is also written back to the parameter.
    EXPECT_TRUE (bothChannelsNear (renderPeaks(), 0.0f, 0.001f));
    EXPECT_EQ (gain.getValue(), 0.0f);
}

TEST_F (ParameterEditorTest, PictureOfTheGenericEditorAndTheProgramsWindow)
{
    auto* generic = chain->getOrCreateWindowFor (node.get(), PluginWindow::Generic);
    ASSERT_NE (generic, nullptr);
    auto* parameters = dynamic_cast<ParameterAudioProcessorEditor*> (generic->getContentComponent());
    ASSERT_NE (parameters, nullptr);

    editor = nullptr;
    auto* level = parameters->getPanel().rows[4]->getCurveToggles();
    click (level->editable);
    EXPECT_EQ (flags (4), "2/2");

    // Each kind of window is separate, so this one opens beside the generic editor of the same
    // node.
    auto* programs = chain->getOrCreateWindowFor (node.get(), PluginWindow::Programs);
    ASSERT_NE (programs, nullptr);
    auto* programsEditor = dynamic_cast<PluginWindow::ProgramAudioProcessorEditor*> (programs->getContentComponent());
    ASSERT_NE (programsEditor, nullptr);
    // Editor and content are equally high, so the whole list of programs shows without scrolling.
    EXPECT_EQ (programsEditor->getHeight(), 75);
    EXPECT_EQ (programsEditor->getPanel().getTotalContentHeight(), 75);

    // Delivers the messages still waiting, so that the pictures include what they change.
    MessagePump::deliverPosted();
    writePng (*generic, "generic-editor.png");
    writePng (*programs, "programs-window.png");
}

//==============================================================================
class PluginWindowPlacesTest : public ParameterEditorTest
{
};

TEST_F (PluginWindowPlacesTest, StoredPlacesOffTheScreenComeBackOnIt)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // One place far beyond the lower right, one beyond the left edge and one that a usual screen
    // can hold.
    for (const auto& place : { juce::Point<int> (50000, 50000), juce::Point<int> (-4000, 20), juce::Point<int> (30, 40) })
    {
        // A node keeps the last place of its window in its properties, separately for each kind of
        // window; these are the ones the debug window reads when it opens.
        node->properties.set ("uiLastX_Debug", place.x);
        node->properties.set ("uiLastY_Debug", place.y);
        auto* window = chain->getOrCreateWindowFor (node.get(), PluginWindow::Debug);
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (area.contains (window->getBounds())) << place.toString() << " -> " << window->getBounds().toString();
        EXPECT_NE (dynamic_cast<PluginDebugWindow*> (window->getContentComponent()), nullptr);

        // True only when the whole window fits at the stored place. On a very small screen even
        // the last place may have to move, and then only the check that it lies on the screen
        // applies.
        if (area.contains (juce::Rectangle<int> (place.x, place.y, window->getWidth(), window->getHeight())))
        {
            EXPECT_EQ (window->getPosition(), place) << "a place on the screen is kept";
        }

        // The window must go before the next round, as an open one would be returned again without
        // reading the new place.
        window->closeButtonPressed();
    }
}

TEST_F (PluginWindowPlacesTest, ANormalWindowWithoutAnEditorOfItsOwnFollowsTheFlags)
{
    // The window the project model refreshes lives in the plug-in tracks window.
    mediator->getProjectTracks().removeTrackEditor (0);
    MixTableWindow::Ptr tracks = new MixTableWindow (formats, devices);
    tracks->setUsingNativeTitleBar (true);
    // The application only borrows the window, while the pointer above keeps it alive. This has to
    // be set before the plug-in is added and the flags change, since the project model finds the
    // window through it.
    TestApplication::get().mixTableWindow = tracks.get();

    auto& trackChain = *tracks->getTrackGraph (0);
    MessagePump::until ([&] { return trackChain.audioTrack.getNumNodes() >= 2; });
    auto tester = add (trackChain, testPlugin ("Param Tester"));
    // The program does the mirroring by itself here, so the test waits for the parameter to appear
    // in the project and does not call mirrorGraph.
    MessagePump::until ([&] { return mediator->getTreeForCurveID ({ {}, 0, (int) tester->nodeID.uid, 4 }).isValid(); });

    auto* normal = trackChain.getOrCreateWindowFor (tester.get(), PluginWindow::Normal);
    ASSERT_NE (normal, nullptr);
    // The tester has no editor of its own, so its normal window falls back to the program's
    // parameter editor.
    auto* parameters = dynamic_cast<ParameterAudioProcessorEditor*> (normal->getContentComponent());
    ASSERT_NE (parameters, nullptr);
    auto* level = parameters->getPanel().rows[4]->getCurveToggles();
    EXPECT_FALSE (level->editable.getToggleState());

    // The state is set in the project model, not on the toggles, and they follow within the call.
    // The name does not matter here either: the parameter is found by track, node and index.
    mediator->setParamCurveState ({ "x", 0, (int) tester->nodeID.uid, 4 }, true, true, 1, 0.5f);
    EXPECT_TRUE (level->editable.getToggleState());
    EXPECT_TRUE (level->visible.getToggleState());

    mediator->setParamCurveState ({ "", 0, (int) tester->nodeID.uid, 4 }, true, false, 1, 0.5f);
    EXPECT_FALSE (level->visible.getToggleState());

    // Cleared before the window is released, so that the application never holds a pointer to a
    // deleted window.
    TestApplication::get().mixTableWindow = nullptr;
    tracks = nullptr;
}

TEST_F (PluginWindowPlacesTest, TheChooserHasOneOwnerAndListsTwoTracks)
{
    mediator->getProjectTracks().addTrackEditor (1);
    auto* other = mediator->getProjectTracks().getTrackGraph (1);
    MessagePump::until ([&] { return other->audioTrack.getNumNodes() >= 2; });
    add (*other, testPlugin ("Halve"));
    add (*other, testPlugin ("Param Tester"));
    PluginBlockNodes::mirrorGraph (mediator->getTrackTree (1), *other);

    ParamPluginChooser::Holder holder;
    auto& first = holder.open (mediator->getTracksTree());
    EXPECT_EQ (first.getName(), "Select plugin parameter");
    // A SafePointer turns null when its component is deleted, so it can tell that the first window
    // is gone where a plain reference could not.
    juce::Component::SafePointer<ParamPluginChooser> firstWindow (&first);

    auto& chooser = holder.open (mediator->getTracksTree());
    EXPECT_EQ (firstWindow, nullptr) << "a new chooser replaces the open one";
    // Five rows for the tester on each of the two tracks; "Halve" has no parameter to list.
    EXPECT_EQ (chooser.getTable().getNumRows(), 5 + 5);

    // A flag switched elsewhere shows in the table.
    mediator->setParamCurveState ({ "Param Tester Level", 0, (int) node->nodeID.uid, 4 }, true, true, 1, 0.25f);
    bool shown = false;

    // Matches name and node, because the tester on the other track has a "Level" of its own whose
    // flag stays off.
    for (int i = 0; i < chooser.getTable().getNumRows(); ++i)
        if (const auto r = chooser.getTable().getRows().getChild (i);
            r[IDs::PluginParamName].toString() == "Level" && (int) r[IDs::NodeUniqueID] == (int) node->nodeID.uid)
            shown = r[IDs::PluginParamIsEditableByCurve].toString() == "2";

    EXPECT_TRUE (shown);

    MessagePump::deliverPosted();
    writePng (chooser, "curve-table.png");

    // A Yes/No box opens a list whose items are as tall as the program's other menus.
    auto* cell = dynamic_cast<TableParamPluginComponent::CurveColumnCustomComponent*> (
        chooser.getTable().getTable().getCellComponent (TableParamPluginComponent::editableColumn, 0));
    ASSERT_NE (cell, nullptr);
    // The look-and-feel needs the combo box's text label to work out the menu's options; it is the
    // first child of the box.
    auto* text = dynamic_cast<juce::Label*> (cell->box.getChildComponent (0));
    ASSERT_NE (text, nullptr);
    int menuItemWidth = 0, menuItemHeight = 0;
    // The -1 means that no standard height is given, so the look-and-feel works out the height
    // from its menu font. The list may fall short of it by 2 pixels at most.
    cell->box.getLookAndFeel().getIdealPopupMenuItemSize ("Yes", false, -1, menuItemWidth, menuItemHeight);
    EXPECT_GE (cell->box.getLookAndFeel().getOptionsForComboBoxPopupMenu (cell->box, *text).getStandardItemHeight(),
               menuItemHeight - 2);

    chooser.closeButtonPressed();
    EXPECT_EQ (holder.getChooser(), nullptr);
    // Closing the holder once more, with no chooser open, must do nothing.
    holder.close();
}
