#pragma once

#include "../engine/PlayerFixture.h"

#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"
#include "canvas/DisplayPluginParam.h"

#include <vector>

/**
    A drawing area of 1000 × 650 pixels over a project model and a prepared
    player, handed out by the application accessors: the gesture canvas takes
    1000 × 400 pixels, the parameter strip the 250 below. Messages the canvases
    would show in a box are collected instead.
*/
class CanvasFixture : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        area = std::make_unique<DisplayArea>();
        area->setSize (1000, 650);
        TestApplication::get().displayArea = area.get();
        canvas = area->getDisplayGestures();
        strip = area->getDisplayPluginParam();
        canvas->showMessage = [this] (const juce::String& title, const juce::String&) { messages.push_back (title); };
    }

    void TearDown() override
    {
        TestApplication::get().displayArea = nullptr;
        area.reset();
        PlayerFixture::TearDown();
    }

    /** Shows the rectangle on the whole area and lets the gestures take their places. */
    void show (juce::Rectangle<float> view)
    {
        area->setVisibleRectangle (view);
        canvas->updateGestureBounds();
    }

    /** The three time axes of the area and its canvases, as (start, span) pairs. */
    void expectOneTimeAxis (float start, float span, const std::string& what)
    {
        for (auto r : { area->getRealBounds(), canvas->getRealBounds(), strip->getRealBounds() })
        {
            EXPECT_NEAR (r.getX(), start, 1e-3) << what;
            EXPECT_NEAR (r.getWidth(), span, 1e-3) << what;
        }
    }

    int numGestures() const { return mediator->getGestures().size(); }

    std::unique_ptr<DisplayArea> area;
    DisplayGestures* canvas = nullptr;
    DisplayPluginParam* strip = nullptr;
    std::vector<juce::String> messages;
};
