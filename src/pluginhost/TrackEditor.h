#pragma once

#include "app/TranslatedTexts.h"
#include "pluginhost/PluginBlockOrganiser.h"

#include <juce_audio_utils/juce_audio_utils.h>

/**
    The strip of the plug-in tracks window that belongs to one track: the
    track's number, its chain editor, a status line showing the tooltip of
    whatever lies under the mouse, and at the right edge the loudspeaker (the
    track sounds or is muted: its "TrackOnOff") and the eye (shows or hides
    the track's gestures on the canvas). A grey veil covers every strip but the
    selected track's; a press on the chain editor's background or on the
    loudspeaker selects the track. Plug-ins dragged from a plug-in list drop
    on it. On a touch screen a title bar adds two side panels: the audio
    device settings and the list of known plug-ins.

    The loudspeaker shows and writes this track's own "TrackOnOff", and
    follows it when something else (a project load) changes it. The veil
    follows the project's "SelectedTrack", whoever writes it (a press here, a
    project opened, new tracks), so the strip shown selected is the track
    gestures are assigned to from their menu. A project opened shows every
    gesture on the canvas: the eye opens with it. Message thread.
*/
class TrackEditor : public juce::Button::Listener,
                    public juce::Component,
                    public juce::DragAndDropTarget,
                    public juce::DragAndDropContainer,
                    public TranslatedTexts,
                    private juce::ValueTree::Listener
{
public:
    TrackEditor (juce::AudioPluginFormatManager& formatManager, juce::AudioDeviceManager& deviceManager,
                 juce::KnownPluginList& knownPlugins, AudioTrackGraph* graph, int trackNumber);
    ~TrackEditor() override;

    /** Adds a plug-in through the chain editor at a point of this editor. */
    void addPluginAt (const juce::PluginDescription& description, juce::Point<int> point);

    AudioTrackGraph* getGraph() const noexcept { return graph; }
    PluginBlockOrganiser& getChainEditor() const noexcept { return *chainEditor; }

    class TooltipBar;
    TooltipBar& getTooltipBar() const noexcept { return *tooltipBar; }
    int getTrackNumber() const { return (int) trackNumber.getValue(); }

    /** The veil is off over the project's selected track. */
    bool isSelected() const noexcept { return overlay.selected; }

    /** What a click on the loudspeaker does: this track sounds or is muted. */
    void setTrackOn (bool shouldBeOn);
    bool isTrackOn() const noexcept { return loudspeaker.getToggleState(); }

    /** What a click on the eye does: shows or hides this track's gestures. */
    void setGesturesVisible (bool shouldBeVisible);
    bool areGesturesVisible() const noexcept { return eye.getToggleState(); }

    /** What a press on the chain editor's background or the loudspeaker
        does: this track becomes the project's selected track. */
    void selectThisTrack();

    juce::Button& getLoudspeaker() noexcept { return loudspeaker; }
    juce::Button& getEye() noexcept { return eye; }

    //==============================================================================
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The toggles' tooltips and the touch screens' title, in the current language. */
    void updateTexts() override;

    //==============================================================================
    /** The veil over a strip that is not the selected track's. */
    class OverlayComp : public juce::Component
    {
    public:
        OverlayComp() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey.withAlpha (selected ? 0.0f : 0.4f)); }

        bool selected = false;
    };

    /** A toggle drawn as one of two pictures. */
    class ImageToggle : public juce::ToggleButton
    {
    public:
        ImageToggle (const char* onImage, const char* offImage);
        void paintButton (juce::Graphics&, bool, bool) override;
        void buttonStateChanged() override {}

    private:
        const char* const onImage;
        const char* const offImage;
    };

    /** The status line: the tooltip of whatever lies under the mouse in its
        own track's editor (the other tracks' lines stay quiet). */
    class TooltipBar : public juce::Component,
                       private juce::Timer
    {
    public:
        TooltipBar();
        void paint (juce::Graphics&) override;
        const juce::String& getTip() const noexcept { return tip; }

        /** Reads the tip under the mouse (the timer does this every 100 ms). */
        void update();

        /** The tip this line shows with that component under the mouse: its
            tooltip when it lies in this line's editor, otherwise nothing. */
        juce::String tipFor (juce::Component* underMouse) const;

    private:
        void timerCallback() override { update(); }
        juce::String tip;
    };

    /** Touch screens: the title bar with the two buttons that open the side panels. */
    class TitleBarComponent : public juce::Component,
                              public juce::Button::Listener
    {
    public:
        explicit TitleBarComponent (TrackEditor& owner);
        void paint (juce::Graphics&) override;
        void resized() override;
        void buttonClicked (juce::Button*) override;
        void updateTexts();

    private:
        TrackEditor& owner;
        juce::Label titleLabel { "titleLabel", TRANS ("Plugin Host") };
        juce::ShapeButton burgerButton { "burgerButton", juce::Colours::lightgrey, juce::Colours::lightgrey, juce::Colours::white };
        juce::ShapeButton pluginButton { "pluginButton", juce::Colours::lightgrey, juce::Colours::lightgrey, juce::Colours::white };
    };

    /** Touch screens: the known plug-ins, dragged from the side panel onto a chain. */
    class PluginListBoxModel : public juce::ListBoxModel,
                               public juce::ChangeListener,
                               public juce::MouseListener
    {
    public:
        PluginListBoxModel (juce::ListBox& list, juce::KnownPluginList& knownPlugins);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        juce::ListBox& list;
        juce::KnownPluginList& knownPlugins;
        bool overSelectedRow = false;
    };

private:
    /** The panel rule of narrow editors: two open panels leave room for 150 pixels. */
    void keepRoomBetweenPanels();
    void showSidePanel (juce::SidePanel& panel);
    void refreshLoudspeaker();
    void refreshVeil();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;

    std::unique_ptr<PluginBlockOrganiser> chainEditor;
    AudioTrackGraph* graph;
    OverlayComp overlay;
    juce::AudioDeviceManager& deviceManager;
    juce::KnownPluginList& knownPlugins;
    std::unique_ptr<TooltipBar> tooltipBar;
    std::unique_ptr<TitleBarComponent> titleBar;
    std::unique_ptr<PluginListBoxModel> pluginListModel;
    juce::ListBox pluginList;
    juce::SidePanel settingsPanel { TRANS ("Settings"), 300, true };
    juce::SidePanel pluginsPanel { TRANS ("Plugins"), 250, false };
    juce::SidePanel* lastOpenedPanel = nullptr;
    juce::Value trackNumber;
    ImageToggle eye { "EyeOpen.png", "EyeClosed.png" };
    ImageToggle loudspeaker { "ToggleLoudspeakerOn.png", "ToggleLoudspeakerOff.png" };
    juce::Font numberFont { 24.0f, juce::Font::bold };
    juce::ValueTree projectRoot;

    friend class TitleBarComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackEditor)
};
