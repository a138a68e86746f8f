#pragma once

#include "pluginhost/ParameterDisplayComponent.h"

/**
    The editor the program builds itself for any plug-in: a scrolling column
    of one row per automatable parameter, each with a control that follows
    the parameter both ways and, except on boolean rows, the two curve
    toggles. It is given the plug-in's "PluginBlock" node, whose parameter
    nodes hold the curve flags; updateCurveToggles() shows them again after
    they changed. Message thread.
*/
class ParameterAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    ParameterAudioProcessorEditor (juce::AudioProcessorGraph::Node* node, juce::ValueTree pluginBlockTree);
    ~ParameterAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Every row with curve toggles shows its "PluginParameter" node's flags,
        without acting on them. */
    void updateCurveToggles();

    /** The plug-in's "PluginBlock" node, when it is another one than the
        editor was given (the node the project holds for the plug-in now):
        the rows' toggles act on its parameter nodes and show their flags. */
    void setBlockTree (const juce::ValueTree& pluginBlockTree);

    /** The rows, top to bottom. */
    class ParametersPanel : public juce::Component
    {
    public:
        ParametersPanel (juce::AudioProcessorGraph::Node* node, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                         const juce::ValueTree& pluginBlockTree);
        ~ParametersPanel() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::OwnedArray<ParameterDisplayComponent> rows;

        /** Says so when the plug-in has no parameter to show, so that its
            window is not a blank box. */
        juce::Label emptyNote;
    };

    ParametersPanel& getPanel() const noexcept { return *panel; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    juce::AudioProcessorGraph::Node::Ptr node;
    juce::ValueTree blockTree;
    ParametersPanel* panel = nullptr;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAudioProcessorEditor)
};
