#include "canvas/DisplayPluginParam.h"

#include "app/AppServices.h"
#include "canvas/CanvasFont.h"
#include "canvas/TimePitchGrid.h"
#include "engine/RealtimeList.h"
#include "engine/SoundsPlayer.h"

DisplayPluginParam::DisplayPluginParam()
{
    setOpaque (displaySettings.colour2.isOpaque());
    resetView();
}

DisplayPluginParam::~DisplayPluginParam()
{
    cancelPendingUpdate();
}

void DisplayPluginParam::updateAllRealBoundsOfDisplayPluginParam (const juce::Rectangle<float>& r)
{
    realBounds = CanvasView::limitValueView (r);
    triggerAsyncUpdate();
    repaint();
}

void DisplayPluginParam::setTimeRange (float start, float span)
{
    updateAllRealBoundsOfDisplayPluginParam (realBounds.withX (start).withWidth (span));
}

void DisplayPluginParam::resetView()
{
    double start = 0.0, end = 0.0;

    if (auto* player = getSoundsPlayer())
        player->getStartAndEndTimes (start, end);

    const auto time = CanvasView::wholePieceTime (start, end);
    updateAllRealBoundsOfDisplayPluginParam ({ time.getStart(), 0.0f, time.getLength(), 1.0f });
}

void DisplayPluginParam::updateCurveBounds()
{
    if (auto* curves = getParamEnvelopeEditors())
        for (auto* curve : curves->getItems())
            if (curve->getParentComponent() == this)
                curve->updateBounds();
}

void DisplayPluginParam::resized()
{
    updateCurveBounds();
}

void DisplayPluginParam::paint (juce::Graphics& g)
{
    const auto view = getView();

    g.fillAll (displaySettings.colour2);
    g.setFont (CanvasFont::getLabelFont());

    if (displaySettings.gridFlag2)
        TimePitchGrid::paintTimeGrid (g, view, displaySettings, displaySettings.colour4, displaySettings.colour4);

    g.setColour (juce::Colours::orange);
    g.drawVerticalLine (view.timeToX (playheadPosition), 0.0f, (float) getHeight());
}
