/*
 * Checks that the settings panel, the three views and the project's settings tree agree, whichever
 * side a change comes from. A value set in the panel has to reach the records of the area, canvas
 * and strip and the tree; a loaded project has to reach the panel and the views. Changes travel
 * through the message loop, so the tests pump messages until they arrive and then assert. The
 * remaining tests cover the panel's layout and the translation of buffer sizes, which needs no
 * panel.
 */
#include "CanvasFixture.h"

#include "canvas/SettingsGUI.h"

#include <algorithm>

/** The display settings panel over a drawing area and a project. */
class DisplaySettingsPanel : public CanvasFixture
{
protected:
    // The panel is created once the base fixture is ready. The application gets a plain pointer,
    // while ownership stays with the fixture.
    void SetUp() override
    {
        CanvasFixture::SetUp();
        panel = std::make_unique<SettingsGUI> (devices);
        panel->setSize (400, 600);
        TestApplication::get().settingsGUI = panel.get();
    }

    // Undoes SetUp in reverse: the application lets go of the pointer before the panel is
    // destroyed, and the base fixture goes last.
    void TearDown() override
    {
        TestApplication::get().settingsGUI = nullptr;
        panel.reset();
        CanvasFixture::TearDown();
    }

    /** The three records the views draw with. */
    std::vector<const DisplaySettings*> views()
    {
        // Pointers to the views' own records, not copies, so that what is read is their current
        // state.
        return { &area->getDisplaySettings(), &canvas->getDisplaySettings(), &strip->getDisplaySettings() };
    }

    // A key the tree does not hold gives a void value, which equals none of the expected ones in
    // equalsWithSameType.
    juce::var stored (const juce::Identifier& key) { return mediator->getDisplaySettingsTree()[key]; }

    std::unique_ptr<SettingsGUI> panel;
};

TEST_F (DisplaySettingsPanel, EverySettingReachesAllThreeViewsAndTheProject)
{
    // At start: all the graphics, grid on, 12 and 1, note names: what the canvases show.
    EXPECT_FALSE ((bool) panel->getOnlyPitchCurvesValue().getValue());
    EXPECT_TRUE ((bool) panel->getShowGridValue().getValue());
    EXPECT_EQ ((int) panel->getHorizLinesPerOctValue().getValue(), 12);
    EXPECT_EQ ((int) panel->getVertLinesPerSecValue().getValue(), 1);
    EXPECT_EQ (panel->getPitchStyleValue().getValue().toString(), DisplaySettings::pitchNames);
    EXPECT_EQ (area->getDisplaySettings().getShownPitchStyle(), DisplaySettings::pitchNames);

    struct Case
    {
        const char* what;
        // Refers to the panel's live value, so assigning to it in the loop acts like a change made
        // in the panel.
        juce::Value& value;
        juce::var set;
        juce::Identifier key;
        juce::var expectedStored;
        std::function<bool (const DisplaySettings&)> shows;
    };

    // The cases add up: no setting is put back, and the check after the loop counts on that. The
    // numbers and switches differ from the starting state, so a wait cannot end on an old value.
    // The slider writes the double 24.0, but the project must hold the integer 24, which the
    // type-strict comparison tells apart.
    const Case cases[] = {
        { "lines per octave, as the slider writes it", panel->getHorizLinesPerOctValue(), 24.0, DisplaySettings::horizLinesPerOctKey, 24,
          [] (const DisplaySettings& s) { return s.horizLinesPerOct == 24.0f; } },
        { "lines per second", panel->getVertLinesPerSecValue(), 5.0, DisplaySettings::vertLinesPerSecKey, 5,
          [] (const DisplaySettings& s) { return s.vertLinesPerSec == 5.0f; } },
        { "grid off", panel->getShowGridValue(), false, DisplaySettings::shouldShowGridKey, false,
          [] (const DisplaySettings& s) { return ! s.shouldShowGrid && ! s.gridFlag1 && ! s.gridFlag2; } },
        { "only the pitch curves", panel->getOnlyPitchCurvesValue(), true, DisplaySettings::onlyPitchCurvesAreDisplayedKey, true,
          [] (const DisplaySettings& s) { return s.onlyPitchCurvesAreDisplayed; } },
        { "frequencies", panel->getPitchStyleValue(), "PitchFrequency", DisplaySettings::pitchStyleKey, "PitchFrequency",
          [] (const DisplaySettings& s) { return s.pitchStyle == "PitchFrequency"; } },
    };

    for (auto& c : cases)
    {
        c.value = c.set;
        MessagePump::until ([&] {
            // Kept in a variable because views() builds a new vector on each call, and begin() and
            // end() have to come from the same one.
            auto shown = views();
            return std::all_of (shown.begin(), shown.end(), [&c] (auto* view) { return c.shows (*view); })
                && stored (c.key).equalsWithSameType (c.expectedStored);
        });

        for (auto* view : views())
            EXPECT_TRUE (c.shows (*view)) << c.what;

        EXPECT_TRUE (stored (c.key).equalsWithSameType (c.expectedStored)) << c.what << ": " << stored (c.key).toString();
    }

    // Each setting kept the others: the last record holds all five.
    for (auto* view : views())
        EXPECT_TRUE (view->horizLinesPerOct == 24.0f && view->vertLinesPerSec == 5.0f && ! view->shouldShowGrid
                     && view->onlyPitchCurvesAreDisplayed);

    // Display settings leave no undo step, so undoing stays reserved for other edits.
    EXPECT_FALSE (mediator->getUndoManager().canUndo());
}

TEST_F (DisplaySettingsPanel, ALoadedProjectsSettingsReachThePanelAndTheViews)
{
    const auto file = scratch.getFolder ("projects").getChildFile ("grid.qltxml");
    file.getParentDirectory().createDirectory();
    // The numbers and switches all differ from the panel's starting state (4 against 1, 36 against
    // 12, both switches reversed), so defaults left in place would fail the checks.
    file.replaceWithText (R"(<Quilltone><ProjectSettings><DisplaySettings vertLinesPerSec="4" horizLinesPerOct="36"
        pitchStyle="PitchMidics" onlyPitchCurvesAreDisplayed="1" shouldShowGrid="0"/></ProjectSettings></Quilltone>)");

    ASSERT_TRUE (mediator->loadProject (file).wasOk());
    // The wait watches a single setting, the lines per second, in the panel and the views. The
    // checks after it expect the other four to have arrived with it.
    MessagePump::until ([this] {
        auto shown = views();
        return (int) panel->getVertLinesPerSecValue().getValue() == 4
            && std::all_of (shown.begin(), shown.end(), [] (auto* view) { return view->vertLinesPerSec == 4.0f; });
    });

    EXPECT_EQ ((int) panel->getVertLinesPerSecValue().getValue(), 4);
    EXPECT_EQ ((int) panel->getHorizLinesPerOctValue().getValue(), 36);
    EXPECT_EQ (panel->getPitchStyleValue().getValue().toString(), "PitchMidics");
    EXPECT_TRUE ((bool) panel->getOnlyPitchCurvesValue().getValue());
    EXPECT_FALSE ((bool) panel->getShowGridValue().getValue());

    for (auto* view : views())
        EXPECT_TRUE (view->vertLinesPerSec == 4.0f && view->horizLinesPerOct == 36.0f && view->pitchStyle == "PitchMidics"
                     && view->onlyPitchCurvesAreDisplayed && ! view->gridFlag2);

    // The same settings again change nothing in the project.
    struct Writes : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        int count = 0;
    } writes;

    // Listeners belong to this ValueTree object, not to the data it shares, so the handle is kept
    // in a variable for as long as the listener is attached. Property changes are reported during
    // the write itself, so the count needs no message pumping.
    auto node = mediator->getDisplaySettingsTree();
    node.addListener (&writes);
    panel->setDisplaySettings (area->getDisplaySettings());
    node.removeListener (&writes);
    EXPECT_EQ (writes.count, 0);
}

TEST_F (DisplaySettingsPanel, LaysTheSettingsAboveTheDeviceSelector)
{
    // The settings take all the height they need; the selector starts below
    // them (and fits its own height to its controls).
    panel->setSize (480, 700);
    // Taken from the panel's own content, so the test holds when rows are added or change height.
    const int settingsHeight = SettingsGUI::concertinaHeaderHeight + panel->getPropertyPanel().getTotalContentHeight();
    EXPECT_GT (settingsHeight, 5 * 25);
    // The property panel sits two levels down: its grandparent is the component that spans the
    // header and the rows.
    EXPECT_EQ (panel->getPropertyPanel().getParentComponent()->getParentComponent()->getBounds(),
               juce::Rectangle<int> (0, 0, 480, settingsHeight));
    EXPECT_EQ (panel->getDeviceSelector().getPosition(), juce::Point<int> (0, settingsHeight));
    EXPECT_EQ (panel->getDeviceSelector().getWidth(), 480);
    EXPECT_TRUE (panel->getDeviceSelector().isVisible());

    // A panel too short for the settings gives them all it has.
    panel->setSize (480, 100);
    // The settings need more than 125 pixels, as checked above, so at a height of 100 they are cut
    // to 100 and the selector starts at the panel's bottom edge.
    EXPECT_EQ (panel->getDeviceSelector().getY(), 100);
}

TEST (DeviceSelectorBufferSizes, AreNamedInTheInterfaceLanguage)
{
    // The framework writes "samples" as it stands; the panel relabels only its buffer sizes.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 ("\"samples\" = \"échantillons\""), false));

    // Only the word changes; the number and the milliseconds stay. Other texts come back as they
    // are, even one that contains "samples" and ends in "ms)" but does not begin with a number.
    const std::pair<const char*, const char*> cases[] {
        { "512 samples (10.7 ms)", "512 échantillons (10.7 ms)" },
        { "64 samples (1.3 ms)", "64 échantillons (1.3 ms)" },
        { "48000 Hz", "48000 Hz" },
        { "system", "system" },
        { "my samples (odd) ms)", "my samples (odd) ms)" },
        { "", "" },
    };

    for (auto& [shown, expected] : cases)
        EXPECT_EQ (SettingsGUI::translateBufferSizeText (shown), juce::String::fromUTF8 (expected)) << shown;

    // Deletes the mappings and returns to untranslated text, so that later tests in the same
    // process see the original words.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
