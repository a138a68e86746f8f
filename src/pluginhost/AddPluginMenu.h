#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    The contents of a chain editor's add-plug-in menu and the plug-in each of
    its items stands for: first the program's own effects (its "Internal"
    types other than the chain's two ends and "Gain PlugIn"), ids 1, 2, 3...;
    a separator; then the known plug-ins that are neither "Internal" nor
    instruments, arranged by the sort method: by format, a folder per format
    with a folder per maker in it; otherwise as the framework's menu builder
    arranges and numbers them. Message thread.
*/
class AddPluginMenu
{
public:
    /** internalTypes: the "Internal" format's descriptions, in its order. */
    AddPluginMenu (std::vector<juce::PluginDescription> internalTypes, juce::KnownPluginList::SortMethod sortMethod);

    /** Fills the menu; without a selected track the internal items are left
        out. The known types the ids refer to are taken from the list now. */
    void fill (juce::PopupMenu& menu, const juce::KnownPluginList& knownPlugins, bool hasSelectedTrack);

    /** The plug-in of an item of the menu filled last; an empty description
        for an id that names none. */
    juce::PluginDescription getDescriptionForMenuId (int menuId) const;

    /** The internal effects the menu offers, in menu order. */
    const std::vector<juce::PluginDescription>& getInternalEffects() const noexcept { return internalEffects; }

private:
    void addByFormat (juce::PopupMenu& menu) const;

    std::vector<juce::PluginDescription> internalEffects;
    juce::KnownPluginList::SortMethod sortMethod;
    juce::Array<juce::PluginDescription> knownTypes;
    int internalItemsOffered = 0;
};
