/*
 * Checks which lines the time and pitch grid gives, how it labels them and where the boxes of
 * those labels fall. The tests build a CanvasView from a rectangle, with seconds across and midics
 * upwards, and a size in pixels. They hand it with a density or a DisplaySettings to the static
 * functions of TimePitchGrid and compare the lists that come back. The helpers at the top reduce
 * such a list to its values or labels, so that one expectation covers it whole. The last two tests
 * go to the extremes: densities that are zero, huge or not finite, and views crowded with labels.
 */
#include "canvas/CanvasFont.h"
#include "canvas/TimePitchGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Values are kept as exact floats, so a list compared with EXPECT_EQ must match to the last bit.
// That holds for the whole numbers the tests expect.
std::vector<float> valuesOf (const std::vector<TimePitchGrid::Line>& lines)
{
    std::vector<float> values;

    for (auto& line : lines)
        values.push_back (line.value);

    return values;
}

std::vector<juce::String> labelsOf (const std::vector<TimePitchGrid::Line>& lines)
{
    std::vector<juce::String> labels;

    for (auto& line : lines)
        labels.push_back (line.label);

    return labels;
}

// Fields not set here keep the defaults of DisplaySettings. The style is a plain string, which
// lets a test pass one that names no known style.
DisplaySettings settingsWith (float linesPerSecond, float linesPerOctave, const juce::String& style)
{
    DisplaySettings settings;
    settings.vertLinesPerSec = linesPerSecond;
    settings.horizLinesPerOct = linesPerOctave;
    settings.pitchStyle = style;
    return settings;
}
} // namespace

TEST (TimePitchGrid, TimeLinesAreOneFiveOrThirtyStepsApartByTheRoomForThem)
{
    // The step is in seconds, not in lines: every fifth line at two lines a second is 5 / 2 = 2.5
    // s.
    struct Case { int width; float span, linesPerSecond, step; };

    // The lines wanted are span times lines per second, and the room is one line per 40 pixels.
    // With 800 pixels there is room for 20: up to 20 lines keep the step of 1, up to five times as
    // many take 5, and more take 30. The last row sits on the limit, 10 lines with room for
    // exactly 10, and still keeps the step of 1.
    const Case cases[] = {
        { 800, 10.0f, 1.0f, 1.0f },     // 10 lines, room for 20
        { 800, 60.0f, 1.0f, 5.0f },     // 60 lines, room for 20 to 100
        { 800, 200.0f, 1.0f, 30.0f },   // more than 100
        { 800, 30.0f, 2.0f, 2.5f },     // 60 lines at two a second: every 2.5 s
        { 30, 100.0f, 1.0f, 30.0f },    // no room for a single line
        { 400, 3600.0f, 1.0f, 30.0f },
        { 400, 10.0f, 1.0f, 1.0f },
    };

    for (auto& c : cases)
    {
        const CanvasView view ({ 0.0f, 40.0f, c.span, 40.0f }, c.width, 300);
        const auto lines = TimePitchGrid::timeLines (view, c.linesPerSecond);
        // Has to stop the test when it fails, because the next line reads the first two elements.
        ASSERT_GE (lines.size(), 2u) << c.width << " px, " << c.span << " s";
        EXPECT_FLOAT_EQ (lines[1].value - lines[0].value, c.step) << c.width << " px, " << c.span << " s";
    }
}

TEST (TimePitchGrid, TimeLinesRunFromTheFirstStepInViewToTheEndOfTheAxis)
{
    // The view runs from 12.5 s to 17.5 s at 200 pixels a second. The first whole second, 13, lies
    // half a second in, hence pixel 100.
    const auto from12 = TimePitchGrid::timeLines ({ { 12.5f, 40.0f, 5.0f, 40.0f }, 1000, 300 }, 1.0f);
    EXPECT_EQ (valuesOf (from12), (std::vector<float> { 13.0f, 14.0f, 15.0f, 16.0f, 17.0f }));
    EXPECT_EQ (from12.front().label, "13.00 s");
    EXPECT_EQ (from12.front().pixel, 100);

    // This view reaches to 3610 s but the axis ends at 3600 s, so the lines are 3590 to 3600 with
    // both ends counted: 11.
    const auto atTheEnd = TimePitchGrid::timeLines ({ { 3590.0f, 40.0f, 20.0f, 40.0f }, 1000, 300 }, 1.0f);
    EXPECT_EQ (atTheEnd.back().value, 3600.0f);
    EXPECT_EQ (atTheEnd.size(), 11u);
    EXPECT_EQ (atTheEnd.back().label, "3600.00 s");
}

TEST (TimePitchGrid, PitchLinesAndLabelsInTheThreeStyles)
{
    // 55 to 70 midics over 300 pixels: 20 pixels a midic.
    const CanvasView view ({ 0.0f, 55.0f, 10.0f, 15.0f }, 1000, 300);

    // Twelve lines an octave put one on each midic. The 15 labels are 55 to 69, without 70 at the
    // upper edge, so index 5 is midic 60. Pixels count down from the top: (70 - 60) * 20 = 200.
    const auto names = TimePitchGrid::pitchLabels (view, settingsWith (1.0f, 12.0f, DisplaySettings::pitchNames));
    ASSERT_EQ (names.size(), 15u);
    EXPECT_EQ (names[5].label, "C4-");
    EXPECT_EQ (names[5].pixel, 200);
    EXPECT_EQ (names[14].label, "A4-");
    EXPECT_EQ (names[6].label, "C#4-");

    // Zoomed out to 24 midics or more, only the natural notes are named.
    const CanvasView wide ({ 0.0f, 48.0f, 10.0f, 30.0f }, 1000, 300);
    // From 48 to 78 midics there are two octaves of seven natural notes, then C, D, E and F of the
    // third: 14 + 4 = 18.
    const auto natural = TimePitchGrid::pitchLabels (wide, settingsWith (1.0f, 12.0f, DisplaySettings::pitchNames));
    EXPECT_EQ (labelsOf (natural).front(), "C3-");
    EXPECT_EQ (natural.size(), 18u);

    for (auto& label : natural)
        EXPECT_FALSE (label.label.containsChar ('#')) << label.label;

    // Midics labels sit on the lines, 12 / lines per octave apart.
    const auto midics = TimePitchGrid::pitchLabels (view, settingsWith (1.0f, 4.0f, DisplaySettings::pitchMidics));
    // Four lines an octave are 3 midics apart and fall on multiples of 3, so the first one above
    // 55 is 57 and not 58.
    EXPECT_EQ (labelsOf (midics), (std::vector<juce::String> { "57.00-", "60.00-", "63.00-", "66.00-", "69.00-" }));
    EXPECT_EQ (valuesOf (TimePitchGrid::pitchLines (view, settingsWith (1.0f, 4.0f, DisplaySettings::pitchNames))),
               (std::vector<float> { 57.0f, 60.0f, 63.0f, 66.0f, 69.0f }));

    // Frequencies label the lines themselves, in Hz or kHz with one decimal.
    const auto frequencies = TimePitchGrid::pitchLines ({ { 0.0f, 68.0f, 10.0f, 20.0f }, 1000, 300 },
                                                        settingsWith (1.0f, 12.0f, DisplaySettings::pitchFrequency));
    // The view starts at 68 midics, so index 1 is midic 69, which is 440 Hz, and index 16 is midic
    // 84.
    EXPECT_EQ (frequencies[1].label, "440.0 Hz-");
    EXPECT_EQ (frequencies[16].label, "1.0 kHz-");  // 84 midics, 1046.5 Hz
    // In this style the labels belong to the lines, so the separate list of pitch labels has to
    // stay empty or the text would be given twice.
    EXPECT_TRUE (TimePitchGrid::pitchLabels (view, settingsWith (1.0f, 12.0f, DisplaySettings::pitchFrequency)).empty());
    // 440 * 2^(14 / 12) is 987.77 Hz, just under the change to kHz.
    EXPECT_EQ (TimePitchGrid::frequencyLabel (83.0f), "987.8 Hz-");
}

TEST (TimePitchGrid, AStyleThisVersionDoesNotKnowLabelsNoteNames)
{
    const CanvasView view ({ 0.0f, 55.0f, 10.0f, 15.0f }, 1000, 300);
    const auto font = CanvasFont::getLabelFont();
    const auto names = settingsWith (1.0f, 12.0f, DisplaySettings::pitchNames);

    for (auto* style : { "PitchSolfege", "pitchnames", "" })
    {
        const auto unknown = settingsWith (1.0f, 12.0f, style);
        EXPECT_EQ (labelsOf (TimePitchGrid::pitchLabels (view, unknown)), labelsOf (TimePitchGrid::pitchLabels (view, names)))
            << style;
        // Only the number of boxes is compared here; their texts are covered by the labels above.
        EXPECT_EQ (TimePitchGrid::pitchLabelBoxes (view, unknown, font).size(),
                   TimePitchGrid::pitchLabelBoxes (view, names, font).size()) << style;
        // Lines carry labels of their own in the frequency style, so equal labels show that an
        // unknown style is not treated as that one.
        EXPECT_EQ (labelsOf (TimePitchGrid::pitchLines (view, unknown)), labelsOf (TimePitchGrid::pitchLines (view, names)))
            << style << ": lines without frequencies";
    }
}

TEST (TimePitchGrid, DensitiesNoCanvasCanShowEndAtOnceWithAtMostOneLinePerPixel)
{
    // The values fall into two groups: those below one line, with NaN among them, which must give
    // no grid, and the huge ones, which must be limited by the pixels.
    const float absurd[] = { -5.0f, 0.5f, 0.0f, 1.0e6f, 1.0e30f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity() };

    const CanvasView whole ({ 0.0f, CanvasView::lowestMidics, 3600.0f, 63.86f }, 1600, 900);

    for (float density : absurd)
    {
        const auto settings = settingsWith (density, density, DisplaySettings::pitchMidics);
        const auto time = TimePitchGrid::timeLines (whole, density);
        const auto pitch = TimePitchGrid::pitchLines (whole, settings);

        // One line on each pixel from 0 to 1600 makes 1601 lines. The pitch limit is counted in
        // the same way over 900 pixels.
        EXPECT_LE (time.size(), 1601u) << density;
        EXPECT_LE (pitch.size(), 901u) << density;

        for (size_t i = 1; i < time.size(); ++i)
            ASSERT_GT (time[i].pixel, time[i - 1].pixel) << density;

        // Below one line a second or an octave there is no grid at all.
        if (! (std::trunc (density) >= 1.0f))
        {
            // NaN gets here as well: its comparison with 1 is false and the negation turns that
            // into true. A plain test for less than 1 would leave it out.
            EXPECT_TRUE (time.empty()) << density;
            EXPECT_TRUE (pitch.empty()) << density;
        }
    }

    // Names are still given every midic when the lines are off.
    EXPECT_FALSE (TimePitchGrid::pitchLabels (whole, settingsWith (0.0f, 0.0f, DisplaySettings::pitchNames)).empty());

    // Painting the densest grid ends, with any settings.
    juce::Image image (juce::Image::RGB, 1600, 900, true);
    juce::Graphics g (image);
    g.setFont (CanvasFont::getLabelFont());

    // There is nothing to expect in this loop. The test is that both calls return for every
    // density.
    for (float density : absurd)
    {
        const auto settings = settingsWith (density, density, DisplaySettings::pitchFrequency);
        TimePitchGrid::paintTimeGrid (g, whole, settings, juce::Colours::grey, juce::Colours::white);
        TimePitchGrid::paintPitchGrid (g, whole, settings, juce::Colours::grey, juce::Colours::black);
    }
}

TEST (TimePitchGrid, LabelsAreReadWholeAndNeverPileUp)
{
    const auto font = CanvasFont::getLabelFont();

    // The density is used as lines per second only; the pitch labels of each case are laid out
    // with 12 lines an octave.
    struct Case { juce::Rectangle<float> view; float density; juce::String style; };

    const Case cases[] = {
        { { 0.0f, CanvasView::lowestMidics, 25.0f, 63.863136f }, 1.0f, DisplaySettings::pitchNames },  // a new project
        { { 3400.0f, 31.0f, 200.0f, 64.0f }, 1.0f, DisplaySettings::pitchMidics },
        { { 0.0f, 31.0f, 3600.0f, 64.0f }, 25.0f, DisplaySettings::pitchFrequency },                   // the densest grid
        { { 995.0f, 40.0f, 10.0f, 12.0f }, 25.0f, DisplaySettings::pitchNames },
        { { 0.0f, 31.0f, 31.0f, 64.0f }, 1.0f, DisplaySettings::pitchNames },  // "10.00 s" wider than a line's room
    };

    for (auto& c : cases)
    {
        const CanvasView view (c.view, 1600, 650);
        const auto what = c.view.toString() + " " + c.style;
        const auto time = TimePitchGrid::timeLabels (view, c.density, font);
        const auto pitch = TimePitchGrid::pitchLabelBoxes (view, settingsWith (c.density, 12.0f, c.style), font);

        EXPECT_FALSE (time.empty()) << what;
        EXPECT_FALSE (pitch.empty()) << what;

        // The loop goes over addresses, not copies, so that the comparison with &time further down
        // can tell which of the two lists is being checked.
        for (auto* labels : { &time, &pitch })
        {
            for (size_t i = 0; i < labels->size(); ++i)
            {
                const auto& label = (*labels)[i];
                EXPECT_GE (label.box.getX(), 0) << what << " " << label.text;
                EXPECT_LE (label.box.getRight(), view.width) << what << " " << label.text;
                // Widths of boxes are whole pixels while text widths are fractions, so the box
                // must be rounded up for the text to fit.
                EXPECT_GE ((float) label.box.getWidth(), font.getStringWidthFloat (label.text)) << what << " " << label.text;

                if (i > 0)
                {
                    // Time labels left to right, pitch labels upwards, a line of text apart.
                    const auto& previous = (*labels)[i - 1].box;
                    // Pitch labels come from low to high, so the previous one lies further down
                    // and has the larger y. That makes the difference positive when the order is
                    // right.
                    if (labels == &time)
                        EXPECT_GT (label.box.getX(), previous.getRight()) << what << " " << label.text;
                    else
                        EXPECT_GE (previous.getCentreY() - label.box.getCentreY(), (int) font.getHeight()) << what << " " << label.text;
                }
            }
        }

        // Time labels fall on evenly spaced, round times.
        for (size_t i = 2; i < time.size(); ++i)
            EXPECT_NEAR (time[i].text.getDoubleValue() - time[i - 1].text.getDoubleValue(),
                         time[1].text.getDoubleValue() - time[0].text.getDoubleValue(), 1.0e-3)
                << what << " " << time[i].text;

        // The bottom band belongs to the time labels, and holds them whole.
        for (auto& label : time)
        {
            // Together with the next check this keeps the box between the top of the band and the
            // lower edge of the view.
            EXPECT_GE (label.box.getY(), view.height - TimePitchGrid::timeLabelBand) << what << " " << label.text;
            EXPECT_LE (label.box.getBottom(), view.height) << what << " " << label.text;
            EXPECT_GE ((float) label.box.getHeight(), font.getHeight()) << what << " " << label.text;
        }

        // Pitch labels end where the band begins, so the two kinds of label cannot overlap even at
        // the lower left corner.
        for (auto& label : pitch)
            EXPECT_LE (label.box.getBottom(), view.height - TimePitchGrid::timeLabelBand) << what << " " << label.text;
    }
}
