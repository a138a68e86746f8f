#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A one-line text field of the automata panel that commits its text only on
    Return or when it loses the keyboard focus; typing alone changes nothing.
    It draws no background of its own. A row whose text could not be read is
    marked (a red frame, the reason as tooltip) until a good text is committed.

    Message thread only.
*/
class LineEditor : public juce::TextEditor
{
public:
    LineEditor();

    /** Places the editor inside the bounds reduced by 170 pixels on every side
        and sets what a commit does. */
    void setupTextEditor (juce::Rectangle<int> bounds, juce::StringRef name, std::function<void()> commitAction);

    /** The text at the last commit. */
    const juce::String& getCommittedText() const noexcept { return committedText; }

    /** Takes the current text as committed and runs the commit action. */
    void commit();

    void setInvalid (const juce::String& reason);
    void clearInvalid();
    bool isMarkedInvalid() const noexcept { return invalid; }

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;

private:
    juce::String committedText;
    std::function<void()> onCommit;
    bool invalid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineEditor)
};
