#include "pluginhost/AddPluginMenu.h"

#include <map>

namespace
{
// Known plug-ins of a menu by format take ids from here on: far above the
// internal items' 1, 2, 3 and far below the framework's own menu ids.
constexpr int formatMenuIdBase = 1000;
} // namespace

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

    if (sortMethod == juce::KnownPluginList::sortByFormat)
        addByFormat (menu);
    else
        juce::KnownPluginList::addToMenu (menu, knownTypes, sortMethod);
}

void AddPluginMenu::addByFormat (juce::PopupMenu& menu) const
{
    // The framework's menu for this order groups by maker only where makers
    // follow each other in name order, which scatters each maker over many
    // folders: here one folder per format, in it one per maker when there
    // are several (a plug-in without a maker after them), the plug-ins by name.
    std::map<juce::String, std::map<juce::String, std::vector<int>>> byFormat;

    for (int i = 0; i < knownTypes.size(); ++i)
    {
        const auto& d = knownTypes.getReference (i);
        byFormat[d.pluginFormatName][d.manufacturerName.trim()].push_back (i);
    }

    const auto addItems = [this] (juce::PopupMenu& target, std::vector<int> indices)
    {
        std::sort (indices.begin(), indices.end(), [this] (int a, int b)
        {
            return knownTypes.getReference (a).name.compareNatural (knownTypes.getReference (b).name, false) < 0;
        });

        for (int index : indices)
            target.addItem (formatMenuIdBase + index, knownTypes.getReference (index).name, true, false);
    };

    for (auto& [format, makers] : byFormat)
    {
        juce::PopupMenu formatMenu;

        if (makers.size() == 1)
        {
            addItems (formatMenu, makers.begin()->second);
        }
        else
        {
            for (auto& [maker, indices] : makers)
            {
                if (maker.isEmpty())
                    continue;

                juce::PopupMenu makerMenu;
                addItems (makerMenu, indices);
                formatMenu.addSubMenu (maker, makerMenu);
            }

            if (makers.count ({}) > 0)
                addItems (formatMenu, makers[{}]);
        }

        menu.addSubMenu (format, formatMenu);
    }
}

juce::PluginDescription AddPluginMenu::getDescriptionForMenuId (int menuId) const
{
    if (menuId >= 1 && menuId <= internalItemsOffered)
        return internalEffects[(size_t) menuId - 1];

    const int index = sortMethod == juce::KnownPluginList::sortByFormat
                          ? menuId - formatMenuIdBase
                          : juce::KnownPluginList::getIndexChosenByMenu (knownTypes, menuId);

    if (juce::isPositiveAndBelow (index, knownTypes.size()))
        return knownTypes.getReference (index);

    return {};
}
