/*
 * Builds the program's own processors on request, choosing by name. The constructor sets up the
 * factories and takes one description from each, so both vectors share their indices and
 * createPluginInstance can use a match in one to pick from the other.
 */
#include "trackgraph/InternalPluginFormat.h"
#include "trackgraph/GainProcessor.h"
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/NoiseGate.h"
#include "trackgraph/ReverbPlugin.h"
#include "trackgraph/SurroundProcessor.h"

namespace
{
using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

template <typename Processor>
std::unique_ptr<juce::AudioPluginInstance> makeWrapped()
{
    return std::make_unique<InternalPlugin> (std::make_unique<Processor>());
}

std::unique_ptr<juce::AudioPluginInstance> makeIO (IOProcessor::IODeviceType type)
{
    return std::make_unique<IOProcessor> (type);
}
} // namespace

InternalPluginFormat::InternalPluginFormat()
{
    // Keep this order in step with TypeIndex, which callers may use to index getAllTypes.
    factories = {
        [] { return makeIO (IOProcessor::audioInputNode); },
        [] { return makeWrapped<GainProcessor>(); },
        [] { return makeIO (IOProcessor::audioOutputNode); },
        [] { return makeWrapped<ReverbPlugin>(); },
        [] { return makeWrapped<NoiseGate>(); },
        [] { return makeWrapped<SurroundProcessor>(); },
    };

    // Each type is instantiated once just to describe itself, then destroyed.
    for (auto& factory : factories)
        descriptions.push_back (factory()->getPluginDescription());
}

void InternalPluginFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                                 PluginCreationCallback callback)
{
    // Only the name is compared; a match at index 3 runs factories[3], giving a wrapped
    // ReverbPlugin.
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        if (descriptions[i].name == description.name)
        {
            callback (factories[i](), {});
            return;
        }
    }

    callback (nullptr, invalidNameError);
}
