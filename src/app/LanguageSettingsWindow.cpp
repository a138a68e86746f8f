/*
 * Offers a choice of language and passes the pick to the switchLanguage callback. The chooser
 * writes an index into languageValue, whose change arrives in valueChanged and is turned into an
 * English name there.
 */
#include "app/LanguageSettingsWindow.h"

LanguageSettingsWindow::LanguageSettingsWindow (const juce::String& title, juce::Colour background, int requiredButtons,
                                                LanguageSwitch languageSwitch)
    : juce::DocumentWindow (title, background, requiredButtons, true),
      switchLanguage (std::move (languageSwitch))
{
    auto panel = std::make_unique<juce::PropertyPanel> ("Project Settings");
    // Set before the listener is added, so building the window switches nothing.
    languageValue = 0;

    // Each language is named in its own words, whatever the interface's language.
    languageItems.add (new juce::ChoicePropertyComponent (languageValue, "Language:", getShownChoices(), { 0, 1, 2 }));

    panel->setSize (300, 200);
    panel->addSection ("Language", languageItems, true, -1, 0);
    setContentOwned (panel.release(), true);

    languageValue.addListener (this);
}

LanguageSettingsWindow::~LanguageSettingsWindow()
{
    languageValue.removeListener (this);
}

juce::String LanguageSettingsWindow::getLanguageName (int choice)
{
    switch (choice)
    {
        case 0:  return "English";
        case 1:  return "French";
        case 2:  return "Greek";
        default: return {};
    }
}

juce::StringArray LanguageSettingsWindow::getShownChoices()
{
    juce::StringArray choices;
    choices.add ("English");
    // The literal is split because "a" is a hex digit and would be read as part of the escape
    // before it.
    choices.add (juce::String::fromUTF8 ("Fran\xc3\xa7" "ais"));
    choices.add (juce::String::fromUTF8 ("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xae"));
    return choices;
}

void LanguageSettingsWindow::valueChanged (juce::Value& value)
{
    if (! value.refersToSameSourceAs (languageValue))
        return;

    const auto name = getLanguageName ((int) value.getValue());

    // An index without a name comes back empty and is ignored.
    if (name.isNotEmpty() && switchLanguage != nullptr)
        switchLanguage (name);
}
