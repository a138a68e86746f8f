#include "pluginhost/AddPluginMenu.h"

AddPluginMenu::AddPluginMenu (std::vector<juce::PluginDescription> internalTypes, juce::KnownPluginList::SortMethod method)
    : sortMethod (method)
{
    // The ends of every chain and the gain stage that a new chain holds are
    // not offered again.
    for (auto& type : internalTypes)
        if (type.name != "Audio Input" && type.name != "Audio Output" && type.name != "Gain PlugIn")
            internalEffects.push_back (type);
}

void AddPluginMenu::fill (juce::PopupMenu& menu, const juce::KnownPluginList& knownPlugins, bool hasSelectedTrack)
{
    internalItemsOffered = 0;

    if (hasSelectedTrack)
    {
        for (auto& type : internalEffects)
            menu.addItem (++internalItemsOffered, type.name + " (" + type.pluginFormatName + ")", true, false);
    }

    menu.addSeparator();

    knownTypes = knownPlugins.getTypes();

    for (int i = knownTypes.size(); --i >= 0;)
        if (knownTypes.getReference (i).pluginFormatName == "Internal" || knownTypes.getReference (i).isInstrument)
            knownTypes.remove (i);

    juce::KnownPluginList::addToMenu (menu, knownTypes, sortMethod);
}

juce::PluginDescription AddPluginMenu::getDescriptionForMenuId (int menuId) const
{
    if (menuId >= 1 && menuId <= internalItemsOffered)
        return internalEffects[(size_t) menuId - 1];

    const int index = juce::KnownPluginList::getIndexChosenByMenu (knownTypes, menuId);

    if (juce::isPositiveAndBelow (index, knownTypes.size()))
        return knownTypes.getReference (index);

    return {};
}
