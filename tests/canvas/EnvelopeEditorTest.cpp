#include "canvas/EnvelopeEditor.h"

#include <gtest/gtest.h>

namespace
{
/** An editor of 220 × 120 pixels: with its 10-pixel margin the curve spans
    x 10..210 and y 110 (minimum) .. 10 (maximum). */
struct Sized
{
    Sized()
    {
        envelope.addPoint (0.0, 0.0);
        envelope.addPoint (0.5, 1.0);
        envelope.addPoint (1.0, 0.5);
        editor.setSize (220, 120);
        editor.setEnvelope (&envelope);
    }

    Envelope<double, double> envelope { 1 };
    EnvelopeEditor editor { juce::Colours::red };
};
} // namespace

TEST (EnvelopeEditor, MapsTimeAndValueOntoItsAreaInsideTheMargin)
{
    Sized s;

    const std::pair<double, float> times[] = { { 0.0, 10.0f }, { 0.5, 110.0f }, { 1.0, 210.0f }, { 2.0, 210.0f }, { -1.0, 10.0f } };
    for (auto& [t, x] : times)
        EXPECT_FLOAT_EQ (s.editor.timeToX (t), x) << t;

    const std::pair<float, double> xs[] = { { 110.0f, 0.5 }, { 0.0f, 0.0 }, { 300.0f, 1.0 } };
    for (auto& [x, t] : xs)
        EXPECT_DOUBLE_EQ (s.editor.xToTime (x), t) << x;

    const std::pair<double, float> values[] = { { 0.0, 110.0f }, { 1.0, 10.0f }, { 0.5, 60.0f }, { 2.0, 10.0f }, { -1.0, 110.0f } };
    for (auto& [v, y] : values)
        EXPECT_FLOAT_EQ (s.editor.valueToY (v), y) << v;

    const std::pair<float, double> ys[] = { { 60.0f, 0.5 }, { 0.0f, 1.0 }, { 200.0f, 0.0 } };
    for (auto& [y, v] : ys)
        EXPECT_DOUBLE_EQ (s.editor.yToValue (y), v) << y;

    // A value range other than [0, 1].
    s.editor.setValueRange (-2.0f, 2.0f);
    EXPECT_FLOAT_EQ (s.editor.valueToY (0.0), 60.0f);
    EXPECT_DOUBLE_EQ (s.editor.yToValue (10.0f), 2.0);

    // An empty range draws every value on the top margin line.
    s.editor.setValueRange (0.5f, 0.5f);
    EXPECT_FLOAT_EQ (s.editor.valueToY (0.9), 10.0f);
}

TEST (EnvelopeEditor, DegenerateSizesAndEnvelopesMapToTheMargin)
{
    EnvelopeEditor detached;
    detached.setSize (220, 120);
    EXPECT_FLOAT_EQ (detached.timeToX (0.5), 10.0f);
    EXPECT_DOUBLE_EQ (detached.xToTime (100.0f), 0.0);
    EXPECT_FLOAT_EQ (detached.valueToY (0.5), 10.0f);
    EXPECT_EQ (detached.getPointIndexAt ({ 10.0f, 10.0f }), -1);
    EXPECT_FALSE (detached.hitTest (10, 10));

    // Last point at x = 0, and an editor narrower than its margins.
    Envelope<double, double> atZero (1);
    atZero.addPoint (0.0, 0.5);
    EnvelopeEditor editor;
    editor.setEnvelope (&atZero);
    editor.setSize (12, 12);
    EXPECT_FLOAT_EQ (editor.timeToX (0.0), 10.0f);
    EXPECT_DOUBLE_EQ (editor.xToTime (5.0f), 0.0);
    EXPECT_TRUE (std::isfinite (editor.yToValue (3.0f)));
    EXPECT_TRUE (std::isfinite (editor.valueToY (0.7)));

    // No room between the margins: nothing to draw and nothing to point at,
    // for every kind of curve.
    for (int mode : { 0, 1, 2 })
    {
        for (int width : { 0, 15, 20 })
        {
            Envelope<double, double> curve (mode);
            curve.addPoint (0.0, 0.5);
            curve.addPoint (1.0, 0.5);
            EnvelopeEditor narrow (juce::Colours::red);
            narrow.setEnvelope (&curve);
            narrow.setReadOnly (false);
            narrow.setSize (width, 120);

            EXPECT_FALSE (narrow.hasRoomToDraw());
            EXPECT_FALSE (narrow.hitTest (5, 60)) << width;

            juce::Image image (juce::Image::ARGB, 40, 120, true);
            juce::Graphics g (image);
            narrow.paint (g);

            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "mode " << mode << ", width " << width;
        }
    }
}

TEST (EnvelopeEditor, FindsPointsAndTheCurveBandUnderThePointer)
{
    Sized s;
    s.envelope.addPoint (0.55, 1.0); // 10 pixels right of point 1, index 2

    struct Case { juce::Point<float> at; int expected; };
    const Case cases[] = {
        { { 12.0f, 108.0f }, 0 },
        { { 110.0f, 25.0f }, 1 },   // 15 pixels away
        { { 110.0f, 26.0f }, -1 },  // 16 pixels: too far
        { { 118.0f, 10.0f }, 1 },   // within reach of 1 and 2: the lower index wins
        { { 60.0f, 60.0f }, -1 },
    };

    for (auto& c : cases)
        EXPECT_EQ (s.editor.getPointIndexAt (c.at), c.expected) << c.at.toString();

    // Read-only lets every click through.
    EXPECT_TRUE (s.editor.isReadOnly());
    EXPECT_FALSE (s.editor.hitTest (60, 60));

    // Editable: a band of 8 pixels either side of the curve (value 0.5 at x 60).
    s.editor.setReadOnly (false);
    EXPECT_TRUE (s.editor.hitTest (60, 60));
    EXPECT_TRUE (s.editor.hitTest (60, 67));
    EXPECT_FALSE (s.editor.hitTest (60, 68));
    EXPECT_FALSE (s.editor.hitTest (60, 52));
}

TEST (EnvelopeEditor, LetsGoOfAnEnvelopeThatIsDestroyed)
{
    EnvelopeEditor editor;
    editor.setSize (220, 120);
    editor.setReadOnly (false);

    {
        Envelope<double, double> envelope (1);
        envelope.addPoint (0.0, 0.5);
        envelope.addPoint (1.0, 0.5);
        editor.setEnvelope (&envelope);
        EXPECT_EQ (editor.getEnvelope(), &envelope);
        EXPECT_TRUE (editor.hitTest (60, 60));
    }

    EXPECT_EQ (editor.getEnvelope(), nullptr);
    EXPECT_FALSE (editor.hitTest (60, 60));
    EXPECT_TRUE (editor.getTooltip().isEmpty()) << "no tooltip without a curve to name";
}
