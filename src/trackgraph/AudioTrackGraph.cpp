#include "trackgraph/AudioTrackGraph.h"
#include "app/AppServices.h"
#include "engine/SoundsPlayer.h"
#include "model/FileReplacement.h"
#include "model/QltAssetManager.h"
#include "model/SafeXmlReader.h"
#include "trackgraph/GraphFileValues.h"
#include "trackgraph/InstalledPluginFinder.h"
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/InternalPluginFormat.h"
#include "trackgraph/LadspaPluginIndex.h"
#include "trackgraph/LeftOutPlugins.h"
#include "trackgraph/PluginCrashRecord.h"
#include "trackgraph/PluginSourcePolicy.h"
#include "trackgraph/StereoAdapter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <set>

const char* const AudioTrackGraph::compiledGainPluginFile = "QuilltoneGain.vst3";
const char* const AudioTrackGraph::compiledPanPluginFile = "QuilltonePan.vst3";

namespace
{
using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

const juce::Identifier xProperty ("x"), yProperty ("y"), trackIdProperty ("TrackID");
const char* const recentFilesKey = "recentFilterGraphFiles";
const char* const inputName = "Audio Input";
const char* const outputName = "Audio Output";

// Where a new chain places the blocks of its two ends and of the shipped plug-ins.
const juce::Point<double> inputPosition { 0.0, 0.0 }, outputPosition { 400.0, 0.0 }, shippedPosition { 100.0, 0.0 };

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

juce::String windowProperty (const char* prefix, int type)
{
    return prefix + PluginWindow::getWindowTypeName ((PluginWindow::Type) type);
}

bool tagIs (const juce::XmlElement& element, const juce::String& tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

const juce::XmlElement* childWithTag (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (tagIs (*child, tag))
            return child;

    return nullptr;
}

double sampleRateOf (const juce::AudioProcessor& p) { return p.getSampleRate() > 0.0 ? p.getSampleRate() : 44100.0; }
int blockSizeOf (const juce::AudioProcessor& p)     { return p.getBlockSize() > 0 ? p.getBlockSize() : 512; }

/** What the user is told about a plug-in of a file that was left out. */
LeftOutPlugins::Entry describeForUser (const juce::PluginDescription& description, int track, LeftOutPlugins::Reason reason)
{
    // A name from a file may hold anything: each character that would break
    // the list's lines or show as nothing shows as "?", as a file lister
    // shows it, so that one name never reads as two.
    const auto shown = [] (const juce::String& text, int maxLength)
    {
        juce::String result;

        for (auto c : text.substring (0, maxLength))
            result += PluginCrashRecord::isPlainCharacter (c) ? c : (juce::juce_wchar) '?';

        return result;
    };

    LeftOutPlugins::Entry entry;
    entry.track = track;
    entry.reason = reason;
    entry.name = shown (description.name.isNotEmpty() ? description.name : TRANS ("(unnamed plug-in)"), 80);

    if (description.fileOrIdentifier.isNotEmpty() && description.pluginFormatName != "Internal")
        entry.file = shown (description.fileOrIdentifier, 1000);

    return entry;
}

/** Checks what a "FILTER" element asks for before anything is created from it. */
bool filterValuesAreSound (const juce::XmlElement& filter)
{
    const auto uid = GraphFileValues::readInteger (filter, "uid");

    if (uid < 0 || uid > GraphFileValues::maxNodeId)
        return false;

    if (auto* state = childWithTag (filter, "STATE"))
    {
        juce::MemoryBlock ignored;

        if (GraphFileValues::decodeState (state->getAllSubText(), ignored) == GraphFileValues::StateText::lying)
            return false;
    }

    if (auto* layout = childWithTag (filter, "LAYOUT"))
        for (auto* direction : layout->getChildIterator())
            for (auto* bus : direction->getChildIterator())
                if (tagIs (*bus, "BUS"))
                {
                    const auto index = GraphFileValues::readInteger (*bus, "index");

                    if (index < 0 || index >= GraphFileValues::maxBusesPerDirection)
                        return false;
                }

    return true;
}

int windowCoordinate (const juce::XmlElement& filter, const juce::String& attribute)
{
    return (int) juce::jlimit ((juce::int64) -30000, (juce::int64) 30000, GraphFileValues::readInteger (filter, attribute));
}
} // namespace

//==============================================================================
AudioTrackGraph::AudioTrackGraph (juce::AudioPluginFormatManager& fm, int number)
    : juce::FileBasedDocument (".filtergraph", "*.filtergraph", TRANS ("Load a graph"), TRANS ("Save a graph")),
      formatManager (fm),
      trackNumber (number)
{
    showWarning = [] (const juce::String& title, const juce::String& message)
    {
        if (hasDisplay())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
        else
            std::cerr << title << ": " << message << std::endl;
    };

    newDocument();
    audioTrack.addListener (this);
}

AudioTrackGraph::~AudioTrackGraph()
{
    audioTrack.removeListener (this);
    audioTrack.removeChangeListener (this);
    activePluginWindows.clear();
    stopListeningToPlugins();
    audioTrack.clear();
    audioTrack.inputNode = nullptr;
    audioTrack.outputNode = nullptr;
}

//==============================================================================
void AudioTrackGraph::addPlugin (const juce::PluginDescription& description, juce::Point<double> position)
{
    requestPlugin (description, position, false);
}

void AudioTrackGraph::requestPlugin (const juce::PluginDescription& description, juce::Point<double> position,
                                     bool partOfNewDocument)
{
    juce::WeakReference<AudioTrackGraph> self (this);
    const int requestedIn = generation;

    if (partOfNewDocument)
        ++defaultNodesPending;

    formatManager.createPluginInstanceAsync (description, sampleRateOf (audioTrack), blockSizeOf (audioTrack),
                                             [self, requestedIn, position, partOfNewDocument]
                                             (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
                                             {
                                                 // The chain may be gone, or emptied since the request.
                                                 auto* graph = self.get();

                                                 if (graph == nullptr || graph->generation != requestedIn)
                                                     return;

                                                 graph->addPluginCallback (std::move (instance), error, position, partOfNewDocument);

                                                 // With the default chain complete, a new document starts
                                                 // unchanged once the graph's messages about placing it have
                                                 // gone by; from then on every change marks it changed.
                                                 if (partOfNewDocument && --graph->defaultNodesPending == 0)
                                                     graph->resumeListeningLater();
                                             });
}

void AudioTrackGraph::addPluginCallback (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                                         juce::Point<double> position, bool partOfNewDocument, NodeID nodeID)
{
    if (instance == nullptr)
    {
        // The framework's and the formats' messages are English texts meant for the translation table.
        showWarning (TRANS ("Couldn't create plugin"), TRANS (error));
        return;
    }

    // The processor is configured before it enters the graph: once it is a
    // node, the audio thread may render it, and a change of its buses then
    // would race with the render. A plug-in with a mono side is fitted to
    // the chain's two channels.
    instance->enableAllBuses();
    auto node = placeNode (StereoAdapter::adapt (std::move (instance), formatManager), nodeID);

    if (node == nullptr)
        return;

    audioTrack.refreshParameterTargets();
    node->properties.set (xProperty, position.x);
    node->properties.set (yProperty, position.y);
    node->properties.set (trackIdProperty, getTrackNumber());
    changed();

    if (! partOfNewDocument)
        noteEdit();

    const auto name = node->getProcessor()->getName();
    const int count = chainOrder.size();
    int index = count - 1;

    if (name == inputName)
    {
        audioTrack.inputNode = node;
        index = 0;
    }
    else if (name == "Gain PlugIn")
    {
        index = 1;
    }
    else if (name == outputName)
    {
        audioTrack.outputNode = node;
        index = -1;
    }

    if (index >= 0 && index < count)
        chainOrder.insert (index, node->nodeID);
    else
        chainOrder.add (node->nodeID);

    if (index == -1)
        audioTrack.connectInputToOutput();

    if (audioTrack.getNumNodes() > 2)
        rebuildConnections();
}

AudioTrackGraph::Node::Ptr AudioTrackGraph::placeNode (std::unique_ptr<juce::AudioPluginInstance> instance, NodeID nodeID)
{
    if (nodeID != NodeID() && audioTrack.getNodeForId (nodeID) != nullptr)
        return nullptr;

    auto node = audioTrack.addPreparedNode (std::move (instance), nodeID);

    if (node != nullptr)
    {
        placementOrder.add (node->nodeID);

        // Its editors report their change gestures here (see hasEdits).
        InternalPlugin::parameterOwnerOf (*node->getProcessor()).addListener (this);
    }

    return node;
}

void AudioTrackGraph::removeNode (NodeID nodeID)
{
    if (auto* node = audioTrack.getNodeForId (nodeID))
    {
        InternalPlugin::parameterOwnerOf (*node->getProcessor()).removeListener (this);
        noteEdit();
    }

    audioTrack.removeNode (nodeID);
    audioTrack.refreshParameterTargets();
    forgetNode (nodeID);
}

void AudioTrackGraph::stopListeningToPlugins()
{
    for (auto* node : audioTrack.getNodes())
        if (auto* processor = node->getProcessor())
            InternalPlugin::parameterOwnerOf (*processor).removeListener (this);
}

void AudioTrackGraph::forgetNode (NodeID nodeID)
{
    chainOrder.removeAllInstancesOf (nodeID);
    placementOrder.removeAllInstancesOf (nodeID);
}

bool AudioTrackGraph::connectNodes (NodeID source, NodeID destination)
{
    bool result = false;

    for (int channel = 0; channel < 2; ++channel)
        result = audioTrack.addConnection ({ { source, channel }, { destination, channel } }, UpdateKind::async);

    // A side-chain input (a second input bus) hears the same signal as the
    // main input, so that a gate or compressor keys on the track's own sound
    // instead of on silence.
    if (auto* node = audioTrack.getNodeForId (destination))
    {
        if (auto* processor = node->getProcessor(); processor != nullptr && processor->getBusCount (true) > 1)
        {
            const int first = processor->getChannelIndexInProcessBlockBuffer (true, 1, 0);

            for (int channel = 0; channel < juce::jmin (2, processor->getChannelCountOfBus (true, 1)); ++channel)
                audioTrack.addConnection ({ { source, channel }, { destination, first + channel } }, UpdateKind::async);
        }
    }

    return result;
}

bool AudioTrackGraph::rebuildConnections()
{
    for (auto& connection : audioTrack.getConnections())
        audioTrack.removeConnection (connection, UpdateKind::async);

    bool result = false;

    for (int i = 0; i + 1 < chainOrder.size(); ++i)
        result = connectNodes (chainOrder.getUnchecked (i), chainOrder.getUnchecked (i + 1));

    const auto first = chainOrder.isEmpty() ? NodeID() : chainOrder.getFirst();
    const auto last = chainOrder.isEmpty() ? NodeID() : chainOrder.getLast();

    if (audioTrack.inputNode != nullptr)
        result = connectNodes (audioTrack.inputNode->nodeID, first);

    if (audioTrack.outputNode != nullptr)
        result = connectNodes (last, audioTrack.outputNode->nodeID);

    // One synchronous rebuild of the processing order for all of the above.
    audioTrack.removeIllegalConnections (UpdateKind::sync);
    return result;
}

void AudioTrackGraph::clear()
{
    ++generation;
    defaultNodesPending = 0;
    activePluginWindows.clear();
    stopListeningToPlugins();
    audioTrack.clear();
    audioTrack.refreshParameterTargets();
    placementOrder.clear();
    changed();
}

void AudioTrackGraph::newDocument()
{
    clear();
    chainOrder.clear();
    setFile ({});

    audioTrack.removeChangeListener (this);

    // The document becomes unchanged once the answers to all of these have
    // been placed (they arrive later, one message after another).
    for (auto& part : getNewChainParts())
        requestPlugin (part.description, part.position, true);

    audioTrack.clearAndEnableAllBuses();
}

std::vector<AudioTrackGraph::NewChainPart> AudioTrackGraph::getNewChainParts()
{
    InternalPluginFormat internalFormat;
    const auto& types = internalFormat.getAllTypes();
    std::vector<NewChainPart> parts { { types[InternalPluginFormat::audioInputIndex], inputPosition },
                                      { types[InternalPluginFormat::audioOutputIndex], outputPosition } };

    // The gain stage, then the panner, when this install has them.
    for (auto* fileName : { compiledGainPluginFile, compiledPanPluginFile })
    {
        const auto found = scanCompiledPlugin (fileName);

        if (! found.isEmpty())
            parts.push_back ({ *found.getFirst(), shippedPosition });
    }

    return parts;
}

void AudioTrackGraph::placeAtOnce (const juce::PluginDescription& description, juce::Point<double> position, NodeID nodeID)
{
    juce::String error;
    auto instance = formatManager.createPluginInstance (description, sampleRateOf (audioTrack), blockSizeOf (audioTrack), error);
    addPluginCallback (std::move (instance), error, position, true, nodeID);
}

void AudioTrackGraph::placeNewChain()
{
    clear();
    chainOrder.clear();
    audioTrack.clearAndEnableAllBuses();

    // Made here and now, in the order and under the ids that a new track's
    // graph gives them (one after another from 1), so that the chain is the
    // one a new project has, down to what a curve of the project names by id.
    for (auto& part : getNewChainParts())
        placeAtOnce (part.description, part.position, NodeID ((juce::uint32) audioTrack.getNumNodes() + 1));
}

void AudioTrackGraph::placeMissingEnds()
{
    InternalPluginFormat internalFormat;
    const auto& types = internalFormat.getAllTypes();

    // The input goes first in the chain order, the output last.
    if (audioTrack.inputNode == nullptr)
        placeAtOnce (types[InternalPluginFormat::audioInputIndex], inputPosition);

    if (audioTrack.outputNode == nullptr)
        placeAtOnce (types[InternalPluginFormat::audioOutputIndex], outputPosition);
}

void AudioTrackGraph::resumeListeningLater()
{
    juce::WeakReference<AudioTrackGraph> self (this);

    juce::MessageManager::callAsync ([self]
    {
        if (auto* graph = self.get())
        {
            graph->setChangedFlag (false);
            graph->audioTrack.addChangeListener (graph);
        }
    });
}

juce::PropertiesFile* AudioTrackGraph::getUserSettings()
{
    if (auto* properties = getApplicationProperties())
        return properties->getUserSettings();

    return nullptr;
}

juce::File AudioTrackGraph::getCrashRecord()
{
    return PluginCrashRecord::getFile (getUserSettings());
}

juce::String AudioTrackGraph::crashedPluginsText (const juce::String& list)
{
    return TRANS ("These plug-ins crashed the program before and were left out:") + "\n\n" + list + "\n\n"
         + TRANS ("The plug-in list (Plugins > Show Plugin List) shows them in red; remove one there to let the program try it again.");
}

juce::KnownPluginList& AudioTrackGraph::getKnownPlugins()
{
    if (auto* player = getSoundsPlayer())
        return player->getKnownPluginList();

    return ownKnownPlugins;
}

juce::OwnedArray<juce::PluginDescription> AudioTrackGraph::scanCompiledPlugin (const juce::String& fileName)
{
    const auto file = QltAssetManager::getCompiledPluginsDirectory().getChildFile (fileName);
    juce::OwnedArray<juce::PluginDescription> found;

    if (file.exists())
        for (auto* format : formatManager.getFormats())
            if (format->getName() == "VST3")
                getKnownPlugins().scanAndAddFile (file.getFullPathName(), true, found, *format);

    return found;
}

juce::PluginDescription AudioTrackGraph::findInstalled (const juce::PluginDescription& stored)
{
    if (stored.pluginFormatName == "Internal" || ! juce::File::isAbsolutePath (stored.fileOrIdentifier))
        return stored;

    if (juce::File (stored.fileOrIdentifier).exists() && PluginSourcePolicy (formatManager, &getKnownPlugins()).isAllowed (stored))
        return stored;

    // Another install saved the file, or this one moved: the plug-in is
    // looked for where this program has it. The shipped ones are always
    // known, from the program's own folder.
    for (auto* name : { compiledGainPluginFile, compiledPanPluginFile })
        scanCompiledPlugin (name);

    const auto ownFolder = QltAssetManager::getCompiledPluginsDirectory();
    std::optional<juce::PluginDescription> found;

    if (pluginFilesOfThisOpen == nullptr)
        found = InstalledPluginFinder (formatManager, getKnownPlugins(), ownFolder, getCrashRecord()).find (stored);
    else
        found = InstalledPluginFinder (formatManager, getKnownPlugins(), ownFolder, getCrashRecord(), *pluginFilesOfThisOpen)
                    .find (stored);

    if (found.has_value())
        return *found;

    // A file of that name here that crashed the program is not opened to ask
    // what it holds: it is the one the user is told crashed before, by its
    // path on this machine (the first such path in character order).
    const auto name = juce::File::createFileWithoutCheckingPath (stored.fileOrIdentifier).getFileName();
    auto crashed = getKnownPlugins().getBlacklistedFiles();
    crashed.sort (false);

    for (auto& path : crashed)
    {
        auto candidate = stored;
        candidate.fileOrIdentifier = path;

        if (juce::File::isAbsolutePath (path) && juce::File (path).getFileName() == name
            && PluginSourcePolicy (formatManager, &getKnownPlugins()).isAllowed (candidate))
            return candidate;
    }

    return stored;
}

//==============================================================================
AudioTrackGraph::NodeRole AudioTrackGraph::getNodeRole (const Node& node)
{
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    auto* processor = node.getProcessor();

    if (auto* io = dynamic_cast<IOProcessor*> (processor))
    {
        if (io->getType() == IOProcessor::audioInputNode)
            return NodeRole::input;

        if (io->getType() == IOProcessor::audioOutputNode)
            return NodeRole::output;
    }

    if (auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (processor))
    {
        const auto description = plugin->getPluginDescription();
        const auto fileName = juce::File::createFileWithoutCheckingPath (description.fileOrIdentifier).getFileName();

        if (description.pluginFormatName == "VST3"
            && (fileName == compiledGainPluginFile || fileName == compiledPanPluginFile))
            return NodeRole::installed;
    }

    return NodeRole::user;
}

bool AudioTrackGraph::isChainEnd (const Node& node)
{
    const auto role = getNodeRole (node);
    return role == NodeRole::input || role == NodeRole::output;
}

bool AudioTrackGraph::moveNode (NodeID nodeID, NodeID beforeNodeID)
{
    const int from = chainOrder.indexOf (nodeID);
    const int before = chainOrder.indexOf (beforeNodeID);

    if (from < 0 || before < 0 || from == before || from + 1 == before)
        return false;

    const auto isEnd = [this] (NodeID id, NodeRole end)
    {
        auto* node = audioTrack.getNodeForId (id);
        return node != nullptr && getNodeRole (*node) == end;
    };

    // The input stays first and the output last: neither moves, nothing goes
    // before the input.
    if (isEnd (nodeID, NodeRole::input) || isEnd (nodeID, NodeRole::output) || isEnd (beforeNodeID, NodeRole::input))
        return false;

    chainOrder.remove (from);
    chainOrder.insert (before > from ? before - 1 : before, nodeID);
    rebuildConnections();
    changed();
    noteEdit();
    return true;
}

void AudioTrackGraph::setNodeBypassed (NodeID nodeID, bool shouldBeBypassed)
{
    if (auto* node = audioTrack.getNodeForId (nodeID))
    {
        node->setBypassed (shouldBeBypassed);
        changed();
        noteEdit();
    }
}

juce::Point<double> AudioTrackGraph::getNodePosition (NodeID nodeID) const
{
    if (auto* node = audioTrack.getNodeForId (nodeID))
        return { (double) node->properties.getWithDefault (xProperty, 0.0),
                 (double) node->properties.getWithDefault (yProperty, 0.0) };

    return {};
}

juce::ReferenceCountedArray<AudioTrackGraph::Node> AudioTrackGraph::getNodesInPlacementOrder() const
{
    juce::ReferenceCountedArray<Node> result;

    for (auto id : placementOrder)
        if (auto* node = audioTrack.getNodeForId (id))
            result.addIfNotAlreadyThere (node);

    // Nodes placed by anyone else come last, in id order.
    for (auto* node : audioTrack.getNodes())
        result.addIfNotAlreadyThere (node);

    return result;
}

juce::ReferenceCountedArray<AudioTrackGraph::Node> AudioTrackGraph::getNodesInChainOrder() const
{
    juce::ReferenceCountedArray<Node> result;

    for (auto id : chainOrder)
        if (auto* node = audioTrack.getNodeForId (id))
            result.addIfNotAlreadyThere (node);

    Node::Ptr output;

    for (int i = result.size(); --i >= 0;)
        if (getNodeRole (*result.getUnchecked (i)) == NodeRole::output)
            output = result.removeAndReturn (i);

    for (auto* node : getNodesInPlacementOrder())
        if (getNodeRole (*node) == NodeRole::output && output == nullptr)
            output = node;
        else if (node != output.get())
            result.addIfNotAlreadyThere (node);

    if (output != nullptr)
        result.add (output);

    return result;
}

PluginWindow* AudioTrackGraph::getOrCreateWindowFor (Node* node, PluginWindow::Type type)
{
    for (auto* window : activePluginWindows)
        if (window->getNode().get() == node && window->getType() == type)
            return window;

    // Without a display there is nowhere to show a window.
    if (node == nullptr || node->getProcessor() == nullptr || ! hasDisplay())
        return nullptr;

    auto* window = activePluginWindows.add (new PluginWindow (node, type, activePluginWindows));

    // The file keeps which windows are open and where: opening, moving and
    // closing one are edits, the windows a loaded chain opens again are not.
    window->onRecordedStateChanged = [this] { noteEdit(); };

    if (! restoring)
        noteEdit();

    return window;
}

PluginWindow* AudioTrackGraph::findPluginWindow (NodeID nodeID, PluginWindow::Type type) const
{
    for (auto* window : activePluginWindows)
        if (window->getNode()->nodeID == nodeID && window->getType() == type)
            return window;

    return nullptr;
}

bool AudioTrackGraph::closeAnyOpenPluginWindows()
{
    const bool anyOpen = ! activePluginWindows.isEmpty();
    activePluginWindows.clear();
    return anyOpen;
}

void AudioTrackGraph::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails&)
{
    // The graph's own changes; its plug-ins report here only for their gestures.
    if (processor == &audioTrack)
        changed();
}

void AudioTrackGraph::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    noteEdit();
}

void AudioTrackGraph::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    noteEdit();
}

void AudioTrackGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    changed();

    for (int i = activePluginWindows.size(); --i >= 0;)
        if (audioTrack.getNodeForId (activePluginWindows.getUnchecked (i)->getNode()->nodeID)
            != activePluginWindows.getUnchecked (i)->getNode().get())
            activePluginWindows.remove (i);
}

//==============================================================================
juce::String AudioTrackGraph::getDocumentTitle()
{
    if (getFile().existsAsFile())
        return getFile().getFileNameWithoutExtension();

    return TRANS ("Unnamed");
}

juce::File AudioTrackGraph::getLastDocumentOpened()
{
    if (auto* properties = getApplicationProperties())
    {
        if (auto* settings = properties->getUserSettings())
        {
            juce::RecentlyOpenedFilesList recentFiles;
            recentFiles.restoreFromString (settings->getValue (recentFilesKey));
            return recentFiles.getFile (0);
        }
    }

    return {};
}

void AudioTrackGraph::setLastDocumentOpened (const juce::File& file)
{
    if (auto* properties = getApplicationProperties())
    {
        if (auto* settings = properties->getUserSettings())
        {
            juce::RecentlyOpenedFilesList recentFiles;
            recentFiles.restoreFromString (settings->getValue (recentFilesKey));
            recentFiles.addFile (file);
            settings->setValue (recentFilesKey, recentFiles.toString());
        }
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AudioTrackGraph::createXml (int n) const
{
    auto xml = std::make_unique<juce::XmlElement> ("FILTERGRAPH" + juce::String (n));

    for (auto* node : getNodesInPlacementOrder())
    {
        auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (node->getProcessor());

        if (plugin == nullptr)
            continue;

        auto* filter = xml->createNewChildElement ("FILTER");
        filter->setAttribute ("uid", (int) node->nodeID.uid);
        filter->setAttribute ("x", node->properties[xProperty].toString());
        filter->setAttribute ("y", node->properties[yProperty].toString());

        if (node->isBypassed())
            filter->setAttribute ("bypass", 1);

        for (int type = 0; type < PluginWindow::NumTypes; ++type)
        {
            if (node->properties.contains (windowProperty ("uiopen_", type)))
            {
                for (auto* prefix : { "uiLastX_", "uiLastY_", "uiopen_" })
                    filter->setAttribute (windowProperty (prefix, type),
                                          node->properties[windowProperty (prefix, type)].toString());
            }
        }

        filter->addChildElement (plugin->getPluginDescription().createXml().release());

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        filter->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());

        // The plug-in's own buses, also for one fitted to the chain's channels.
        const auto* adapter = dynamic_cast<StereoAdapter*> (plugin);
        const auto layout = (adapter != nullptr ? adapter->getPlugin() : *plugin).getBusesLayout();
        auto* layoutXml = filter->createNewChildElement ("LAYOUT");
        layoutXml->addChildElement (writeBusLayoutXml (layout, true).release());
        layoutXml->addChildElement (writeBusLayoutXml (layout, false).release());
    }

    for (auto& connection : audioTrack.getConnections())
    {
        auto* e = xml->createNewChildElement ("CONNECTION");
        e->setAttribute ("srcFilter", (int) connection.source.nodeID.uid);
        e->setAttribute ("srcChannel", connection.source.channelIndex);
        e->setAttribute ("dstFilter", (int) connection.destination.nodeID.uid);
        e->setAttribute ("dstChannel", connection.destination.channelIndex);
    }

    return xml;
}

std::unique_ptr<juce::XmlElement> AudioTrackGraph::writeBusLayoutXml (const juce::AudioProcessor::BusesLayout& layout, bool isInput)
{
    auto element = std::make_unique<juce::XmlElement> (isInput ? "INPUTS" : "OUTPUTS");
    const auto& sets = isInput ? layout.inputBuses : layout.outputBuses;

    for (int i = 0; i < sets.size(); ++i)
    {
        auto* bus = element->createNewChildElement ("BUS");
        bus->setAttribute ("index", i);
        bus->setAttribute ("layout", sets[i].isDisabled() ? juce::String ("disabled") : sets[i].getSpeakerArrangementAsString());
    }

    return element;
}

juce::Result AudioTrackGraph::saveDocument (const juce::File& file)
{
    // A failed save leaves the old file whole.
    return FileReplacement::writeXml (file, *createXml (getTrackNumber()));
}

juce::Result AudioTrackGraph::loadDocument (const juce::File& file)
{
    // A graph file can come from anyone: read it without letting it reach other files.
    juce::String error;
    const auto xml = SafeXmlReader::parse (file, error);

    if (xml == nullptr || ! isGraphOfThisTrack (*xml))
        return juce::Result::fail (TRANS ("Not a valid graph file"));

    loadGraphElement (*xml);
    return juce::Result::ok();
}

bool AudioTrackGraph::isGraphOfThisTrack (const juce::XmlElement& element) const
{
    return tagIs (element, "FILTERGRAPH" + juce::String (getTrackNumber()));
}

bool AudioTrackGraph::loadGraphElement (const juce::XmlElement& root)
{
    // Nothing of the old chain may reach the new one's plug-ins, not even for
    // one audio block: what goes with the old chain goes before it is replaced.
    if (! loadingFromProject && onChainReplaced != nullptr)
        onChainReplaced();

    audioTrack.removeChangeListener (this);

    // The lookups of the file's missing plug-ins read each plug-in file once
    // between them (with a project's other tracks, when it gives them one).
    PluginFileReadings pluginFiles;
    const juce::ScopedValueSetter<PluginFileReadings*> sharedReadings (
        pluginFilesOfThisOpen, pluginFilesOfThisOpen != nullptr ? pluginFilesOfThisOpen : &pluginFiles);

    // A project's chains tell what they left out in the project's one message.
    LeftOutPlugins ownLeftOut;
    auto& leftOut = projectLeftOut != nullptr ? *projectLeftOut : ownLeftOut;
    const bool joinedUp = restoreGraphFromXml (root, leftOut);
    resumeListeningLater();

    // A chain file the user loads into the track changes the project; the
    // project's own chains, loaded with it, do not.
    if (! loadingFromProject)
        noteEdit();

    // A chain file's damage is told in one message: what was left out, or
    // else that it was joined up (as a project's is), so that the track
    // sounds, though not necessarily as the file meant it to.
    if (! ownLeftOut.isEmpty())
        showWarning (LeftOutPlugins::getTitle(), ownLeftOut.describe (LeftOutPlugins::Source::chainFile));
    else if (joinedUp && ! loadingFromProject)
        showWarning (TRANS ("The chain file was repaired"), TRANS ("The plug-in chain was broken and was joined up in its order."));

    return joinedUp;
}

bool AudioTrackGraph::restoreGraphFromXml (const juce::XmlElement& root, LeftOutPlugins& leftOut)
{
    const juce::ScopedValueSetter<bool> placing (restoring, true);
    clear();
    int placed = 0;
    const int leftOutBefore = leftOut.size();

    // The ids the file gives the plug-ins it left out: the connections that
    // lead to them are gone with them.
    std::set<juce::int64> leftOutIds;

    // A plug-in that crashed the program while it was scanned or made is not
    // made again. Without a record to name the plug-ins it makes, the chain
    // makes none but the built-in ones: one that crashed would crash every
    // later load too.
    const auto record = getCrashRecord();
    PluginCrashRecord::moveToBlacklist (getKnownPlugins(), getUserSettings());
    const juce::ScopedValueSetter<bool> recording (crashRecordWorks, PluginCrashRecord::canWrite (record));
    leftOut.setCrashRecord (record);

    for (auto* filter : root.getChildIterator())
    {
        if (! tagIs (*filter, "FILTER"))
            continue;

        if (placed < GraphFileValues::maxNodes)
        {
            if (createNodeFromFilterXml (*filter, leftOut) != nullptr)
                ++placed;
            else
                leftOutIds.insert (GraphFileValues::readInteger (*filter, "uid"));
        }
        else
        {
            leftOutIds.insert (GraphFileValues::readInteger (*filter, "uid"));
            juce::PluginDescription tooMany;
            tooMany.name = TRANS ("(more plug-ins than a chain can hold)");
            tooMany.pluginFormatName = "Internal";
            leftOut.add (describeForUser (tooMany, getTrackNumber(), LeftOutPlugins::Reason::unloadable));
        }

        changed();
    }

    // Each connection of the file, with what it names when that can be a
    // connection of the chain at all.
    struct FileConnection
    {
        juce::int64 source, destination;
        std::optional<juce::AudioProcessorGraph::Connection> connection;
    };

    std::vector<FileConnection> fileConnections;

    for (auto* e : root.getChildIterator())
    {
        if (! tagIs (*e, "CONNECTION"))
            continue;

        const auto srcFilter = GraphFileValues::readInteger (*e, "srcFilter");
        const auto dstFilter = GraphFileValues::readInteger (*e, "dstFilter");
        const auto srcChannel = GraphFileValues::readInteger (*e, "srcChannel");
        const auto dstChannel = GraphFileValues::readInteger (*e, "dstChannel");
        const auto validNode = [] (juce::int64 id) { return id > 0 && id <= GraphFileValues::maxNodeId; };
        const auto validChannel = [] (juce::int64 c) { return c >= 0 && c <= juce::AudioProcessorGraph::midiChannelIndex; };
        auto& read = fileConnections.emplace_back (FileConnection { srcFilter, dstFilter, std::nullopt });

        if (validNode (srcFilter) && validNode (dstFilter) && validChannel (srcChannel) && validChannel (dstChannel))
        {
            read.connection = juce::AudioProcessorGraph::Connection { { NodeID ((juce::uint32) srcFilter), (int) srcChannel },
                                                                      { NodeID ((juce::uint32) dstFilter), (int) dstChannel } };
            audioTrack.addConnection (*read.connection, UpdateKind::async);
        }
    }

    joinFittedPluginsOnBothChannels();
    audioTrack.removeIllegalConnections (UpdateKind::sync);
    audioTrack.refreshParameterTargets();
    followLoadedChain();

    // A connection the graph does not hold after all this names no node or
    // channel of the chain (one to a plug-in left out went with it). Where
    // one broke, where the file keeps none, or where the chain has no input
    // or no output, its sound would stop somewhere on the way: the chain is
    // joined up in its order instead, a missing end made anew.
    const bool broken = std::any_of (fileConnections.begin(), fileConnections.end(), [&] (const FileConnection& c)
    {
        return ! (c.connection.has_value() && audioTrack.isConnected (*c.connection))
            && leftOutIds.count (c.source) == 0 && leftOutIds.count (c.destination) == 0;
    });
    const bool damaged = broken || fileConnections.empty() || audioTrack.inputNode == nullptr
                      || audioTrack.outputNode == nullptr;

    if (damaged)
        placeMissingEnds();

    // The file's connections lead through the plug-ins it names; with one of
    // them left out they break off there, and the chain would fall silent.
    // The plug-ins that did load are joined up in their order instead.
    if (damaged || leftOut.size() > leftOutBefore)
        rebuildConnections();

    return damaged;
}

AudioTrackGraph::Node::Ptr AudioTrackGraph::createNodeFromFilterXml (const juce::XmlElement& filter, LeftOutPlugins& leftOut)
{
    juce::PluginDescription description;

    for (auto* child : filter.getChildIterator())
        if (description.loadFromXml (*child))
            break;

    const auto leaveOut = [&] (LeftOutPlugins::Reason reason)
    {
        leftOut.add (describeForUser (description, getTrackNumber(), reason));
        return Node::Ptr();
    };

    // Values from the file are checked before anything is loaded, sized or
    // indexed from them; so is the plug-in binary the file asks for.
    if (! filterValuesAreSound (filter))
        return leaveOut (LeftOutPlugins::Reason::unloadable);

    const bool isBuiltIn = description.pluginFormatName == "Internal";

    // Looking for the plug-in opens plug-in files too.
    if (! isBuiltIn && ! crashRecordWorks)
        return leaveOut (LeftOutPlugins::Reason::unrecorded);

    description = findInstalled (description);

    if (! PluginSourcePolicy (formatManager, &getKnownPlugins()).isAllowed (description))
        return leaveOut (LeftOutPlugins::Reason::unloadable);

    if (! isBuiltIn && getKnownPlugins().getBlacklistedFiles().contains (description.fileOrIdentifier))
        return leaveOut (LeftOutPlugins::Reason::crashed);

    // Should the plug-in crash the program while it is made and set up, the
    // record names it, and the next load leaves it out.
    std::optional<PluginCrashRecord::ScopedEntry> beingMade;

    if (! isBuiltIn)
    {
        beingMade.emplace (getCrashRecord(), description.fileOrIdentifier);

        if (! beingMade->isWritten())
            return leaveOut (LeftOutPlugins::Reason::unrecorded);
    }

    juce::String error;
    auto instance = formatManager.createPluginInstance (LadspaPluginIndex::toCreatable (description),
                                                        sampleRateOf (audioTrack), blockSizeOf (audioTrack), error);

    if (instance == nullptr)
        return leaveOut (LeftOutPlugins::Reason::unloadable);

    // Like a plug-in the user adds, a loaded one starts with all its buses on;
    // the layout stored with it, when there is one, has the last word. The
    // graph's input and output processors take their channels from the graph
    // as they enter it. All of this happens before the processor becomes a
    // node, which the audio thread may render.
    instance->enableAllBuses();
    const bool isGraphIO = dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*> (instance.get()) != nullptr;

    if (auto* layoutXml = isGraphIO ? nullptr : childWithTag (filter, "LAYOUT"))
    {
        auto layout = instance->getBusesLayout();
        readBusLayoutXml (layout, *instance, *layoutXml, true);
        readBusLayoutXml (layout, *instance, *layoutXml, false);

        if (layout.inputBuses.size() == instance->getBusCount (true)
            && layout.outputBuses.size() == instance->getBusCount (false))
            instance->setBusesLayout (layout);
    }

    // The stored layout is the plug-in's own; a mono side is fitted to the
    // chain as when the plug-in was added.
    if (! isGraphIO)
        instance = StereoAdapter::adapt (std::move (instance), formatManager);

    const auto uid = (juce::uint32) GraphFileValues::readInteger (filter, "uid");
    auto node = placeNode (std::move (instance), NodeID (uid));

    if (node == nullptr)
        return leaveOut (LeftOutPlugins::Reason::unloadable);

    if (auto* stateXml = childWithTag (filter, "STATE"))
    {
        juce::MemoryBlock state;
        GraphFileValues::decodeState (stateXml->getAllSubText(), state);
        node->getProcessor()->setStateInformation (state.getData(), (int) state.getSize());
    }

    const auto finiteOrZero = [] (double v) { return std::isfinite (v) ? v : 0.0; };
    node->properties.set (xProperty, finiteOrZero (filter.getDoubleAttribute ("x")));
    node->properties.set (yProperty, finiteOrZero (filter.getDoubleAttribute ("y")));
    node->properties.set (trackIdProperty, getTrackNumber());
    node->setBypassed (GraphFileValues::readInteger (filter, "bypass") != 0);

    for (int type = 0; type < PluginWindow::NumTypes; ++type)
    {
        const auto openKey = windowProperty ("uiopen_", type);

        if (! filter.hasAttribute (openKey))
            continue;

        for (auto* prefix : { "uiLastX_", "uiLastY_" })
            node->properties.set (windowProperty (prefix, type), windowCoordinate (filter, windowProperty (prefix, type)));

        const auto open = (int) juce::jlimit ((juce::int64) -1, (juce::int64) 1, GraphFileValues::readInteger (filter, openKey));
        node->properties.set (openKey, open);

        if (open != 0)
            if (auto* window = getOrCreateWindowFor (node.get(), (PluginWindow::Type) type))
                window->toFront (true);
    }

    return node;
}

bool AudioTrackGraph::readBusLayoutXml (juce::AudioProcessor::BusesLayout& layout, juce::AudioPluginInstance& plugin,
                                        const juce::XmlElement& layoutElement, bool isInput)
{
    auto& target = isInput ? layout.inputBuses : layout.outputBuses;
    int maxBuses = 0;

    if (auto* direction = childWithTag (layoutElement, isInput ? "INPUTS" : "OUTPUTS"))
    {
        for (auto* bus : direction->getChildIterator())
        {
            if (! tagIs (*bus, "BUS"))
                continue;

            // The index was checked against the bus limit before the plug-in was made.
            const int busIndex = (int) juce::jlimit ((juce::int64) 0, GraphFileValues::maxBusesPerDirection - 1,
                                                     GraphFileValues::readInteger (*bus, "index"));
            maxBuses = juce::jmax (maxBuses, busIndex + 1);

            for (int count = plugin.getBusCount (isInput); count < busIndex + 1; ++count)
                if (! plugin.addBus (isInput))
                    return false;

            while (target.size() < busIndex + 1)
                target.add (plugin.getChannelLayoutOfBus (isInput, target.size()));

            const auto text = bus->getStringAttribute ("layout");

            if (text.isNotEmpty())
                target.getReference (busIndex) = juce::AudioChannelSet::fromAbbreviatedString (text);
        }
    }

    while (target.size() > maxBuses)
    {
        if (! plugin.removeBus (isInput))
            break;

        target.removeLast();
    }

    return true;
}

void AudioTrackGraph::joinFittedPluginsOnBothChannels()
{
    // A file saved before plug-ins with a mono side were fitted to both
    // channels joins such a plug-in on channel 0 alone. The program fits it
    // to both now, and joins it on both, as when the plug-in is added: what
    // goes into or out of its channel 0 goes into or out of its channel 1
    // too. Plug-ins the program did not fit keep the file's wiring.
    const auto connections = audioTrack.getConnections();

    for (auto* node : audioTrack.getNodes())
    {
        if (dynamic_cast<StereoAdapter*> (node->getProcessor()) == nullptr)
            continue;

        const auto id = node->nodeID;
        bool fedOnRight = false, feedsFromRight = false;

        for (auto& c : connections)
        {
            fedOnRight = fedOnRight || (c.destination.nodeID == id && c.destination.channelIndex == 1);
            feedsFromRight = feedsFromRight || (c.source.nodeID == id && c.source.channelIndex == 1);
        }

        for (auto& c : connections)
        {
            if (c.source.channelIndex != 0 || c.destination.channelIndex != 0)
                continue;

            if (! fedOnRight && c.destination.nodeID == id)
                audioTrack.addConnection ({ { c.source.nodeID, 1 }, { id, 1 } }, UpdateKind::async);

            if (! feedsFromRight && c.source.nodeID == id)
                audioTrack.addConnection ({ { id, 1 }, { c.destination.nodeID, 1 } }, UpdateKind::async);
        }
    }
}

void AudioTrackGraph::followLoadedChain()
{
    // The file's connections define the chain: walk the main signal (channel 0
    // into channel 0) from the input node, then keep every other loaded node
    // in the order it was placed, ahead of the output node, so that the next
    // edit rewires every loaded plug-in into the path.
    Node::Ptr input, output;

    for (auto* node : getNodesInPlacementOrder())
    {
        const auto name = node->getProcessor()->getName();

        if (input == nullptr && name == inputName)
            input = node;
        else if (output == nullptr && name == outputName)
            output = node;
    }

    audioTrack.inputNode = input;
    audioTrack.outputNode = output;
    chainOrder.clear();

    const auto connections = audioTrack.getConnections();

    for (auto current = input; current != nullptr && current != output;)
    {
        chainOrder.add (current->nodeID);
        Node::Ptr next;

        for (auto& c : connections)
        {
            if (c.source.nodeID == current->nodeID && c.source.channelIndex == 0 && c.destination.channelIndex == 0
                && ! chainOrder.contains (c.destination.nodeID))
            {
                next = audioTrack.getNodeForId (c.destination.nodeID);
                break;
            }
        }

        current = next;
    }

    for (auto* node : getNodesInPlacementOrder())
        if (node != output.get() && ! chainOrder.contains (node->nodeID))
            chainOrder.add (node->nodeID);

    if (output != nullptr)
        chainOrder.add (output->nodeID);
}

juce::XmlElement* AudioTrackGraph::findProjectGraphs (const juce::XmlElement& project)
{
    return const_cast<juce::XmlElement*> (childWithTag (project, "FilterGraphs"));
}

void AudioTrackGraph::loadFromProjectFile (const juce::File& projectFile, int trackIndex)
{
    juce::String error;
    const auto project = SafeXmlReader::parse (projectFile, error);

    if (project == nullptr)
        return;

    const juce::XmlElement noGraphs ("FilterGraphs");
    const auto* found = findProjectGraphs (*project);
    const auto& graphs = found != nullptr ? *found : noGraphs;
    LeftOutPlugins leftOut;
    PluginFileReadings pluginFiles;
    loadFromProjectGraphs (graphs, trackIndex, pluginFiles, leftOut);

    // An element of this index saved for another track is not taken.
    if (const auto* element = findProjectChain (graphs, trackIndex); element != nullptr && ! isGraphOfThisTrack (*element))
        leaveOutChain (*element, trackIndex, leftOut);

    if (! leftOut.isEmpty())
        showWarning (LeftOutPlugins::getTitle(), leftOut.describe (LeftOutPlugins::Source::project));
}

const juce::XmlElement* AudioTrackGraph::findProjectChain (const juce::XmlElement& filterGraphs, int trackIndex)
{
    return childWithTag (filterGraphs, "FILTERGRAPH" + juce::String (trackIndex));
}

AudioTrackGraph::ProjectChain AudioTrackGraph::loadFromProjectGraphs (const juce::XmlElement& filterGraphs, int trackIndex,
                                                                      PluginFileReadings& pluginFiles, LeftOutPlugins& leftOut)
{
    const auto* element = findProjectChain (filterGraphs, trackIndex);
    const bool holdsChain = element != nullptr && isGraphOfThisTrack (*element) && childWithTag (*element, "FILTER") != nullptr;

    if (! holdsChain)
    {
        // The chain the track had belongs to the project opened before: the
        // track gets the one a new project starts with, made here and now,
        // as a loaded chain is.
        audioTrack.removeChangeListener (this);
        placeNewChain();
        resumeListeningLater();
        setFile ({});
        return ProjectChain::newChain;
    }

    // The chain comes straight from the project's element: a file of it in a
    // folder others can reach could be made, read or replaced by anyone
    // between its writing and its reading, or could not be written at all.
    const juce::ScopedValueSetter<bool> fromProject (loadingFromProject, true);
    const juce::ScopedValueSetter<PluginFileReadings*> sharedReadings (pluginFilesOfThisOpen, &pluginFiles);
    const juce::ScopedValueSetter<LeftOutPlugins*> toldWithTheProject (projectLeftOut, &leftOut);
    const bool showsWaiting = hasDisplay();

    if (showsWaiting)
        juce::MouseCursor::showWaitCursor();

    const bool joinedUp = loadGraphElement (*element);

    if (showsWaiting)
        juce::MouseCursor::hideWaitCursor();

    // The chain belongs to the project now, not to a chain file opened before.
    setFile ({});
    return joinedUp ? ProjectChain::joinedUp : ProjectChain::restored;
}

juce::StringArray AudioTrackGraph::leaveOutUntakenChains (const juce::XmlElement& filterGraphs,
                                                          const juce::Array<const juce::XmlElement*>& taken,
                                                          LeftOutPlugins& leftOut)
{
    const juce::String prefix ("FILTERGRAPH");
    juce::StringArray names, seen;

    for (auto* element : filterGraphs.getChildIterator())
    {
        // A chain element's name is "FILTERGRAPH" and a track's number; any
        // other element is no chain, whatever it holds.
        const auto tag = element->getTagName();
        const auto number = tag.substring (prefix.length());

        if (! tag.startsWithIgnoreCase (prefix) || number.isEmpty() || number.length() > 9 || ! number.containsOnly ("0123456789"))
            continue;

        const bool repeated = seen.contains (tag, true);
        seen.add (tag);

        if (taken.contains (element))
            continue;

        leaveOutChain (*element, number.getIntValue(), leftOut);
        names.add (repeated ? TRANS ("CCC (again)").replace ("CCC", tag) : tag);
    }

    return names;
}

void AudioTrackGraph::leaveOutChain (const juce::XmlElement& root, int track, LeftOutPlugins& leftOut)
{
    // The plug-ins between the ends of the element are told as left out, so
    // that a save never drops them without a word.
    for (auto* filter : root.getChildIterator())
    {
        if (! tagIs (*filter, "FILTER"))
            continue;

        juce::PluginDescription description;

        for (auto* child : filter->getChildIterator())
            if (description.loadFromXml (*child))
                break;

        const bool isEnd = description.pluginFormatName == "Internal"
                        && (description.name == inputName || description.name == outputName);

        if (! isEnd)
            leftOut.add (describeForUser (description, track, LeftOutPlugins::Reason::unloadable));
    }
}
