/*
 * Works out click points from a box's bounds, sends keys and clicks through the program and
 * DesktopInput, and takes the box's disappearance as the sign that it was confirmed. open() finds
 * its box by title and leaves the rest to pickAndOpen(), while saveAs() confirms by keyboard and
 * also looks for the file.
 */
#include "ChooserInput.h"

#include "DesktopInput.h"
#include "ProgramUnderTest.h"

namespace ChooserInput
{
// Rows count from 0 and are 22 pixels apart: in a box at (100, 50), row 0 is clicked at (207, 135)
// and row 2 at (207, 179).
juce::Point<int> rowOf (juce::Rectangle<int> box, int row) { return box.getTopLeft() + juce::Point<int> (107, 85 + 22 * row); }
juce::Point<int> nameBoxOf (juce::Rectangle<int> box)      { return { box.getCentreX(), box.getBottom() - 63 }; }
juce::Point<int> okButtonOf (juce::Rectangle<int> box)     { return box.getBottomRight() - juce::Point<int> (56, 24); }

bool saveAs (ProgramUnderTest& program, const juce::String& keys, const juce::String& title,
             const juce::String& name, const juce::String& extension)
{
    program.pressKeys (keys);

    if (! program.typeIntoTheChooser (title, name))
        return false;

    program.pressKeys ("Return");

    return program.waitForNoWindowTitled (title, 30000)
        && DesktopInput::waitUntil ([&] {
               // Sub-folders are searched too and exactly one match is required, so a namesake
               // elsewhere in the home makes this false.
               return program.getHome().findChildFiles (juce::File::findFiles, true, name + extension).size() == 1;
           });
}

bool open (ProgramUnderTest& program, const juce::String& keys, const juce::String& title, int row)
{
    program.pressKeys (keys);
    const auto box = program.waitForWindowTitled (title);
    return box != 0 && pickAndOpen (program, box, title, row);
}

bool pickAndOpen (ProgramUnderTest& program, unsigned long box, const juce::String& title, int row)
{
    const auto bounds = DesktopInput::getWindowBounds (box);
    DesktopInput::waitForStillScreen (bounds);
    // Taken once the box is still and before the click, so a changed pixel around the row means it
    // was chosen.
    const auto unchosen = DesktopInput::takeScreenshot();
    DesktopInput::click (rowOf (bounds, row));
    DesktopInput::waitForScreen ([&] (const juce::Image& shot) {   // the row shows chosen
        const auto area = juce::Rectangle<int> (200, 16).withCentre (rowOf (bounds, row));
        return DesktopInput::shareOfSamePixels (shot.getClippedImage (area), unchosen.getClippedImage (area), 0) < 1.0;
    }, 20);
    DesktopInput::click (okButtonOf (bounds));

    return program.waitForNoWindowTitled (title, 60000);
}
} // namespace ChooserInput
