// Whether the project changed since it was opened, saved or emptied, as the
// user meets it: the quit question and Open's question come after every kind
// of change that Save would keep, and never after loading, saving or New.

#include "RunningApp.h"

#include "automata/AutomataSettingsView.h"
#include "canvas/ParamEnvelopeEditor.h"
#include "canvas/SettingsGUI.h"
#include "pluginhost/MixTableWindow.h"
#include "pluginhost/PluginBlockOrganiser.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPlugin.h"
#include "trackgraph/InternalPluginFormat.h"

#include <memory>

namespace
{
using Node = juce::AudioProcessorGraph::Node;

class ProjectChanges : public RunningApp
{
protected:
    MixTableWindow& tracks = *content.getMixTableWindow();

    AudioTrackGraph& graph (int track) { return *tracks.getTrackEditor (track)->getGraph(); }
    PluginBlockOrganiser& chain (int track) { return tracks.getTrackEditor (track)->getChainEditor(); }

    static juce::PluginDescription internalPlugin (int index)
    {
        const InternalPluginFormat format;
        return format.getAllTypes()[(size_t) index];
    }

    /** The node of the first plug-in of that name in a track's chain, or null. */
    Node* findNode (int track, const juce::String& name)
    {
        for (auto* node : graph (track).getNodesInChainOrder())
            if (node->getProcessor() != nullptr && node->getProcessor()->getName() == name)
                return node;

        return nullptr;
    }

    /** Where a plug-in's block stands in its track's row, or -1. */
    int blockIndex (int track, const juce::String& name)
    {
        if (auto* node = findNode (track, name))
            for (int i = 0; i < chain (track).getNumBlocks(); ++i)
                if (chain (track).getBlock (i)->getNodeID() == node->nodeID)
                    return i;

        return -1;
    }

    /** Adds a built-in plug-in to a track's chain through its chain editor and waits for it. */
    Node* addPlugin (int track, int index)
    {
        const auto name = internalPlugin (index).name;
        const int before = graph (track).audioTrack.getNumNodes();
        chain (track).addPluginAt (internalPlugin (index), { 300, 20 });
        MessagePump::until ([&] { return graph (track).audioTrack.getNumNodes() > before; });
        return findNode (track, name);
    }

    /** Waits until what the last action set going has come to rest: every
        chain editor shows its graph's nodes, and the messages posted meanwhile
        (and those they post in turn) have been handled. */
    void settle()
    {
        MessagePump::until ([this] {
            for (int track = 0; track < tracks.getNumTrackEditors(); ++track)
                if (chain (track).getNumBlocks() != graph (track).audioTrack.getNumNodes())
                    return false;

            return true;
        });

        for (int round = 0; round < 10; ++round)
        {
            auto reached = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([reached] { *reached = true; });
            MessagePump::until ([reached] { return *reached; });
        }
    }

    PluginParamCurveID gateCurve (int parameter)
    {
        auto* gate = findNode (0, "NoiseGate");
        return { "NoiseGate", 0, gate != nullptr ? (int) gate->nodeID.uid : -1, parameter };
    }

    PluginWindow* gateWindow()
    {
        auto* gate = findNode (0, "NoiseGate");
        return gate != nullptr ? graph (0).findPluginWindow (gate->nodeID, PluginWindow::Generic) : nullptr;
    }

    /** A project with something of every kind Save keeps: a gesture; a noise
        gate and a reverb on track 0 (two blocks that can change places, whatever
        plug-ins a new chain starts with), the gate's parameter window open and
        a curve on its threshold; track 1 switched off; the grid hidden; an automata sequence
        of its own. Saved, and made the current project file. */
    juce::File saveProjectOfEveryKind()
    {
        addGesture (1.0f, 2.0f, 60.0f);
        settle();

        auto* gate = addPlugin (0, InternalPluginFormat::noiseGateIndex);
        EXPECT_NE (gate, nullptr);
        EXPECT_NE (addPlugin (0, InternalPluginFormat::reverbIndex), nullptr);
        settle();

        chain (0).showWindow (gate->nodeID, PluginWindow::Generic);
        mediator.setParamCurveState (gateCurve (0), true, true, 1, 0.5f);
        EXPECT_NE (mediator.findParamEnvelopeEditor (gateCurve (0)), nullptr);

        tracks.getTrackEditor (1)->setTrackOn (false);
        content.getSettingsGUI()->getShowGridValue() = false;
        content.getAutomataSettingsView()->setSuite ("2 7 1 8");
        settle();

        return saveAsCurrentProject ("every-kind.qltxml");
    }

    /** Opens the project as Open does and waits until it has come to rest. */
    void open (const juce::File& file)
    {
        ASSERT_TRUE (mediator.loadProject (file).wasOk());
        content.setCurrentProjectFile (file.getFullPathName());
        settle();
    }
};
} // namespace

TEST_F (ProjectChanges, EveryChangeSaveWouldKeepIsAskedAboutBeforeQuittingAndBeforeOpening)
{
    const auto project = saveProjectOfEveryKind();

    const struct
    {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        { "a plug-in added", [&] { EXPECT_NE (addPlugin (1, InternalPluginFormat::reverbIndex), nullptr); } },
        { "a plug-in removed", [&] { chain (0).deleteNode (findNode (0, "NoiseGate")->nodeID); } },
        { "a plug-in moved", [&] {
              const int gate = blockIndex (0, "NoiseGate"), reverb = blockIndex (0, "Reverb");
              ASSERT_TRUE (gate > 0 && reverb > 0 && gate != reverb);
              EXPECT_TRUE (chain (0).moveBlock (findNode (0, "NoiseGate")->nodeID, reverb));
              EXPECT_EQ (blockIndex (0, "NoiseGate"), reverb);
          } },
        { "a plug-in bypassed", [&] { chain (0).toggleBypass (findNode (0, "NoiseGate")->nodeID); } },
        { "a plug-in parameter set in its window", [&] {
              // As a parameter row does while the user drags its slider.
              auto* alpha = InternalPlugin::parametersOf (*findNode (0, "NoiseGate")->getProcessor())[1];
              alpha->beginChangeGesture();
              alpha->setValueNotifyingHost (0.1f);
              alpha->endChangeGesture();
          } },
        { "a plug-in window moved", [&] { gateWindow()->setTopLeftPosition (gateWindow()->getPosition() + juce::Point<int> (40, 30)); } },
        { "a plug-in window closed", [&] { gateWindow()->closeButtonPressed(); } },
        { "a plug-in window opened", [&] { chain (0).showWindow (findNode (0, "NoiseGate")->nodeID, PluginWindow::Programs); } },
        { "a track switched off", [&] { tracks.getTrackEditor (0)->getLoudspeaker().triggerClick(); } },
        { "a track switched on", [&] { tracks.getTrackEditor (1)->getLoudspeaker().triggerClick(); } },
        { "a display setting", [&] { content.getSettingsGUI()->getShowGridValue() = true; } },
        { "an automata setting", [&] { content.getAutomataSettingsView()->setSuite ("3 1 4 1 5"); } },
        { "a curve switched on", [&] { mediator.setParamCurveState (gateCurve (1), true, true, 1, 0.2f); } },
        { "a curve switched off", [&] { mediator.setParamCurveState (gateCurve (0), false, false, 1, 0.0f); } },
        { "a curve hidden", [&] { mediator.setParamCurveState (gateCurve (0), true, false, 1, 0.0f); } },
        { "a curve point moved", [&] { mediator.findParamEnvelopeEditor (gateCurve (0))->getEnvelope().movePoint (0, 0.0, 0.9); } },
        { "a gesture drawn", [&] { addGesture (3.0f, 4.0f, 64.0f); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        open (project);
        ASSERT_FALSE (mediator.hasUnsavedChanges()) << "opening leaves the project unchanged";
        ASSERT_NE (gateWindow(), nullptr) << "the gate's window came back with the project";

        c.make();
        settle();
        EXPECT_TRUE (mediator.hasUnsavedChanges());

        // Quitting asks; Cancel keeps the program and the change.
        invoke (AppCommands::quit);
        auto* question = waitForAlert();
        ASSERT_NE (question, nullptr) << "quitting asks";
        EXPECT_EQ (question->getName(), "Quit Quilltone");
        ASSERT_TRUE (answer ("Cancel"));
        EXPECT_FALSE (quitRequested());

        // Opening another project asks first too.
        ModalAnswer cancel ("Cancel");
        invoke (AppCommands::openProject);
        EXPECT_EQ (cancel.title, "Open Project") << "Open asks before its chooser";
        EXPECT_TRUE (mediator.hasUnsavedChanges());
    }

    // Saved, the project has nothing left to ask about: quitting ends at once.
    invoke (AppCommands::saveProject);
    settle();
    EXPECT_FALSE (mediator.hasUnsavedChanges());
    invoke (AppCommands::quit);
    EXPECT_EQ (findAlert(), nullptr);
    EXPECT_TRUE (quitRequested());
}

TEST_F (ProjectChanges, OpeningAProjectAndNewLeaveNothingToAskAbout)
{
    settle();
    EXPECT_FALSE (mediator.hasUnsavedChanges()) << "the program starts with an unchanged project";

    const auto project = saveProjectOfEveryKind();

    // New: emptied, with fresh chains.
    invoke (AppCommands::newProject);
    ASSERT_TRUE (answer ("OK"));
    settle();
    EXPECT_EQ (findNode (0, "NoiseGate"), nullptr);
    EXPECT_FALSE (mediator.hasUnsavedChanges()) << "after New";

    // Opened over the empty project: its chains are built again, the gate's
    // window comes back where it was, its curve and the other settings too,
    // and none of it counts as a change.
    open (project);
    ASSERT_NE (findNode (0, "NoiseGate"), nullptr);
    EXPECT_NE (gateWindow(), nullptr);
    EXPECT_NE (mediator.findParamEnvelopeEditor (gateCurve (0)), nullptr);
    EXPECT_FALSE (tracks.getTrackEditor (1)->isTrackOn());
    EXPECT_EQ (content.getAutomataSettingsView()->getSettings().suite, "2 7 1 8");
    EXPECT_FALSE (mediator.hasUnsavedChanges()) << "after opening";

    // Watched for a while: the parameter rows of the open window poll their
    // parameters every 100 ms at first.
    EXPECT_FALSE (MessagePump::until ([this] { return mediator.hasUnsavedChanges(); }, 1000))
        << "the parameter rows catching up with the loaded values change nothing";

    invoke (AppCommands::quit);
    EXPECT_EQ (findAlert(), nullptr) << "quitting asks nothing";
    EXPECT_TRUE (quitRequested());
}
