/*
 * Opens plug-in windows on a reverb and a surround node and checks how the chain finds, counts,
 * closes and restores them. A window leaves its state in its node's properties, under keys that
 * end in the window type, such as uiLastX_Generic and uiopen_Generic. Those properties outlast the
 * window, so reopening it, or loading a saved graph into a second chain, puts it back where it
 * stood. The fixture builds a new chain with both nodes for each test, so window counts start
 * afresh, and it needs a display.
 */
#include "ChainTestSupport.h"

using namespace chaintest;

namespace
{
class PluginWindowTest : public ChainTest
{
protected:
    void SetUp() override
    {
        ChainTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use chain,
        // reverb and surround without checking them again.
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs a display";
        chain = makeChain();
        reverb = add (*chain, internalType (InternalPluginFormat::reverbIndex));
        surround = add (*chain, internalType (InternalPluginFormat::surroundIndex));
        ASSERT_NE (reverb, nullptr);
        ASSERT_NE (surround, nullptr);
    }

    void TearDown() override
    {
        chain = nullptr;
        ChainTest::TearDown();
    }

    std::unique_ptr<AudioTrackGraph> chain;
    // Counted references: the nodes stay valid for the test even after the chain has let go of
    // them.
    juce::AudioProcessorGraph::Node::Ptr reverb, surround;
};
} // namespace

TEST_F (PluginWindowTest, OneWindowPerNodeAndTypeThatRecordsWhereItStands)
{
    auto* generic = chain->getOrCreateWindowFor (reverb.get(), PluginWindow::Generic);
    ASSERT_NE (generic, nullptr);
    EXPECT_EQ (chain->getOrCreateWindowFor (reverb.get(), PluginWindow::Generic), generic);
    EXPECT_EQ (chain->findPluginWindow (reverb->nodeID, PluginWindow::Generic), generic);
    EXPECT_EQ (chain->findPluginWindow (reverb->nodeID, PluginWindow::Programs), nullptr);

    EXPECT_EQ (generic->getName(), "Reverb");
    EXPECT_TRUE (generic->isVisible());
    EXPECT_TRUE ((bool) reverb->properties["uiopen_Generic"]);
    EXPECT_LT (generic->getX(), 500);
    EXPECT_LT (generic->getY(), 500);

    auto* programs = chain->getOrCreateWindowFor (reverb.get(), PluginWindow::Programs);
    ASSERT_NE (programs, nullptr);
    EXPECT_NE (programs, generic);
    EXPECT_EQ (chain->getNumOpenWindows(), 2);

    // One program without a name: a single row "Unnamed".
    auto* editor = dynamic_cast<PluginWindow::ProgramAudioProcessorEditor*> (programs->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 25);
    EXPECT_EQ (editor->getPanel().getTotalContentHeight(), 25);

    generic->setTopLeftPosition (123, 234);
    // The position is on record as soon as the window moves; no messages are pumped in between.
    EXPECT_EQ ((int) reverb->properties["uiLastX_Generic"], 123);
    EXPECT_EQ ((int) reverb->properties["uiLastY_Generic"], 234);

    // The close button clears the uiopen flag but leaves the recorded position, from which the
    // window reopened below gets 123, 234.
    generic->closeButtonPressed();
    EXPECT_EQ (chain->getNumOpenWindows(), 1);
    EXPECT_FALSE ((bool) reverb->properties["uiopen_Generic"]);

    auto* reopened = chain->getOrCreateWindowFor (reverb.get(), PluginWindow::Generic);
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getPosition(), juce::Point<int> (123, 234));

    // The surround plug-in's own editor in its Normal window.
    auto* normal = chain->getOrCreateWindowFor (surround.get(), PluginWindow::Normal);
    ASSERT_NE (normal, nullptr);
    EXPECT_NE (normal->getContentComponent(), nullptr);
    normal->setTopLeftPosition (40, 420);
    MessagePump::deliverPosted();

    // With the variable set to 5000, say, the windows stay up for five seconds to be looked at;
    // unset, the test does not wait.
    if (const char* hold = std::getenv ("QUILLTONE_GUI_HOLD_MS"))
        MessagePump::pumpFor (juce::String (hold).getIntValue());

    // The result tells whether there was a window to close: the first call finds Programs, the
    // reopened Generic and Normal, the second finds none.
    EXPECT_TRUE (chain->closeAnyOpenPluginWindows());
    EXPECT_FALSE (chain->closeAnyOpenPluginWindows());
    EXPECT_TRUE ((bool) reverb->properties["uiopen_Generic"]) << "closed by the chain, not by the user";
}

TEST_F (PluginWindowTest, RemovingANodeClosesItsWindows)
{
    chain->getOrCreateWindowFor (reverb.get(), PluginWindow::Normal);   // no editor of its own: the generic one
    chain->getOrCreateWindowFor (surround.get(), PluginWindow::IO);
    ASSERT_EQ (chain->getNumOpenWindows(), 2);

    chain->removeNode (reverb->nodeID);
    // The count may fall only once messages are delivered, so the test pumps them until it does.
    ASSERT_TRUE (MessagePump::until ([&] { return chain->getNumOpenWindows() == 1; }));
    EXPECT_NE (chain->findPluginWindow (surround->nodeID, PluginWindow::IO), nullptr);
}

TEST_F (PluginWindowTest, AGraphFileReopensTheWindowsThatWereOpen)
{
    auto* generic = chain->getOrCreateWindowFor (reverb.get(), PluginWindow::Generic);
    generic->setTopLeftPosition (300, 200);
    auto* closed = chain->getOrCreateWindowFor (surround.get(), PluginWindow::Programs);
    // Moved before it is closed, so that the file holds a position for a window that must not
    // reopen.
    closed->setTopLeftPosition (10, 20);
    closed->closeButtonPressed();

    const auto file = scratch.getFolder ("graphs").getChildFile ("windows.filtergraph");
    ASSERT_EQ (chain->saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);

    auto fresh = makeChain();
    ASSERT_TRUE (fresh->loadDocument (file).wasOk());

    EXPECT_EQ (fresh->getNumOpenWindows(), 1);
    // Looked up by the first chain's node ids, which must therefore survive saving and loading.
    auto* restored = fresh->findPluginWindow (reverb->nodeID, PluginWindow::Generic);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getPosition(), juce::Point<int> (300, 200));
    EXPECT_EQ (fresh->findPluginWindow (surround->nodeID, PluginWindow::Programs), nullptr);

    // The closed window stays closed, yet its last position came back with the node.
    auto* surroundNode = fresh->audioTrack.getNodeForId (surround->nodeID);
    EXPECT_EQ ((int) surroundNode->properties["uiLastX_Programs"], 10);
    EXPECT_EQ ((int) surroundNode->properties["uiopen_Programs"], 0);
}
