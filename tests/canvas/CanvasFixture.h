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

    //==============================================================================
    // The mouse, as the framework hands it to a component: positions in the
    // component's own pixels.

    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> at, juce::Point<float> pressedAt,
                                 juce::ModifierKeys mods, bool dragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, pressedAt, now, 1, dragged);
    }

    void press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        pressed = &target;
        pressedAt = at;
        heldMods = mods.withFlags (mods.isAnyMouseButtonDown() ? 0 : juce::ModifierKeys::leftButtonModifier);
        target.mouseDown (mouseEvent (target, at, at, heldMods, false));
    }

    void dragTo (juce::Point<float> to)
    {
        pressed->mouseDrag (mouseEvent (*pressed, to, pressedAt, heldMods, to != pressedAt));
    }

    void releaseAt (juce::Point<float> at)
    {
        pressed->mouseUp (mouseEvent (*pressed, at, pressedAt, heldMods.withoutMouseButtons(), at != pressedAt));
    }

    /** A press, drags through the points, and the release at the last one. */
    void stroke (juce::Component& target, std::initializer_list<juce::Point<float>> points, juce::ModifierKeys mods = {})
    {
        press (target, *points.begin(), mods);

        for (auto p : points)
            dragTo (p);

        releaseAt (*(points.end() - 1));
    }

    void wheel (juce::Component& target, juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        target.mouseWheelMove (mouseEvent (target, at, at, {}, false), details);
    }

    void selectSound (const char* path, QltAssetManager::Location location)
    {
        mediator->setSelectedSound ({ path, location });
    }

    juce::Component* pressed = nullptr;
    juce::Point<float> pressedAt;
    juce::ModifierKeys heldMods;

    std::unique_ptr<DisplayArea> area;
    DisplayGestures* canvas = nullptr;
    DisplayPluginParam* strip = nullptr;
    std::vector<juce::String> messages;
};
