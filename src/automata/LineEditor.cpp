/*
 * Routes Return and loss of focus into one commit(), which stores the text before running the
 * action, so the action can read getCommittedText().
 */
#include "automata/LineEditor.h"

LineEditor::LineEditor()
{
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    onReturnKey = [this] { commit(); };
    onFocusLost = [this] { commit(); };
}

void LineEditor::setupTextEditor (juce::Rectangle<int> bounds, juce::StringRef, std::function<void()> commitAction)
{
    setBounds (bounds.reduced (170));
    onCommit = std::move (commitAction);
}

// Runs even if the text is unchanged, so Return followed by a focus loss runs the action twice.
void LineEditor::commit()
{
    committedText = getText();

    if (onCommit != nullptr)
        onCommit();
}

void LineEditor::setInvalid (const juce::String& reason)
{
    invalid = true;
    setTooltip (reason);
    repaint();
}

void LineEditor::clearInvalid()
{
    // An unmarked field keeps its tooltip and is not repainted.
    if (! invalid)
        return;

    invalid = false;
    setTooltip ({});
    repaint();
}

void LineEditor::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);

    if (invalid)
    {
        g.setColour (juce::Colours::red);
        g.drawRect (getLocalBounds(), 2);
    }
}
