#include "CanvasFixture.h"

#include "canvas/EnvelopeEditor.h"
#include "canvas/ParamEnvelopeEditor.h"

/** The parameter strip (1000 × 250 pixels) with two curves, in the select
    tool: a curve's value v lies at y = 230 − 210 v. */
using StripUnderMouse = CanvasFixture;

TEST_F (StripUnderMouse, ARightPressOpensTheStripsMenuWhereverItLandsAndChangesNoCurve)
{
    TestApplication::get().setToolMode (0);
    auto* first = mediator->addParamEnvelopeEditor ({ "Gain", 0, 5, 0 }, 1, 0.25f);
    auto* second = mediator->addParamEnvelopeEditor ({ "Pan", 0, 6, 1 }, 1, 0.75f);
    strip->updateCurveBounds();
    ASSERT_TRUE (first->isSelected());
    ASSERT_TRUE (second->isSelected());

    struct Case
    {
        const char* what;
        juce::Point<int> at;
        juce::Component* reaches;
    };

    const Case cases[] = {
        { "on the first curve's line", { 500, 177 }, &first->getEditor() },
        { "within 8 pixels above the second curve's line", { 300, 66 }, &second->getEditor() },
        { "on the strip away from the curves", { 700, 125 }, strip },
    };

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    for (int round = 0; round < 2; ++round)
    {
        for (auto& c : cases)
        {
            // Where the framework takes the press: the component under it.
            auto* target = strip->getComponentAt (c.at);
            ASSERT_EQ (target, c.reaches) << c.what;

            const auto local = target->getLocalPoint (strip, c.at).toFloat();
            target->mouseDown (mouseEvent (*target, local, local, right, false));
            EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << c.what << ": the strip's menu opened";
            target->mouseUp (mouseEvent (*target, local, local, {}, false));
            MessagePump::deliverPosted();

            // Every curve as it was: editable, with its two points.
            for (auto* curve : { first, second })
            {
                EXPECT_TRUE (curve->isSelected()) << c.what << ": " << curve->getCurveID().name;
                EXPECT_EQ (curve->getEnvelope().size(), 2) << c.what << ": " << curve->getCurveID().name;
            }
        }
    }

    // Both curves still take a left press on their lines.
    for (auto& c : { cases[0], cases[1] })
        EXPECT_EQ (strip->getComponentAt (c.at), c.reaches) << c.what;
}
