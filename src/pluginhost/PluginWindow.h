#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A desktop window showing one editor of one plug-in node of a track's
    chain. It keeps the node alive while it exists and records on the node,
    per window type T, whether it is open ("uiopen_" + T) and where it stands
    ("uiLastX_" + T, "uiLastY_" + T), so that the chain's file keeps that state.

    The window belongs to the owner's array of open windows: the owner appends
    it after construction, and a click on the close button removes it from that
    array, which deletes it.
*/
class PluginWindow : public juce::DocumentWindow
{
public:
    enum Type
    {
        Normal = 0,
        Generic,
        Programs,
        IO,
        Debug,
        NumTypes
    };

    PluginWindow (juce::AudioProcessorGraph::Node::Ptr node, Type type, juce::OwnedArray<PluginWindow>& activeWindows);
    ~PluginWindow() override;

    /** "Normal", "Generic", "Programs", "IO" or "Debug"; empty for any other value. */
    static juce::String getWindowTypeName (Type type);

    /** The content editor of a window of this type, or null (IO). */
    static juce::AudioProcessorEditor* createEditorForType (juce::AudioProcessorGraph::Node& node, Type type);

    /** The bounds moved onto the display nearest to them, and fitted inside it. */
    static juce::Rectangle<int> keepOnDisplay (juce::Rectangle<int> bounds);

    juce::AudioProcessorGraph::Node::Ptr getNode() const noexcept { return node; }
    Type getType() const noexcept { return type; }

    /** Called whenever the state the window records on its node changes after
        it was made: it was moved to another place, or closed. */
    std::function<void()> onRecordedStateChanged;

    float getDesktopScaleFactor() const override { return 1.0f; }
    void moved() override;
    void closeButtonPressed() override;

    /** The programs of a plug-in, one row each (its name, "Unnamed" when blank). */
    class ProgramAudioProcessorEditor : public juce::AudioProcessorEditor
    {
    public:
        explicit ProgramAudioProcessorEditor (juce::AudioProcessor& processor);

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::PropertyPanel& getPanel() noexcept { return panel; }

        class PropertyComp : public juce::PropertyComponent,
                             private juce::AudioProcessorListener
        {
        public:
            PropertyComp (const juce::String& name, juce::AudioProcessor& processor);
            ~PropertyComp() override;

            void refresh() override {}

        private:
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

            juce::AudioProcessor& owner;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyComp)
        };

    private:
        juce::PropertyPanel panel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramAudioProcessorEditor)
    };

private:
    juce::String propertyName (const char* prefix) const { return prefix + getWindowTypeName (type); }

    juce::OwnedArray<PluginWindow>& activeWindowList;
    const juce::AudioProcessorGraph::Node::Ptr node;
    const Type type;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
