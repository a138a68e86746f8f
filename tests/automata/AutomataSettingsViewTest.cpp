/*
 * Exercises the settings panel together with the mediator and the automata launch, from typed text
 * to gestures on the time axis. A committed row or a chosen box changes a value, and the message
 * loop then carries the change to the settings tree that the mediator reads, so tests settle
 * before looking at that tree. Saving must not depend on this delay, and some tests save without
 * settling to prove it. A launch computes the sequence from the panel's settings, turns it into
 * events and adds them to the mediator as one group, or reports a single message. Messages are
 * collected in a list instead of being shown.
 */
#include "automata/AutomataEvents.h"
#include "automata/AutomataIDs.h"
#include "automata/AutomataLaunch.h"
#include "automata/AutomataSettingsText.h"
#include "automata/AutomataSettingsView.h"
#include "automata/Suite.h"

#include "../model/ModelFixture.h"
#include "ClosedStandardInput.h"

#include <climits>

namespace
{
using View = AutomataSettingsView;

/** Counts the properties set on a tree, in order. */
struct PropertyLog : juce::ValueTree::Listener
{
    // JUCE registers a listener with one particular ValueTree object, not with the data it shares.
    // The log therefore listens through its own member, which must live as long as the listening
    // does.
    explicit PropertyLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~PropertyLog() override { tree.removeListener (this); }

    // A tree calls this only when a property's value really changes, so writing an equal value
    // leaves no name here.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { names.add (id.toString()); }

    juce::ValueTree tree;
    juce::StringArray names;
};

// The order is that of the element's attributes, which lets tests check the order of keys in a
// saved file.
juce::StringArray attributeNames (const juce::XmlElement& xml)
{
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));
    return names;
}

class AutomataPanel : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        panel = std::make_unique<View>();
        panel->setSize (400, 400);
        // The application holds a plain pointer, so the panel stays owned by the fixture and must
        // be unregistered before it is destroyed.
        TestApplication::get().automataSettingsView = panel.get();

        // Title and text are joined with a colon and a blank; tests that compare whole messages
        // depend on this form.
        mediator->showMessage = [this] (const juce::String& title, const juce::String& text) {
            messages.add (title + ": " + text);
        };

        // Defaults are set and delivered here so that no test sees notifications left over from
        // the set-up.
        panel->setSettings (AutomataSettingsData {});
        settle();
    }

    void TearDown() override
    {
        // The pointer is cleared before the panel goes, so the application never holds one to a
        // destroyed panel.
        TestApplication::get().automataSettingsView = nullptr;
        panel.reset();
        ModelFixture::TearDown();
    }

    /** Lets the asynchronous mirror and combo-box notifications arrive. Each
        round delivers what was posted before it, among which what the round
        before delivered posted in turn: Return reaches a row as a posted
        command, a committed row or a chosen box changes a value, and a value
        tells the panel through the message loop. */
    static void settle()
    {
        for (int round = 0; round < 3; ++round)
            MessagePump::deliverPosted();
    }

    /** Return commits through the message loop, as it does for a user. */
    void typeAndPressReturn (View::Setting setting, const juce::String& text)
    {
        auto* editor = panel->getEditor (setting);
        editor->setText (text);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        settle();
    }

    juce::File file (const juce::String& name) const { return scratch.getFolder ("automata").getChildFile (name); }

    std::unique_ptr<View> panel;
    juce::StringArray messages;
};
} // namespace

TEST (AutomataSettingsText, ReadsTypedNumbersByTheRulesOfEachRow)
{
    constexpr auto none = std::nullopt;
    // The strict readers give nothing when no number starts the text or the number does not fit;
    // the lenient one gives 0 or the nearest limit instead. Whole numbers stop at the first
    // character that is not a digit, so "1e39" is 1 as an integer, yet too large as a float.
    // "1e-40" is no float either, being below the smallest normal one, and ".5" has no digit
    // before the point, so it holds no whole number.
    struct Case { const char* text; std::optional<int> strictInteger; std::optional<float> strictNumber; int lenient; };
    const Case cases[] = {
        { "12abc", 12, 12.0f, 12 },
        { " -3", -3, -3.0f, -3 },
        { "abc", none, none, 0 },
        { "a5", none, none, 0 },
        { "5a", 5, 5.0f, 5 },
        { "5x", 5, 5.0f, 5 },
        { "nan", none, none, 0 },
        { "inf", none, none, 0 },
        { "-infinity", none, none, 0 },
        { "1e-40", 1, none, 1 },
        { "1e39", 1, none, 1 },
        { "2147483648", none, 2147483648.0f, INT_MAX },
        { "-2147483649", none, -2147483649.0f, INT_MIN },
        { "99999999999999999999", none, 1e20f, INT_MAX },
        { ".5", none, 0.5f, 0 },
        { "+7", 7, 7.0f, 7 },
        { "+-7", none, none, 0 },
        { "", none, none, 0 },
        { "0.", 0, 0.0f, 0 },
        { " 60.5e0 ", 60, 60.5f, 60 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        EXPECT_EQ (AutomataSettingsText::strictInteger (c.text), c.strictInteger);
        EXPECT_EQ (AutomataSettingsText::strictNumber (c.text), c.strictNumber);
        EXPECT_EQ (AutomataSettingsText::lenientInteger (c.text), c.lenient);
    }
}

TEST_F (AutomataPanel, RowsCommitOnReturnAndStrictRowsKeepTheirValueOnBadText)
{
    // Typing alone commits nothing.
    panel->getEditor (View::choosenLine)->setText ("7");
    // Delivering what is posted shows that the old value stands because Return is missing, not
    // because a commit is still on its way.
    settle();
    EXPECT_EQ (panel->getChoosenLine(), 1);
    panel->getEditor (View::choosenLine)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (panel->getChoosenLine(), 7);

    // The cases run in order on one panel, so a refused text expects what an earlier case left:
    // "letters" keeps the -3 typed just before. The mark belongs to strict rows; a lenient row
    // such as the number of elements takes "a5" as 0 and stays unmarked.
    struct Case { View::Setting setting; const char* text; juce::var expected; bool marked; };
    const Case cases[] = {
        { View::valueConstraint, "12 then letters", 12, false },
        { View::valueConstraint, " -3", -3, false },
        { View::valueConstraint, "letters", -3, true },
        { View::valueConstraint, "2147483648", -3, true },
        { View::columnConstraint, "4", 4, false },
        { View::startingNoteMidics, "nan", 60.0, true },
        { View::startingNoteMidics, "inf", 60.0, true },
        { View::startingNoteMidics, "1e-40", 60.0, true },
        { View::startingNoteMidics, "61.5", 61.5, false },
        { View::eventDuration, "5x", 5.0, false },
        { View::howManyElements, "a5", 0, false },
        { View::howManyElements, "5a", 5, false },
        { View::howManyElements, "2147483648", INT_MAX, false },
        { View::suite, "1 2 x", "1 2 x", false },
        { View::lowestPitchOutput, "20", (double) PitchLimits::lowestMidics, false },
        { View::highestPitchOutput, "120", (double) PitchLimits::highestMidics, false },
        { View::highestPitchOutput, "80.5", 80.5, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (View::getIdentifier (c.setting).toString()) + " \"" + c.text + "\"");
        typeAndPressReturn (c.setting, c.text);
        // The stored value is read rather than the text, since after a refusal the two may differ.
        const auto value = panel->getValueObject (c.setting).getValue();
        EXPECT_TRUE (value == c.expected) << value.toString();
        EXPECT_EQ (panel->getEditor (c.setting)->isMarkedInvalid(), c.marked);
    }

    // A held pitch limit shows where it was held.
    EXPECT_EQ (panel->getEditor (View::lowestPitchOutput)->getText(), "31");

    // A good text clears the mark.
    typeAndPressReturn (View::startingNoteMidics, "nan");
    typeAndPressReturn (View::startingNoteMidics, "62");
    EXPECT_FALSE (panel->getEditor (View::startingNoteMidics)->isMarkedInvalid());
    EXPECT_FLOAT_EQ (panel->getStartingNoteMidics(), 62.0f);
}

TEST_F (AutomataPanel, PitchLimitsAreHeldInValueAndText)
{
    // The text is rounded to the nearest whole number, halves going to the even one: 60.5 shows as
    // 60 and 61.5 as 62. The value keeps its fraction. A lowest pitch that is not a number becomes
    // the lower limit, and so does a highest pitch below it.
    struct Case { float lowest, highest; const char* lowText; const char* highText; float lowValue, highValue; };
    const Case cases[] = {
        { 20.0f, 120.0f, "31", "95", PitchLimits::lowestMidics, PitchLimits::highestMidics },
        { 60.5f, 61.5f, "60", "62", 60.5f, 61.5f },
        { NAN, -5.0f, "31", "31", PitchLimits::lowestMidics, PitchLimits::lowestMidics },
    };

    for (auto& c : cases)
    {
        AutomataSettingsData s;
        s.lowestPitchOutput = c.lowest;
        s.highestPitchOutput = c.highest;
        // Texts and values are read without settling, so the limits must already hold when
        // setSettings returns.
        panel->setSettings (s);
        EXPECT_EQ (panel->getEditor (View::lowestPitchOutput)->getText(), c.lowText);
        EXPECT_EQ (panel->getEditor (View::highestPitchOutput)->getText(), c.highText);
        EXPECT_FLOAT_EQ (panel->getLowestPitchOutput(), c.lowValue);
        EXPECT_FLOAT_EQ (panel->getHighestPitchOutput(), c.highValue);
    }
}

TEST_F (AutomataPanel, ChoicesShowWhatTheEngineUses)
{
    // The names are matched exactly. "Periodic", "constant" and empty texts are unknown and fall
    // to the second entry for the type and the timing, but to the first for the operation.
    struct Case { const char* op; const char* type; const char* timing; int opId, typeId, timingId; };
    const Case cases[] = {
        { "SUB", "PERIODIC", "STURMIAN", 2, 2, 2 },
        { "ADD", "FINITE", "CONSTANT", 1, 1, 1 },
        { "add", "Periodic", "constant", 1, 2, 2 },
        { "", "", "", 1, 2, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.op) + "/" + c.type + "/" + c.timing);
        AutomataSettingsData s;
        s.operationType = c.op;
        s.suiteType = c.type;
        s.timeDistributionType = c.timing;
        panel->setSettings (s);
        settle();

        EXPECT_EQ (panel->getComboBox (View::operationType)->getSelectedId(), c.opId);
        EXPECT_EQ (panel->getComboBox (View::suiteType)->getSelectedId(), c.typeId);
        EXPECT_EQ (panel->getComboBox (View::timeDistributionType)->getSelectedId(), c.timingId);
        // The panel gives back the name of the entry shown, not the unknown text it was handed:
        // "constant" comes back as "STURMIAN".
        EXPECT_EQ (panel->getSuiteType(), c.typeId == 1 ? "FINITE" : "PERIODIC");
        EXPECT_EQ (panel->getTimeDistributionType(), c.timingId == 1 ? "CONSTANT" : "STURMIAN");
        EXPECT_EQ (panel->getSettings().isSubtractive(), c.opId == 2);
    }
}

TEST_F (AutomataPanel, MirrorsExactlyTheChangedSettings)
{
    // The logs start after the set-up has settled, so the writing of the defaults is not in them.
    PropertyLog project (mediator->getAutomataSettingsTree()), own (panel->getSettingsTree());

    auto s = panel->getSettings();
    s.suite = "4 4 4";
    s.howManyElements = 33;
    // All settings are handed over again, but only the two that differ may reach the trees; one
    // name too many would mean a needless write.
    panel->setSettings (s);
    settle();

    EXPECT_EQ (project.names, juce::StringArray ("Suite", "HowManyElements"));
    EXPECT_EQ (own.names, juce::StringArray ("Suite", "HowManyElements"));
    EXPECT_EQ (mediator->getAutomataSettingsTree()["Suite"].toString(), "4 4 4");

    // Choosing "substractive" writes "SUB", once.
    project.names.clear();
    panel->getComboBox (View::operationType)->setSelectedId (2, juce::sendNotificationSync);
    // Choosing the same entry again must add no second name to the log.
    panel->getComboBox (View::operationType)->setSelectedId (2, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (project.names, juce::StringArray ("OperationType"));
    EXPECT_EQ (mediator->getAutomataSettingsTree()["OperationType"].toString(), "SUB");
}

TEST_F (AutomataPanel, SettingsFilesKeepTheirOrderAndGainWhatTheyLack)
{
    // Right after start-up, before the mirror has run.
    auto fresh = std::make_unique<View>();
    // Nothing is settled here, so the file can only be complete if saving takes the values from
    // the panel itself.
    fresh->setSettings (AutomataSettingsData {});
    const auto first = file ("fresh.aqltxml");
    ASSERT_TRUE (fresh->saveSettings (first).wasOk());

    auto xml = juce::parseXML (first);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "AutomataSettings");
    // A fresh panel writes its fifteen keys in this order; a loaded file may bring another, as the
    // second half shows.
    EXPECT_EQ (attributeNames (*xml),
               juce::StringArray ("OperationType", "SuiteType", "Suite", "ValueConstraint", "ColumnConstraint",
                                  "StartingNoteMidics", "EventDuration", "ChoosenLine", "HowManyElements",
                                  "FirstFiboSeed", "SecondFiboSeed", "StartTime", "LowestPitchOutput",
                                  "HighestPitchOutput", "TimeDistributionType"));
    EXPECT_EQ (xml->getStringAttribute ("Suite"), "1 3 8 2 5");
    EXPECT_EQ (xml->getIntAttribute ("HowManyElements"), 20);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("EventDuration"), 0.25);
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("HighestPitchOutput"), PitchLimits::highestMidics);
    fresh.reset();

    // A partial file: what it holds is shown, what it lacks takes its default.
    const auto partial = file ("partial.aqltxml");
    // The keys stand in an unusual order, one of them is unknown to the panel, and the chosen line
    // is one above the largest int.
    partial.replaceWithText (R"(<?xml version="1.0"?><AutomataSettings SecondFiboSeed="1 1 0" Suite="5 5" Other="x" ChoosenLine="2147483648"/>)");
    // Two keys that the file lacks are first moved off their defaults. Otherwise a load that left
    // them alone would look the same as one that reset them.
    auto changed = panel->getSettings();
    changed.howManyElements = 7;
    changed.firstFiboSeed = "1";
    panel->setSettings (changed);
    settle();

    ASSERT_TRUE (mediator->loadAutomataSettings (partial).wasOk());
    settle();
    EXPECT_EQ (panel->getSecondFiboSeed(), "1 1 0");
    EXPECT_EQ (panel->getSettings().suite, "5 5");
    EXPECT_EQ (panel->getChoosenLine(), INT_MAX) << "held at the limit, not wrapped";
    EXPECT_EQ (panel->getHowManyElements(), 20) << "a missing key keeps its default";
    EXPECT_EQ (panel->getFirstFiboSeed(), "0");
    EXPECT_FLOAT_EQ (panel->getStartingNoteMidics(), 60.0f);

    const auto second = file ("second.aqltxml");
    ASSERT_TRUE (panel->saveSettings (second).wasOk());
    xml = juce::parseXML (second);
    ASSERT_NE (xml, nullptr);
    const auto names = attributeNames (*xml);
    // The four attributes of the file come first and in its order, the unknown one included; the
    // twelve known keys it lacked follow, which makes 16.
    ASSERT_EQ (names.size(), 16);
    EXPECT_EQ (names[0], "SecondFiboSeed");
    EXPECT_EQ (names[1], "Suite");
    EXPECT_EQ (names[2], "Other");
    EXPECT_EQ (names[3], "ChoosenLine");
    EXPECT_EQ (xml->getStringAttribute ("HowManyElements"), "20");

    // A file that is not XML changes nothing, and says so.
    const auto before = panel->getSettingsTree().createXml()->toString();
    const auto broken = file ("broken.aqltxml");
    broken.replaceWithText ("this is not < xml");
    EXPECT_TRUE (mediator->loadAutomataSettings (broken).failed());
    settle();
    EXPECT_EQ (panel->getSettingsTree().createXml()->toString(), before);
    // The two loads gave one message between them: the good one is silent.
    EXPECT_EQ (messages.size(), 1);

    // A file that cannot be written is reported, and the old one stays.
    EXPECT_TRUE (panel->saveSettings (scratch.getFolder ("automata")).failed());
    EXPECT_TRUE (panel->saveSettings (file ("missing-folder/settings.aqltxml")).failed());
    EXPECT_EQ (juce::parseXML (second)->getStringAttribute ("Suite"), "5 5");

    // So is a save whose bytes go nowhere (its file got descriptor 0, which
    // the framework's stream takes for no file), or it writes them all.
    const auto saved = second.loadFileAsString();
    panel->setSuite ("7 7");
    juce::Result result = juce::Result::ok();

    {
        // A newly opened file gets the lowest free descriptor, which is 0 while standard input is
        // closed. The inner block ends this object's life before the files are read again.
        const ClosedStandardInput closed;
        result = panel->saveSettings (second);
    }

    // Both outcomes are accepted, but each must be honest: failure leaves the old bytes, success
    // means that the new text is in the file. Reporting success over an empty or old file fails
    // the checks below.
    if (result.failed())
    {
        EXPECT_EQ (second.loadFileAsString(), saved) << "the earlier file is whole";
    }

    const auto now = juce::parseXML (second);
    ASSERT_NE (now, nullptr) << second.getSize() << " bytes";
    EXPECT_EQ (now->getStringAttribute ("Suite"), result.wasOk() ? "7 7" : "5 5");
}

TEST_F (AutomataPanel, SavesCatchAnEditStillOnItsWay)
{
    // No message loop runs between the edit and the save.
    panel->setSuite ("9 9 9");
    const auto target = file ("edited.aqltxml");
    ASSERT_TRUE (panel->saveSettings (target).wasOk());
    EXPECT_EQ (juce::parseXML (target)->getStringAttribute ("Suite"), "9 9 9");

    panel->setSuite ("8 8");
    const auto project = file ("edited.qltxml");
    // The edit has not been delivered to the mediator's tree by the message loop, yet the project
    // file must contain it.
    ASSERT_TRUE (mediator->saveProject (project).wasOk());
    const auto xml = juce::parseXML (project);
    ASSERT_NE (xml, nullptr);
    // The automata settings sit one level down, inside the project's settings.
    const auto* settings = xml->getChildByName ("ProjectSettings");
    ASSERT_NE (settings, nullptr);
    ASSERT_NE (settings->getChildByName ("AutomataSettings"), nullptr);
    EXPECT_EQ (settings->getChildByName ("AutomataSettings")->getStringAttribute ("Suite"), "8 8");
}

TEST_F (AutomataPanel, ALoadedProjectHandsItsSettingsToThePanel)
{
    panel->setSuite ("2 4 6");
    panel->setHowManyElements ("12");
    const auto projectFile = file ("project.qltxml");
    ASSERT_TRUE (mediator->saveProject (projectFile).wasOk());

    // Going back to the defaults first means that the values seen after the load can only come
    // from the file.
    panel->setSettings (AutomataSettingsData {});
    settle();
    ASSERT_TRUE (mediator->loadProject (projectFile).wasOk());
    settle();

    EXPECT_EQ (panel->getSettings().suite, "2 4 6");
    EXPECT_EQ (panel->getHowManyElements(), 12);
    // Comparing two ValueTrees asks whether they share the same data, not whether their contents
    // are equal. After a load, panel and mediator must work on one tree, or later edits would
    // reach only one of them.
    EXPECT_TRUE (panel->getSettingsTree() == mediator->getAutomataSettingsTree());
}

TEST_F (AutomataPanel, ALaunchMakesOneGroupUndoneInOneStep)
{
    mediator->setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });
    // A gesture in group 1 makes 2 the first free group and gives the undo below something it must
    // leave alone.
    drawSine ({ { 10.0f, 50.0f }, { 11.0f, 50.0f } })->setGroup (1);
    // Without a new transaction the drawn gesture and the launch would share one undo step, and
    // the undo would remove both.
    nextTransaction();

    ASSERT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).wasOk());

    // Line 1 of 1 3 8 2 5 is 4 11 10 7: five notes from 60, a quarter second apart.
    const float pitches[] = { 60.0f, 64.0f, 75.0f, 85.0f, 92.0f };
    const auto& gestures = mediator->getGestures();
    ASSERT_EQ (gestures.size(), 6);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        // Index 0 is the gesture drawn before the launch.
        auto* g = gestures[i + 1];
        EXPECT_EQ (g->getGroup(), 2) << "the first free group";
        EXPECT_NEAR (g->getCueTime(), 0.25 * i, 1e-6);
        // A gesture lasts 99 % of its slot, 0.99 * 0.25 = 0.2475.
        EXPECT_NEAR (g->getCueLength(), 0.2475, 1e-6);
        EXPECT_NEAR (g->getPitchAt (0.0), pitches[i], 1e-4);
        EXPECT_NEAR (g->getPitchAt (1.0), pitches[i], 1e-4);
    }

    mediator->getUndoManager().undo();
    EXPECT_EQ (mediator->getGestures().size(), 1) << "one step undoes the whole launch";
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (AutomataPanel, ALaunchThatCannotRunTellsWhyAndAddsNothing)
{
    // With a sound selected, the refusals below can only come from the settings.
    mediator->setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });
    // One good computation comes first, so that there is a sequence for the failed ones to keep.
    ASSERT_TRUE (panel->computeSuite().wasOk());
    const auto previous = panel->getComputedSuite();

    struct Case { void (*change) (AutomataSettingsData&); const char* message; };
    // The last case spoils only the event duration. Its sequence is that of the defaults, so the
    // comparison after the loop holds whether or not it was computed before the refusal.
    const Case cases[] = {
        { [] (auto& s) { s.choosenLine = -2; }, Suite::missingAntecedentsMessage },
        { [] (auto& s) { s.suiteType = "PERIODIC"; s.suite = "x"; }, Suite::emptySuiteMessage },
        { [] (auto& s) { s.choosenLine = 1001; }, "The chosen line must lie between -1000 and 1000." },
        { [] (auto& s) { s.eventDuration = 0.0f; }, "The duration of each event must be above 0 and at most 3600 seconds." },
    };

    for (auto& c : cases)
    {
        const auto expected = juce::String::fromUTF8 (c.message);
        SCOPED_TRACE (expected);
        messages.clear();
        auto s = AutomataSettingsData {};
        c.change (s);
        panel->setSettings (s);

        EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).failed());
        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].endsWith (expected)) << messages[0];
        EXPECT_EQ (mediator->getGestures().size(), 0);
    }

    EXPECT_EQ (panel->getComputedSuite(), previous) << "a failed computation keeps the last sequence";

    // An empty sequence: nothing, and no group taken.
    auto empty = AutomataSettingsData {};
    empty.choosenLine = 5;
    panel->setSettings (empty);
    messages.clear();
    EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).wasOk());
    EXPECT_TRUE (messages.isEmpty());

    // No sound to play the events with: nothing either, and the user is told.
    panel->setSettings (AutomataSettingsData {});
    mediator->setSelectedSound ({});
    EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).failed());
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].endsWith ("Please select a sound before launching the automata!")) << messages[0];
    EXPECT_EQ (mediator->getGestures().size(), 0);
    // Group 1 is still free, so none of the launches above took a group.
    EXPECT_EQ (mediator->getFirstUnusedGroup(), 1);
}

TEST_F (AutomataPanel, NoLaunchedGestureEndsPastTheTimeAxisAndTheLeftOutAreCounted)
{
    mediator->setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });

    // The counts follow from the end of the sound, not of the slot. From 3598 with 1 second each,
    // the ends are 3598.99, 3599.99 and 3600.99, so two of five fit. From 3000 with 100 seconds
    // each, event k ends at 3099 + 100 * k, so k = 0 to 5 fit. Zeros in both columns mean that no
    // fixed counts are given and the walk alone decides.
    struct Case { const char* what; void (*change) (AutomataSettingsData&); size_t made, all; };
    const Case cases[] = {
        { "constant, finite: 3598 s, 1 s each", [] (auto& s) { s.startTime = 3598.0f; s.eventDuration = 1.0f; }, 2, 5 },
        { "constant, periodic: 3000 s, 100 s each, 20 of them",
          [] (auto& s) { s.startTime = 3000.0f; s.eventDuration = 100.0f; s.suiteType = "PERIODIC"; s.howManyElements = 20; }, 6, 20 },
        { "sturmian, periodic: rests count too",
          [] (auto& s) { s.startTime = 3590.0f; s.eventDuration = 1.0f; s.suiteType = "PERIODIC"; s.howManyElements = 20;
                         s.timeDistributionType = "STURMIAN"; }, 0, 0 },
        { "every event fits", [] (auto& s) { s.startTime = 3598.0f; s.eventDuration = 0.25f; }, 5, 5 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto s = AutomataSettingsData {};
        c.change (s);
        panel->setSettings (s);
        messages.clear();
        // The gestures of the case before must go, or they would be counted with this one's.
        mediator->clearGestures();

        // The walk itself says which events end by the end of the axis.
        ASSERT_TRUE (panel->computeSuite().wasOk());
        // The walk is generated apart from the launch, from the same sequence and settings, to
        // give a count to compare the gestures with.
        const auto walk = AutomataEvents::generate (panel->getComputedSuite(), panel->getSettings());
        size_t fitting = 0;

        for (auto& e : walk.events)
            fitting += e.endTime() <= 3600.0f ? 1 : 0;

        if (c.all > 0)
        {
            EXPECT_EQ (walk.events.size(), c.all);
            EXPECT_EQ (fitting, c.made);
        }

        EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).wasOk());
        ASSERT_EQ ((size_t) mediator->getGestures().size(), fitting);

        // The tolerance covers rounding: near 3600 neighbouring floats lie about 0.00024 apart.
        for (auto* g : mediator->getGestures())
            EXPECT_LE (g->getCueTime() + g->getCueLength(), 3600.0 + 1e-3) << g->getCueTime();

        if (fitting == walk.events.size())
        {
            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        }
        else
        {
            // However many events are left out, one message tells of them all.
            ASSERT_EQ (messages.size(), 1);
            EXPECT_EQ (messages[0], "Some automata events were left out: " + juce::String (walk.events.size() - fitting) + " of the "
                                        + juce::String (walk.events.size())
                                        + " events would have ended after 3600 seconds, the end of the time axis, and were left out.");
        }
    }

    // None fits: nothing is made, no group is taken, and the launch says why.
    auto late = AutomataSettingsData {};
    // 3600 is still an allowed start time, so the settings are not refused; but the first event
    // would already end at 3600.2475.
    late.startTime = 3600.0f;
    panel->setSettings (late);
    messages.clear();
    mediator->clearGestures();
    EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).failed());
    EXPECT_EQ (mediator->getGestures().size(), 0);
    EXPECT_EQ (mediator->getFirstUnusedGroup(), 1);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "The automata were not launched: 5 of the 5 events would have ended after 3600 seconds, "
                            "the end of the time axis, and were left out.");
}

TEST_F (AutomataPanel, AnUnreadableSoundIsReportedOnceAndMakesNothing)
{
    const auto broken = QltAssetManager::getFactorySoundsDirectory().getChildFile ("Tones/Broken.wav");
    // The file exists but holds plain text, so the failure comes from reading it and not from a
    // missing file.
    writeText (broken, "not a sound");
    mediator->setSelectedSound ({ "Tones/Broken.wav", QltAssetManager::FactorySounds });

    // Five events and ten thousand must give the same single message, so the sound may not be
    // reported once per event.
    for (int howMany : { 5, 10000 })
    {
        SCOPED_TRACE (howMany);
        auto s = AutomataSettingsData {};
        s.suiteType = "PERIODIC";
        s.howManyElements = howMany;
        // Short events keep the longest walk at 10000 * 0.01 = 100 seconds, well inside the time
        // axis, so no event is left out for its time.
        s.eventDuration = 0.01f;
        panel->setSettings (s);
        messages.clear();

        EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).failed());
        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].startsWith ("The automata were not launched: ")) << messages[0];
        EXPECT_TRUE (messages[0].contains (broken.getFullPathName())) << messages[0];
        EXPECT_EQ (mediator->getGestures().size(), 0);
        EXPECT_EQ (mediator->getFirstUnusedGroup(), 1);
    }
}

TEST_F (AutomataPanel, TheValueConstraintIsTheWholeNumberTyped)
{
    mediator->setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });

    // The sequence of a typed value against that of its residue modulo 12.
    const auto sequenceFor = [this] (const char* typed)
    {
        typeAndPressReturn (View::valueConstraint, typed);
        EXPECT_FALSE (panel->getEditor (View::valueConstraint)->isMarkedInvalid()) << typed;
        EXPECT_TRUE (panel->computeSuite().wasOk()) << typed;
        return panel->getComputedSuite();
    };

    // Values equal modulo 12 must give equal sequences. A float would round 16777217 to 16777216,
    // whose residue is 4 and not 5. For the negative limit the residue is taken upwards:
    // -2147483648 is 4 above a multiple of 12.
    struct Case { const char* typed; std::int32_t kept; const char* residue; };
    const Case cases[] = {
        { "16777217", 16777217, "5" },        // past what a float holds exactly
        { "2147483647", INT_MAX, "7" },       // the largest whole number a row takes
        { "-2147483648", INT_MIN, "4" },
        { "14", 14, "2" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto typed = sequenceFor (c.typed);
        // This must be read before the next line, which types the residue over the value.
        EXPECT_EQ (panel->getSettings().valueConstraint, c.kept);
        EXPECT_EQ (typed, sequenceFor (c.residue));

        // The launch takes what the row took.
        typeAndPressReturn (View::valueConstraint, c.typed);
        messages.clear();
        EXPECT_TRUE (AutomataLaunch::run (*panel, *mediator, nullptr).wasOk());
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    }

    // Kept as typed through a settings file and back.
    typeAndPressReturn (View::valueConstraint, "16777217");
    const auto target = file ("value.aqltxml");
    ASSERT_TRUE (panel->saveSettings (target).wasOk());
    // The text is compared, so a value written in rounded or exponent form would fail.
    EXPECT_EQ (juce::parseXML (target)->getStringAttribute ("ValueConstraint"), "16777217");

    // The panel is reset first, so the number checked below must come from the file.
    panel->setSettings (AutomataSettingsData {});
    settle();
    auto stored = juce::ValueTree::fromXml (*juce::parseXML (target));
    panel->loadSettings (stored);
    settle();
    EXPECT_EQ (panel->getSettings().valueConstraint, 16777217);

    // A file written when the value was kept as a number with a fraction reads as the whole number.
    panel->loadSettings (juce::ValueTree (AutomataIDs::AutomataSettings).setProperty (AutomataIDs::ValueConstraint, "2.0", nullptr));
    settle();
    // The stored text "2.0" is read as the whole number 2, not refused for its fraction.
    EXPECT_EQ (panel->getSettings().valueConstraint, 2);
}

TEST_F (AutomataPanel, LaysOutSeventeenRowsOfHalvesAndWholes)
{
    panel->setSize (400, 400);
    // Whole-number division gives 23 pixels a row; 17 rows take 391 of the 400, and 9 are left
    // over.
    const int rowHeight = 400 / 17;

    // A label takes the left 200 pixels of its row and its control the right 200, while the suite
    // editor and the launch button span the full width.
    EXPECT_EQ (panel->getLabel (View::operationType).getBounds(), juce::Rectangle<int> (0, 0, 200, rowHeight));
    EXPECT_EQ (panel->getComboBox (View::suiteType)->getBounds().getTopLeft(), juce::Point<int> (200, rowHeight));
    EXPECT_EQ (panel->getEditor (View::suite)->getWidth(), 400);

    for (auto s : { View::valueConstraint, View::eventDuration, View::highestPitchOutput })
        EXPECT_EQ (panel->getEditor (s)->getWidth(), 200);

    EXPECT_EQ (panel->getEditor (View::highestPitchOutput)->getX(), 200);
    EXPECT_EQ (panel->getLaunchButton().getWidth(), 400);
    // The lower bound is 16 * 23 = 368. Only a minimum is asked for, which leaves open where the 9
    // spare pixels go, as long as the button ends inside the panel.
    EXPECT_GE (panel->getLaunchButton().getY(), 16 * rowHeight) << "the seventeenth row";
    EXPECT_LE (panel->getLaunchButton().getBottom(), 400);
}
