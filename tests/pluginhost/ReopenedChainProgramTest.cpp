// The real program, driven as a user drives it: the shipped gain stage of the
// first track set with the pointer, the piece rendered, the project saved and
// opened again, and the piece rendered once more; both renders are the same,
// sample for sample.

#include "ChooserInput.h"
#include "DesktopInput.h"
#include "ProgramUnderTest.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
/** A rendered file of the program's, read back; empty when it is missing. */
juce::AudioBuffer<float> readRender (const ProgramUnderTest& program, const juce::String& name)
{
    juce::AudioBuffer<float> audio;
    const auto files = program.getHome().findChildFiles (juce::File::findFiles, true, name);

    if (files.isEmpty())
        return audio;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (files[0].createInputStream().release(), true));

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    return audio;
}

int countDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::max (a.getNumSamples(), b.getNumSamples());

    int count = 0;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            count += a.getSample (channel, i) != b.getSample (channel, i) ? 1 : 0;

    return count;
}
} // namespace

TEST (ReopenedChainProgram, TheGainSetBeforeTheSaveIsHeardTheSameAfterReopening)
{
    ProgramUnderTest program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
    program.waitForFullSize();
    program.drawWithTheSine ({ { 340, 200 }, { 380, 205 }, { 420, 210 }, { 460, 215 }, { 500, 220 } });

    // The gain's block menu shows all its parameters (after the separator).
    const auto tracks = program.raiseWindow ("Plugin Tracks");
    ASSERT_FALSE (tracks.isEmpty());
    const auto gainBlock = tracks.getPosition() + juce::Point<int> (170, tracks.getHeight() / 4);
    ASSERT_TRUE (program.pickFromMenu (gainBlock, 3, 4, 1));
    const auto parameters = program.raiseWindow ("Quilltone Gain");
    ASSERT_FALSE (parameters.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");

    // The window's first row is the gain's slider (from x 128 to 310), the
    // thumb at 0 dB, five sixths of the way along. A click a quarter of the
    // way along takes the gain down to -42 dB; the value shown changes.
    const auto before = DesktopInput::takeScreenshot();
    DesktopInput::click (parameters.getPosition() + juce::Point<int> (128 + (310 - 128) / 4, 47));
    const auto set = DesktopInput::waitForScreen ([&] (const juce::Image& shot) {
        return DesktopInput::shareOfSamePixels (shot.getClippedImage (parameters), before.getClippedImage (parameters), 0) < 1.0;
    });
    DesktopInput::savePng (set.getClippedImage (parameters), DesktopInput::screenshotFile ("program-gain-set"));

    // Back to the main window for its keys: a click on the toolbar between its buttons.
    program.raiseWindow();
    program.click ({ 800, 70 });
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "before", ".wav"));
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+s", "Save Quilltone Project...", "song", ".qltxml"));

    program.pressKeys ("ctrl+o");
    const auto chooser = program.waitForWindowTitled ("Open Quilltone Project...");
    ASSERT_NE (chooser, 0u);
    ASSERT_TRUE (ChooserInput::pickAndOpen (program, chooser, "Open Quilltone Project...", 2));
    ASSERT_TRUE (DesktopInput::waitUntil ([&] { return program.getWindowTitle() == "Quilltone : song.qltxml"; }));

    program.raiseWindow();
    program.click ({ 800, 70 });
    ASSERT_TRUE (ChooserInput::saveAs (program, "ctrl+r", "Export Audio...", "after", ".wav"));

    const auto saved = readRender (program, "before.wav");
    const auto reopened = readRender (program, "after.wav");
    ASSERT_GT (saved.getNumSamples(), 0);
    const float peak = saved.getMagnitude (0, saved.getNumSamples());
    EXPECT_GT (peak, 1.0e-5f) << "the piece sounds";
    EXPECT_LT (peak, 0.02f) << "through the gain set down";
    EXPECT_EQ (countDifferences (saved, reopened), 0)
        << "peak before " << peak << ", after " << reopened.getMagnitude (0, reopened.getNumSamples());

    program.pressKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit(), 0) << program.getErrors();
}
