#include "canvas/TimePitchGrid.h"

#include <cmath>
#include <limits>

namespace
{
/** A density from a setting: its whole part, or 0 when that is not a positive number. */
float wholeDensity (float setting) noexcept
{
    const float whole = std::trunc (setting);
    return std::isfinite (whole) && whole > 0.0f ? whole : 0.0f;
}

/**
    Visits the values k / density, for whole k, from the first at or above
    `from` while they stay below `to` and not above `last`, at most one per
    pixel: after a visit the walk jumps to the first value that can fall on
    another pixel (`nextPixelStart` of the visited pixel). The number of steps
    is bounded by the pixel count whatever the density, so settings no canvas
    can show (a million lines per second) still end at once.
*/
template <typename PixelOf, typename NextPixelStart, typename Visit>
void walkGrid (double density, float from, float to, float last, int pixelCount,
               PixelOf pixelOf, NextPixelStart nextPixelStart, Visit visit)
{
    if (! (density > 0.0) || ! std::isfinite (density) || ! std::isfinite (from) || ! std::isfinite (to))
        return;

    constexpr double largestIndex = 1.0e15;
    const double first = std::ceil ((double) from * density);

    if (! (std::abs (first) < largestIndex))
        return;

    auto k = (juce::int64) first;
    const int maxSteps = 4 * (std::max (pixelCount, 0) + 2) + 64;
    bool visitedAny = false;
    int lastPixel = 0;

    for (int steps = 0; steps < maxSteps; ++steps)
    {
        const auto value = (float) ((double) k / density);

        if (! (value < to) || value > last)
            return;

        const int pixel = pixelOf (value);

        if (! visitedAny || pixel != lastPixel)
        {
            visit (pixel, value);
            visitedAny = true;
            lastPixel = pixel;
        }

        const double jump = std::ceil ((double) nextPixelStart (lastPixel) * density);
        k = jump > (double) k && jump < largestIndex ? (juce::int64) jump : k + 1;
    }
}

/** Time lines per second as drawn: the setting's, thinned by the view's step. */
double timeLineDensity (const CanvasView& view, float linesPerSecond) noexcept
{
    return (double) wholeDensity (linesPerSecond) / (double) TimePitchGrid::timeStep (view, linesPerSecond);
}

/** Walks the time lines, or every stride-th of them (those whose index is a
    multiple of the stride). */
template <typename Visit>
void forEachTimeLine (const CanvasView& view, float linesPerSecond, Visit visit, juce::int64 stride = 1)
{
    const double density = timeLineDensity (view, linesPerSecond) / (double) std::max ((juce::int64) 1, stride);

    walkGrid (density, view.getStart(), view.getStart() + view.getSpan(), CanvasView::timeAxisEnd, view.width,
              [&view] (float t) { return view.timeToX (t); },
              [&view] (int x) { return view.xToTime ((float) x + 1.0f); },
              visit);
}

/** Walks values of a pitch axis, density per midic, upwards from `from`. */
template <typename Visit>
void forEachPitch (const CanvasView& view, double density, float from, Visit visit)
{
    walkGrid (density, from, view.getTop(), std::numeric_limits<float>::max(), view.height,
              [&view] (float m) { return view.valueToY (m); },
              [&view] (int y) { return view.yToValue ((float) y); },
              visit);
}

double linesPerMidic (const DisplaySettings& settings) noexcept
{
    return (double) wholeDensity (settings.horizLinesPerOct) / 12.0;
}

bool isNaturalNote (const juce::String& name)
{
    return name.length() == 1;
}
} // namespace

const juce::StringArray& TimePitchGrid::noteNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

float TimePitchGrid::timeStep (const CanvasView& view, float linesPerSecond) noexcept
{
    const float needed = wholeDensity (linesPerSecond) * view.getSpan();
    const int available = view.width / 40;

    if (needed <= (float) available)
        return 1.0f;

    return needed > 5.0f * (float) available ? 30.0f : 5.0f;
}

juce::String TimePitchGrid::timeLabel (float seconds)
{
    return juce::String (seconds, 2) + " s";
}

juce::String TimePitchGrid::frequencyLabel (float midics)
{
    const auto frequency = (float) (440.0 * std::pow (2.0, ((double) midics - 69.0) / 12.0));

    if (frequency >= 1000.0f)
        return juce::String (frequency / 1000.0f, 1) + " kHz-";

    return juce::String (frequency, 1) + " Hz-";
}

juce::String TimePitchGrid::midicsLabel (float midics)
{
    return juce::String (midics, 2) + "-";
}

juce::String TimePitchGrid::noteLabel (float midics)
{
    const int k = std::max (0, (int) std::floor (midics));
    return noteNames()[k % 12] + juce::String (k / 12 - 1) + "-";
}

std::vector<TimePitchGrid::Line> TimePitchGrid::timeLines (const CanvasView& view, float linesPerSecond)
{
    std::vector<Line> lines;
    forEachTimeLine (view, linesPerSecond, [&lines] (int x, float t) { lines.push_back ({ x, t, timeLabel (t) }); });
    return lines;
}

std::vector<TimePitchGrid::Line> TimePitchGrid::pitchLines (const CanvasView& view, const DisplaySettings& settings)
{
    std::vector<Line> lines;
    const bool withFrequency = settings.getShownPitchStyle() == DisplaySettings::pitchFrequency;

    forEachPitch (view, linesPerMidic (settings), view.getLowest(), [&] (int y, float m)
                  { lines.push_back ({ y, m, withFrequency ? frequencyLabel (m) : juce::String() }); });

    return lines;
}

std::vector<TimePitchGrid::Line> TimePitchGrid::pitchLabels (const CanvasView& view, const DisplaySettings& settings)
{
    std::vector<Line> labels;
    const auto style = settings.getShownPitchStyle();

    if (style == DisplaySettings::pitchMidics)
    {
        forEachPitch (view, linesPerMidic (settings), view.getLowest(),
                      [&labels] (int y, float m) { labels.push_back ({ y, m, midicsLabel (m) }); });
    }
    else if (style == DisplaySettings::pitchNames)
    {
        // Zoomed out, only the natural notes are named.
        const bool everyNote = view.realBounds.getHeight() < 24.0f;

        forEachPitch (view, 1.0, std::ceil (view.getLowest()), [&] (int y, float m)
        {
            if (everyNote || isNaturalNote (noteNames()[std::max (0, (int) std::floor (m)) % 12]))
                labels.push_back ({ y, m, noteLabel (m) });
        });
    }

    return labels;
}

std::vector<TimePitchGrid::Label> TimePitchGrid::timeLabels (const CanvasView& view, float linesPerSecond,
                                                             const juce::Font& font, juce::Range<int> keepClear)
{
    // The start marker's bar takes the first pixels at the left edge.
    constexpr int narrowest = 38, gap = 4, leftmost = 4;
    std::vector<Label> labels;
    int freeFrom = leftmost;

    const auto labelWidth = [&font, narrowest] (const juce::String& text)
    {
        return std::max (narrowest, (int) std::ceil (font.getStringWidthFloat (text)) + 1);
    };

    // Labels on every n-th line, n a round count: evenly spaced labels on
    // round times read at a glance, where leaving out only those that collide
    // labels a ragged run of times.
    const double density = timeLineDensity (view, linesPerSecond);
    const double pixelsPerLine = density > 0.0 ? (double) view.width / ((double) view.getSpan() * density) : 0.0;
    const float lastTime = std::min (view.getStart() + view.getSpan(), CanvasView::timeAxisEnd);
    const int widest = std::max (labelWidth (timeLabel (view.getStart())), labelWidth (timeLabel (lastTime)));
    const auto stride = pixelsPerLine > 0.0 && std::isfinite (pixelsPerLine) ? roundStride ((double) (widest + gap) / pixelsPerLine)
                                                                              : (juce::int64) 1;

    // A label pushed off its line (by the left edge or the start marker)
    // gives way to a label on its own line that it would run into.
    bool lastWasMoved = false;

    forEachTimeLine (view, linesPerSecond, [&] (int x, float t)
    {
        auto text = timeLabel (t);
        const int width = labelWidth (text);
        const int onLine = x - 12;

        // At the right edge the label moves left to be read whole.
        int left = std::max (std::min (onLine, view.width - width), leftmost);

        // The start marker is drawn over the labels: one it would hide stands beside it.
        if (keepClear.intersects ({ left, left + width }))
            left = keepClear.getEnd() + 1;

        const bool moved = left != onLine;

        if (left < freeFrom && lastWasMoved && ! moved)
        {
            labels.pop_back();
            freeFrom = labels.empty() ? leftmost : labels.back().box.getRight() + gap;
        }

        if (left < freeFrom || left + width > view.width)
            return;

        // The whole box inside the band: text centred in a taller box ran
        // past the canvas's foot and lost the bottom of its digits there.
        labels.push_back ({ { left, view.height - timeLabelBand, width, timeLabelBand }, std::move (text) });
        freeFrom = left + width + gap;
        lastWasMoved = moved;
    }, stride);

    return labels;
}

juce::int64 TimePitchGrid::roundStride (double n) noexcept
{
    juce::int64 decade = 1;

    for (int i = 0; i < 18; ++i, decade *= 10)
        for (const int m : { 1, 2, 5 })
            if ((double) (m * decade) >= n)
                return m * decade;

    return decade;
}

std::vector<TimePitchGrid::Label> TimePitchGrid::pitchLabelBoxes (const CanvasView& view, const DisplaySettings& settings,
                                                                  const juce::Font& font)
{
    std::vector<Label> labels;
    const int spacing = (int) std::ceil (font.getHeight());
    const int lowestAllowed = view.height - timeLabelBand;
    int freeAbove = std::numeric_limits<int>::max();

    const auto place = [&] (const Line& line)
    {
        const juce::Rectangle<int> box (3, line.pixel - 10, 80, 20);

        if (line.label.isEmpty() || box.getY() < 0 || box.getBottom() > lowestAllowed || line.pixel > freeAbove)
            return;

        labels.push_back ({ box, line.label });
        freeAbove = line.pixel - spacing;
    };

    // The labels walk upwards, from the lowest pitch.
    for (auto& line : pitchLines (view, settings))
        place (line);

    for (auto& line : pitchLabels (view, settings))
        place (line);

    return labels;
}

//==============================================================================
void TimePitchGrid::paintTimeGrid (juce::Graphics& g, const CanvasView& view, const DisplaySettings& settings,
                                   juce::Colour lineColour, juce::Colour labelColour, juce::Range<int> keepClear)
{
    const auto height = (float) view.height;

    g.setColour (lineColour);
    forEachTimeLine (view, settings.vertLinesPerSec, [&] (int x, float) { g.drawVerticalLine (x, 0.0f, height); });

    g.setColour (labelColour);

    for (auto& label : timeLabels (view, settings.vertLinesPerSec, g.getCurrentFont(), keepClear))
        g.drawFittedText (label.text, label.box, juce::Justification::left, 1);
}

juce::Colour TimePitchGrid::pitchLabelColour (juce::Colour background) noexcept
{
    return background.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
}

void TimePitchGrid::paintPitchGrid (juce::Graphics& g, const CanvasView& view, const DisplaySettings& settings,
                                    juce::Colour lineColour, juce::Colour background)
{
    const auto width = (float) view.width;

    g.setColour (lineColour);
    forEachPitch (view, linesPerMidic (settings), view.getLowest(), [&] (int y, float) { g.drawHorizontalLine (y, 0.0f, width); });

    g.setColour (pitchLabelColour (background));

    for (auto& label : pitchLabelBoxes (view, settings, g.getCurrentFont()))
        g.drawFittedText (label.text, label.box, juce::Justification::left, 1);
}
