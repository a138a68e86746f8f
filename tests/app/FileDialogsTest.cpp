/*
 * Drives the file dialogs without any window, by replacing the user with a script of queued
 * answers. A test queues files and replies, calls a dialog method, then looks at what was asked,
 * what was written to disk, and how the mediator, the player and the current project file have
 * changed. Two routes report trouble and are recorded apart: the mediator's messages and the
 * dialogs' own failures. Queued answers are used up in order and survive from one call to the
 * next, so the loops clear or refill them where a dialog may not have asked.
 */
#include "app/FileDialogs.h"

#include "engine/analysis/AudioMosaic.h"
#include "model/ProjectFile.h"

#include "../engine/BlockingJob.h"
#include "../engine/PlayerFixture.h"
#include "TestSounds.h"

#include <deque>
#include <functional>
#include <unistd.h>

namespace
{
/** Answers the dialogs in the user's place: the files chosen, one after the
    other (none for Cancel), and the answers to the replace question. */
struct ScriptedUser : FileDialogs::UserInterface
{
    // Running out of choices counts as Cancel, just like a queued empty choice, so a chooser that
    // opens once too often ends instead of waiting.
    std::optional<juce::File> chooseFile (const FileDialogs::Spec& spec, const juce::File& initialFile) override
    {
        // Recorded before the answer is looked up, so cancelled choosers are counted too.
        shown.add (spec.title);
        initialFiles.add (initialFile);

        if (choices.empty())
            return std::nullopt;

        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }

    bool confirmReplace (const juce::File& file) override
    {
        asked.add (file);
        // With no answer queued the reply is No. An unexpected question therefore makes the save
        // fail instead of overwriting quietly.
        const bool yes = ! replaceAnswers.empty() && replaceAnswers.front();

        if (! replaceAnswers.empty())
            replaceAnswers.pop_front();

        return yes;
    }

    UnsavedChanges askAboutUnsavedChanges() override
    {
        ++unsavedQuestions;
        return unsavedAnswer;
    }

    void showFailure (const juce::String& title, const juce::String& message) override
    {
        failures.add (title);
        failureMessages.add (message);
    }

    // An entry without a file is a press of Cancel at that point of the sequence.
    std::deque<std::optional<juce::File>> choices;
    std::deque<bool> replaceAnswers;
    // Cancel by default, so a question a test did not expect stops the load and shows up as a
    // false result.
    UnsavedChanges unsavedAnswer = UnsavedChanges::cancel;
    juce::StringArray shown, failures, failureMessages;
    juce::Array<juce::File> initialFiles, asked;
    int unsavedQuestions = 0;
};

class FileDialogsTest : public PlayerFixture
{
protected:
    // The base set-up comes first, because the dialogs are built on its mediator and player. They
    // also work on this fixture's currentProjectFile and user, which is how the tests see their
    // effects.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        addReadyTrack (0);
        folder = scratch.getFolder ("files");
        mediator->showMessage = [this] (const juce::String& title, const juce::String&) { messages.add (title); };
        dialogs = std::make_unique<FileDialogs> (*mediator, *player, currentProjectFile, user);
    }

    void TearDown() override
    {
        // The dialogs were built on the fixture's mediator and player, so they go before the base
        // class tears down.
        dialogs = nullptr;
        PlayerFixture::TearDown();
    }

    /** A one-second tone from 1 s to 2 s. */
    Gesture* drawTone() { return draw ({ { 1.0f, 69.0f }, { 1.5f, 69.0f }, { 2.0f, 69.0f } }); }

    // Appends to the queue without clearing it: choices left over from an earlier call are served
    // first.
    void choose (std::initializer_list<std::optional<juce::File>> files)
    {
        for (auto& f : files)
            user.choices.push_back (f);
    }

    juce::File folder, currentProjectFile;
    ScriptedUser user;
    juce::StringArray messages;
    std::unique_ptr<FileDialogs> dialogs;
};

// Gives null when no registered format can read the file, so callers check the result before using
// it.
std::unique_ptr<juce::AudioFormatReader> readAudio (const juce::File& file)
{
    const juce::SharedResourcePointer<QltAssetManager> formats;
    return std::unique_ptr<juce::AudioFormatReader> (formats->createReaderFor (file));
}
} // namespace

TEST (FileDialogNames, ATypedNameKeepsAllItsDotsAndGetsTheBoxsExtensionOnlyWhenItLacksIt)
{
    using Kind = FileDialogs::Kind;
    const juce::File dir ("/music");

    // The four save boxes: a project, automata settings, a plug-in chain, a render.
    const std::function<juce::File (const juce::File&)> boxes[] = {
        [] (const juce::File& f) { return FileDialogs::fixName (Kind::saveProject, f); },
        [] (const juce::File& f) { return FileDialogs::fixName (Kind::saveAutomataSettings, f); },
        [] (const juce::File& f) { return FileDialogs::withExtension (f, ".filtergraph"); },
        [] (const juce::File& f) { return FileDialogs::fixName (Kind::exportAudio, f); },
    };

    // The four results stand in the order of the boxes above. An extension counts only if the box
    // itself writes it, in any case, and the typed spelling is kept: "take.AIFF" stays as it is
    // for a render but becomes "take.AIFF.qltxml" as a project. A render to "piece.mp3" gets
    // ".wav" added, as mp3 is not among the formats written.
    const struct { const char* typed; const char* written[4]; } cases[] = {
        { "Sonata 1.5",        { "Sonata 1.5.qltxml", "Sonata 1.5.aqltxml", "Sonata 1.5.filtergraph", "Sonata 1.5.wav" } },
        { "v2.0 final",        { "v2.0 final.qltxml", "v2.0 final.aqltxml", "v2.0 final.filtergraph", "v2.0 final.wav" } },
        { ".hidden",           { ".hidden.qltxml", ".hidden.aqltxml", ".hidden.filtergraph", ".hidden.wav" } },
        { "song",              { "song.qltxml", "song.aqltxml", "song.filtergraph", "song.wav" } },
        { "song.txt",          { "song.txt.qltxml", "song.txt.aqltxml", "song.txt.filtergraph", "song.txt.wav" } },
        { "song.QLTXML",       { "song.QLTXML", "song.QLTXML.aqltxml", "song.QLTXML.filtergraph", "song.QLTXML.wav" } },
        { "walk.aqltxml",      { "walk.aqltxml.qltxml", "walk.aqltxml", "walk.aqltxml.filtergraph", "walk.aqltxml.wav" } },
        { "Lead.FilterGraph",  { "Lead.FilterGraph.qltxml", "Lead.FilterGraph.aqltxml", "Lead.FilterGraph", "Lead.FilterGraph.wav" } },
        { "take.aiff",         { "take.aiff.qltxml", "take.aiff.aqltxml", "take.aiff.filtergraph", "take.aiff" } },
        { "take.AIFF",         { "take.AIFF.qltxml", "take.AIFF.aqltxml", "take.AIFF.filtergraph", "take.AIFF" } },
        { "piece.Aif",         { "piece.Aif.qltxml", "piece.Aif.aqltxml", "piece.Aif.filtergraph", "piece.Aif" } },
        { "piece.WAV",         { "piece.WAV.qltxml", "piece.WAV.aqltxml", "piece.WAV.filtergraph", "piece.WAV" } },
        { "piece.ogg",         { "piece.ogg.qltxml", "piece.ogg.aqltxml", "piece.ogg.filtergraph", "piece.ogg" } },
        { "piece.mp3",         { "piece.mp3.qltxml", "piece.mp3.aqltxml", "piece.mp3.filtergraph", "piece.mp3.wav" } },
        { "1.5",               { "1.5.qltxml", "1.5.aqltxml", "1.5.filtergraph", "1.5.wav" } },
    };

    for (auto& c : cases)
        for (int box = 0; box < 4; ++box)
            EXPECT_EQ (boxes[box] (dir.getChildFile (c.typed)).getFileName(), juce::String (c.written[box]))
                << "typed \"" << c.typed << "\" in box " << box;

    // The extension may be given with or without its dot.
    EXPECT_EQ (FileDialogs::withExtension (dir.getChildFile ("Sonata 1.5"), "qltxml"), dir.getChildFile ("Sonata 1.5.qltxml"));

    // The open boxes read the file chosen as it is.
    for (auto kind : { Kind::openProject, Kind::openAutomataSettings })
        for (auto* name : { "old.xml", "walk", "Sonata 1.5" })
            EXPECT_EQ (FileDialogs::fixName (kind, dir.getChildFile (name)), dir.getChildFile (name)) << name;
}

// Flags are compared as a whole, so an extra one fails as surely as a missing one. The save boxes
// ask for a warning before overwriting, while the open boxes make the name field read-only.
TEST (FileDialogNames, EachDialogOpensInItsFolderOnItsFiles)
{
    using Kind = FileDialogs::Kind;
    using B = juce::FileBrowserComponent;
    ScratchFolders scratch;
    const auto projects = QltAssetManager::getProjectFilesDirectory();

    const struct { Kind kind; const char* title; juce::File folder; const char* pattern; int flags; } cases[] = {
        { Kind::openProject, "Open Quilltone Project...", projects, "*.qltxml",
          B::openMode | B::canSelectFiles | B::useTreeView | B::filenameBoxIsReadOnly },
        { Kind::saveProject, "Save Quilltone Project...", projects, "*.qltxml", B::saveMode | B::canSelectFiles | B::warnAboutOverwriting },
        { Kind::exportAudio, "Export Audio...", QltAssetManager::getUserSoundsDirectory(), "*.wav;*.aif;*.aiff;*.ogg",
          B::saveMode | B::canSelectFiles | B::warnAboutOverwriting },
        { Kind::openAutomataSettings, "Open Automata Settings...", projects, "*.aqltxml",
          B::openMode | B::canSelectFiles | B::filenameBoxIsReadOnly },
        { Kind::saveAutomataSettings, "Save Automata Settings...", projects, "*.aqltxml",
          B::saveMode | B::canSelectFiles | B::warnAboutOverwriting },
    };

    for (auto& c : cases)
    {
        const auto spec = FileDialogs::getSpec (c.kind);
        EXPECT_EQ (spec.title, c.title);
        EXPECT_EQ (spec.folder, c.folder) << c.title;
        EXPECT_EQ (spec.pattern, c.pattern) << c.title;
        EXPECT_EQ (spec.flags, c.flags) << c.title;
    }
}

TEST_F (FileDialogsTest, SaveNewAndOpenBringTheProjectBack)
{
    drawTone();
    draw ({ { 3.0f, 60.0f }, { 4.0f, 72.0f } });
    const auto song = folder.getChildFile ("song.qltxml");

    // Typed without an extension, while the checks below expect the full name both on disk and as
    // the current project file.
    choose ({ folder.getChildFile ("song") });
    ASSERT_TRUE (dialogs->saveProjectDialog());
    EXPECT_TRUE (song.existsAsFile());
    EXPECT_EQ (currentProjectFile, song);

    // Save now writes the current file without a dialog.
    drawTone();
    ASSERT_TRUE (dialogs->saveProject());
    // shown counts the choosers since the test began, so it stays at the one from the first save.
    EXPECT_EQ (user.shown.size(), 1);

    // New, as the main content does it: emptied, and nothing left unsaved.
    mediator->clearGestures();
    // Changes still counted as unsaved would bring up the question, whose scripted default is
    // cancel, and the load below would return false.
    mediator->markAsSaved();
    ASSERT_EQ (mediator->getGestures().size(), 0);

    choose ({ song });
    ASSERT_TRUE (dialogs->loadProjectDialog());
    // Two gestures from before the first save and the one added before the second: a file left as
    // first written would give 2.
    EXPECT_EQ (mediator->getGestures().size(), 3);
    EXPECT_EQ (currentProjectFile, song);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
}

TEST_F (FileDialogsTest, OpeningOverUnsavedChangesAsksFirst)
{
    using Answer = ScriptedUser::UnsavedChanges;
    const auto other = folder.getChildFile ("other.qltxml");
    drawTone();
    choose ({ other });
    ASSERT_TRUE (dialogs->saveProjectDialog());     // one gesture

    // The last column is what current.qltxml holds afterwards. It was saved with one gesture and
    // two more were drawn on top, so only the answer save brings it to 1 + 2 = 3.
    const struct { Answer answer; bool opens; int gesturesSavedInCurrent; } cases[] = {
        { Answer::cancel, false, 1 },
        { Answer::discard, true, 1 },
        { Answer::save, true, 3 },
    };

    for (auto& c : cases)
    {
        const auto current = folder.getChildFile ("current.qltxml");
        mediator->clearGestures();
        drawTone();
        choose ({ current });
        // From the second round on current.qltxml already exists, and saving over it needs a Yes.
        user.replaceAnswers = { true };
        ASSERT_TRUE (dialogs->saveProjectDialog());  // current: one gesture, saved
        ASSERT_FALSE (mediator->hasUnsavedChanges());

        // Unsaved work on top: two more gestures.
        drawTone();
        drawTone();
        ASSERT_TRUE (mediator->hasUnsavedChanges());

        user.unsavedQuestions = 0;
        user.unsavedAnswer = c.answer;
        user.shown.clear();
        choose ({ other });

        EXPECT_EQ (dialogs->loadProjectDialog(), c.opens);
        EXPECT_EQ (user.unsavedQuestions, 1);
        EXPECT_EQ (user.shown.size(), c.opens ? 1 : 0) << "the chooser comes only once the question is settled";
        EXPECT_EQ (currentProjectFile, c.opens ? other : current);
        // The opened project has its single gesture, while a cancelled load must leave the 1 + 2
        // drawn ones in place.
        EXPECT_EQ (mediator->getGestures().size(), c.opens ? 1 : 3);

        ProjectFile::Contents saved;
        // Read back from disk, since the mediator alone can not tell discard from save: both end
        // with the other project open.
        ASSERT_TRUE (ProjectFile::read (current, saved).wasOk());
        EXPECT_EQ (saved.gestures.getNumChildren(), c.gesturesSavedInCurrent);
        // After cancel the chooser was never shown and its file is still queued. Left there, it
        // would be taken by the save at the start of the next round.
        user.choices.clear();
    }

    // Nothing unsaved: no question.
    user.unsavedQuestions = 0;
    choose ({ other });
    EXPECT_TRUE (dialogs->loadProjectDialog());
    EXPECT_EQ (user.unsavedQuestions, 0);
}

TEST_F (FileDialogsTest, RenderingWritesEachFormatFromTheFirstGesture)
{
    drawTone();
    // Chosen and written names differ where the extension is not one of the render formats:
    // "take.mp3" becomes a WAV file called "take.mp3.wav". Each case writes a name of its own, so
    // the replace question, which would be answered No, does not arise.
    const struct { const char* chosen; const char* written; const char* format; } cases[] = {
        { "piece.wav", "piece.wav", "WAV file" },
        { "piece.aif", "piece.aif", "AIFF file" },
        { "piece.ogg", "piece.ogg", "Ogg-Vorbis file" },
        { "take.mp3", "take.mp3.wav", "WAV file" },
        { "take.aiff", "take.aiff", "AIFF file" },
        { "loud.AIFF", "loud.AIFF", "AIFF file" },
        { "Take.OGG", "Take.OGG", "Ogg-Vorbis file" },
        { "v2.0 final", "v2.0 final.wav", "WAV file" },
    };

    for (auto& c : cases)
    {
        choose ({ folder.getChildFile (c.chosen) });
        ASSERT_TRUE (dialogs->exportAudioDialog()) << c.chosen;

        auto reader = readAudio (folder.getChildFile (c.written));
        ASSERT_NE (reader, nullptr) << c.written;
        EXPECT_EQ (reader->getFormatName(), c.format);
        EXPECT_EQ (reader->numChannels, 2u);

        // From the first gesture's start (1 s) to its end (2 s).
        EXPECT_NEAR (reader->lengthInSamples / reader->sampleRate, 1.0, 0.05) << c.written;

        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // Looks at the middle half of the render, from a quarter to three quarters, so a file of
        // the right length that holds silence, or sound just at its ends, fails.
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples() / 4, audio.getNumSamples() / 2), 0.05f) << c.written;
    }

    EXPECT_TRUE (user.failures.isEmpty());
}

TEST_F (FileDialogsTest, RenderingStopsPlaybackEvenWhenCancelled)
{
    // Playback has to be running beforehand, or the stopped state at the end would prove nothing.
    player->setState (SoundsPlayer::playing);
    choose ({ std::nullopt });

    EXPECT_FALSE (dialogs->exportAudioDialog());
    EXPECT_EQ (player->getState(), SoundsPlayer::stopped);
}

TEST_F (FileDialogsTest, RenderingLeavesThePlayheadWhereItStood)
{
    drawTone();

    struct Case
    {
        double seconds;
        bool playing;
        std::optional<juce::File> chosen;
    };

    // The playhead stands before, inside and after the tone, which lasts from 1 s to 2 s, so a
    // render that left it at the start or end of the piece would be noticed.
    const Case cases[] = {
        { 0.0, false, folder.getChildFile ("from zero.wav") },
        { 1.5, false, folder.getChildFile ("from inside.wav") },
        { 4.0, true, folder.getChildFile ("while playing.wav") },
        { 2.5, true, std::nullopt },   // cancelled
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        player->setPlayheadPosition (c.seconds);
        player->setState (c.playing ? SoundsPlayer::playing : SoundsPlayer::stopped);
        choose ({ c.chosen });

        EXPECT_EQ (dialogs->exportAudioDialog(), c.chosen.has_value());
        // Compared as an exact sample number, the seconds times the sample rate, with no tolerance
        // for a playhead that was moved and put back roughly.
        EXPECT_EQ (player->getPlayheadSample(), (juce::int64) (c.seconds * rate));
        EXPECT_EQ (player->getState(), SoundsPlayer::stopped);
    }
}

TEST_F (FileDialogsTest, RenderingWhileASoundIsAnalysedNamesItAndAsksForNoFile)
{
    // Keeps the mediator's thread pool occupied until release() below, so the analysis of the new
    // sound is certain to be still pending when the render is asked for.
    OccupiedPool busy (mediator->getThreadPool());

    const auto soundFile = scratch.getFolder ("sounds").getChildFile ("voice.wav");
    ASSERT_TRUE (TestSounds::writeSine (soundFile, 300.0, 2.0, rate));
    ASSERT_NE (mediator->createGestureFromDrawing ({ soundFile.getFullPathName(), QltAssetManager::Absolute },
                                                   Gesture::Stroke { juce::Point<float> (0.0f, 62.0f), juce::Point<float> (1.0f, 62.0f) }),
               nullptr);

    // The refused render does not open the chooser, so this file stays queued and serves the
    // second attempt at the end of the test.
    choose ({ folder.getChildFile ("piece.wav") });
    EXPECT_FALSE (dialogs->exportAudioDialog());
    EXPECT_TRUE (user.shown.isEmpty()) << "no name is asked for a file that can not be written yet";
    ASSERT_EQ (user.failures.size(), 1);
    EXPECT_TRUE (user.failureMessages[0].contains ("voice.wav")) << user.failureMessages[0];
    EXPECT_FALSE (folder.getChildFile ("piece.wav").exists());

    busy.release();
    // Asks for the sound under the same path and location type the gesture was drawn with, to wait
    // for that sound's analysis.
    const auto sample = mediator->getAudioMosaic (QltAssetManager::makeAssetPath ({ soundFile.getFullPathName(), QltAssetManager::Absolute }));
    ASSERT_TRUE (MessagePump::until ([&sample] { return sample->isAnalysed(); }, 30000));
    EXPECT_TRUE (dialogs->exportAudioDialog());
    EXPECT_TRUE (folder.getChildFile ("piece.wav").existsAsFile());
}

TEST_F (FileDialogsTest, ReplacingAFileIsAskedAboutTheNameWritten)
{
    drawTone();
    const struct { FileDialogs::Kind kind; const char* typed; const char* existing; } cases[] = {
        { FileDialogs::Kind::saveProject, "song", "song.qltxml" },
        { FileDialogs::Kind::exportAudio, "piece", "piece.wav" },
    };

    for (auto& c : cases)
    {
        const auto existing = folder.getChildFile (c.existing);
        ASSERT_TRUE (existing.replaceWithText ("keep me"));
        auto run = [&] { return c.kind == FileDialogs::Kind::saveProject ? dialogs->saveProjectDialog() : dialogs->exportAudioDialog(); };

        // "No": back to the chooser, on the name that would have been written; then Cancel.
        user.asked.clear();
        user.initialFiles.clear();
        // Two choosers are expected: the typed name, refused at the replace question, and then a
        // Cancel that ends the loop.
        choose ({ folder.getChildFile (c.typed), std::nullopt });
        user.replaceAnswers = { false };
        EXPECT_FALSE (run());
        EXPECT_EQ (user.asked, juce::Array<juce::File> (existing));
        // The first chooser is given no file to start from, the second the completed name: typing
        // "song" and answering No brings the chooser back on "song.qltxml".
        EXPECT_EQ (user.initialFiles, juce::Array<juce::File> (juce::File(), existing));
        EXPECT_EQ (existing.loadFileAsString(), "keep me");

        // "Yes": replaced.
        choose ({ folder.getChildFile (c.typed) });
        user.replaceAnswers = { true };
        EXPECT_TRUE (run());
        // The text written at the top of the round must be gone, which shows that the Yes led to a
        // real write and not just to a true result.
        EXPECT_NE (existing.loadFileAsString(), "keep me");
    }

    // A name that exists only as typed is not asked about.
    ASSERT_TRUE (folder.getChildFile ("fresh").replaceWithText ("other"));
    // The project goes to "fresh.qltxml", which does not exist yet, so the existing "fresh" is no
    // reason to ask. No answer is queued, and a question would make the save return false.
    user.asked.clear();
    choose ({ folder.getChildFile ("fresh") });
    EXPECT_TRUE (dialogs->saveProjectDialog());
    EXPECT_TRUE (user.asked.isEmpty());

    // Nor is a file whose name shares only what comes before a dot: saving
    // "Sonata 1.2" leaves "Sonata 1" alone and asks nothing.
    const auto firstSonata = folder.getChildFile ("Sonata 1.qltxml");
    ASSERT_TRUE (firstSonata.replaceWithText ("keep me"));
    user.asked.clear();
    // Treating ".2" as an extension to be replaced would turn this into "Sonata 1.qltxml", the
    // file just written above.
    choose ({ folder.getChildFile ("Sonata 1.2") });
    EXPECT_TRUE (dialogs->saveProjectDialog());
    EXPECT_TRUE (user.asked.isEmpty()) << user.asked[0].getFileName();
    EXPECT_EQ (firstSonata.loadFileAsString(), "keep me");
    EXPECT_EQ (currentProjectFile, folder.getChildFile ("Sonata 1.2.qltxml"));
    EXPECT_TRUE (currentProjectFile.existsAsFile());
}

TEST_F (FileDialogsTest, AFileThatIsNotAProjectKeepsTheOpenProjectAndItsFile)
{
    drawTone();
    const auto song = folder.getChildFile ("song.qltxml");
    choose ({ song });
    ASSERT_TRUE (dialogs->saveProjectDialog());

    // Three ways of not being a project: XML that breaks off, no text at all, and well-formed XML
    // with a foreign root element.
    const struct { const char* name; const char* text; } cases[] = {
        { "broken.qltxml", "<Quilltone><ProjectSettings" },
        { "empty.qltxml", "" },
        { "other.qltxml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>" },
    };

    for (auto& c : cases)
    {
        // Holds again after each refused file, so a failed load must not mark the project as
        // changed. It also keeps the question about unsaved changes out of the way.
        ASSERT_FALSE (mediator->hasUnsavedChanges());
        const auto bad = folder.getChildFile (c.name);
        ASSERT_TRUE (bad.replaceWithText (c.text));
        messages.clear();
        choose ({ bad });

        EXPECT_FALSE (dialogs->loadProjectDialog()) << c.name;
        EXPECT_EQ (mediator->getGestures().size(), 1) << c.name;
        EXPECT_EQ (currentProjectFile, song) << c.name;
        // Exactly one message for a file that exists but can not be used, in contrast to the
        // missing file below, which is passed over silently.
        EXPECT_EQ (messages.size(), 1) << c.name;
    }

    // A file that does not exist changes nothing and says nothing.
    messages.clear();
    choose ({ folder.getChildFile ("gone.qltxml") });
    EXPECT_FALSE (dialogs->loadProjectDialog());
    EXPECT_EQ (currentProjectFile, song);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (FileDialogsTest, ATargetThatCannotBeWrittenFailsVisibly)
{
    drawTone();
    // A plain file used as the parent folder: "blocker/song.qltxml" can not be created by any
    // user, root included.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    juce::Array<juce::File> places { blocker };

    // Without write permission (root writes anyway, so only for other users).
    if (geteuid() != 0)
    {
        const auto locked = folder.getChildFile ("locked");
        ASSERT_TRUE (locked.createDirectory());
        ASSERT_TRUE (locked.setReadOnly (true));
        places.add (locked);
    }

    // Writes nothing itself and fails when the parent is not a folder, as with blocker. For the
    // locked folder it would report success, so the refusal expected there can not come from it.
    dialogs->writeAutomataSettings = [] (const juce::File& file) {
        return file.getParentDirectory().isDirectory() ? juce::Result::ok() : juce::Result::fail ("no folder");
    };

    for (auto& place : places)
    {
        messages.clear();
        user.failures.clear();
        // Emptied for each place, so the check after the save shows that a failed save does not
        // adopt the name it could not write.
        currentProjectFile = juce::File();

        choose ({ place.getChildFile ("song") });
        EXPECT_FALSE (dialogs->saveProjectDialog());
        EXPECT_EQ (messages.size(), 1);
        EXPECT_EQ (currentProjectFile, juce::File());

        choose ({ place.getChildFile ("piece.wav") });
        EXPECT_FALSE (dialogs->exportAudioDialog());

        choose ({ place.getChildFile ("walk") });
        EXPECT_FALSE (dialogs->saveAutomataSettingsDialog());

        // Just the render and the automata settings appear here, in the order they were tried. The
        // failed project save is reported through the mediator's message instead, counted above.
        EXPECT_EQ (user.failures, juce::StringArray ("The piece was not rendered", "The automata settings were not saved"));
        EXPECT_FALSE (place.getChildFile ("piece.wav").exists());
    }
}
