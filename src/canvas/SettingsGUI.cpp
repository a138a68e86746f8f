/*
 * Keeps five juce::Value objects in step with the drawing area's settings record and the project
 * model. An edit in a property component changes its Value and arrives in valueChanged(), which
 * alters one field of the area's record and stores the same value under its key;
 * setDisplaySettings() fills the Values from a record and then takes that same path. The Values
 * outlive the components that edit them, so a language change can rebuild the panel and the device
 * selector without losing a choice.
 */
#include "canvas/SettingsGUI.h"

#include "app/AppServices.h"
#include "canvas/DisplayArea.h"
#include "model/AudioMediator.h"

SettingsGUI::SettingsGUI (juce::AudioDeviceManager& devices)
    : deviceManager (devices),
      horizLinesPerOctValue (12),
      vertLinesPerSecValue (1),
      pitchStyleValue (DisplaySettings().pitchStyle),   // the style the canvases start with, shown chosen
      onlyPitchCurvesValue (false),
      showGridValue (true)
{
    buildDeviceSelector();
    addAndMakeVisible (concertinaPanel);
    // The property components inherit this look as descendants of the concertina panel, so rebuilt
    // ones get it too.
    concertinaPanel.setLookAndFeel (&look);

    for (auto* value : { &horizLinesPerOctValue, &vertLinesPerSecValue, &pitchStyleValue, &onlyPitchCurvesValue, &showGridValue })
        value->addListener (this);

    buildPropertyPanel();
    deviceManager.addChangeListener (this);
}

// Neither inputs nor outputs are required and up to 256 of each are offered; MIDI inputs and
// output are listed and channels are shown as stereo pairs. On a rebuild the assignment destroys
// the previous selector, which takes itself out of this component.
void SettingsGUI::buildDeviceSelector()
{
    // The device selector is where a user picks the audio device when the
    // program could not open one (the settings window opens by itself then).
    deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 256, 0, 256, true, true, true, false);
    addAndMakeVisible (*deviceSelector);
    translateBufferSizes();
}

// "512 samples (10.7 ms)" splits into "512" and "10.7 ms)", and the translated word goes between
// them. A text already translated to another word no longer contains the framework's word and
// comes back unchanged, so relabelling twice does no harm.
juce::String SettingsGUI::translateBufferSizeText (const juce::String& text)
{
    const juce::String frameworkWord (" samples (");

    const auto number = text.upToFirstOccurrenceOf (frameworkWord, false, false);

    // The empty check is needed because containsOnly() is true for an empty string. A text such as
    // "Card 512 samples (10.7 ms)" is left alone, as "Card 512" is not all digits.
    if (! text.contains (frameworkWord) || ! text.endsWith (" ms)") || number.isEmpty() || ! number.containsOnly ("0123456789"))
        return text;

    return number + " " + TRANS ("samples") + " (" + text.fromFirstOccurrenceOf (frameworkWord, false, false);
}

void SettingsGUI::translateBufferSizes()
{
    // The lists sit at varying depths inside the selector, so the walk visits all descendants and
    // lets the text decide which items to change. The lambda captures itself by reference in order
    // to recurse.
    std::function<void (juce::Component&)> relabel = [&relabel] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* list = dynamic_cast<juce::ComboBox*> (child))
            {
                const auto chosen = list->getSelectedId();   // read before: it compares the texts
                // The choice is put back without a notification, since otherwise relabelling would
                // look like the user picking a buffer size.
                bool relabelled = false;

                for (int i = 0; i < list->getNumItems(); ++i)
                {
                    const auto text = list->getItemText (i);
                    const auto translated = translateBufferSizeText (text);

                    if (translated != text)
                    {
                        // Only the text changes; the item keeps its ID, by which the selection is
                        // restored below.
                        list->changeItemText (list->getItemId (i), translated);
                        relabelled = true;
                    }
                }

                // The shown text is the chosen item's, copied when it was chosen.
                if (relabelled)
                    list->setSelectedId (chosen, juce::dontSendNotification);
            }

            relabel (*child);
        }
    };

    relabel (*deviceSelector);
}

void SettingsGUI::buildPropertyPanel()
{
    // These arrays hold plain pointers to the previous panel's components, which that panel owned;
    // clearing them deletes nothing.
    appearanceComponents.clear();
    gridComponents.clear();

    auto panel = std::make_unique<juce::PropertyPanel> ("Project Settings");
    propertyPanel = panel.get();

    // Choices and values pair up by position: the first text stands for false, the second for
    // true.
    appearanceComponents.add (new juce::ChoicePropertyComponent (onlyPitchCurvesValue, TRANS ("Display on page: "),
                                                                 { TRANS ("All the graphics"), TRANS ("Only the pitch curves (and no rectangles)") },
                                                                 { false, true }));
    appearanceComponents.add (new juce::BooleanPropertyComponent (showGridValue, TRANS ("Show grid"), TRANS ("Y / N")));

    gridComponents.add (new juce::SliderPropertyComponent (horizLinesPerOctValue, TRANS ("Horiz. lines per octave (default 12)"),
                                                           DisplaySettings::minLinesPerOct, DisplaySettings::maxLinesPerOct, 1.0));
    gridComponents.add (new juce::SliderPropertyComponent (vertLinesPerSecValue, TRANS ("Vertical lines per second (default 1)"),
                                                           DisplaySettings::minLinesPerSec, DisplaySettings::maxLinesPerSec, 1.0));

    // Room for two lines of the sliders' long labels, in every language.
    for (auto* slider : gridComponents)
        slider->setPreferredHeight (36);

    // The pointer is kept for setDisplaySettings(); the panel owns the component once its section
    // is added.
    pitchStyleChoice = new juce::ChoicePropertyComponent (pitchStyleValue, "Midics / Notes / Freq ",
                                                          { "Midics", "Note Names", "Frequency" },
                                                          { DisplaySettings::pitchMidics, DisplaySettings::pitchNames,
                                                            DisplaySettings::pitchFrequency });

    propertyPanel->addSection (TRANS ("Appearance"), appearanceComponents, true, -1, 0);
    propertyPanel->addSection (TRANS ("Grid Settings"), gridComponents, true, -1, 0);
    propertyPanel->addSection ("Pitch Style", { pitchStyleChoice }, true, -1, 0);

    // Measured with all three sections open, and used as the maximum so that the concertina does
    // not stretch the panel beyond its contents.
    const int contentHeight = propertyPanel->getTotalContentHeight();
    // Ownership passes to the concertina here, and propertyPanel stays as a plain pointer to it
    // until removePanel() deletes the panel.
    concertinaPanel.addPanel (-1, panel.release(), true);
    concertinaPanel.setPanelHeaderSize (propertyPanel, concertinaHeaderHeight);
    concertinaPanel.setMaximumPanelSize (propertyPanel, contentHeight);
}

void SettingsGUI::Look::drawPropertyComponentLabel (juce::Graphics& g, int, int height, juce::PropertyComponent& component)
{
    // In a component 600 wide the content starts at 260 and the indent is 10, leaving the name 245
    // pixels. A height of 36 gives a font height of 24 * 0.65 = 15.6.
    const auto indent = juce::jmin (10, component.getWidth() / 10);   // the framework's indent
    const auto content = getPropertyComponentContentPosition (component);

    g.setColour (component.findColour (juce::PropertyComponent::labelTextColourId)
                     .withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
    g.setFont ((float) juce::jmin (height, 24) * 0.65f);
    g.drawFittedText (component.getName(), indent, content.getY(), content.getX() - indent - 5, content.getHeight(),
                      juce::Justification::centredLeft, 2, 0.9f);
}

// The components took their translated texts when they were built, so they are replaced rather
// than updated. The explicit resized() is needed because the new children have no bounds and this
// component's own size has not changed.
void SettingsGUI::updateTexts()
{
    // This deletes the old panel, so propertyPanel must not be used until buildPropertyPanel() has
    // set it again.
    concertinaPanel.removePanel (propertyPanel);
    buildPropertyPanel();
    buildDeviceSelector();
    resized();
}

SettingsGUI::~SettingsGUI()
{
    deviceManager.removeChangeListener (this);
    // Comes after the listener is removed, so that no device change can trigger another update
    // once this one is cancelled.
    cancelPendingUpdate();
    concertinaPanel.setLookAndFeel (nullptr);

    for (auto* value : { &horizLinesPerOctValue, &vertLinesPerSecValue, &pitchStyleValue, &onlyPitchCurvesValue, &showGridValue })
        value->removeListener (this);
}

void SettingsGUI::setDisplaySettings (const DisplaySettings& settings)
{
    // Assigning a Value notifies its listeners later, and not at all when it already holds an
    // equal value. The direct calls below therefore also carry unchanged settings into the
    // project.
    onlyPitchCurvesValue = settings.onlyPitchCurvesAreDisplayed;
    showGridValue = settings.shouldShowGrid;
    // Fractions are dropped: a density of 12.5 becomes 12.
    horizLinesPerOctValue = (int) settings.horizLinesPerOct;
    vertLinesPerSecValue = (int) settings.vertLinesPerSec;
    pitchStyleValue = settings.pitchStyle;

    // Applied now, as one step with whatever handed the record over (a
    // project being opened), rather than one by one later: the project then
    // holds the settings as the panel writes them from the start.
    for (auto* value : { &onlyPitchCurvesValue, &showGridValue, &horizLinesPerOctValue, &vertLinesPerSecValue, &pitchStyleValue })
        valueChanged (*value);

    pitchStyleChoice->refresh();
    repaint();
}

void SettingsGUI::valueChanged (juce::Value& value)
{
    auto* area = getDisplayArea();
    // Starting from the area's current record preserves the fields this change does not concern.
    // Without an area the default record is only scratch space, and the project still receives the
    // value.
    auto settings = area != nullptr ? area->getDisplaySettings() : DisplaySettings();
    juce::Identifier key;
    juce::var stored;

    // Compared by source, not by address, because listeners are handed a copy of the Value that
    // changed.
    if (value.refersToSameSourceAs (horizLinesPerOctValue))
    {
        settings.horizLinesPerOct = (float) (int) value.getValue();
        key = DisplaySettings::horizLinesPerOctKey;
        stored = (int) value.getValue();
    }
    else if (value.refersToSameSourceAs (vertLinesPerSecValue))
    {
        settings.vertLinesPerSec = (float) (int) value.getValue();
        key = DisplaySettings::vertLinesPerSecKey;
        stored = (int) value.getValue();
    }
    else if (value.refersToSameSourceAs (showGridValue))
    {
        // One switch drives three flags but only shouldShowGrid is stored; the other two are set
        // again when a loaded record passes through here.
        settings.gridFlag1 = settings.gridFlag2 = settings.shouldShowGrid = (bool) value.getValue();
        key = DisplaySettings::shouldShowGridKey;
        stored = settings.shouldShowGrid;
    }
    else if (value.refersToSameSourceAs (onlyPitchCurvesValue))
    {
        settings.onlyPitchCurvesAreDisplayed = (bool) value.getValue();
        key = DisplaySettings::onlyPitchCurvesAreDisplayedKey;
        stored = settings.onlyPitchCurvesAreDisplayed;
    }
    else if (value.refersToSameSourceAs (pitchStyleValue))
    {
        settings.pitchStyle = value.getValue().toString();
        key = DisplaySettings::pitchStyleKey;
        stored = settings.pitchStyle;
    }
    else
    {
        return;
    }

    // The area hands the record to both canvases and repaints all three.
    if (area != nullptr)
        area->setDisplaySettings (settings);

    if (auto* mediator = getAudioMediator())
        mediator->setDisplaySetting (key.toString(), stored);
}

juce::Rectangle<int> SettingsGUI::Look::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // At 600 wide the names get 260 and the editor 339; at 400 they get 200 and 199. The last
    // pixel column stays free.
    const int textWidth = juce::jmin (260, component.getWidth() / 2);
    return { textWidth, 1, component.getWidth() - textWidth - 1, component.getHeight() - 3 };
}

void SettingsGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.3f));
}

void SettingsGUI::resized()
{
    // The settings take the height they need (nothing of them cut off), the
    // device selector what is left below.
    const int h = getHeight();
    // With a height of 500 and 300 of content, the settings take 320 and the selector 180. At a
    // height of 250 the settings take it all and the selector gets none.
    const int settingsHeight = juce::jmin (h, concertinaHeaderHeight + propertyPanel->getTotalContentHeight());

    concertinaPanel.setBounds (0, 0, getWidth(), settingsHeight);
    deviceSelector->setBounds (0, settingsHeight, getWidth(), h - settingsHeight);
}
