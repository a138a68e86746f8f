#pragma once

#include "model/Envelope.h"
#include "model/PluginParamCurveID.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class EnvelopeEditor;

/**
    One curve that drives one plug-in parameter over time: an envelope whose x
    is time in seconds (0 to 3600) and whose y is the parameter's normalised
    value, shown and edited through an EnvelopeEditor on the parameter canvas,
    stored as the "Pitch" child of its own "PluginParamCurvePoints" tree (which
    the project model hangs under the parameter's node), and read by the player
    at the playhead.

    The project model creates, owns, selects and deletes the curves.

    Threads: getCurveID() and tryGetValueAt() are called on the audio thread; the
    curve ID never changes after construction, the value range is atomic and
    the envelope guards its points with its own lock. Everything else runs on
    the message thread.
*/
class ParamEnvelopeEditor : public juce::Component,
                            public juce::DragAndDropTarget,
                            public juce::ChangeListener,
                            public juce::ValueTree::Listener,
                            public juce::TooltipClient
{
public:
    using EnvelopeType = Envelope<double, double>;

    /** What a parameter canvas tells the curves placed on it: its visible
        rectangle in real units (x start time and width duration in seconds,
        y lowest value and height value span). The parameter canvas implements
        it; a curve on any other parent does not place itself. */
    struct Canvas
    {
        virtual ~Canvas() = default;
        virtual juce::Rectangle<float> getRealBounds() const = 0;
    };

    static constexpr double curveDuration = 3600.0;

    /** A new flat curve: two points, at 0 s and at 3600 s, both at value
        (brought into [0, 1]); interpolation 0 step, 1 linear, 2 cubic. Its tree
        is new and holds the two points. The curve is editable. */
    ParamEnvelopeEditor (const PluginParamCurveID& id, int interpolation, float value);

    /** A stored curve: takes the "PluginParamCurvePoints" node itself as its
        tree, listens to it and reads its points from the node's "Pitch" child.
        It runs between its points as it did when it was drawn: interpolation
        is the parameter's (0 step, 1 linear, 2 cubic). The curve is editable. */
    ParamEnvelopeEditor (const PluginParamCurveID& id, const juce::ValueTree& curvePoints,
                         int interpolation = 1);

    ~ParamEnvelopeEditor() override;

    //==============================================================================
    /** A copy of the curve's ID (safe on the audio thread). */
    PluginParamCurveID getCurveID() const { return curveID; }

    /** The parameter value at a time in seconds: the value range's minimum plus
        its span times the envelope's value there, kept inside the range (safe
        on the audio thread; takes the envelope's lock). */
    double getValueAt (double seconds) const;

    /** The audio thread's form of getValueAt(): it never waits for an edit in
        progress; false means "not now", with the value left alone. */
    bool tryGetValueAt (double seconds, double& value) const;

    /** The curve's "PluginParamCurvePoints" tree. */
    juce::ValueTree getCurvePointsTree() const { return curvePointsTree; }

    EnvelopeType& getEnvelope() noexcept { return *envelope; }
    EnvelopeEditor& getEditor() noexcept { return *editor; }

    /** Makes the curve's editor editable / read-only. */
    void select();
    void deselect();
    bool isSelected() const;

    /** Places the curve on its parent parameter canvas and repaints: its
        0..3600 s on the canvas's pixels for those times (the editor's margin
        reaching out beyond them), its value range over the canvas's value
        axis 10 pixels inside its top and bottom. On any other parent it only
        repaints. Placing never changes whether the curve is shown. */
    void updateBounds();

    //==============================================================================
    void resized() override;
    void paint (juce::Graphics&) override {}
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip() override { return curveID.name; }

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragExit (const SourceDetails&) override { repaint(); }
    void itemDropped (const SourceDetails&) override { repaint(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    /** An envelope value (0..1) mapped onto the value range, kept inside it. */
    double toParameterValue (double envelopeValue) const;

    explicit ParamEnvelopeEditor (const PluginParamCurveID& id, int interpolation);
    void createEditor();

    /** Writes the points into the tree's "Pitch" child (through the project's
        undo manager) and has the project hang the tree under its parameter. */
    void storePoints();

    /** Reads the points again when a change of the tree touched them. */
    void reloadIfPointsChanged (const juce::ValueTree& changed);

    const PluginParamCurveID curveID;
    const int margin = 10;
    const float startTime = 0.0f, duration = (float) curveDuration;
    std::atomic<double> minValue { 0.0 }, maxValue { 1.0 };

    // Declared in this order so that the editor goes before the envelope it shows.
    std::unique_ptr<EnvelopeType> envelope;
    std::unique_ptr<EnvelopeEditor> editor;
    juce::ValueTree curvePointsTree;
    bool storing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamEnvelopeEditor)
};
