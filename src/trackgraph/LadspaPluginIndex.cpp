#include "trackgraph/LadspaPluginIndex.h"

#include <dlfcn.h>
#include <ladspa.h>

int LadspaPluginIndex::findPosition (const juce::File& library, unsigned long uniqueId, const juce::String& name)
{
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
        return -1;

    int position = -1;

    if (auto* entry = reinterpret_cast<LADSPA_Descriptor_Function> (dlsym (handle, "ladspa_descriptor")))
    {
        // A library lists its plug-ins from 0 and answers null past the last.
        for (unsigned long i = 0; i < 100000; ++i)
        {
            const auto* descriptor = entry (i);

            if (descriptor == nullptr)
                break;

            const auto bears = [&name] (const char* text) { return text != nullptr && name == juce::String::fromUTF8 (text); };

            if (descriptor->UniqueID == uniqueId && (name.isEmpty() || bears (descriptor->Label) || bears (descriptor->Name)))
            {
                position = (int) i;
                break;
            }
        }
    }

    dlclose (handle);
    return position;
}

juce::PluginDescription LadspaPluginIndex::toCreatable (const juce::PluginDescription& description)
{
    auto result = description;

    if (description.pluginFormatName != "LADSPA" || ! juce::File::isAbsolutePath (description.fileOrIdentifier))
        return result;

    const auto position = findPosition (juce::File (description.fileOrIdentifier), (unsigned long) (juce::uint32) description.uniqueId);

    if (position >= 0)
        result.uniqueId = result.deprecatedUid = position;

    return result;
}
