#include "ModelFixture.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"

namespace
{
/** A parameter canvas showing 0 to 20 seconds and values 0 to 1 over 600 × 240 pixels. */
struct ParameterCanvas : juce::Component, ParamEnvelopeEditor::Canvas
{
    juce::Rectangle<float> getRealBounds() const override { return { 0.0f, 0.0f, 20.0f, 1.0f }; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (12, 12, 12)); }
};

/** Two curves of track 0's plug-in node 5 on a canvas in a window on the screen. */
class CurvesOnCanvas : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        mediator->addTrackTree (0);

        juce::ValueTree block (IDs::PluginBlock);
        block.setProperty (IDs::NodeUniqueID, 5, nullptr);

        for (int index : { 2, 1 })
        {
            juce::ValueTree parameter (IDs::PluginParameter);
            parameter.setProperty (IDs::parameterID, index, nullptr);
            block.appendChild (parameter, nullptr);
        }

        mediator->getTrackTree (0).appendChild (block, nullptr);

        canvas.setSize (600, 240);
        window.setContentNonOwned (&canvas, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);

        low = show (mediator->addParamEnvelopeEditor ({ "Gain Level", 0, 5, 1 }, 1, 0.25f));
        high = show (mediator->addParamEnvelopeEditor ({ "Pan Position", 0, 5, 2 }, 1, 0.75f));
        MessagePump::deliverPosted();
    }

    void TearDown() override
    {
        mediator->clearParamEnvelopeEditors();
        window.setVisible (false);
        ModelFixture::TearDown();
    }

    ParamEnvelopeEditor* show (ParamEnvelopeEditor* curve)
    {
        canvas.addAndMakeVisible (curve);
        curve->updateBounds();
        return curve;
    }

    /** A mouse event for the curve's editor at a canvas position. */
    juce::MouseEvent event (ParamEnvelopeEditor& curve, juce::Point<int> onCanvas)
    {
        auto& editor = curve.getEditor();
        const auto at = editor.getLocalPoint (&canvas, onCanvas).toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, now, at, now, 1, false);
    }

    /** The canvas pixel of a (seconds, value) pair on a curve's line. */
    juce::Point<int> pixelOf (ParamEnvelopeEditor& curve, double seconds, double value)
    {
        auto& editor = curve.getEditor();
        return canvas.getLocalPoint (&editor, juce::Point<float> (editor.timeToX (seconds), editor.valueToY (value))).roundToInt();
    }

    juce::DocumentWindow window { "Parameter curves", juce::Colours::black, 0 };
    ParameterCanvas canvas;
    ParamEnvelopeEditor* low = nullptr;
    ParamEnvelopeEditor* high = nullptr;
};
} // namespace

TEST_F (CurvesOnCanvas, ACurveIsDrawnAndEditedOnTheCanvasWithTheSelectToolOnly)
{
    // 20 s over 600 px: the 3600 s of a curve reach far past the right edge.
    EXPECT_EQ (low->getBounds(), juce::Rectangle<int> (-10, 10, 108000 + 20, 240 - 20));

    const auto onLow = pixelOf (*low, 10.0, 0.25);
    const auto onHigh = pixelOf (*high, 10.0, 0.75);
    EXPECT_GT (onLow.y, onHigh.y);

    // With the pen the curves let every press through to the canvas.
    TestApplication::get().setToolMode (2);
    EXPECT_EQ (canvas.getComponentAt (onLow), &canvas);

    TestApplication::get().setToolMode (0);
    EXPECT_EQ (canvas.getComponentAt (onLow), &low->getEditor());
    EXPECT_EQ (canvas.getComponentAt (onLow.translated (0, -40)), &canvas) << "away from both lines";

    // A press on the line adds a point there; a drag takes it up to 0.9.
    auto& editor = low->getEditor();
    editor.mouseDown (event (*low, onLow));
    ASSERT_EQ (low->getEnvelope().size(), 3);
    const auto target = pixelOf (*low, 10.0, 0.9);
    editor.mouseDrag (event (*low, target));
    editor.mouseUp (event (*low, target));
    MessagePump::deliverPosted();

    const auto points = mediator->getTreeForCurveID ({ "", 0, 5, 1 })
                            .getChildWithName (IDs::PluginParamCurvePoints)
                            .getChildWithName (IDs::Pitch);
    ASSERT_EQ (points.getNumChildren(), 3);
    EXPECT_NEAR ((double) points.getChild (1)[IDs::time], 10.0, 0.5);
    EXPECT_NEAR ((double) points.getChild (1)[IDs::value], 0.9, 0.02);
    EXPECT_NEAR (low->getValueAt (10.0), 0.9, 0.02);

    // What the user sees: both lines, the edited one peaking at 10 s.
    const auto image = canvas.createComponentSnapshot (canvas.getLocalBounds());
    const auto peak = pixelOf (*low, 10.0, low->getValueAt (10.0));
    // (Each curve's line has a random colour of its own.)
    const juce::Colour background (12, 12, 12);
    EXPECT_NE (image.getPixelAt (peak.x, peak.y), background);
    EXPECT_NE (image.getPixelAt (500, onHigh.y), background) << "the flat curve crosses the canvas";
    EXPECT_EQ (image.getPixelAt (300, 215), background) << "below both lines";

    if (auto dir = juce::File::getCurrentWorkingDirectory(); dir.isDirectory())
    {
        juce::FileOutputStream out (dir.getChildFile ("param-curves.png"));

        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}
