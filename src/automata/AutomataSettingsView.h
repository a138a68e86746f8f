#pragma once

#include "app/TranslatedTexts.h"
#include "automata/AutomataSettingsData.h"
#include "automata/LineEditor.h"
#include "automata/Separator.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/**
    The panel on which the user sets the fifteen automata settings and starts
    an automaton ("launch automata", whose click the main content sets).

    Each setting lives in a juce::Value. Twelve are typed into line editors,
    which commit on Return or when they lose the focus: text rows take the
    text; strict rows (whole numbers, numbers) keep their previous value and
    mark the row when the text cannot be read; lenient rows read 0 from a text
    without a number. Three are chosen in combo boxes, which always show the
    choice the engine uses. The pitch band is held inside the canvases' pitch
    range, in the value as in the text.

    Every change of a setting is mirrored, asynchronously, into the panel's
    "AutomataSettings" tree and into the project's automata node (without
    undo); flushSettings does it at once. The tree is the panel's own until
    loadSettings hands it another (the project's node after a project load,
    a file's tree after a settings file is opened); saveSettings writes it.

    Message thread only.
*/
class AutomataSettingsView : public juce::Component,
                             public juce::Value::Listener,
                             public juce::ValueTree::Listener,
                             public juce::ChangeBroadcaster,
                             public TranslatedTexts
{
public:
    /** The settings, in the order of the record and of a settings tree. */
    enum Setting
    {
        operationType, suiteType, suite, valueConstraint, columnConstraint, startingNoteMidics, eventDuration,
        choosenLine, howManyElements, firstFiboSeed, secondFiboSeed, startTime, timeDistributionType,
        lowestPitchOutput, highestPitchOutput, numSettings
    };

    AutomataSettingsView();
    ~AutomataSettingsView() override;

    //==============================================================================
    /** Writes all fifteen settings into the values and the rows, and at once
        into the panel's tree and the project's automata node. A choice holds
        the text of the choice its box shows. */
    void setSettings (const AutomataSettingsData& settings);

    /** The settings as the values hold them now. */
    AutomataSettingsData getSettings() const;

    /** Takes the tree (shared, not copied) as the panel's settings tree and
        shows what it holds; a setting it lacks takes its default. */
    void loadSettings (const juce::ValueTree& settings);

    /** Writes the settings tree, with every setting in it, to the file as
        XML; the old file stays whole until the new one is. */
    juce::Result saveSettings (const juce::File& file);

    /** Mirrors every setting now, without waiting for the asynchronous mirror. */
    void flushSettings();

    juce::ValueTree getSettingsTree() const { return settingsTree; }

    //==============================================================================
    /** Computes the sequence of the current settings. On failure the previous
        sequence stays and the result carries the engine's message. */
    juce::Result computeSuite();
    std::vector<std::int32_t> getComputedSuite() const { return computedSuite; }

    juce::TextButton& getLaunchButton() noexcept { return launchButton; }

    /** Shows the captions, choices and button in the current interface language. */
    void updateTexts() override;

    //==============================================================================
    float getStartingNoteMidics() const;
    float getEventDuration() const;
    float getStartTime() const;
    float getLowestPitchOutput() const;
    float getHighestPitchOutput() const;
    int getChoosenLine() const;
    int getHowManyElements() const;
    juce::String getFirstFiboSeed() const;
    juce::String getSecondFiboSeed() const;
    juce::String getSuiteType() const;              // "FINITE" or "PERIODIC"
    juce::String getTimeDistributionType() const;   // "CONSTANT" or "STURMIAN"

    /** What a commit of a row does with its text (false when a strict row
        could not read it; the value then stays as it was). */
    bool setFromText (Setting setting, const juce::String& committedText);

    void setSuite (const juce::String& t)                { setFromText (suite, t); }
    void setValueConstraint (const juce::String& t)      { setFromText (valueConstraint, t); }
    void setColumnConstraint (const juce::String& t)     { setFromText (columnConstraint, t); }
    void setStartingNoteMidics (const juce::String& t)   { setFromText (startingNoteMidics, t); }
    void setEventDuration (const juce::String& t)        { setFromText (eventDuration, t); }
    void setChoosenLine (const juce::String& t)          { setFromText (choosenLine, t); }
    void setHowManyElements (const juce::String& t)      { setFromText (howManyElements, t); }
    void setFirstFiboSeed (const juce::String& t)        { setFromText (firstFiboSeed, t); }
    void setSecondFiboSeed (const juce::String& t)       { setFromText (secondFiboSeed, t); }
    void setStartTime (const juce::String& t)            { setFromText (startTime, t); }
    void setLowestPitchOutput (const juce::String& t)    { setFromText (lowestPitchOutput, t); }
    void setHighestPitchOutput (const juce::String& t)   { setFromText (highestPitchOutput, t); }

    /** The rows' controls and values, for the main content and tests. */
    LineEditor* getEditor (Setting setting) const noexcept { return editors[(size_t) setting].get(); }
    juce::ComboBox* getComboBox (Setting setting) const noexcept { return comboBoxes[(size_t) setting].get(); }
    juce::Label& getLabel (Setting setting) const noexcept { return *labels[(size_t) setting]; }
    juce::Value& getValueObject (Setting setting) noexcept { return values[(size_t) setting]; }

    static const juce::Identifier& getIdentifier (Setting setting);

    //==============================================================================
    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

private:
    std::array<juce::Value, numSettings> values;
    std::array<std::unique_ptr<juce::Label>, numSettings> labels;
    std::array<std::unique_ptr<LineEditor>, numSettings> editors;
    std::array<std::unique_ptr<juce::ComboBox>, numSettings> comboBoxes;
    juce::TextButton launchButton;
    Separator separator;
    AutomataSettingsData record;
    std::vector<std::int32_t> computedSuite;
    juce::ValueTree settingsTree;

    void mirror (Setting setting);
    void showChoice (Setting setting, const std::string& text);
    void showText (Setting setting, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomataSettingsView)
};
