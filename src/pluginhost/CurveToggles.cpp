/*
 * Shows two flags of a parameter's tree node as toggles and turns clicks on them into requests to
 * the mediator. updateFromTree() copies the flags to the buttons silently; the click handlers pass
 * both states on through tellMediator() and do not write the tree themselves. The editable toggle
 * leads: switching it takes the eye along to the same state.
 */
#include "pluginhost/CurveToggles.h"

#include "app/AppServices.h"
#include "model/AudioMediator.h"
#include "model/Identifiers.h"
#include "pluginhost/ToggleImages.h"

namespace
{
bool flagIsOn (const juce::ValueTree& tree, const juce::Identifier& flag)
{
    // A missing property, or an invalid tree, gives an empty text and so reads as off.
    return tree[flag].toString() == "2";
}
} // namespace

void CurveToggles::AnimatedToggleSlider::paintButton (juce::Graphics& g, bool, bool)
{
    position = getToggleState() ? 1.0f : 0.0f;
    const auto bounds = getLocalBounds().toFloat();
    const auto h = (float) getHeight();

    g.setColour (juce::Colours::darkgrey.interpolatedWith (juce::Colours::green, position * position));
    g.fillRoundedRectangle (bounds, h / 2.0f);
    g.setColour (juce::Colours::lightgrey);
    // The knob is inset by one pixel: in a 30 by 20 button it is 18 wide and starts at x = 1 when
    // off, at x = 11 when on.
    g.fillEllipse (bounds.getX() + position * (bounds.getWidth() - h) + 1.0f, bounds.getY() + 1.0f,
                   juce::jmax (h - 2.0f, 0.0f), juce::jmax (bounds.getHeight() - 2.0f, 0.0f));
}

void CurveToggles::AnimatedToggleImage::paintButton (juce::Graphics& g, bool, bool)
{
    ToggleImages::draw (g, getToggleState() ? "EyeOpen.png" : "EyeClosed.png", getLocalBounds().toFloat());
}

//==============================================================================
CurveToggles::CurveToggles (juce::Component& row, juce::AudioProcessorGraph::Node* n, juce::AudioProcessorParameter& p,
                            const juce::ValueTree& parameterTree, int interpolationKind)
    : node (n), parameter (p), tree (parameterTree), interpolation (interpolationKind)
{
    updateFromTree();
    row.addAndMakeVisible (editable);
    row.addAndMakeVisible (visible);
    editable.onClick = [this] { editableToggleClicked(); };
    visible.onClick = [this] { visibleToggleClicked(); };
}

juce::Rectangle<int> CurveToggles::layOut (juce::Rectangle<int> area)
{
    // The order of the two cuts decides the places: of a row 200 wide, the editable toggle gets
    // 170 to 200, the eye 140 to 170, and the caller keeps 140.
    editable.setBounds (area.removeFromRight (30));
    visible.setBounds (area.removeFromRight (30));
    return area;
}

void CurveToggles::updateFromTree()
{
    rememberedEditable = flagIsOn (tree, IDs::PluginParamIsEditableByCurve);
    rememberedVisible = flagIsOn (tree, IDs::PluginParamCurveIsVisible);
    editable.setToggleState (rememberedEditable, juce::dontSendNotification);
    visible.setToggleState (rememberedVisible, juce::dontSendNotification);
}

void CurveToggles::setParameterTree (const juce::ValueTree& pluginBlockTree)
{
    // Without a child for this parameter index the tree becomes invalid, and both toggles then
    // show off.
    tree = pluginBlockTree.getChildWithProperty (IDs::parameterID, parameter.getParameterIndex());
    updateFromTree();
}

void CurveToggles::editableToggleClicked()
{
    const bool on = editable.getToggleState();

    if (on == rememberedEditable)
        return;

    rememberedEditable = on;
    // Only switching on sends a name, the processor's followed by at most 24 characters of the
    // parameter's; switching off sends an empty one.
    const auto name = on ? node->getProcessor()->getName() + " " + parameter.getName (24) : juce::String();
    tellMediator (name, on, on);
    // If the eye still differs, this notification runs visibleToggleClicked(), which remembers the
    // new state and tells the mediator again, this time with an empty name. An eye already in that
    // state stays quiet.
    visible.setToggleState (on, juce::sendNotification);
}

void CurveToggles::visibleToggleClicked()
{
    rememberedVisible = visible.getToggleState();
    tellMediator ({}, editable.getToggleState(), rememberedVisible);
}

void CurveToggles::tellMediator (const juce::String& name, bool isEditable, bool isVisible)
{
    // Without a mediator the click changes only the toggles and the remembered states.
    if (auto* mediator = getAudioMediator())
    {
        const PluginParamCurveID id (name, (int) node->properties.getWithDefault ("TrackID", 0), (int) node->nodeID.uid,
                                     parameter.getParameterIndex());
        mediator->setParamCurveState (id, isEditable, isVisible, interpolation, parameter.getValue());
    }
}
