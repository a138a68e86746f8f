// The drawing area as the screen sees it, against the 30 ms tick of the
// playhead follower (a full repaint must fit in one tick to keep up):
// - a full paint of the 1600 × 900 drawing area with its grid, at the
//   default settings over a new project's 25 s, and at the densest settings
//   (25 lines a second, 72 lines an octave) over the whole hour;
// - a full repaint of the gesture canvas holding 100, 1000 and 5000 gestures
//   (goal: 1000 gestures within one tick on one core);
// - one pan drag event, one Ctrl-drag zoom event and one wheel step with those
//   gestures, including the placing of every gesture that the view change
//   brings (which the canvas does once, from the message loop);
// - a full paint of the parameter strip showing a cubic curve over the hour,
//   at views of 25 s and 3 s (goal: under 5 ms a paint, whatever the zoom).
//
// Run on one core: taskset -c 0 build/bin/bench_CanvasBench

#include "BenchApplication.h"

#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"
#include "canvas/DisplayPluginParam.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace
{
constexpr double tickSeconds = DisplayArea::followIntervalMs / 1000.0;

BenchApplication* application = nullptr;

/** A project model and player with a drawing area of 1600 × 900 pixels over them. */
struct Screen
{
    Screen()
    {
        mediator = std::make_unique<AudioMediator>();
        player = std::make_unique<SoundsPlayer> (devices, formats);
        application->mediator = mediator.get();
        application->player = player.get();
        player->prepareToPlay (512, 48000.0);

        area = std::make_unique<DisplayArea>();
        area->setSize (1600, 900);
        application->displayArea = area.get();
    }

    ~Screen()
    {
        application->displayArea = nullptr;
        area.reset();
        mediator->getGestures().clear (true);
        application->player = nullptr;
        player.reset();
        application->mediator = nullptr;
        mediator.reset();
    }

    /** Gestures of 2 to 6 s, three-point glides, spread over the view. */
    void drawGestures (int count, float viewSpan)
    {
        std::mt19937 random (7);
        const auto uniform = [&random] (float low, float high)
        { return low + (high - low) * (float) (random() % 10000) / 10000.0f; };

        for (int i = 0; i < count; ++i)
        {
            const float start = uniform (0.0f, viewSpan - 6.0f);
            const float length = uniform (2.0f, 6.0f);
            juce::Array<juce::Point<float>> stroke;
            stroke.add ({ start, uniform (40.0f, 85.0f) });
            stroke.add ({ start + length / 2.0f, uniform (40.0f, 85.0f) });
            stroke.add ({ start + length, uniform (40.0f, 85.0f) });
            mediator->createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, stroke);
        }

        area->getDisplayGestures()->updateGestureBounds();
    }

    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> pressedAt, juce::ModifierKeys mods = {}) const
    {
        auto* canvas = area->getDisplayGestures();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 canvas, canvas, now, pressedAt, now, 1, false);
    }

    juce::AudioDeviceManager devices;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<AudioMediator> mediator;
    std::unique_ptr<SoundsPlayer> player;
    std::unique_ptr<DisplayArea> area;
};

void reportAgainstTick (benchmark::State& state, double seconds)
{
    state.counters["of_tick"] = seconds / (double) state.iterations() / tickSeconds;
}

/** Times full paints of the drawing area, with its canvases and gestures. */
void timeFullPaints (benchmark::State& state, DisplayArea& area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        area.paintEntireComponent (g, true);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    reportAgainstTick (state, seconds);
}

/** Arguments: 0 the default grid over a new project, 1 the densest grid over the hour. */
void PaintDrawingArea (benchmark::State& state)
{
    Screen screen;
    const bool densest = state.range (0) != 0;

    if (densest)
    {
        DisplaySettings settings;
        settings.vertLinesPerSec = DisplaySettings::maxLinesPerSec;
        settings.horizLinesPerOct = DisplaySettings::maxLinesPerOct;
        settings.pitchStyle = DisplaySettings::pitchFrequency;
        screen.area->setDisplaySettings (settings);
        screen.area->setVisibleRectangle ({ 0.0f, CanvasView::lowestMidics, CanvasView::timeAxisEnd,
                                            CanvasView::highestMidics - CanvasView::lowestMidics });
    }

    timeFullPaints (state, *screen.area);
}

/** Argument: the number of gestures, all in view. */
void RepaintGestures (benchmark::State& state)
{
    Screen screen;
    screen.area->setVisibleRectangle ({ 0.0f, 36.0f, 120.0f, 54.0f });
    screen.drawGestures ((int) state.range (0), 120.0f);
    timeFullPaints (state, *screen.area);
}

/** Arguments: the number of gestures; 0 pan, 1 Ctrl-drag zoom, 2 wheel. */
void NavigateEvent (benchmark::State& state)
{
    Screen screen;
    screen.area->setVisibleRectangle ({ 0.0f, 36.0f, 120.0f, 54.0f });
    screen.drawGestures ((int) state.range (0), 120.0f);

    auto* canvas = screen.area->getDisplayGestures();
    const int kind = (int) state.range (1);
    application->setToolMode (1);

    const juce::Point<float> press { 800.0f, 300.0f };
    juce::MouseWheelDetails wheel {};
    double seconds = 0.0;
    int step = 0;

    for (auto _ : state)
    {
        // Each press starts from the same view, and the next event moves it.
        state.PauseTiming();
        screen.area->setVisibleRectangle ({ 0.0f, 36.0f, 120.0f, 54.0f });
        canvas->updateGestureBounds();
        canvas->modifierKeysChanged (kind == 1 ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys());
        canvas->mouseDown (screen.event (press, press));

        if (kind == 1)
            canvas->mouseDrag (screen.event (press + juce::Point<float> (20.0f, 0.0f), press));  // the zoom's first anchor

        const float offset = (float) (30 + (step++ % 10));
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();

        if (kind == 2)
        {
            wheel.deltaY = 0.1f;
            canvas->mouseWheelMove (screen.event (press, press), wheel);
        }
        else
        {
            canvas->mouseDrag (screen.event (press + juce::Point<float> (offset, offset / 2.0f), press));
        }

        canvas->updateGestureBounds();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        canvas->mouseUp (screen.event (press, press));
        canvas->modifierKeysChanged ({});
        state.ResumeTiming();
    }

    application->setToolMode (0);
    reportAgainstTick (state, seconds);
}
/** Argument: the view's span in seconds. A cubic curve of a plug-in
    parameter, a point every 5 s over its first minute, seen from 10 s. */
void PaintCubicCurve (benchmark::State& state)
{
    Screen screen;
    auto* curve = screen.mediator->addParamEnvelopeEditor ({ "Gain", 0, 5, 0 }, 2, 0.5f);

    for (int i = 1; i <= 12; ++i)
        curve->getEnvelope().addPoint (5.0 * i, 0.5 + 0.4 * std::sin (i * 0.9));

    screen.area->setVisibleRectangle ({ 10.0f, 36.0f, (float) state.range (0), 54.0f });

    auto* strip = screen.area->getDisplayPluginParam();
    strip->updateCurveBounds();

    juce::Image image (juce::Image::RGB, strip->getWidth(), strip->getHeight(), true);
    juce::Graphics g (image);
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        strip->paintEntireComponent (g, true);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    reportAgainstTick (state, seconds);
}
} // namespace

BENCHMARK (PaintCubicCurve)->ArgName ("span_s")->Arg (25)->Arg (3)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintDrawingArea)->ArgName ("densest")->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
BENCHMARK (RepaintGestures)->ArgName ("gestures")->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond);
BENCHMARK (NavigateEvent)
    ->ArgNames ({ "gestures", "pan_zoom_wheel" })
    ->ArgsProduct ({ { 100, 1000, 5000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv, application);
}
