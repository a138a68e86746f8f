#pragma once

#include "app/TranslatedTexts.h"
#include "model/DisplaySettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The display settings panel of the settings window: whether gestures show
    all their graphics or only their pitch curves, whether the grid is shown,
    how many grid lines per octave and per second are drawn, and how pitches
    are labelled; below them the audio device selector, where the user picks
    the device (the settings window opens by itself when none could be opened).

    Every change goes at once into the drawing area, which hands it to both
    canvases, so the gesture canvas, the parameter strip and the area keep
    one grid; and into the project's display settings, which are saved with
    it. Loading a project puts its settings back here (setDisplaySettings).
    The drawing area and the project model are reached through the
    application (getDisplayArea, getAudioMediator); either may be missing.

    Message thread only.
*/
class SettingsGUI : public juce::Component,
                    public juce::Value::Listener,
                    public TranslatedTexts,
                    private juce::ChangeListener,
                    private juce::AsyncUpdater
{
public:
    /** The height of the settings' own header above their sections. */
    static constexpr int concertinaHeaderHeight = 20;

    explicit SettingsGUI (juce::AudioDeviceManager& deviceManager);
    ~SettingsGUI() override;

    /** Shows a record's five stored settings and applies each at once, as if
        the user had set it (into the drawing area and the project's display
        settings). */
    void setDisplaySettings (const DisplaySettings& settings);

    /** The five settings, as the panel's components edit them. */
    juce::Value& getOnlyPitchCurvesValue() noexcept { return onlyPitchCurvesValue; }
    juce::Value& getShowGridValue() noexcept { return showGridValue; }
    juce::Value& getHorizLinesPerOctValue() noexcept { return horizLinesPerOctValue; }
    juce::Value& getVertLinesPerSecValue() noexcept { return vertLinesPerSecValue; }
    juce::Value& getPitchStyleValue() noexcept { return pitchStyleValue; }

    juce::PropertyPanel& getPropertyPanel() noexcept { return *propertyPanel; }
    juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return *deviceSelector; }

    /** The panel's look: the settings' names get the room they need; a long
        name keeps clear of its value's editor (the framework's runs under
        it) and takes a second line rather than being squeezed. */
    struct Look : juce::LookAndFeel_V4
    {
        juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;
        void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    };

    void valueChanged (juce::Value& value) override;

    /** A buffer size as the device selector lists it ("512 samples (10.7 ms)"),
        in the interface language; other texts come back as they are. The
        framework writes that word as it stands, so the panel relabels its list. */
    static juce::String translateBufferSizeText (const juce::String& text);

    /** Builds the panel and the device selector again in the current language. */
    void updateTexts() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildDeviceSelector();
    void buildPropertyPanel();
    void translateBufferSizes();

    // The selector fills its lists again on each change of the device: the
    // panel relabels them once the selector's own update has run.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override { translateBufferSizes(); }

    Look look;
    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::ConcertinaPanel concertinaPanel;
    juce::Array<juce::PropertyComponent*> gridComponents, appearanceComponents;
    juce::ChoicePropertyComponent* pitchStyleChoice = nullptr;
    juce::Value horizLinesPerOctValue, vertLinesPerSecValue, pitchStyleValue, onlyPitchCurvesValue, showGridValue;
    juce::PropertyPanel* propertyPanel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUI)
};
