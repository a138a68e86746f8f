#pragma once

#include "pluginhost/PluginWindow.h"
#include "trackgraph/AudioTrack.h"
#include "trackgraph/LeftOutPlugins.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <vector>

struct PluginFileReadings;

/**
    The plug-in chain of one track, and the document it is saved in (a
    ".filtergraph" file, also kept per track in the project file).

    It owns the track's processing graph (audioTrack), creates plug-in nodes
    in it from descriptions, keeps the order in which the nodes form a linear
    chain and wires the graph from that order, and owns the open plug-in
    windows of its nodes. The chain carries two channels end to end: a
    plug-in with a mono side is fitted into it (StereoAdapter), and joined
    on both even where an older chain file joins it on one channel only. A
    chain file names its plug-ins by their paths in the install that saved
    it: one that is not there is looked for among the plug-ins this program
    knows or ships and in its format's usual folders, each plug-in file read
    once per open (InstalledPluginFinder). A chain file that names a plug-in
    on the known-plug-in list's blacklist (one that crashed the program) loads
    without it (PluginCrashRecord), and so does one that the crash record
    cannot name; the user is told what was left out, and that a save would
    leave it out of the file (LeftOutPlugins): a chain file in a message of
    its own, a project's chains in one message for the whole project.
    Everything here runs on the message thread; the audio thread only runs
    audioTrack.

    The graph keeps its nodes sorted by id, so this class keeps two orders of
    its own: the chain order (signal flow, input first, output last) and the
    order in which nodes were placed (the order the file lists them in).

    Edits. Besides its document's changed flag (which its own file's saving
    clears), the chain notes whether the user edited it since the project that
    holds it was last opened, saved or emptied (hasEdits): a plug-in added,
    removed, moved or bypassed, a chain file loaded into it, a parameter set
    through an editor (a change gesture, on whatever thread the editor
    reports it), a plug-in window opened, moved or closed. Building the chain
    (a new document, a chain loaded from the project file) is no edit, nor is
    a parameter moved by a curve or a state restored.
*/
class AudioTrackGraph : public juce::FileBasedDocument,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using Node = juce::AudioProcessorGraph::Node;

    AudioTrackGraph (juce::AudioPluginFormatManager& formatManager, int trackNumber);
    ~AudioTrackGraph() override;

    /** The track's processing graph. */
    AudioTrack audioTrack;

    //==============================================================================
    /** Asks for an instance of the plug-in; it is placed in the chain when the
        answer arrives (later, on the message thread). "Audio Input" goes first,
        "Gain PlugIn" second, "Audio Output" last, any other plug-in just before
        the last entry. A failure shows "Couldn't create plugin". */
    void addPlugin (const juce::PluginDescription& description, juce::Point<double> position);

    /** Removes the node and every occurrence of its id from the chain order;
        does not rewire (call rebuildConnections() next). */
    void removeNode (NodeID nodeID);

    /** Rewires the whole chain: input -> chain order -> output, channels 0 and 1,
        each side-chain input fed from the same signal as its main input.
        Returns the result of the last main connection tried. */
    bool rebuildConnections();

    /** Closes every window, removes every node and marks the document changed.
        The chain order and the two ends keep their ids. */
    void clear();

    /** The default chain: "Audio Input", the two compiled plug-ins, "Audio Output". */
    void newDocument();

    /** What a node is to the chain: its two ends, one of the two plug-ins
        shipped with the program, or a plug-in the user chose. */
    enum class NodeRole
    {
        input,
        output,
        installed,
        user
    };

    static NodeRole getNodeRole (const Node& node);

    /** Whether the node is one of the chain's two ends (its input or output). */
    static bool isChainEnd (const Node& node);

    /** Moves a node of the chain to just before another one (both stay between
        the two ends), rewires the chain and marks the document changed.
        Returns false, changing nothing, when either id is not in the chain
        order, when one of them is an end that cannot be passed, or when the
        node already stands there. */
    bool moveNode (NodeID nodeID, NodeID beforeNodeID);

    /** Bypasses the node (or ends its bypass) and marks the document changed;
        the chain's file keeps the state. An unknown id does nothing. */
    void setNodeBypassed (NodeID nodeID, bool shouldBeBypassed);

    /** The node's "x" and "y" properties; (0, 0) for an unknown id. */
    juce::Point<double> getNodePosition (NodeID nodeID) const;

    PluginWindow* getOrCreateWindowFor (Node* node, PluginWindow::Type type);
    PluginWindow* findPluginWindow (NodeID nodeID, PluginWindow::Type type) const;
    bool closeAnyOpenPluginWindows();
    int getNumOpenWindows() const noexcept { return activePluginWindows.size(); }

    /** The track's number (read by the player on the audio thread). */
    int getTrackNumber() const noexcept { return trackNumber.load(); }
    void setTrackNumber (int newTrackNumber) noexcept { trackNumber.store (newTrackNumber); }

    /** The signal order of the chain, as node ids. */
    const juce::Array<NodeID>& getChainOrder() const noexcept { return chainOrder; }

    /** The graph's nodes in signal order: those of the chain order, then any
        other node of the graph, the output node last. */
    juce::ReferenceCountedArray<Node> getNodesInChainOrder() const;

    /** The graph's nodes in the order they were placed. */
    juce::ReferenceCountedArray<Node> getNodesInPlacementOrder() const;

    //==============================================================================
    /** Whether the user edited the chain since forgetEdits (see the class
        comment). Any thread. */
    bool hasEdits() const noexcept { return edited.load(); }

    /** The project holding the chain was saved, opened or emptied. */
    void forgetEdits() noexcept { edited.store (false); }

    //==============================================================================
    /** The plug-in graph element "FILTERGRAPH" + n of this chain. */
    std::unique_ptr<juce::XmlElement> createXml (int n) const;

    /** What opening a project made of a track's chain. */
    enum class ProjectChain
    {
        restored,   // the project's chain, as the file holds it
        joinedUp,   // the project's chain, damaged in the file, joined up in its order
        newChain    // the file holds none for the track: the chain a new project starts with
    };

    /** Loads the chain of track trackIndex from a project file's
        "FilterGraphs" (see loadFromProjectGraphs), and tells the user what it
        left out. A file that cannot be read changes nothing. */
    void loadFromProjectFile (const juce::File& projectFile, int trackIndex);

    /** The same from the "FilterGraphs" element of a project file already
        read: a project's tracks share one reading of the file, and one
        reading of the plug-in files their missing plug-ins are looked for in.
        The chain is restored from the element itself, through no file. What
        the chain left out is added to leftOut, for the caller to tell once
        for the whole project.

        Whatever the file holds, the chain afterwards is the project's: where
        the file has no chain for the track (no element, one saved for
        another track, or one without plug-ins) the track gets the chain a new
        project starts with, all of it placed before this returns, so that a
        render or a save right after the open has it whole. A chain whose
        connections do not all restore (naming no node or channel of the
        chain), that has none, or that lacks its input or output node is
        joined up in its order, its missing ends made anew. */
    ProjectChain loadFromProjectGraphs (const juce::XmlElement& filterGraphs, int trackIndex, PluginFileReadings& pluginFiles,
                                        LeftOutPlugins& leftOut);

    /** The "FilterGraphs" element of a project file's document element, in
        any letter case; null when it has none. */
    static juce::XmlElement* findProjectGraphs (const juce::XmlElement& project);

    /** The chain element of "FilterGraphs" that track trackIndex takes: the
        first "FILTERGRAPH" + trackIndex, in any letter case; null when none. */
    static const juce::XmlElement* findProjectChain (const juce::XmlElement& filterGraphs, int trackIndex);

    /** The chain elements of "FilterGraphs" ("FILTERGRAPH" and a number) that
        are not among those taken by the tracks: the plug-ins between the ends
        of each are added to leftOut (under the track its name numbers), so
        that a save never drops them without a word. Returns their names for
        the user, a repeated name marked as such. */
    static juce::StringArray leaveOutUntakenChains (const juce::XmlElement& filterGraphs,
                                                    const juce::Array<const juce::XmlElement*>& taken,
                                                    LeftOutPlugins& leftOut);

    //==============================================================================
    juce::String getDocumentTitle() override;
    juce::Result loadDocument (const juce::File& file) override;
    juce::Result saveDocument (const juce::File& file) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened (const juce::File& file) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    /** Shows a warning to the user (an asynchronous alert by default; tests and
        hosts without a display may replace it). */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    /** Called when a graph file the user loads has been read and its chain is
        about to replace this one, whose plug-ins are still in place: what
        belongs to them (their curves, their project nodes) can go with them.
        Not called for a chain loaded from a project file, which brings its
        own curves and nodes. */
    std::function<void()> onChainReplaced;

    /** What the user is told of plug-ins left out because they crashed the
        program before: the list given, and how to try one again. */
    static juce::String crashedPluginsText (const juce::String& list);

    /** The file names of the two plug-ins shipped with the program, in the order
        a new chain loads them (the gain stage, then the panner). */
    static const char* const compiledGainPluginFile;
    static const char* const compiledPanPluginFile;

private:
    /** One plug-in of the chain a new document starts with, and where its block goes. */
    struct NewChainPart
    {
        juce::PluginDescription description;
        juce::Point<double> position;
    };

    void addPluginCallback (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                            juce::Point<double> position, bool partOfNewDocument, NodeID nodeID = {});
    void requestPlugin (const juce::PluginDescription& description, juce::Point<double> position, bool partOfNewDocument);
    void placeAtOnce (const juce::PluginDescription& description, juce::Point<double> position, NodeID nodeID = {});
    std::vector<NewChainPart> getNewChainParts();
    void placeNewChain();
    void placeMissingEnds();
    juce::OwnedArray<juce::PluginDescription> scanCompiledPlugin (const juce::String& fileName);
    juce::PluginDescription findInstalled (const juce::PluginDescription& stored);
    void joinFittedPluginsOnBothChannels();
    bool connectNodes (NodeID source, NodeID destination);
    Node::Ptr placeNode (std::unique_ptr<juce::AudioPluginInstance> instance, NodeID nodeID);
    void forgetNode (NodeID nodeID);
    void stopListeningToPlugins();
    void noteEdit() noexcept { edited.store (true); }

    bool isGraphOfThisTrack (const juce::XmlElement& element) const;
    bool loadGraphElement (const juce::XmlElement& root);
    static void leaveOutChain (const juce::XmlElement& root, int track, LeftOutPlugins& leftOut);
    bool restoreGraphFromXml (const juce::XmlElement& root, LeftOutPlugins& leftOut);
    Node::Ptr createNodeFromFilterXml (const juce::XmlElement& filter, LeftOutPlugins& leftOut);
    void followLoadedChain();
    void resumeListeningLater();
    juce::KnownPluginList& getKnownPlugins();
    static juce::PropertiesFile* getUserSettings();
    static juce::File getCrashRecord();

    static std::unique_ptr<juce::XmlElement> writeBusLayoutXml (const juce::AudioProcessor::BusesLayout& layout, bool isInput);
    static bool readBusLayoutXml (juce::AudioProcessor::BusesLayout& layout, juce::AudioPluginInstance& plugin,
                                  const juce::XmlElement& layoutElement, bool isInput);

    juce::AudioPluginFormatManager& formatManager;
    juce::OwnedArray<PluginWindow> activePluginWindows;
    juce::Array<NodeID> chainOrder;
    juce::Array<NodeID> placementOrder;
    std::atomic<int> trackNumber;

    // Bumped whenever the chain is emptied: answers to requests made before
    // then belong to a chain that no longer exists, and are dropped.
    int generation = 0;

    // Answers still to come for the default chain of a new document.
    int defaultNodesPending = 0;

    // True while a chain loads from a project file.
    bool loadingFromProject = false;

    // While a file loads: what the lookups of its missing plug-ins read of
    // the plug-in files, shared by all of them (and by a project's tracks).
    PluginFileReadings* pluginFilesOfThisOpen = nullptr;

    // Where a chain loading from a project file notes what it left out.
    LeftOutPlugins* projectLeftOut = nullptr;

    // False while a chain loads whose crash record cannot be written.
    bool crashRecordWorks = true;

    // True while the nodes of a file are placed: the windows they open are
    // part of the chain read, not edits.
    bool restoring = false;

    std::atomic<bool> edited { false };

    juce::KnownPluginList ownKnownPlugins;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioTrackGraph)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackGraph)
};
