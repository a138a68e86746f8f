#pragma once

#include "app/AppCommands.h"
#include "app/AudioRecorder.h"
#include "app/MainContentComponent.h"
#include "app/QuilltoneApp.h"
#include "engine/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/QltAssetManager.h"

#include "DesktopInput.h"
#include "JackTone.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

/**
    For tests that run inside the real application (support/main/AppTestMain.cpp):
    the started QuilltoneApp with its window, menus and commands, and helpers
    to act on it as a user does and to answer its question boxes.
*/
class RunningApp : public ::testing::Test
{
protected:
    QuilltoneApp& app = *getApp();
    QuilltoneApp::MainWindow& window = *app.getMainWindow();
    MainContentComponent& content = *app.getMainContent();
    AudioMediator& mediator = *app.getAudioMediator();
    SoundsPlayer& player = *app.getSoundsPlayer();
    juce::ApplicationCommandManager& commands = *app.getCommandManager();

    void SetUp() override
    {
        DesktopInput::setWaitFunction ([] (int milliseconds) { MessagePump::pumpFor (milliseconds); });
        ASSERT_TRUE (MessagePump::until ([this] { return window.isShowing(); }));

        // Without an audio device (no JACK server for this test) start-up put
        // the settings window, where one is chosen, in front of the main
        // window: the tests meet the main window as a user who closed it does.
        // Tests of the settings window open it themselves.
        if (auto* settings = content.getSettingsWindow())
        {
            settings->closeButtonPressed();
            ASSERT_TRUE (MessagePump::until ([this] { return content.getSettingsWindow() == nullptr; }));
        }
    }

    /** Invokes a command through the command manager, as a menu item does. */
    bool invoke (juce::CommandID id)
    {
        const bool performed = commands.invokeDirectly (id, false);
        MessagePump::deliverPosted();
        return performed;
    }

    /** An oscillator gesture added through the project model, as a pen stroke
        adds it: from start to end seconds at a steady pitch in midics. */
    Gesture* addGesture (float start, float end, float midics)
    {
        juce::Array<juce::Point<float>> stroke;

        for (int i = 0; i <= 10; ++i)
            stroke.add ({ start + (end - start) * (float) i / 10.0f, midics });

        auto* gesture = mediator.createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, stroke);
        EXPECT_NE (gesture, nullptr);
        return gesture;
    }

    /** Saves the project into the project folder and makes that file the current one. */
    juce::File saveAsCurrentProject (const juce::String& fileName)
    {
        const auto file = QltAssetManager::getProjectFilesDirectory().getChildFile (fileName);
        EXPECT_TRUE (mediator.saveProject (file).wasOk());
        content.setCurrentProjectFile (file.getFullPathName());
        return file;
    }

    /** Waits while the recording that runs takes in the given seconds of the
        program's input, where the test's tone is connected. A failure says
        how far it got and whether JACK still runs the tone. */
    ::testing::AssertionResult recordInputFor (double seconds, const JackTone& tone)
    {
        auto* recorder = content.getRecorder();

        if (recorder == nullptr)
            return ::testing::AssertionFailure() << "nothing records";

        const auto start = recorder->getSamplesRecorded();
        const auto target = start + (juce::int64) (seconds * recorder->getSampleRate());

        if (MessagePump::until ([&] { return content.getRecorder() == recorder && recorder->getSamplesRecorded() >= target; }, 20000))
            return ::testing::AssertionSuccess();

        auto failure = ::testing::AssertionFailure();

        if (content.getRecorder() != recorder)
            return failure << "the recording ended";

        failure << "the recording took in " << (double) (recorder->getSamplesRecorded() - start) / recorder->getSampleRate()
                << " s of " << seconds << " s";
        const auto trouble = tone.getTrouble();
        return trouble.isNotEmpty() ? failure << "; " << trouble : failure;
    }

    /** Gives the main window the keyboard focus of the display, as a click on
        its title bar does, and waits until the main content holds it. */
    bool focusMainWindow()
    {
        if (! content.hasKeyboardFocus (true))
            if (auto* peer = window.getPeer())
                DesktopInput::run ({ "xdotool", "windowfocus", "--sync", juce::String ((juce::int64) (juce::pointer_sized_int) peer->getNativeHandle()) });

        return MessagePump::until ([this] { return content.hasKeyboardFocus (true); });
    }

    /** Real key presses (xdotool syntax) to the focused window. They reach
        the program through the display: wait for what they do. */
    static void pressKeys (const juce::String& keys)
    {
        DesktopInput::pressKeys (keys);
    }

    /** Clicks the middle of a showing component with the pointer (twice for a
        double click) and waits until the component, or one inside it, has
        seen the button come up as often, then until what the click posted
        (a command, a repaint) has been handled. */
    static void clickOn (juce::Component& c, int clicks = 1)
    {
        ASSERT_TRUE (c.isShowing()) << c.getName();

        struct Releases : juce::MouseListener
        {
            void mouseUp (const juce::MouseEvent&) override { ++count; }
            int count = 0;
        } releases;

        juce::Component::SafePointer<juce::Component> clicked (&c);
        c.addMouseListener (&releases, true);
        const auto centre = c.getScreenBounds().getCentre();

        if (clicks > 1)
            DesktopInput::doubleClick (centre);
        else
            DesktopInput::click (centre);

        MessagePump::until ([&releases, clicks] { return releases.count >= clicks; });

        if (clicked != nullptr)
            clicked->removeMouseListener (&releases);

        MessagePump::deliverPosted();
    }

public:
    /** The whole screen, taken again until it shows what the component paints
        (a window not yet drawn, or drawn before its last change, shows
        something else); the last one taken when it never does. */
    static juce::Image screenShowing (juce::Component& shown)
    {
        return DesktopInput::waitForScreen ([&] (const juce::Image& screen) {
            return DesktopInput::shareOfSamePixels (screen.getClippedImage (shown.getScreenBounds()),
                                                    shown.createComponentSnapshot (shown.getLocalBounds())) > 0.98;
        });
    }

    /** A component as it is on the screen, saved for a developer to look at,
        once the screen shows what the component paints. Returns that picture
        of the component. */
    static juce::Image screenshotOf (juce::Component& shown, const juce::String& name)
    {
        const auto onScreen = screenShowing (shown);
        const auto picture = shown.createComponentSnapshot (shown.getLocalBounds());

        EXPECT_TRUE (onScreen.isValid());
        const auto area = onScreen.isValid() ? onScreen.getClippedImage (shown.getScreenBounds()) : juce::Image();
        EXPECT_GT (DesktopInput::shareOfSamePixels (area, picture), 0.98) << name << ": the screen shows what the component paints";
        EXPECT_TRUE (DesktopInput::savePng (area, DesktopInput::screenshotFile (name)));
        return area;
    }

protected:
    /** The question box on screen, or null. */
    static juce::AlertWindow* findAlert()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                if (alert->isShowing())
                    return alert;

        return nullptr;
    }

    static juce::AlertWindow* waitForAlert()
    {
        DesktopInput::waitUntil ([] { return findAlert() != nullptr; });
        return findAlert();
    }

    /** The box's buttons, in order. */
    static juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        juce::Array<juce::TextButton*> buttons;

        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);

        return buttons;
    }

    static juce::StringArray buttonTexts (juce::AlertWindow& alert)
    {
        juce::StringArray texts;

        for (auto* button : buttonsOf (alert))
            texts.add (button->getButtonText());

        return texts;
    }

    /** Clicks the box's button with that text with the pointer; true once the box is gone. */
    static bool answer (const juce::String& buttonText)
    {
        auto* alert = waitForAlert();

        if (alert == nullptr)
            return false;

        juce::TextButton* target = nullptr;

        for (auto* button : buttonsOf (*alert))
            if (button->getButtonText() == buttonText)
                target = button;

        if (target == nullptr)
            return false;

        // The pointer arrives first, as a hand's does: the button sees it
        // enter before it is pressed. A box just shown may not be on the
        // display yet, or still be moved to its place, and a click sent then
        // would land on the window behind it: the pointer goes on arriving
        // where the button is now until the button has seen it. The click
        // deletes the box and its buttons.
        int nudge = 0;

        if (! DesktopInput::waitUntil ([&] {
                DesktopInput::moveMouse (target->getScreenBounds().getCentre().translated (nudge, 0));
                nudge = 1 - nudge;
                return target->isOver();
            }))
            return false;

        DesktopInput::click (target->getScreenBounds().getCentre());

        return DesktopInput::waitUntil ([] { return findAlert() == nullptr; });
    }

    /** The showing button with that text inside a component, or null. */
    static juce::Button* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->isShowing() && button->getButtonText() == text)
                    return button;

            if (auto* found = findButton (*child, text))
                return found;
        }

        return nullptr;
    }

    /** The first showing component of a type inside a component, or null. */
    template <typename Type>
    static Type* findChild (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                if (found->isShowing())
                    return found;

            if (auto* found = findChild<Type> (*child))
                return found;
        }

        return nullptr;
    }

    /** Acts on the next file chooser as soon as it is up. A chooser runs its
        own modal loop, in which the test's code does not go on: the action is
        run from that loop. */
    static void whenFileChooserShows (std::function<void (juce::FileChooserDialogBox&)> act, int attemptsLeft = 200)
    {
        juce::Timer::callAfterDelay (50, [act, attemptsLeft] {
            auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal); box != nullptr && box->isShowing())
                act (*box);
            else if (attemptsLeft > 0)
                whenFileChooserShows (act, attemptsLeft - 1);
        });
    }

    /** Types a name into a chooser's file-name box, as a user does, and
        clicks its button with that text ("Save", "Open" or "Cancel"). */
    static void typeNameAndPress (juce::FileChooserDialogBox& box, const juce::String& name, const juce::String& text)
    {
        if (auto* nameBox = findChild<juce::TextEditor> (box))
        {
            DesktopInput::click (nameBox->getScreenBounds().getCentre());
            DesktopInput::pressKeys ("ctrl+a BackSpace");
            DesktopInput::typeText (name);
        }

        if (auto* button = findButton (box, text))
        {
            DesktopInput::moveMouse (button->getScreenBounds().getCentre());
            DesktopInput::click (button->getScreenBounds().getCentre());
        }
    }

    /** Answers the next modal dialog (a file chooser, a question) that a
        command opens and runs a modal loop for: while the loop runs, clicks
        the dialog's button with that text with the pointer, and notes the
        dialog's title. */
    class ModalAnswer : private juce::Timer
    {
    public:
        explicit ModalAnswer (juce::String textOfButton) : buttonText (std::move (textOfButton)) { startTimer (50); }

        juce::String title;
        bool answered = false;

    private:
        void timerCallback() override
        {
            auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

            if (modal == nullptr || ! modal->isShowing())
                return;

            if (auto* button = findButton (*modal, buttonText))
            {
                stopTimer();
                answered = true;
                title = modal->getName();
                const auto centre = button->getScreenBounds().getCentre();
                DesktopInput::moveMouse (centre);
                DesktopInput::click (centre);
            }
        }

        juce::String buttonText;
    };

    static bool quitRequested()
    {
        return juce::MessageManager::getInstance()->hasStopMessageBeenSent();
    }

    /** The number of gestures a saved project file holds. */
    static int gesturesInFile (const juce::File& file)
    {
        int count = 0;

        if (auto xml = juce::parseXML (file))
            if (auto* gestures = xml->getChildByName ("Gestures"))
                count = gestures->getNumChildElements();

        return count;
    }
};
