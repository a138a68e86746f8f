#pragma once

#include "model/Envelope.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws one Envelope<double, double> over its own area and lets the user add,
    move and remove its points with the mouse.

    The editor never owns the envelope: it holds a weak reference, repaints on
    the envelope's change messages, edits it only through the envelope's point
    operations, and sends a change message of its own when an edit ends (on
    every mouse release and double click), on which its owner stores the points.

    The envelope's x range 0..(last point's x) is spread over the width inside a
    margin; the value range [min, max] over the height, max at the top. A
    read-only editor draws the curve only and lets every click through. The
    right button never edits: its press goes on to the owner, whose menu it
    opens.
*/
class EnvelopeEditor : public juce::Component,
                       public juce::ChangeBroadcaster,
                       public juce::TooltipClient,
                       public juce::ChangeListener
{
public:
    using EnvelopeType = Envelope<double, double>;

    /** The pixels an editor keeps free on each side of the curve it draws. */
    static constexpr int defaultMargin = 10;

    EnvelopeEditor();
    explicit EnvelopeEditor (juce::Colour pointColour);
    ~EnvelopeEditor() override;

    /** Attaches an envelope (null detaches) and listens to it. */
    void setEnvelope (EnvelopeType* envelope);
    EnvelopeType* getEnvelope() const noexcept { return envelope.get(); }

    void setReadOnly (bool shouldBeReadOnly);
    bool isReadOnly() const noexcept { return readOnly; }

    /** The values shown on the bottom and the top margin lines. */
    void setValueRange (float minimum, float maximum);

    void setLineColour (juce::Colour colour);

    //==============================================================================
    /** The pixel mapping of an envelope over an area of a given size with a
        margin, and the curve it draws there: what an editor shows, also for an
        owner that draws a read-only curve without making an editor for it. */
    struct CurveGeometry
    {
        const EnvelopeType* envelope = nullptr;
        float width = 0.0f, height = 0.0f, margin = (float) defaultMargin;
        double minValue = 0.0, maxValue = 1.0;

        float lastX() const;
        float timeToX (double time) const;
        double xToTime (float x) const;
        float valueToY (double value) const;
        double yToValue (float y) const;
        bool hasRoomToDraw() const noexcept { return width - 2.0f * margin > 0.0f && height - 2.0f * margin >= 0.0f; }
        /** The curve's path; a cubic curve only over the columns given
            (and a little beyond), or over the whole width when none are. */
        juce::Path buildCurve (juce::Range<float> visibleX = {}) const;

        /** The curve as an editor draws it: the line, and for an editable
            one the handles of its points. */
        void paint (juce::Graphics& g, juce::Colour lineColour, juce::Colour pointColour, bool withPoints) const;
    };

    /** The geometry of an editor with the default margin and value range 0..1
        over an area of that size. */
    static CurveGeometry defaultGeometry (const EnvelopeType& envelope, int width, int height);

    CurveGeometry getGeometry() const;

    // The pixel mapping, in the editor's own coordinates.
    float timeToX (double time) const;
    double xToTime (float x) const;
    float valueToY (double value) const;
    double yToValue (float y) const;

    /** The index of the first point within grab distance of the position, or -1. */
    int getPointIndexAt (juce::Point<float> position) const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Whether there is any room between the margins to draw or edit in. */
    bool hasRoomToDraw() const noexcept { return getGeometry().hasRoomToDraw(); }

private:
    juce::WeakReference<EnvelopeType> envelope;
    bool readOnly = true;
    int draggedPointIndex = -1;
    double minValue = 0.0, maxValue = 1.0;
    int margin = defaultMargin;
    int pointSize = 16;
    juce::Colour lineColour = juce::Colours::silver;
    juce::Colour pointColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeEditor)
};
