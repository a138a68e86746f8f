#include "RunningApp.h"

#include "app/SideBar.h"
#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"
#include "engine/analysis/AudioMosaic.h"

#include "JackCapture.h"
#include "JackTone.h"
#include "SignalMeasures.h"

// A user records a tone with REC, finds the take in Recordings, draws with it
// and hears it at the drawn pitch: all with the pointer, in the program on JACK.
TEST_F (RunningApp, ATakeRecordedWithRecIsListedDrawnWithAndHeardAtTheDrawnPitch)
{
    auto& toolbar = content.getToolbar();
    auto& sideBar = *content.getSideBar();
    auto& area = *content.getDisplayArea();
    auto& canvas = *area.getDisplayGestures();

    JackTone tone (440.0, 0.3f);
    ASSERT_TRUE (tone.connectTo ("JUCEJack:in_1"));
    JackCapture capture;
    ASSERT_TRUE (capture.connectOutputsOf ("JUCEJack"));
    const double rate = capture.getSampleRate();

    // About three seconds of tone between short silences.
    clickOn (toolbar.getButton (QltcToolbar::recButton));
    ASSERT_TRUE (answer ("OK"));
    ASSERT_TRUE (content.isRecording());
    ASSERT_TRUE (recordInputFor (0.3, tone));
    tone.setOn (true);
    ASSERT_TRUE (recordInputFor (3.0, tone));
    tone.setOn (false);
    ASSERT_TRUE (recordInputFor (0.3, tone));
    clickOn (toolbar.getButton (QltcToolbar::stopButton));
    ASSERT_FALSE (content.isRecording());

    const auto take = content.getRecordingFile();
    ASSERT_EQ (take.getFileName(), "Snd.wav");

    // The Recordings tab lists the take, chosen as the pen's sound.
    clickOn (*sideBar.getTabs().getTabbedButtonBar().getTabButton (SideBar::recordingsTab));
    auto& recordings = sideBar.getTree (SideBar::recordingsTab);
    ASSERT_TRUE (MessagePump::until ([&] {
        const auto sound = mediator.getSelectedSound();
        return sound.location == QltAssetManager::RecordedSounds && sound.path == "Snd.wav"
               && recordings.getFileTree().getSelectedFile() == take;
    })) << "the new take is listed and selected";

    // Draw with the pen from 1 s to 3 s at 64 midics (329.63 Hz).
    clickOn (toolbar.getButton (QltcToolbar::drawButton));
    ASSERT_EQ (getToolMode(), 2);
    area.setVisibleRectangle ({ 0.0f, 50.0f, 6.0f, 24.0f });
    MessagePump::deliverPosted();

    std::vector<juce::Point<int>> stroke;
    for (int i = 0; i <= 20; ++i)
        stroke.push_back (canvas.getScreenPosition() + canvas.getView().realToPixel ({ 1.0f + 0.1f * (float) i, 64.0f }));
    DesktopInput::drag (stroke);
    MessagePump::until ([this] { return mediator.getGestures().size() == 1; });

    ASSERT_EQ (mediator.getGestures().size(), 1);
    auto* gesture = mediator.getGestures()[0];
    EXPECT_EQ (gesture->getSynthMethod(), Gesture::resynthFromSample);
    EXPECT_EQ (gesture->getOriginalFile(), "Snd.wav");
    ASSERT_NE (gesture->getAudioMosaic(), nullptr);
    ASSERT_TRUE (MessagePump::until ([&] { return gesture->getAudioMosaic()->isAnalysed(); }, 30000)) << "the take is analysed";
    DesktopInput::takeScreenshot (DesktopInput::screenshotFile ("recorded-take-drawn"));

    // From the start: the gesture sounds at the pitch it was drawn at.
    clickOn (toolbar.getButton (QltcToolbar::stopButton), 2);
    const int from = capture.getNumRecorded();
    clickOn (toolbar.getButton (QltcToolbar::playButton));
    const auto heard = capture.recordUntilQuietAfterSound (from, 0.02f, 0.5);
    clickOn (toolbar.getButton (QltcToolbar::stopButton));

    const auto sounding = SignalMeasures::soundingStretch (heard, 0, 0.02f);
    ASSERT_GE (sounding.getStart(), 0) << "the gesture is heard";
    // Heard for about as long as it was drawn (its envelope fades both ends).
    EXPECT_GT (sounding.getLength() / rate, 0.75 * gesture->getCueLength());
    EXPECT_LT (sounding.getLength() / rate, gesture->getCueLength() + 0.1);

    const double drawn = SignalMeasures::midicsToHertz (64.0);
    const int middle = sounding.getStart() + (int) (0.5 * rate);
    EXPECT_NEAR (SignalMeasures::frequency (heard, 0, rate, middle, (int) (0.8 * rate)), drawn, drawn * 0.01);
}
