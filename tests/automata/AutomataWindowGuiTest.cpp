/*
 * Operates the automata window of the running program with desktop pointer and key input, then
 * checks the settings, the created gestures, the alerts and the captions. The fixture opens and
 * focuses the window in SetUp, and TearDown puts the settings, gestures and undo history back so
 * that one test does not feed the next. Input is handled asynchronously, so an action is normally
 * followed by a wait on the state it should produce before the next action or check. A test that
 * inspects the message text calls listenToMessages before it launches, and has to answer the alert
 * before going on.
 */
#include "../app/RunningApp.h"

#include "automata/AutomataSettingsView.h"
#include "automata/Suite.h"
#include "canvas/DisplayArea.h"

namespace
{
using View = AutomataSettingsView;

class AutomataWindow : public RunningApp
{
protected:
    // Both references are bound when the fixture is constructed, which works because the base
    // class that holds `content` is constructed first.
    View& panel = *content.getAutomataSettingsView();
    juce::DocumentWindow& automataWindow = content.getAutomataWindow();

    void SetUp() override
    {
        // The base set-up runs before the command is invoked, and the window must be showing
        // before its native peer is asked for.
        RunningApp::SetUp();
        invoke (AppCommands::showAutomataSettings);
        ASSERT_TRUE (MessagePump::until ([this] { return automataWindow.isShowing(); }));

        // xdotool takes the native window handle as a decimal number, hence the casts from pointer
        // to integer to string. With `--sync` it returns once the focus has really moved.
        if (auto* peer = automataWindow.getPeer())
            DesktopInput::run ({ "xdotool", "windowfocus", "--sync",
                                 juce::String ((juce::int64) (juce::pointer_sized_int) peer->getNativeHandle()) });

        // Keys go to whichever window is active, so a test that went on without this would type
        // somewhere else. The assertion ends the test instead.
        ASSERT_TRUE (MessagePump::until ([this] { return automataWindow.isActiveWindow(); }));
    }

    void TearDown() override
    {
        // `shownBefore` is empty unless listenToMessages ran. The hook captures this fixture, so
        // it must be taken out before the fixture is destroyed.
        if (shownBefore != nullptr)
            mediator.showMessage = shownBefore;

        automataWindow.setVisible (false);
        mediator.clearGestures();
        mediator.getUndoManager().clearUndoHistory();
        panel.setSettings (AutomataSettingsData {});
        // Comes last so that messages posted by the steps above are handled here and not in the
        // middle of the next test.
        MessagePump::deliverPosted();
    }

    /** From now on, what the program tells the user lands in `told` too, and is
        still shown. */
    void listenToMessages()
    {
        // Call this at most once in a test. A second call would save the hook itself in
        // `shownBefore`, and the hook would then call itself without end.
        shownBefore = mediator.showMessage;
        mediator.showMessage = [this] (const juce::String& title, const juce::String& text) {
            told = text;
            shownBefore (title, text);
        };
    }

    // Holds the text of the latest message only, without its title; each new message overwrites
    // it.
    juce::String told;
    std::function<void (const juce::String&, const juce::String&)> shownBefore;

    /** Clicks into a row, replaces its text by typing and presses Return. */
    void typeInto (View::Setting setting, const juce::String& text)
    {
        // A failed assertion in here leaves this helper but not the calling test. The waits after
        // the focus check drop their result, so a row that did not take the text shows up in the
        // caller's expectations.
        auto& editor = *panel.getEditor (setting);
        clickOn (editor);
        ASSERT_TRUE (MessagePump::until ([&] { return editor.hasKeyboardFocus (false); }));
        DesktopInput::pressKeys ("ctrl+a");
        // Typing before the selection covers the whole text would mix old and new characters. For
        // the default suite "1 3 8 2 5" this waits for 9 selected characters.
        MessagePump::until ([&] { return editor.getHighlightedRegion().getLength() == editor.getTotalNumChars(); });
        DesktopInput::typeText (text);
        MessagePump::until ([&] { return editor.getText() == text; });
        DesktopInput::pressKeys ("Return");
        // The text shown and the text committed are separate states: typing changes the first,
        // Return the second. Waiting for the second lets the caller read the settings straight
        // away.
        MessagePump::until ([&] { return editor.getCommittedText() == text; });
    }

    /** Opens a box's list with the pointer and chooses in it with the keys. */
    void chooseWithKeys (juce::ComboBox& box, const juce::String& keys)
    {
        clickOn (box);
        // The open list counts as a modal component. Keys sent before it exists would not reach
        // the list.
        MessagePump::until ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
        DesktopInput::pressKeys (keys);
    }

    static juce::Image screenshot (const juce::String& name, juce::Component& shown) { return screenshotOf (shown, name); }
};
} // namespace

TEST_F (AutomataWindow, RowsAreTypedAndTheLaunchButtonMakesAGroup)
{
    EXPECT_EQ (automataWindow.getWidth(), 400);
    EXPECT_EQ (panel.getEditor (View::suite)->getText(), "1 3 8 2 5") << "the defaults are shown";
    screenshot ("automata-window", automataWindow);

    // Typed rows reach the settings and the project; a bad number is marked and kept out.
    typeInto (View::suite, "2 3");
    // This text is no number, so the setting keeps its default of 2, which is checked further
    // down, while the editor is marked invalid.
    typeInto (View::valueConstraint, "abc");
    typeInto (View::howManyElements, "12");
    typeInto (View::startTime, "1");
    typeInto (View::eventDuration, "1");
    EXPECT_EQ (mediator.getAutomataSettingsTree()["Suite"].toString(), "2 3");
    // The property is read through a cast to int, so this checks the number that arrived and not
    // how it is stored.
    EXPECT_EQ ((int) mediator.getAutomataSettingsTree()["HowManyElements"], 12);
    EXPECT_TRUE (panel.getEditor (View::valueConstraint)->isMarkedInvalid());

    // A click beside the rows takes the focus, which commits what was typed.
    auto& column = *panel.getEditor (View::columnConstraint);
    clickOn (column);
    MessagePump::until ([&] { return column.hasKeyboardFocus (false); });
    DesktopInput::pressKeys ("ctrl+a");
    DesktopInput::typeText ("4");
    MessagePump::until ([&] { return column.getText() == "4"; });
    // Handles what is still queued, so that a commit wrongly triggered by typing would already
    // have reached the settings when the next line reads them.
    MessagePump::deliverPosted();
    EXPECT_EQ ((int) panel.getSettings().columnConstraint, 0) << "typing alone commits nothing";
    clickOn (panel.getLabel (View::columnConstraint));
    // The label is outside the editor, so clicking it ends the editing and 4 replaces 0 without
    // Return being pressed.
    MessagePump::until ([this] { return (int) panel.getSettings().columnConstraint == 4; });
    EXPECT_EQ ((int) panel.getSettings().columnConstraint, 4);
    EXPECT_FLOAT_EQ (panel.getSettings().valueConstraint, 2.0f);
    const auto marked = screenshot ("automata-window-marked-row", automataWindow);

    // The row that kept its value is framed in red on the screen, the others are not.
    const auto redFrame = [&] (View::Setting setting) {
        // Converts the editor's bounds into the window's coordinates, which are those of the
        // screenshot taken above.
        const auto frame = automataWindow.getLocalArea (panel.getEditor (setting), panel.getEditor (setting)->getLocalBounds());
        int red = 0;

        // Counts the columns whose top and bottom pixels are both pure red. Right and bottom edges
        // are exclusive, hence `<` and the `- 1`. More than nine tenths must match: a frame 100
        // pixels wide needs at least 91 such columns, so a few differing pixels at the corners do
        // no harm.
        for (int x = frame.getX(); x < frame.getRight(); ++x)
            if (marked.getPixelAt (x, frame.getY()) == juce::Colours::red && marked.getPixelAt (x, frame.getBottom() - 1) == juce::Colours::red)
                ++red;

        return red > frame.getWidth() * 9 / 10;
    };

    EXPECT_TRUE (redFrame (View::valueConstraint));
    EXPECT_FALSE (redFrame (View::columnConstraint));

    // The suite type chosen from its box with the keyboard, there and back and there.
    for (auto [keys, expected] : { std::pair { "Down Return", "PERIODIC" }, std::pair { "Up Return", "FINITE" },
                                   std::pair { "Down Return", "PERIODIC" } })
    {
        chooseWithKeys (*panel.getComboBox (View::suiteType), keys);
        MessagePump::until ([this, expected = expected] { return panel.getSuiteType() == expected; });
        EXPECT_EQ (panel.getSuiteType(), expected);
    }

    // Line 1 of 2 3 is 5 5 ...: twelve notes a second apart, climbing by 5
    // from 60 and turning down at the highest pitch, in the first free group.
    mediator.setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });
    clickOn (panel.getLaunchButton());
    ASSERT_TRUE (MessagePump::until ([this] { return mediator.getGestures().size() == 12; }));
    // A reference to the live list, so later reads see its current content.
    const auto& gestures = mediator.getGestures();
    // Note i is at 60 + 5i while climbing: 65 for note 1 and 95 for note 7. Note 8 would reach
    // 100, which is above the highest pitch, so it is mirrored to twice that pitch minus 100.
    EXPECT_NEAR (gestures[1]->getPitchAt (0.5), 65.0, 1e-4);
    EXPECT_NEAR (gestures[7]->getPitchAt (0.5), 95.0, 1e-4);
    EXPECT_NEAR (gestures[8]->getPitchAt (0.5), 2.0 * PitchLimits::highestMidics - 100.0, 1e-3);
    // The first note starts at 1 s and the notes are 1 s apart, so the twelfth starts at 1 + 11 =
    // 12 s.
    EXPECT_NEAR (gestures[11]->getCueTime(), 12.0, 1e-5);

    for (auto* g : gestures)
        EXPECT_EQ (g->getGroup(), 1);

    EXPECT_EQ (findAlert(), nullptr);

    // The new group on the drawing area, with the automata window out of the way.
    automataWindow.setVisible (false);
    auto* area = content.getDisplayArea();
    ASSERT_NE (area, nullptr);

    // Under the test display the area a hidden window leaves is not redrawn
    // by itself (seen also after two seconds): ask for it.
    area->repaint();
    MessagePump::until ([&gestures] { return gestures[0]->isShowing(); });
    EXPECT_TRUE (gestures[0]->isShowing()) << "the gestures are on the canvas";
    screenshot ("automata-launch-canvas", *area);
}

TEST_F (AutomataWindow, ALaunchThatCannotRunShowsWhy)
{
    // Has to be installed before the launch, or the refusal would not be recorded in `told`.
    listenToMessages();

    mediator.setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });
    // The suite type is still the default, finite, and a finite suite has no line -2, so the
    // launch is refused.
    typeInto (View::choosenLine, "-2");
    clickOn (panel.getLaunchButton());

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "The automata were not launched");
    EXPECT_EQ (told, juce::String::fromUTF8 (Suite::missingAntecedentsMessage));
    screenshot ("automata-launch-refused", *alert);
    // The alert is closed through its first button, so that it does not stay open into the next
    // test.
    EXPECT_TRUE (answer (buttonTexts (*alert)[0]));
    EXPECT_EQ (mediator.getGestures().size(), 0);
}

TEST_F (AutomataWindow, SpeaksTheInterfaceLanguage)
{
    struct Case { const char* language; const char* suiteCaption; const char* choice; const char* button; };
    // English stands last, so the loop itself leaves the program in the language the other tests
    // expect.
    const Case cases[] = {
        { "French", "saisir la suite", "finie", "lancer les automates" },
        { "Greek", "εισαγωγή ακολουθίας", "πεπερασμένη", "εκκίνηση αυτομάτων" },
        { "English", "enter suite", "finite", "launch automata" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        app.setLanguage (c.language);
        // The button's caption serves as the sign that the new language has arrived. If it never
        // does, the expectations below report it.
        MessagePump::until ([&] { return panel.getLaunchButton().getButtonText() == juce::String::fromUTF8 (c.button); });
        EXPECT_EQ (panel.getLabel (View::suite).getText(), juce::String::fromUTF8 (c.suiteCaption));
        EXPECT_EQ (panel.getComboBox (View::suiteType)->getText(), juce::String::fromUTF8 (c.choice));
        EXPECT_EQ (panel.getLaunchButton().getButtonText(), juce::String::fromUTF8 (c.button));

        if (juce::String (c.language) != "English")
            screenshot (juce::String ("automata-window-") + c.language, automataWindow);
    }
}

TEST_F (AutomataWindow, ALaunchReachingPastTheTimeAxisSaysHowManyEventsWereLeftOutInTheInterfaceLanguage)
{
    struct Case { const char* language; const char* title; const char* text; };
    // English is first here because the program already speaks it, so the language has to be set
    // back after the loop.
    const Case cases[] = {
        { "English", "Some automata events were left out",
          "3 of the 5 events would have ended after 3600 seconds, the end of the time axis, and were left out." },
        { "French", "Des événements des automates ont été écartés",
          "3 des 5 événements auraient fini après 3600 secondes, la fin de l'axe du temps, et ont été écartés." },
        { "Greek", "Ορισμένα συμβάντα των αυτομάτων παραλείφθηκαν",
          "3 από τα 5 συμβάντα θα τελείωναν μετά τα 3600 δευτερόλεπτα, το τέλος του άξονα του χρόνου, και παραλείφθηκαν." },
    };

    listenToMessages();

    mediator.setSelectedSound ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib });

    // Five notes of one second from 3598 s: two end by 3600 s.
    typeInto (View::startTime, "3598");
    typeInto (View::eventDuration, "1");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        app.setLanguage (c.language);
        MessagePump::deliverPosted();
        // Removes the two gestures of the previous round, which would otherwise be counted with
        // the new ones.
        mediator.clearGestures();

        clickOn (panel.getLaunchButton());
        auto* alert = waitForAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), juce::String::fromUTF8 (c.title));
        EXPECT_EQ (told, juce::String::fromUTF8 (c.text));
        screenshot (juce::String ("automata-events-left-out-") + c.language, *alert);
        EXPECT_TRUE (answer (buttonTexts (*alert)[0]));

        // Notes starting at 3598 and 3599 s end at 3599 and 3600 s and stay. Those starting at
        // 3600, 3601 and 3602 s end too late, which gives the 3 of 5 in the message. Ending
        // exactly on the limit is allowed.
        ASSERT_EQ (mediator.getGestures().size(), 2);

        for (auto* g : mediator.getGestures())
            EXPECT_LE (g->getCueTime() + g->getCueLength(), 3600.0);
    }

    app.setLanguage ("English");
}
