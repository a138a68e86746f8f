#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The two curve toggles of a parameter row: the sliding toggle says whether
    a drawn curve drives the parameter, the eye whether that curve is shown.
    Clicking them asks the project model to create, remove, show or hide the
    curve (AudioMediator::setParamCurveState), which writes the flags of the
    parameter's "PluginParameter" node; updateFromTree() shows the flags again
    without acting. Message thread.
*/
class CurveToggles
{
public:
    /** The sliding on/off toggle: dark grey with its knob left when off, green with it right when on. */
    class AnimatedToggleSlider : public juce::Button
    {
    public:
        AnimatedToggleSlider() : juce::Button ({}) { setClickingTogglesState (true); }
        void paintButton (juce::Graphics&, bool, bool) override;
        void buttonStateChanged() override {}
        juce::String getTooltip() override { return TRANS ("A drawn curve drives this parameter"); }

        float position = 0.0f;
    };

    /** The eye: open when on, closed when off. */
    class AnimatedToggleImage : public juce::Button
    {
    public:
        AnimatedToggleImage() : juce::Button ({}) { setClickingTogglesState (true); }
        void paintButton (juce::Graphics&, bool, bool) override;
        void buttonStateChanged() override {}
        juce::String getTooltip() override { return TRANS ("Shows or hides this parameter's curve"); }
    };

    /** interpolation: 0 (steps) or 1 (linear), for a curve made here. */
    CurveToggles (juce::Component& row, juce::AudioProcessorGraph::Node* node, juce::AudioProcessorParameter& parameter,
                  const juce::ValueTree& parameterTree, int interpolation);

    /** Places the editable toggle in the rightmost 30 pixels and the eye in
        the 30 before them; returns what is left of the area. */
    juce::Rectangle<int> layOut (juce::Rectangle<int> area);

    /** Shows the tree's flags (2 = on) without acting, and remembers them. */
    void updateFromTree();

    /** Takes the parameter's node from another "PluginBlock" node, then
        shows its flags as updateFromTree() does. */
    void setParameterTree (const juce::ValueTree& pluginBlockTree);

    void editableToggleClicked();
    void visibleToggleClicked();

    AnimatedToggleSlider editable;
    AnimatedToggleImage visible;
    bool rememberedEditable = false, rememberedVisible = false;

    const juce::ValueTree& getTree() const noexcept { return tree; }
    int getInterpolation() const noexcept { return interpolation; }

private:
    void tellMediator (const juce::String& name, bool isEditable, bool isVisible);

    juce::AudioProcessorGraph::Node::Ptr node;
    juce::AudioProcessorParameter& parameter;
    juce::ValueTree tree;
    const int interpolation;
};
