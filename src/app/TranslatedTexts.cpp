/*
 * Refreshes texts in two passes: weak pointers to the matching components are gathered first,
 * parents before children, and updateTexts() runs only afterwards, so a component deleted by an
 * earlier update reads as null and is passed over.
 */
#include "app/TranslatedTexts.h"

namespace
{
void collect (juce::Component& component, juce::Array<juce::Component::SafePointer<juce::Component>>& found)
{
    if (dynamic_cast<TranslatedTexts*> (&component) != nullptr)
        found.add (&component);

    for (auto* child : component.getChildren())
        collect (*child, found);
}

void updateAll (const juce::Array<juce::Component::SafePointer<juce::Component>>& found)
{
    for (auto& component : found)
        if (auto* texts = dynamic_cast<TranslatedTexts*> (component.getComponent()))
            texts->updateTexts();
}
} // namespace

void TranslatedTexts::updateAllIn (juce::Component& root)
{
    juce::Array<juce::Component::SafePointer<juce::Component>> found;
    collect (root, found);
    updateAll (found);
}

void TranslatedTexts::updateAllWindows()
{
    juce::Array<juce::Component::SafePointer<juce::Component>> found;
    auto& desktop = juce::Desktop::getInstance();

    // All windows are gathered before the first update, so one that opens or closes a window
    // cannot shift these indices.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            collect (*window, found);

    updateAll (found);
}
