#include "model/ProjectFile.h"

#include "app/AppServices.h"
#include "app/QuilltoneApp.h"
#include "automata/AutomataSettingsView.h"
#include "canvas/DisplayArea.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "canvas/SettingsGUI.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/CurveInterpolation.h"
#include "model/FileReplacement.h"
#include "model/ProjectTracks.h"
#include "model/SafeXmlReader.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/PluginFileReadings.h"

const juce::String ProjectFile::currentVersion ("2.5");

//==============================================================================
std::unique_ptr<juce::XmlElement> ProjectFile::createXml (AudioMediator& mediator, ProjectTracks& tracks)
{
    auto& root = mediator.getProjectTree();

    // A project saved before anything created its settings or gestures still
    // gets both, so that it always loads back as a current project.
    auto settings = root.getOrCreateChildWithName (AudioMediator::projectSettingsType, nullptr);
    settings.setProperty (IDs::Version, currentVersion, nullptr);

    for (auto* type : { &AudioMediator::displaySettingsType, &AudioMediator::automataSettingsType, &IDs::Tracks })
        settings.getOrCreateChildWithName (*type, nullptr);

    root.getOrCreateChildWithName (AudioMediator::gesturesType, nullptr);

    auto xml = std::make_unique<juce::XmlElement> (root.getType());

    for (int i = 0; i < root.getNumProperties(); ++i)
        xml->setAttribute (root.getPropertyName (i), root.getProperty (root.getPropertyName (i)).toString());

    for (const auto& child : root)
        xml->addChildElement (child.createXml().release());

    auto* graphs = xml->createNewChildElement (filterGraphsType);

    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
        graphs->addChildElement (tracks.createMixerSettingsXml (i).release());

    return xml;
}

juce::Result ProjectFile::save (AudioMediator& mediator, ProjectTracks& tracks, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return juce::Result::fail (TRANS ("Couldn't write to the file"));

    const auto xml = createXml (mediator, tracks);

    // Written to a temporary file beside the target, checked, then renamed over it.
    if (const auto written = FileReplacement::writeXml (file, *xml); written.failed())
        return written;

    // The window names the project's file from now on, as after an open.
    if (auto* app = getApp())
        app->setWindowTitle (file.getFileName());

    return juce::Result::ok();
}

//==============================================================================
juce::Result ProjectFile::read (const juce::File& file, Contents& contents)
{
    juce::String error;
    const auto xml = SafeXmlReader::parse (file, error);

    if (xml == nullptr)
        return juce::Result::fail (error);

    if (! xml->hasTagName (AudioMediator::rootType.toString()))
        return juce::Result::fail (TRANS ("This is not a Quilltone project file."));

    // The tracks' graphs are taken out of the document and kept for the
    // install, so that no track has to read the whole file again.
    std::shared_ptr<juce::XmlElement> graphs;

    if (auto* found = AudioTrackGraph::findProjectGraphs (*xml))
    {
        xml->removeChildElement (found, false);
        graphs.reset (found);
    }

    const auto* settingsXml = xml->getChildByName (AudioMediator::projectSettingsType);
    const auto* gesturesXml = xml->getChildByName (AudioMediator::gesturesType);

    contents = {};
    contents.settings = settingsXml != nullptr ? juce::ValueTree::fromXml (*settingsXml)
                                               : juce::ValueTree (AudioMediator::projectSettingsType);
    contents.gestures = gesturesXml != nullptr ? juce::ValueTree::fromXml (*gesturesXml)
                                               : juce::ValueTree (AudioMediator::gesturesType);

    if (! contents.settings.isValid() || ! contents.gestures.isValid())
        return juce::Result::fail (TRANS ("This is not a Quilltone project file."));

    contents.filterGraphs = std::move (graphs);
    contents.legacy = ! contents.settings.hasProperty (IDs::Version);

    auto display = contents.settings.getOrCreateChildWithName (AudioMediator::displaySettingsType, nullptr);
    contents.settings.getOrCreateChildWithName (AudioMediator::automataSettingsType, nullptr);
    auto tracks = contents.settings.getOrCreateChildWithName (IDs::Tracks, nullptr);

    // The graphs and curves of a legacy project are not read: its tracks start afresh.
    if (contents.legacy)
        tracks.removeAllChildren (nullptr);

    contents.displaySettings = ProjectRepair::repairDisplaySettings (display, contents.repairs);
    ProjectRepair::repairGestures (contents.gestures, contents.repairs);
    ProjectRepair::repairCurves (tracks, contents.repairs);

    return juce::Result::ok();
}

void ProjectFile::install (AudioMediator& mediator, ProjectTracks& tracks, Contents& contents, const juce::File& file)
{
    auto& root = mediator.getProjectTree();

    {
        // One operation, however many gestures go and come: the player's
        // lists are published once and views hear of it once.
        const AudioMediator::BulkChange bulk (mediator);

        // The open project goes as a whole: no earlier settings or gestures stay
        // behind the loaded ones, where undo could bring gestures back into them.
        mediator.clearGestures();
        mediator.clearParamEnvelopeEditors();
        root.removeAllChildren (nullptr);

        root.addChild (contents.settings, 0, nullptr);

        // Each gesture of the container is built and selected in turn as it
        // arrives (the mediator's tree callback); the last one stays selected.
        root.addChild (contents.gestures, 1, nullptr);

        if (auto* app = getApp())
            app->setWindowTitle (file.getFileName());

        mediator.setLoadedDisplaySettings (contents.displaySettings);
        applyToViews (mediator, contents);

        if (contents.legacy)
        {
            replaceWithDefaultTracks (mediator, tracks);
        }
        else
        {
            restoreCurves (mediator);

            LeftOutPlugins leftOut;
            loadChains (tracks, contents, leftOut);

            if (! leftOut.isEmpty() && mediator.showMessage != nullptr)
                mediator.showMessage (LeftOutPlugins::getTitle(), leftOut.describe (LeftOutPlugins::Source::project));
        }

        // Every existing track keeps a "Track" node for its chain's blocks, even
        // when the file had none for it (track editor i shows track i).
        for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
            mediator.addTrackTree (i);
    }

    mediator.applyTrackSwitches();
    mediator.getUndoManager().clearUndoHistory();
    mediator.sendChangeMessage();
}

void ProjectFile::loadChains (ProjectTracks& tracks, Contents& contents, LeftOutPlugins& leftOut)
{
    // The file's "Tracks" neither add nor remove tracks: each existing track
    // loads its own chain, or gets a new one where the file holds none for
    // it. Plug-ins missing on several tracks are looked for with one reading
    // of the plug-in files, and what they all left out is told once.
    const juce::XmlElement noGraphs (filterGraphsType);
    const auto& graphs = contents.filterGraphs != nullptr ? *contents.filterGraphs : noGraphs;
    PluginFileReadings pluginFiles;
    juce::Array<const juce::XmlElement*> taken;

    for (int i = 0; i < tracks.getNumTrackEditors(); ++i)
    {
        auto* graph = tracks.getTrackGraph (i);

        // A chain saved for another track is not taken by this one.
        if (graph == nullptr || graph->getTrackNumber() == i)
            taken.add (AudioTrackGraph::findProjectChain (graphs, i));

        if (graph == nullptr)
            continue;

        switch (graph->loadFromProjectGraphs (graphs, i, pluginFiles, leftOut))
        {
            case AudioTrackGraph::ProjectChain::newChain: contents.repairs.tracksWithoutChain.add (i); break;
            case AudioTrackGraph::ProjectChain::joinedUp: contents.repairs.joinedUpChains.add (i); break;
            case AudioTrackGraph::ProjectChain::restored: break;
        }
    }

    // What no track took (a chain of a track that does not exist, a second
    // chain of one track) is named, and its plug-ins told as left out.
    contents.repairs.untakenChains.addArray (AudioTrackGraph::leaveOutUntakenChains (graphs, taken, leftOut));
}

void ProjectFile::restoreCurves (AudioMediator& mediator)
{
    // Every parameter whose stored curve holds points gets its curve back,
    // whatever its curve flags say.
    for (const auto& track : mediator.getTracksTree())
    {
        if (! track.hasType (IDs::Track))
            continue;

        const int trackNumber = track[IDs::TrackNumber];

        for (const auto& block : track)
        {
            if (! block.hasType (IDs::PluginBlock))
                continue;

            const int node = block[IDs::NodeUniqueID];

            for (const auto& parameter : block)
            {
                if (! parameter.hasType (IDs::PluginParameter))
                    continue;

                const auto curvePoints = parameter.getChildWithName (IDs::PluginParamCurvePoints);

                if (curvePoints.getChildWithName (IDs::Pitch).getNumChildren() == 0)
                    continue;

                const int index = parameter[IDs::parameterID];
                const PluginParamCurveID id (makeRestoredCurveName (trackNumber, parameter[IDs::PluginParamName].toString(), index),
                                             trackNumber, node, index);

                // A hand-made file may name one parameter twice: one curve drives it.
                if (mediator.indexOfParamEnvelopeEditor (id) < 0)
                    mediator.addParamEnvelopeEditorFromTree (id, curvePoints,
                                                             CurveInterpolation::fromStored (parameter[IDs::Interpolation]));
            }
        }
    }
}

void ProjectFile::replaceWithDefaultTracks (AudioMediator& mediator, ProjectTracks& tracks)
{
    const int count = tracks.getNumTrackEditors();

    for (int i = 0; i < count; ++i)
    {
        tracks.deleteAllBlocks (i);

        if (auto* graph = tracks.getTrackGraph (i))
            graph->clear();
    }

    for (int i = count; --i >= 0;)
        tracks.removeTrackEditor (i);

    if (auto* player = getSoundsPlayer())
        player->clearMixTable();

    tracks.addTrackEditor (0);
    tracks.addTrackEditor (1);

    // Each gesture by itself, whatever any selection holds.
    for (auto* gesture : mediator.getGestures())
        gesture->moveToTrack (0);
}

void ProjectFile::applyToViews (AudioMediator& mediator, const Contents& contents)
{
    // The drawing area (with both canvases) and the display settings panel
    // take the loaded display settings; either may not exist yet, and then the
    // loaded values stay in the project tree and in the mediator's record
    // (AudioMediator::getLoadedDisplaySettings).
    if (auto* area = getDisplayArea())
        area->setDisplaySettings (contents.displaySettings);

    if (auto* panel = getSettingsGUI())
        panel->setDisplaySettings (contents.displaySettings);

    // The automata panel takes the loaded "AutomataSettings" node as its
    // settings tree: from now on its changes are mirrored there.
    if (auto* automata = getAutomataSettingsView())
        automata->loadSettings (mediator.getAutomataSettingsTree());
}

//==============================================================================
juce::Result ProjectFile::readAutomataSettings (const juce::File& file, juce::ValueTree& settings)
{
    juce::String error;
    const auto xml = SafeXmlReader::parse (file, error);

    if (xml == nullptr)
        return juce::Result::fail (error);

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return juce::Result::fail (TRANS ("The file holds no automata settings."));

    settings = tree;
    return juce::Result::ok();
}

juce::String ProjectFile::makeRestoredCurveName (int track, const juce::String& parameterName, int parameter)
{
    return "Track" + juce::String (track) + "_Plugin" + parameterName + "_Param" + juce::String (parameter);
}
