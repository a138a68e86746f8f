// A track's plug-in chain in the real program, as a user meets it: a gesture
// drawn with the pen plays through the first track; a plug-in added from the
// chain's menu, bypassed from its block's menu and the track switched off
// with its loudspeaker are each heard in what the program plays on JACK, as
// is a gesture assigned from its menu to the second track.

#include "app/MainContentComponent.h"
#include "app/QltcToolbar.h"
#include "canvas/DisplayArea.h"

#include "DesktopInput.h"
#include "JackCapture.h"
#include "ProgramUnderTest.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

namespace
{
/** Where the main window's parts lie on the screen, from the main content's layout. */
struct MainWindowPlaces
{
    explicit MainWindowPlaces (juce::Rectangle<int> window)
    {
        const int menuBar = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight();
        const auto layout = MainContentComponent::computeLayout (window.getWidth(), window.getHeight() - menuBar, true, false);
        const auto origin = window.getPosition().translated (0, menuBar);

        toolbar = layout.toolbar + origin;
        libraryTree = layout.sideBar + origin;
        gestureCanvas = (layout.drawingArea + origin).withTrimmedBottom (DisplayArea::parameterStripHeight);
    }

    juce::Point<int> button (QltcToolbar::ButtonId id) const
    {
        return QltcToolbar::computeLayout (toolbar.getWidth(), toolbar.getHeight())[(size_t) id].getCentre() + toolbar.getPosition();
    }

    /** A row of the side bar's library tree, the first being its top folder. */
    juce::Point<int> treeRow (int row) const { return { libraryTree.getX() + 100, libraryTree.getY() + 44 + 22 * row }; }

    juce::Rectangle<int> toolbar, libraryTree, gestureCanvas;
};

/** What one play of the piece sounds like: how long it sounds above a
    whisper on either channel, and how loud each channel is in its middle and
    in the half second after the stretch the piece sounded without plug-ins. */
struct Heard
{
    double seconds = 0.0;
    double middle[2] {}, afterEnd[2] {};
};

class PluginChainSoundProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (program.start());
        ASSERT_TRUE (program.waitForWindow()) << program.getErrors();
        places = std::make_unique<MainWindowPlaces> (program.waitForFullSize());
        ASSERT_TRUE (capture.isRunning());
        ASSERT_TRUE (program.connectOutputsTo (capture));
    }

    /** Plays from the start marker for as long as the piece lasts and a tail. */
    Heard play (int dryLength)
    {
        program.raiseWindow();
        const int from = capture.getNumRecorded();
        DesktopInput::click (places->button (QltcToolbar::playButton));

        // Until the piece and any tail have sounded and died away; a piece
        // that stays silent is listened to for all the polls.
        const auto sound = capture.recordUntilQuietAfterSound (from, 0.005f, 1.5);
        DesktopInput::click (places->button (QltcToolbar::stopButton));

        juce::Range<int> stretch;

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto sounding = SignalMeasures::soundingStretch (sound, channel, 0.005f);

            if (sounding.getStart() >= 0)
                stretch = stretch.isEmpty() ? sounding : stretch.getUnionWith (sounding);
        }

        const double rate = capture.getSampleRate();
        Heard heard;

        if (stretch.isEmpty())
            return heard;

        heard.seconds = stretch.getLength() / rate;
        const int afterEnd = stretch.getStart() + (dryLength > 0 ? dryLength : stretch.getLength()) + (int) (0.1 * rate);

        for (int channel = 0; channel < 2; ++channel)
        {
            heard.middle[channel] = SignalMeasures::level (sound, channel, stretch.getStart() + stretch.getLength() / 2 - (int) (0.1 * rate), (int) (0.2 * rate));
            heard.afterEnd[channel] = SignalMeasures::level (sound, channel, afterEnd, juce::jmin ((int) (0.5 * rate), sound.getNumSamples() - afterEnd));
        }

        return heard;
    }

    /** The sine of the synthesis library, the pen, and a short stroke at
        about 2 s to 4 s of the new project's 25 s; its middle on the screen.
        New gestures play on the first track. */
    juce::Point<int> drawStroke()
    {
        program.raiseWindow();
        const auto origin = program.getWindowBounds().getPosition();
        program.chooseTheSineAndThePen ([this] { program.pressKeys ("ctrl+2"); }, places->treeRow (3) - origin,
                                        places->button (QltcToolbar::drawButton) - origin);

        const auto canvas = places->gestureCanvas;
        const juce::Point<int> from { canvas.getX() + canvas.getWidth() * 8 / 100, canvas.getCentreY() + 20 };
        const juce::Point<int> to { canvas.getX() + canvas.getWidth() * 16 / 100, canvas.getCentreY() };
        std::vector<juce::Point<int>> stroke;

        for (int i = 0; i <= 30; ++i)
            stroke.push_back (from + (to - from) * i / 30);

        const auto before = DesktopInput::takeScreenshot();
        DesktopInput::drag (stroke);
        DesktopInput::waitForScreen ([&] (const juce::Image& shot) {   // the stroke drawn
            const auto along = juce::Rectangle<int> (from, to).expanded (4);
            return DesktopInput::shareOfSamePixels (shot.getClippedImage (along), before.getClippedImage (along), 0) < 1.0;
        });
        return from + (to - from) / 2;
    }

    /** The plug-in tracks window raised; its place on the screen. */
    juce::Rectangle<int> raiseTracks()
    {
        const auto tracks = program.raiseWindow ("Plugin Tracks");
        EXPECT_FALSE (tracks.isEmpty()) << program.getVisibleWindowTitles().joinIntoString (", ");
        return tracks;
    }

    /** A track's loudspeaker, at its editor's right edge above the eye: both
        30 pixels high, above the status line (14) and the track's line (4). */
    static juce::Point<int> loudspeaker (juce::Rectangle<int> tracks, int track)
    {
        const int rowHeight = tracks.getHeight() / 2;
        return tracks.getPosition() + juce::Point<int> (tracks.getWidth() - 20, (track + 1) * rowHeight - 4 - 14 - 30 - 15);
    }

    /** Whether a track's loudspeaker shows it switched off: crossed out in red. */
    static bool showsSwitchedOff (const juce::Image& screen, juce::Rectangle<int> tracks, int track)
    {
        const auto icon = juce::Rectangle<int> (30, 20).withCentre (loudspeaker (tracks, track));
        int red = 0;

        for (int y = icon.getY(); y < icon.getBottom(); ++y)
            for (int x = icon.getX(); x < icon.getRight(); ++x)
            {
                const auto c = screen.getPixelAt (x, y);
                red += c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90 ? 1 : 0;
            }

        return red > 5;
    }

    /** Switches a track off with its loudspeaker and waits until it shows so. */
    void switchOff (juce::Rectangle<int> tracks, int track, const juce::String& screenshotName = {})
    {
        DesktopInput::click (loudspeaker (tracks, track));
        const auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return showsSwitchedOff (shot, tracks, track); });

        if (screenshotName.isNotEmpty())
            DesktopInput::savePng (screen, DesktopInput::screenshotFile (screenshotName));

        EXPECT_TRUE (showsSwitchedOff (screen, tracks, track)) << "the loudspeaker of track " << track + 1 << " shows it off";
    }

    ProgramUnderTest program;
    JackCapture capture;
    std::unique_ptr<MainWindowPlaces> places;
};
} // namespace

TEST_F (PluginChainSoundProgram, APluginAddedBypassedAndATrackSwitchedOffAreHeard)
{
    drawStroke();

    const auto dry = play (0);
    ASSERT_GT (dry.seconds, 1.0) << "the stroke sounds";

    for (int channel : { 0, 1 })
    {
        ASSERT_GT (dry.middle[channel], 0.01) << "channel " << channel;
        EXPECT_LT (dry.afterEnd[channel], dry.middle[channel] * 0.01) << "nothing sounds once the gesture has ended, channel " << channel;
    }

    const int dryLength = (int) (dry.seconds * capture.getSampleRate());

    // The first track's chain: a right click on its background offers the
    // program's effects first, the reverb at the top.
    const auto tracks = raiseTracks();
    ASSERT_FALSE (tracks.isEmpty());
    ASSERT_LE (tracks.getRight(), DesktopInput::takeScreenshot().getWidth()) << "the window lies on the screen";

    const int rowHeight = tracks.getHeight() / 2;
    const auto onFirstTrack = [&] (int x, int y) { return tracks.getPosition() + juce::Point<int> (x, y); };

    // The reverb's block (after the input, the gain and the pan, each 200
    // pixels wide but the input's 30, from x 40), where the chain is empty yet.
    const auto reverbBlock = juce::Rectangle<int> (110, 20).withCentre (onFirstTrack (40 + 30 + 2 * 200 + 100, rowHeight / 2));
    const double emptyChain = DesktopInput::brightness (DesktopInput::takeScreenshot(), reverbBlock);

    ASSERT_TRUE (program.pickFromMenu (onFirstTrack (tracks.getWidth() - 200, rowHeight / 2), 3, 0));
    auto screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return DesktopInput::brightness (shot, reverbBlock) > emptyChain + 60.0; });
    DesktopInput::savePng (screen, DesktopInput::screenshotFile ("program-chain-with-reverb"));
    const double added = DesktopInput::brightness (screen, reverbBlock);
    ASSERT_GT (added, emptyChain + 60.0) << "the reverb's block came";

    const auto wet = play (dryLength);
    EXPECT_GT (wet.seconds, dry.seconds + 0.3);

    for (int channel : { 0, 1 })
        EXPECT_GT (wet.afterEnd[channel], wet.middle[channel] * 0.05) << "the reverb's tail sounds on after the gesture, channel " << channel;

    // "Toggle Bypass", the second item of the reverb block's menu, dims the block.
    program.raiseWindow ("Plugin Tracks");
    ASSERT_TRUE (program.pickFromMenu (reverbBlock.getCentre(), 3, 1));
    screen = DesktopInput::waitForScreen ([&] (const juce::Image& shot) { return DesktopInput::brightness (shot, reverbBlock) < added - 20.0; });
    ASSERT_LT (DesktopInput::brightness (screen, reverbBlock), added - 20.0) << "the reverb shows bypassed";

    const auto bypassed = play (dryLength);

    for (int channel : { 0, 1 })
    {
        EXPECT_LT (bypassed.afterEnd[channel], bypassed.middle[channel] * 0.01) << "a bypassed reverb leaves no tail, channel " << channel;
        EXPECT_NEAR (bypassed.middle[channel], dry.middle[channel], dry.middle[channel] * 0.1) << "channel " << channel;
    }

    // The track's loudspeaker switches it off.
    program.raiseWindow ("Plugin Tracks");
    switchOff (tracks, 0, "program-track-switched-off");

    const auto muted = play (dryLength);
    EXPECT_EQ (muted.seconds, 0.0) << "a switched-off track is silent";

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}

TEST_F (PluginChainSoundProgram, AGestureAssignedToTheSecondTrackPlaysThroughItsChain)
{
    const auto onGesture = drawStroke();

    // The first track switched off silences the new gesture.
    const auto tracks = raiseTracks();
    ASSERT_FALSE (tracks.isEmpty());
    switchOff (tracks, 0);
    ASSERT_EQ (play (0).seconds, 0.0) << "the gesture plays on the first track";

    // A press on the second track's chain selects that track; the gesture's
    // menu (the select tool, its right button) then assigns it there: its
    // fourth item.
    program.raiseWindow ("Plugin Tracks");
    const int rowHeight = tracks.getHeight() / 2;
    DesktopInput::click (tracks.getPosition() + juce::Point<int> (tracks.getWidth() - 200, rowHeight + rowHeight / 2));
    program.settle (500);   // the track is chosen when the press is handled, which shows no sure sign

    program.raiseWindow();
    DesktopInput::click (places->button (QltcToolbar::selectButton));
    program.waitUntilLit (places->button (QltcToolbar::selectButton) - program.getWindowBounds().getPosition());
    ASSERT_TRUE (program.pickFromMenu (onGesture, 3, 3));

    const auto heard = play (0);
    EXPECT_GT (heard.seconds, 1.0) << "the gesture sounds through the second track while the first stays off";
    EXPECT_GT (heard.middle[0], 0.01);
    EXPECT_GT (heard.middle[1], 0.01);

    EXPECT_TRUE (program.isRunning()) << program.getErrors();
    program.kill();
}
