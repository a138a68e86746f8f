#include "trackgraph/InternalPlugin.h"
#include "trackgraph/SurroundEditor.h"
#include "trackgraph/SurroundProcessor.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

/** The surround plug-in as the chain hosts it, with its editor on screen. */
struct SurroundOnScreen
{
    SurroundOnScreen()
    {
        plugin.setRateAndBufferSizeDetails (48000.0, 512);
        plugin.prepareToPlay (48000.0, 512);
        editor = dynamic_cast<SurroundEditor*> (plugin.createEditorIfNeeded());
        window.setContentNonOwned (editor, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        MessagePump::deliverPosted();
    }

    ~SurroundOnScreen()
    {
        window.clearContentComponent();
        delete editor;
    }

    void run (float value)
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::FloatVectorOperations::fill (block.getWritePointer (0), value, 512);
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);
        lastBlock = block;
    }

    juce::Colour colourAt (juce::Component& c)
    {
        auto image = window.createComponentSnapshot (window.getLocalBounds());
        auto centre = window.getLocalPoint (&c, c.getLocalBounds().getCentre());
        return image.getPixelAt (centre.x, centre.y + 8);   // below the button's text
    }

    InternalPlugin plugin { std::make_unique<SurroundProcessor>() };
    SurroundEditor* editor = nullptr;
    juce::DocumentWindow window { "Surround PlugIn", juce::Colours::black, 0 };
    juce::AudioBuffer<float> lastBlock;
};
} // namespace

TEST (SurroundEditorGui, ShowsTheLayoutAndOneButtonPerChannel)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs a display";
    SurroundOnScreen screen;
    ASSERT_NE (screen.editor, nullptr);
    auto& editor = *screen.editor;

    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.getHeight(), 100);
    auto* title = dynamic_cast<juce::Label*> (childNamed (editor, "LayoutTitleLabel"));
    auto* noChannels = childNamed (editor, "noChannelsLabel");
    ASSERT_NE (title, nullptr);
    ASSERT_NE (noChannels, nullptr);
    EXPECT_EQ (title->getText(), "Stereo");
    EXPECT_FALSE (noChannels->isVisible());

    ASSERT_EQ (editor.getNumChannelButtons(), 2);
    EXPECT_EQ (editor.getChannelButton (0)->getButtonText(), "L");
    EXPECT_EQ (editor.getChannelButton (1)->getButtonText(), "R");
    EXPECT_EQ (editor.getChannelButton (1)->getTooltip(), "R");

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (editor.getChannelButton (i)->getBounds(), juce::Rectangle<int> (300 * i, 0, 300, 84));
        EXPECT_TRUE (editor.getChannelButton (i)->isShowing());
    }
}

TEST (SurroundEditorGui, RecoloursAsChannelsBecomeActive)
{
    SurroundOnScreen screen;
    auto& editor = *screen.editor;
    auto& lf = editor.getLookAndFeel();
    const auto active = lf.findColour (juce::Slider::thumbColourId);
    const auto inactive = lf.findColour (juce::Slider::trackColourId);
    auto& left = *editor.getChannelButton (0);
    auto& right = *editor.getChannelButton (1);

    EXPECT_EQ (left.findColour (juce::TextButton::buttonColourId), inactive);
    const auto idleLeft = screen.colourAt (left);

    screen.run (1.0f);   // sound on the left channel only
    ASSERT_TRUE (MessagePump::until ([&] { return editor.isChannelShownActive (0); }, 1500));
    EXPECT_FALSE (editor.isChannelShownActive (1));
    EXPECT_EQ (left.findColour (juce::TextButton::buttonColourId), active);
    EXPECT_EQ (right.findColour (juce::TextButton::buttonColourId), inactive);
    EXPECT_NE (screen.colourAt (left), idleLeft);
    EXPECT_NE (screen.colourAt (left), screen.colourAt (right));

    // To look at the lit editor: QUILLTONE_GUI_HOLD_MS keeps it on screen that
    // long (take a screenshot of the display meanwhile).
    if (const char* hold = std::getenv ("QUILLTONE_GUI_HOLD_MS"))
        MessagePump::pumpFor (juce::String (hold).getIntValue());

    // Silence: the channel goes dark within half a second plus one poll.
    for (int i = 0; i < 50; ++i)
        screen.run (0.0f);

    ASSERT_TRUE (MessagePump::until ([&] { return ! editor.isChannelShownActive (0); }, 1500));
    EXPECT_EQ (left.findColour (juce::TextButton::buttonColourId), inactive);

    // While suspended the editor leaves the colours alone. A watch, not a
    // wait: the editor polls every 500 ms, so two periods hold at least one
    // poll that finds sound on the left channel of a suspended processor.
    screen.plugin.getInnerProcessor().suspendProcessing (true);
    screen.run (1.0f);
    MessagePump::pumpFor (1100);
    EXPECT_FALSE (editor.isChannelShownActive (0));
    screen.plugin.getInnerProcessor().suspendProcessing (false);
    EXPECT_TRUE (MessagePump::until ([&] { return editor.isChannelShownActive (0); }, 1500));
}

TEST (SurroundEditorGui, AClickedButtonGetsTheTestTone)
{
    SurroundOnScreen screen;
    screen.editor->getChannelButton (1)->triggerClick();
    MessagePump::deliverPosted();   // the click is delivered asynchronously

    screen.run (0.0f);
    EXPECT_EQ (screen.lastBlock.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_GT (screen.lastBlock.getMagnitude (1, 0, 512), 0.99f);
}
