/*
 * Translates the unique id in a stored LADSPA description into the plug-in's position, by loading
 * the library and walking its descriptors. With ids 1043 and 1044 listed, a description carrying
 * 1044 comes back with 1. The result holds a position where the id was, so translating it again
 * would look that position up as an id.
 */
#include "trackgraph/LadspaPluginIndex.h"

#include <dlfcn.h>
#include <ladspa.h>

std::vector<LadspaPluginIndex::Entry> LadspaPluginIndex::readListing (const juce::File& library)
{
    std::vector<Entry> listing;
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
        return listing;

    if (auto* entry = reinterpret_cast<LADSPA_Descriptor_Function> (dlsym (handle, "ladspa_descriptor")))
    {
        const auto text = [] (const char* t) { return t != nullptr ? juce::String::fromUTF8 (t) : juce::String(); };

        // A library lists its plug-ins from 0 and answers null past the last.
        for (unsigned long i = 0; i < 100000; ++i)
        {
            const auto* descriptor = entry (i);

            if (descriptor == nullptr)
                break;

            // The texts are copied here because the descriptor's strings belong to the library,
            // which may be unmapped after dlclose.
            listing.push_back ({ descriptor->UniqueID, text (descriptor->Label), text (descriptor->Name) });
        }
    }

    dlclose (handle);
    return listing;
}

int LadspaPluginIndex::findPosition (const std::vector<Entry>& listing, unsigned long uniqueId, const juce::String& name)
{
    for (size_t i = 0; i < listing.size(); ++i)
        if (listing[i].uniqueId == uniqueId && (name.isEmpty() || name == listing[i].label || name == listing[i].name))
            return (int) i;

    return -1;
}

juce::PluginDescription LadspaPluginIndex::toCreatable (const juce::PluginDescription& description)
{
    auto result = description;

    if (description.pluginFormatName != "LADSPA" || ! juce::File::isAbsolutePath (description.fileOrIdentifier))
        return result;

    // The description holds the id as a signed int: without the step through uint32, -1 would
    // widen to a 64-bit value instead of 4294967295 and match no descriptor.
    const auto position = findPosition (readListing (juce::File (description.fileOrIdentifier)),
                                        (unsigned long) (juce::uint32) description.uniqueId);

    if (position >= 0)
        result.uniqueId = result.deprecatedUid = position;

    return result;
}
