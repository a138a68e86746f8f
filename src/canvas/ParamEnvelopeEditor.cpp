#include "canvas/ParamEnvelopeEditor.h"

#include "app/AppServices.h"
#include "canvas/EnvelopeEditor.h"
#include "model/AudioMediator.h"

#include <cmath>

namespace
{
/** The project's undo manager, or null when there is no project model or it is
    undoing or redoing (what is written then belongs to that step). */
juce::UndoManager* projectUndoManager()
{
    if (auto* mediator = getAudioMediator())
        if (! mediator->getUndoManager().isPerformingUndoRedo())
            return &mediator->getUndoManager();

    return nullptr;
}

/** A colour of its own for each curve: any hue, always bright enough to be
    seen on the parameter strip's near-black background. */
juce::Colour randomOpaqueColour()
{
    auto& random = juce::Random::getSystemRandom();
    return juce::Colour::fromHSV (random.nextFloat(), 0.55f + 0.35f * random.nextFloat(), 0.95f, 1.0f);
}
} // namespace

//==============================================================================
ParamEnvelopeEditor::ParamEnvelopeEditor (const PluginParamCurveID& id, int interpolation)
    : curveID (id),
      envelope (std::make_unique<EnvelopeType> (interpolation))
{
}

ParamEnvelopeEditor::ParamEnvelopeEditor (const PluginParamCurveID& id, int interpolation, float value)
    : ParamEnvelopeEditor (id, interpolation)
{
    const double start = std::isfinite (value) ? juce::jlimit (0.0, 1.0, (double) value) : 0.0;

    envelope->addPoint (0.0, start);
    envelope->addPoint (curveDuration, start);

    // The tree holds the points from the start, so that a curve switched on and
    // saved without any edit comes back with the project.
    curvePointsTree = juce::ValueTree (IDs::PluginParamCurvePoints);
    juce::ValueTree pitch (IDs::Pitch);
    envelope->writeToValueTree (pitch, nullptr);
    curvePointsTree.appendChild (pitch, nullptr);

    curvePointsTree.addListener (this);
    envelope->addChangeListener (this);

    createEditor();
}

ParamEnvelopeEditor::ParamEnvelopeEditor (const PluginParamCurveID& id, const juce::ValueTree& curvePoints,
                                          int interpolation)
    : ParamEnvelopeEditor (id, interpolation)
{
    curvePointsTree = curvePoints;
    curvePointsTree.addListener (this);

    if (auto pitch = curvePointsTree.getChildWithName (IDs::Pitch); pitch.isValid())
        envelope->readFromValueTree (pitch);

    envelope->addChangeListener (this);

    createEditor();
}

void ParamEnvelopeEditor::createEditor()
{
    editor = std::make_unique<EnvelopeEditor>();
    editor->setEnvelope (envelope.get());
    addAndMakeVisible (*editor);
    editor->setLineColour (randomOpaqueColour());
    editor->setReadOnly (false);
    editor->addChangeListener (this);

    // The curve takes no clicks itself, only its editor does; its bounds come
    // with its first placement on the parameter canvas.
    setInterceptsMouseClicks (false, true);
}

ParamEnvelopeEditor::~ParamEnvelopeEditor()
{
    editor->removeChangeListener (this);
    envelope->removeChangeListener (this);
    curvePointsTree.removeListener (this);
    editor = nullptr;
    envelope = nullptr;
}

//==============================================================================
double ParamEnvelopeEditor::getValueAt (double seconds) const
{
    return toParameterValue (envelope->getValueAt (seconds));
}

bool ParamEnvelopeEditor::tryGetValueAt (double seconds, double& value) const
{
    double normalised = 0.0;

    if (! envelope->tryGetValueAt (seconds, normalised))
        return false;

    value = toParameterValue (normalised);
    return true;
}

double ParamEnvelopeEditor::toParameterValue (double envelopeValue) const
{
    const double low = minValue.load(), high = maxValue.load();
    const double value = low + (high - low) * envelopeValue;

    // An envelope left without points answers a value far outside any range.
    return juce::jlimit (std::min (low, high), std::max (low, high), value);
}

void ParamEnvelopeEditor::select()
{
    editor->setReadOnly (false);
}

void ParamEnvelopeEditor::deselect()
{
    editor->setReadOnly (true);
}

bool ParamEnvelopeEditor::isSelected() const
{
    return ! editor->isReadOnly();
}

void ParamEnvelopeEditor::updateBounds()
{
    auto* parent = getParentComponent();
    auto* canvas = dynamic_cast<Canvas*> (parent);

    if (canvas == nullptr)
    {
        repaint();
        return;
    }

    const auto visible = canvas->getRealBounds();
    const float x0 = visible.getX(), y0 = visible.getY(), w = visible.getWidth(), h = visible.getHeight();
    const float pw = (float) parent->getWidth(), ph = (float) parent->getHeight();

    int left = 0, right = 0, top = 0, bottom = 0;

    if (w > 0.0f)
    {
        left = (int) ((startTime - x0) * pw / w);
        right = (int) ((startTime + duration - x0) * pw / w);
    }

    if (h > 0.0f)
    {
        top = (int) (((float) maxValue.load() - (y0 + h)) * ph / (y0 - (y0 + h)));
        bottom = (int) (((float) minValue.load() - (y0 + h)) * ph / (y0 - (y0 + h)));
    }

    // Across, the editor's own margin reaches out past the curve's ends, so
    // that the curve's 0 s and 3600 s (and every time between) fall on the
    // strip's pixels for those times, where its grid lines stand. Up and down
    // the curve keeps a margin inside the strip.
    const int editorMargin = EnvelopeEditor::defaultMargin;
    const juce::Rectangle<int> bounds (left - editorMargin, top + margin,
                                       std::max (right - left, 0) + 2 * editorMargin,
                                       std::max (bottom - top - 2 * margin, 0));

    if (bounds != getBounds())
        setBounds (bounds);

    repaint();
}

//==============================================================================
void ParamEnvelopeEditor::resized()
{
    editor->setBounds (getLocalBounds());
}

bool ParamEnvelopeEditor::hitTest (int x, int y)
{
    // Only the select tool reaches the curves; with the others the canvas under
    // them takes every click.
    return getToolMode() == 0 && juce::Component::hitTest (x, y);
}

void ParamEnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    // The right button belongs to the strip under the curve, wherever it
    // lands: it opens the strip's menu and leaves every curve as it was.
    if (e.mods.isRightButtonDown())
    {
        if (auto* canvas = getParentComponent())
            canvas->mouseDown (e.getEventRelativeTo (canvas));

        return;
    }

    if (getToolMode() == 0)
        if (auto* mediator = getAudioMediator())
            mediator->setSelectedParamEnvelopeEditor (this);
}

//==============================================================================
void ParamEnvelopeEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The envelope reports moved and removed points; the editor reports the end
    // of every edit, which is also the only report of a point added by a click
    // without a drag.
    if (source == envelope.get() || source == editor.get())
        storePoints();

    updateBounds();
}

void ParamEnvelopeEditor::storePoints()
{
    const juce::ScopedValueSetter<bool> guard (storing, true);
    auto* undoManager = projectUndoManager();

    auto pitch = curvePointsTree.getOrCreateChildWithName (IDs::Pitch, undoManager);
    envelope->writeToValueTree (pitch, undoManager);

    if (auto* mediator = getAudioMediator())
        mediator->addPluginParamChild (IDs::PluginParamCurvePoints.toString(), curvePointsTree, curveID);
}

void ParamEnvelopeEditor::reloadIfPointsChanged (const juce::ValueTree& changed)
{
    if (storing)
        return;

    const auto pitch = curvePointsTree.getChildWithName (IDs::Pitch);

    // The tree itself, its "Pitch" child or one of that child's points: an undo
    // or redo of an edit, or another writer. What the tree holds is what plays.
    const bool touchesPoints = changed == curvePointsTree
                            || (pitch.isValid() && (changed == pitch || changed.getParent() == pitch));

    if (! touchesPoints)
        return;

    if (pitch.isValid())
        envelope->readFromValueTree (pitch);
    else
        envelope->readFromValueTree (juce::ValueTree (IDs::Pitch));
}

void ParamEnvelopeEditor::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    reloadIfPointsChanged (node);
}

void ParamEnvelopeEditor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    reloadIfPointsChanged (parent);
}

void ParamEnvelopeEditor::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    reloadIfPointsChanged (parent);
}

void ParamEnvelopeEditor::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    reloadIfPointsChanged (parent);
}
