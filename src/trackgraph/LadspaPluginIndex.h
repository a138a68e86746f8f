#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    A LADSPA plug-in instance describes itself by the plug-in's own unique id,
    while the framework creates a LADSPA plug-in from the plug-in's position
    inside its library file. A stored description therefore has to be turned
    back into that position before the plug-in can be made again.
*/
class LadspaPluginIndex
{
public:
    /** One plug-in as its library lists it. */
    struct Entry
    {
        unsigned long uniqueId = 0;
        juce::String label, name;
    };

    /** The plug-ins the library lists, in its order (a plug-in's position is
        its index here); empty when the library cannot be opened. Opens the
        library once. */
    static std::vector<Entry> readListing (const juce::File& library);

    /** The description with uniqueId (and deprecatedUid) set to the position of
        the plug-in whose unique id the description carries. A description
        whose id names no plug-in of its file is returned unchanged. */
    static juce::PluginDescription toCreatable (const juce::PluginDescription& description);

    /** The position of the plug-in with this unique id in the listing, or -1.
        With a name, the plug-in must also bear it, as its label (what an
        instance calls itself) or as its full name (what a scan lists). */
    static int findPosition (const std::vector<Entry>& listing, unsigned long uniqueId, const juce::String& name = {});
};
