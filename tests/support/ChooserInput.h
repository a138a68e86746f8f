#pragma once

#include <juce_graphics/juce_graphics.h>

class ProgramUnderTest;

/**
    The program's file chooser boxes driven as a user drives them, for tests
    of the real program (ProgramUnderTest): a name typed into a save box, a
    file's row picked in an open box. Positions are those of a box at its
    default size.
*/
namespace ChooserInput
{
/** A row of an open box's list (the folder's sub-folders first, then its
    files in name order), its name box and the button that confirms. */
juce::Point<int> rowOf (juce::Rectangle<int> box, int row);
juce::Point<int> nameBoxOf (juce::Rectangle<int> box);
juce::Point<int> okButtonOf (juce::Rectangle<int> box);

/** Presses the keys, waits for the save box with that title, types the name
    into its name box and confirms; true once the box has gone and a file of
    that name and extension (".qltxml", ".wav"...) lies in the program's home. */
bool saveAs (ProgramUnderTest& program, const juce::String& keys, const juce::String& title,
             const juce::String& name, const juce::String& extension);

/** Presses the keys, waits for the open box with that title, picks the row
    with the pointer and confirms; true once the box has gone. */
bool open (ProgramUnderTest& program, const juce::String& keys, const juce::String& title, int row);

/** Picks a row of the open box that is up (its X window given) with the
    pointer and confirms; false when the box does not go. */
bool pickAndOpen (ProgramUnderTest& program, unsigned long box, const juce::String& title, int row);
} // namespace ChooserInput
