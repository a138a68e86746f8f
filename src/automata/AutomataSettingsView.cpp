/*
 * Builds a settings panel from a table of rows that gives each setting its control, caption,
 * reading rule and initial text. A committed text or a box change writes a juce::Value, whose
 * asynchronous callback copies it into the settings tree and, when there is one, the audio
 * mediator. Settings given as a whole take a direct path: loadSettings reads a tree into a record,
 * setSettings puts the record into values and controls, and flushSettings writes the values back
 * to the tree at once. The sequence is computed from the values, not from the tree or the
 * controls.
 */
#include "automata/AutomataSettingsView.h"

#include "app/AppServices.h"
#include "automata/AutomataIDs.h"
#include "automata/AutomataSettingsText.h"
#include "automata/ComputedSequence.h"
#include "model/AudioMediator.h"
#include "model/FileReplacement.h"

namespace
{
using View = AutomataSettingsView;

// The kind decides both the control (choice gets a combo box, the others a line editor) and the
// branch that setFromText takes. A new kind therefore needs a case in that switch too.
enum class Kind { choice, text, strictInteger, strictNumber, lenientInteger, pitchLimit };

struct Row
{
    // A pointer, so that getIdentifier can return a reference to the shared Identifier and a row
    // stays cheap to copy into a combo box's callback.
    const juce::Identifier* id;
    // Untranslated text: NEEDS_TRANS only marks it for translation, and the lookup happens
    // whenever updateTexts runs.
    const char* caption;
    Kind kind;
    const char* initialText;              // line editors
    std::array<const char*, 2> items;     // combo boxes: the texts shown...
    std::array<const char*, 2> written;   // ...and the values they stand for
};

// Indexed by Setting, so the entries must stand in the order of that enum. Swapping two would give
// each setting the other's identifier and reading rule without a compile error.
const std::array<Row, View::numSettings>& rows()
{
    static const std::array<Row, View::numSettings> table { {
        { &AutomataIDs::OperationType, NEEDS_TRANS ("operation type"), Kind::choice, "", { NEEDS_TRANS ("additive"), NEEDS_TRANS ("substractive") }, { "ADD", "SUB" } },
        { &AutomataIDs::SuiteType, NEEDS_TRANS ("suite type"), Kind::choice, "", { NEEDS_TRANS ("finite"), NEEDS_TRANS ("periodic") }, { "FINITE", "PERIODIC" } },
        { &AutomataIDs::Suite, NEEDS_TRANS ("enter suite"), Kind::text, "", {}, {} },
        { &AutomataIDs::ValueConstraint, NEEDS_TRANS ("value constraint"), Kind::strictInteger, "2", {}, {} },
        { &AutomataIDs::ColumnConstraint, NEEDS_TRANS ("column constraint"), Kind::strictInteger, "0", {}, {} },
        { &AutomataIDs::StartingNoteMidics, NEEDS_TRANS ("starting note (midics)"), Kind::strictNumber, "60", {}, {} },
        { &AutomataIDs::EventDuration, NEEDS_TRANS ("duration of each event"), Kind::strictNumber, ".5", {}, {} },
        { &AutomataIDs::ChoosenLine, NEEDS_TRANS ("choosen line"), Kind::lenientInteger, "1", {}, {} },
        { &AutomataIDs::HowManyElements, NEEDS_TRANS ("how many elements (periodic case)"), Kind::lenientInteger, "10", {}, {} },
        { &AutomataIDs::FirstFiboSeed, NEEDS_TRANS ("first seed"), Kind::text, "0", {}, {} },
        { &AutomataIDs::SecondFiboSeed, NEEDS_TRANS ("second seed"), Kind::text, "1 0 1", {}, {} },
        { &AutomataIDs::StartTime, NEEDS_TRANS ("start time"), Kind::strictNumber, "0.", {}, {} },
        { &AutomataIDs::TimeDistributionType, NEEDS_TRANS ("time distribution"), Kind::choice, "", { NEEDS_TRANS ("constant"), NEEDS_TRANS ("sturmian") }, { "CONSTANT", "STURMIAN" } },
        { &AutomataIDs::LowestPitchOutput, NEEDS_TRANS ("lowest pitch output"), Kind::pitchLimit, "31", {}, {} },
        { &AutomataIDs::HighestPitchOutput, NEEDS_TRANS ("highest pitch output"), Kind::pitchLimit, "95", {}, {} },
    } };

    return table;
}

/** The order in which setSettings writes, and so the order of a new tree's properties. */
constexpr std::array<View::Setting, View::numSettings> writeOrder {
    View::operationType, View::suiteType, View::suite, View::valueConstraint, View::columnConstraint,
    View::startingNoteMidics, View::eventDuration, View::choosenLine, View::howManyElements, View::firstFiboSeed,
    View::secondFiboSeed, View::startTime, View::lowestPitchOutput, View::highestPitchOutput, View::timeDistributionType
};

juce::String asText (const std::string& s) { return AutomataSettingsText::toText (s); }
} // namespace

//==============================================================================
AutomataSettingsView::AutomataSettingsView()
{
    for (int i = 0; i < numSettings; ++i)
    {
        const auto& row = rows()[(size_t) i];
        labels[(size_t) i] = std::make_unique<juce::Label>();

        // One of the two slots is filled for each setting and the other stays null; later code
        // tells the kinds of row apart by testing for that null.
        if (row.kind == Kind::choice)
            comboBoxes[(size_t) i] = std::make_unique<juce::ComboBox>();
        else
            editors[(size_t) i] = std::make_unique<LineEditor>();
    }

    labels[suite]->setName ("line text");
    labels[suiteType]->setName ("suite type choice");
    labels[operationType]->setName ("operation choice");

    // A tree of the panel's own gives mirror somewhere to write before loadSettings has supplied
    // another.
    settingsTree = juce::ValueTree (AutomataIDs::AutomataSettings);
    settingsTree.addListener (this);

    for (auto& v : values)
        v.addListener (this);

    for (int i = 0; i < numSettings; ++i)
    {
        const auto& row = rows()[(size_t) i];
        const auto setting = (Setting) i;

        if (auto* combo = comboBoxes[(size_t) i].get())
        {
            addAndMakeVisible (*combo);
            // Ids start at 1 because JUCE reserves 0 for "nothing selected"; id - 1 then indexes
            // both items and written.
            combo->addItem (row.items[0], 1);
            combo->addItem (row.items[1], 2);
            combo->onChange = [this, combo, setting, row] {
                const auto id = combo->getSelectedId();

                // Without a selection the value stays as it was. For the operation row, id 2
                // writes "SUB" whatever the interface language, since the translated text is only
                // for show.
                if (id == 1 || id == 2)
                    values[(size_t) setting] = juce::String (row.written[(size_t) id - 1]);
            };
        }

        auto& label = *labels[(size_t) i];
        label.setJustificationType (juce::Justification::bottomLeft);
        addAndMakeVisible (label);
    }

    editors[suite]->setColour (juce::TextEditor::backgroundColourId, juce::Colours::darkolivegreen);
    editors[suite]->setColour (juce::TextEditor::textColourId, juce::Colours::whitesmoke);
    labels[suite]->setColour (juce::Label::textColourId, juce::Colours::white);
    labels[suite]->setBounds (0, 40, 80, 40);

    for (int i = 0; i < numSettings; ++i)
        if (auto* editor = editors[(size_t) i].get())
            addAndMakeVisible (*editor);

    addAndMakeVisible (launchButton);
    // Must come after the labels and combo items exist, because it changes their texts in place.
    updateTexts();
    separator.setSize (45, 45);

    for (int i = 0; i < numSettings; ++i)
    {
        if (auto* editor = editors[(size_t) i].get())
        {
            const auto setting = (Setting) i;
            // The callback goes through setFromText, as the public text setters do, so typed and
            // programmatic input obey the same reading rules.
            editor->setupTextEditor ({ 0, 0, getWidth() / 2, getHeight() }, getIdentifier (setting).toString(),
                                     [this, editor, setting] { setFromText (setting, editor->getCommittedText()); });
            editor->setText (rows()[(size_t) i].initialText, true);
        }
    }

    // A click on the background takes the focus from an editor, which commits it.
    setWantsKeyboardFocus (true);
}

// Undoes the registrations made in the constructor and in loadSettings; the tree's node may be
// shared with other holders and outlive the panel.
AutomataSettingsView::~AutomataSettingsView()
{
    settingsTree.removeListener (this);

    for (auto& v : values)
        v.removeListener (this);
}

void AutomataSettingsView::updateTexts()
{
    for (int i = 0; i < numSettings; ++i)
    {
        const auto& row = rows()[(size_t) i];
        labels[(size_t) i]->setText (TRANS (row.caption), juce::dontSendNotification);

        if (auto* combo = comboBoxes[(size_t) i].get())
        {
            // The selection is known by its text: read it before the texts change.
            const auto selected = combo->getSelectedId();

            for (int id : { 1, 2 })
                combo->changeItemText (id, TRANS (row.items[(size_t) id - 1]));

            // Selecting by id brings the new item text into the box. It is silent because the
            // choice itself has not changed, so the value needs no rewrite. An id of 0 is left
            // alone, which keeps an unselected box empty.
            if (selected != 0)
                combo->setSelectedId (selected, juce::dontSendNotification);
        }
    }

    launchButton.setButtonText (TRANS ("launch automata"));
}

const juce::Identifier& AutomataSettingsView::getIdentifier (Setting setting)
{
    return *rows()[(size_t) setting].id;
}

//==============================================================================
bool AutomataSettingsView::setFromText (Setting setting, const juce::String& text)
{
    auto& value = values[(size_t) setting];
    auto* editor = editors[(size_t) setting].get();

    // Marks the row, if it has an editor, and returns before the value is assigned, so the earlier
    // value survives.
    const auto refuse = [&] (const juce::String& reason) {
        if (editor != nullptr)
            editor->setInvalid (reason);
        return false;
    };

    switch (rows()[(size_t) setting].kind)
    {
        case Kind::choice:
        case Kind::text:
            value = text;
            break;

        // Cannot be refused: "12abc" stores 12 and "abc" stores 0.
        case Kind::lenientInteger:
            value = AutomataSettingsText::lenientInteger (text);
            break;

        case Kind::strictInteger:
        {
            // Trailing characters do not make the text invalid: "12abc" stores 12, while "abc"
            // gives no value and is refused.
            const auto n = AutomataSettingsText::strictInteger (text);

            if (! n)
                return refuse (TRANS ("Not a whole number: the previous value is kept."));

            value = *n;
            break;
        }

        case Kind::strictNumber:
        case Kind::pitchLimit:
        {
            const auto x = AutomataSettingsText::strictNumber (text);

            if (! x)
                return refuse (TRANS ("Not a number: the previous value is kept."));

            auto v = *x;

            if (rows()[(size_t) setting].kind == Kind::pitchLimit)
            {
                // Clamping comes after the parse, so a number outside the band is accepted and
                // moved to the nearest limit, not refused.
                v = AutomataSettingsText::clampedPitch (v);

                // The row shows the limit the value was held at.
                if (v != *x && editor != nullptr)
                    editor->setText (juce::String (juce::roundToInt (v)), false);
            }

            // juce::var holds floating-point numbers as double. Widening a float is exact, so the
            // getters' cast back to float returns the same number.
            value = (double) v;
            break;
        }
    }

    // Reached only when the text was accepted, so a mark left by an earlier refusal disappears
    // with the first readable commit.
    if (editor != nullptr)
        editor->clearInvalid();

    return true;
}

// Does nothing for a choice row, which has no editor. The mark is cleared because the text now
// shown comes from the value and not from a refused entry.
void AutomataSettingsView::showText (Setting setting, const juce::String& text)
{
    if (auto* editor = editors[(size_t) setting].get())
    {
        editor->setText (text, true);
        editor->clearInvalid();
    }
}

void AutomataSettingsView::showChoice (Setting setting, const std::string& text)
{
    // The engine reads every text but the first choice's as the second
    // choice, and the box shows what the engine reads; the value holds the
    // text of that choice, as the box's own change would write it.
    const auto& row = rows()[(size_t) setting];
    // The fallback differs by row: an unknown text counts as "ADD" for the operation type, but as
    // "PERIODIC" or "STURMIAN" for the other two, because only an exact match selects their first
    // choice.
    const bool first = setting == operationType ? text != row.written[1] : text == row.written[0];
    // Written here and not left to the box's change callback, which is asynchronous and would run
    // after the flush at the end of setSettings.
    values[(size_t) setting] = juce::String (row.written[first ? 0 : 1]);
    comboBoxes[(size_t) setting]->setSelectedId (first ? 1 : 2, juce::sendNotificationAsync);
}

void AutomataSettingsView::setSettings (const AutomataSettingsData& s)
{
    showChoice (operationType, s.operationType);
    showChoice (suiteType, s.suiteType);
    // The record is already typed, so values are assigned directly, without the parsing and
    // possible refusal of setFromText. Value and row are set in pairs to keep them in step.
    values[suite] = asText (s.suite);
    showText (suite, asText (s.suite));

    values[valueConstraint] = s.valueConstraint;
    showText (valueConstraint, juce::String (s.valueConstraint));
    values[columnConstraint] = s.columnConstraint;
    showText (columnConstraint, juce::String (s.columnConstraint));
    values[startingNoteMidics] = (double) s.startingNoteMidics;
    showText (startingNoteMidics, juce::String (s.startingNoteMidics));
    values[eventDuration] = (double) s.eventDuration;
    showText (eventDuration, juce::String (s.eventDuration));
    values[choosenLine] = s.choosenLine;
    showText (choosenLine, juce::String (s.choosenLine));
    values[howManyElements] = s.howManyElements;
    showText (howManyElements, juce::String (s.howManyElements));
    values[firstFiboSeed] = asText (s.firstFiboSeed);
    showText (firstFiboSeed, asText (s.firstFiboSeed));
    values[secondFiboSeed] = asText (s.secondFiboSeed);
    showText (secondFiboSeed, asText (s.secondFiboSeed));
    values[startTime] = (double) s.startTime;
    showText (startTime, juce::String (s.startTime));

    for (auto [setting, limit] : { std::pair { lowestPitchOutput, s.lowestPitchOutput },
                                   std::pair { highestPitchOutput, s.highestPitchOutput } })
    {
        // The value keeps the clamped number unrounded while the row shows a whole one: 60.4, if
        // inside the range, stays 60.4 in the value and appears as 60.
        const auto held = AutomataSettingsText::clampedPitch (limit);
        values[(size_t) setting] = (double) held;
        showText (setting, juce::String (juce::roundToInt (held)));
    }

    showChoice (timeDistributionType, s.timeDistributionType);

    // Settings given as a whole (defaults, a loaded project or file) reach the
    // trees now, as one step, rather than one by one later: the project then
    // holds them as the panel writes them from the start.
    flushSettings();
}

// Reads the values alone, so a refused text still standing in an editor has no effect. A value
// that was never set reads as 0 or as an empty text.
AutomataSettingsData AutomataSettingsView::getSettings() const
{
    const auto text = [this] (Setting s) { return AutomataSettingsText::toStd (values[(size_t) s].toString()); };
    const auto number = [this] (Setting s) { return (float) (double) values[(size_t) s].getValue(); };
    const auto integer = [this] (Setting s) { return (int) values[(size_t) s].getValue(); };

    AutomataSettingsData s;
    s.operationType = text (operationType);
    s.suiteType = text (suiteType);
    s.suite = text (suite);
    s.valueConstraint = integer (valueConstraint);
    s.columnConstraint = integer (columnConstraint);
    s.startingNoteMidics = number (startingNoteMidics);
    s.eventDuration = number (eventDuration);
    s.choosenLine = integer (choosenLine);
    s.howManyElements = integer (howManyElements);
    s.firstFiboSeed = text (firstFiboSeed);
    s.secondFiboSeed = text (secondFiboSeed);
    s.startTime = number (startTime);
    s.timeDistributionType = text (timeDistributionType);
    s.lowestPitchOutput = number (lowestPitchOutput);
    s.highestPitchOutput = number (highestPitchOutput);
    return s;
}

float AutomataSettingsView::getStartingNoteMidics() const { return (float) (double) values[startingNoteMidics].getValue(); }
float AutomataSettingsView::getEventDuration() const { return (float) (double) values[eventDuration].getValue(); }
float AutomataSettingsView::getStartTime() const { return (float) (double) values[startTime].getValue(); }
float AutomataSettingsView::getLowestPitchOutput() const { return (float) (double) values[lowestPitchOutput].getValue(); }
float AutomataSettingsView::getHighestPitchOutput() const { return (float) (double) values[highestPitchOutput].getValue(); }
int AutomataSettingsView::getChoosenLine() const { return (int) values[choosenLine].getValue(); }
int AutomataSettingsView::getHowManyElements() const { return (int) values[howManyElements].getValue(); }
juce::String AutomataSettingsView::getFirstFiboSeed() const { return values[firstFiboSeed].toString(); }
juce::String AutomataSettingsView::getSecondFiboSeed() const { return values[secondFiboSeed].toString(); }

// Any text but "FINITE", even that of a value not yet set, reads as "PERIODIC", the same rule
// showChoice applies to this row.
juce::String AutomataSettingsView::getSuiteType() const
{
    return values[suiteType].toString() == "FINITE" ? "FINITE" : "PERIODIC";
}

juce::String AutomataSettingsView::getTimeDistributionType() const
{
    return values[timeDistributionType].toString() == "CONSTANT" ? "CONSTANT" : "STURMIAN";
}

//==============================================================================
void AutomataSettingsView::valueChanged (juce::Value& changed)
{
    // JUCE passes the callback a Value that need not be the array element itself, so the source is
    // compared, not the address.
    for (int i = 0; i < numSettings; ++i)
        if (values[(size_t) i].refersToSameSourceAs (changed))
            mirror ((Setting) i);
}

void AutomataSettingsView::mirror (Setting setting)
{
    const auto& id = getIdentifier (setting);
    const auto value = values[(size_t) setting].getValue();

    // A void value means the setting was never given. Skipping it keeps an empty property out of
    // the tree, where fromTree would find it in place of the default.
    if (value.isVoid())
        return;

    // No undo manager, so the change cannot be undone. Setting an equal value again is no change
    // to a ValueTree, so the asynchronous callback that follows a flush does no further work here.
    settingsTree.setProperty (id, value, nullptr);

    // There may be no mediator, in which case only the panel's tree is updated.
    if (auto* mediator = getAudioMediator())
        mediator->setAutomataSetting (id.toString(), value);
}

void AutomataSettingsView::flushSettings()
{
    // A ValueTree appends new properties, so this order, which puts the time distribution last, is
    // the one a fresh tree gets; existing properties keep their places.
    for (auto setting : writeOrder)
        mirror (setting);
}

void AutomataSettingsView::loadSettings (const juce::ValueTree& settings)
{
    // The listener is taken off before the assignment, because a ValueTree that has listeners
    // tells them when it is pointed at another node.
    settingsTree.removeListener (this);
    settingsTree = settings;
    settingsTree.addListener (this);
    // fromTree finishes reading before setSettings writes anything. The flush then goes into this
    // same shared node, so the caller's tree comes back with missing settings filled in and pitch
    // limits clamped.
    setSettings (AutomataSettingsText::fromTree (settingsTree));
}

juce::Result AutomataSettingsView::saveSettings (const juce::File& file)
{
    // An edit may still be on its way through the asynchronous mirror.
    flushSettings();

    // loadSettings accepts any tree, an invalid one included, and such a tree has no XML to write.
    if (! settingsTree.isValid())
        return juce::Result::fail (TRANS ("There are no automata settings to save."));

    const auto xml = settingsTree.createXml();

    // The null test must stay first, since the second operand dereferences the XML.
    if (xml == nullptr || FileReplacement::writeXml (file, *xml).failed())
        return juce::Result::fail (TRANS ("The file could not be written."));

    return juce::Result::ok();
}

juce::Result AutomataSettingsView::computeSuite()
{
    // Works on a snapshot of the values, so edits still waiting for the asynchronous mirror are
    // included without a flush.
    const auto result = ComputedSequence::compute (getSettings());

    if (result.failed())
        return juce::Result::fail (TRANS (asText (result.error)));

    computedSuite = result.terms;
    return juce::Result::ok();
}

//==============================================================================
void AutomataSettingsView::resized()
{
    for (auto& label : labels)
        label->setColour (juce::Label::backgroundColourId, juce::Colours::darkorange.withAlpha (0.25f));

    const auto full = (float) getWidth();
    // Rounded down so that two halves fit on one line: at a width of 301 each is 150. Rounding up
    // to 151 would make 302 and wrap the second item onto a line of its own.
    const auto half = (float) (int) (getWidth() * 0.5);

    juce::FlexBox box;
    box.flexWrap = juce::FlexBox::Wrap::wrap;

    const auto add = [&box] (juce::Component& c, float width) { box.items.add (juce::FlexItem (c).withWidth (width)); };
    // Adds four half-width items, which the wrapping box breaks into a line of two captions and a
    // line of their two controls. The order of the calls is what puts each caption above its
    // control.
    const auto pair = [&] (Setting left, Setting right) {
        add (*labels[left], half);
        add (*labels[right], half);

        for (auto s : { left, right })
        {
            if (auto* editor = editors[(size_t) s].get())
                add (*editor, half);
            else
                add (*comboBoxes[(size_t) s], half);
        }
    };

    // The order here is the order on screen and is independent of the enum: the time distribution
    // sits beside the start time. Seven pairs make fourteen lines, and the suite's two and the
    // button bring the total to seventeen. A setting left out here would get no bounds.
    pair (operationType, suiteType);
    add (*labels[suite], full);
    add (*editors[suite], full);
    pair (valueConstraint, columnConstraint);
    pair (startingNoteMidics, eventDuration);
    pair (choosenLine, howManyElements);
    pair (firstFiboSeed, secondFiboSeed);
    pair (startTime, timeDistributionType);
    pair (lowestPitchOutput, highestPitchOutput);
    add (launchButton, full);

    box.performLayout (getLocalBounds());
}
