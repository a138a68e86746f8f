#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The window in which the user picks the interface language: English,
    French or Greek, each named in its own language and script. Picking one
    hands the language's name ("English", "French", "Greek") to the language
    switch; the close button only hides the window.

    The choice starts at English whatever language is active and is not
    stored. Message thread only.
*/
class LanguageSettingsWindow : public juce::DocumentWindow,
                               private juce::Value::Listener
{
public:
    /** Receives "English", "French" or "Greek". */
    using LanguageSwitch = std::function<void (const juce::String& languageName)>;

    LanguageSettingsWindow (const juce::String& title, juce::Colour background, int requiredButtons,
                            LanguageSwitch switchLanguage);
    ~LanguageSettingsWindow() override;

    void closeButtonPressed() override { setVisible (false); }

    /** The choice as an integer: 0 English, 1 French, 2 Greek. Setting it to
        another value switches the language, as picking it in the list does. */
    juce::Value& getLanguageValue() noexcept { return languageValue; }

    /** The language name of a choice, or an empty string for an unknown one. */
    static juce::String getLanguageName (int choice);

    /** The choices as the list shows them. */
    static juce::StringArray getShownChoices();

private:
    void valueChanged (juce::Value& value) override;

    juce::Array<juce::PropertyComponent*> languageItems;
    juce::Value languageValue;
    LanguageSwitch switchLanguage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanguageSettingsWindow)
};
