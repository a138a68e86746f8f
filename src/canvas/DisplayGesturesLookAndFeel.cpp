/*
 * Paints the rubber-band selection as a translucent fill under a one-pixel outline, whose colour
 * is looked up on the lasso component itself.
 */
#include "canvas/DisplayGesturesLookAndFeel.h"

DisplayGesturesLookAndFeel::DisplayGesturesLookAndFeel()
{
    setColour (juce::Slider::backgroundColourId, juce::Colours::red);
}

void DisplayGesturesLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    g.fillAll (juce::Colours::seagreen.withAlpha (0.2f));
    g.setColour (lasso.findColour (juce::LassoComponent<int>::lassoOutlineColourId));
    g.drawRect (lasso.getLocalBounds(), 1);
}
