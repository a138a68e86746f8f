/*
 * Checks how asset references are parsed, resolved to folders, opened and decoded, and which
 * folders and demo files are set up at start. The path tests work on text and folder names alone.
 * The fixture tests put real files into scratch folders and compare what a reference opens with
 * the text written there. Redirection goes through process-wide state, the install root override
 * and TMPDIR, so each fixture test sets both before its body and resets them after it. Existence
 * and opening are checked separately, because some locations report a file that they do not open.
 */
#include "model/QltAssetManager.h"

#include "ForeignTemporaryFolder.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A scratch home, install root and system temporary folder for one test. */
class AssetFolders : public ::testing::Test
{
protected:
    // Both redirections have to be in place before a test asks for a folder, since the static
    // getters of QltAssetManager take no root argument.
    void SetUp() override
    {
        installRoot = scratch.getFolder ("install");
        QltAssetManager::setInstallRootOverride (installRoot);

        // Copied into a string before setenv below, because the pointer getenv returns may not
        // outlive a change to that variable.
        if (const char* tmp = std::getenv ("TMPDIR"))
            previousTmp = tmp;

        systemTemp = scratch.getFolder ("tmp");
        setenv ("TMPDIR", systemTemp.getFullPathName().toRawUTF8(), 1);
    }

    // The override is static and would outlast the fixture. Left set, it would give
    // AssetPath.InstallFoldersLieAboveTheExecutablesFolder the scratch root when both run in one
    // process.
    void TearDown() override
    {
        QltAssetManager::setInstallRootOverride ({});
        setenv ("TMPDIR", previousTmp.toRawUTF8(), 1);
    }

    // Makes missing parent folders first, so tests can name nested paths freely. The results are
    // not checked here; a failed write shows up in the expectations that read the file. Returning
    // the file lets callers keep it for later checks.
    static juce::File write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    static juce::String readAll (std::unique_ptr<juce::InputStream> stream)
    {
        return stream != nullptr ? stream->readEntireStreamAsString() : juce::String ("<none>");
    }

    ScratchFolders scratch;
    juce::File installRoot, systemTemp;
    juce::String previousTmp;
};

using Loc = QltAssetManager::Location;
} // namespace

// Each text is parsed, then formed again from the parsed reference. The last column differs from
// the first where parsing fell back to the absolute location: "Piano/C4.wav" comes back as
// "%*%/Piano/C4.wav".
TEST (AssetPath, ParsesAndFormsEveryLocation)
{
    struct Case { const char* text; Loc location; const char* path; const char* formed; };
    // A prefix counts only in its exact case and with its slash, so "%factorysounds%/a.wav" and
    // "%FactorySounds%" are kept whole as paths. Just one slash belongs to the prefix:
    // "%*%//home/u/a.wav" leaves "/home/u/a.wav", still absolute.
    const Case cases[] = {
        { "%FactorySounds%/Piano/C4.wav", QltAssetManager::FactorySounds, "Piano/C4.wav", "%FactorySounds%/Piano/C4.wav" },
        { "%UserSounds%/a.wav", QltAssetManager::UserSounds, "a.wav", "%UserSounds%/a.wav" },
        { "%RecordedSounds%/take 1.wav", QltAssetManager::RecordedSounds, "take 1.wav", "%RecordedSounds%/take 1.wav" },
        { "%ProjectFiles%/p.qltxml", QltAssetManager::ProjectFiles, "p.qltxml", "%ProjectFiles%/p.qltxml" },
        { "%Documentation%/help.html", QltAssetManager::Documentation, "help.html", "%Documentation%/help.html" },
        { "%SynthesisLib%/Basic/Sine.txt", QltAssetManager::SynthesisLib, "Basic/Sine.txt", "%SynthesisLib%/Basic/Sine.txt" },
        { "%*%/Piano/C4.wav", QltAssetManager::Absolute, "Piano/C4.wav", "%*%/Piano/C4.wav" },
        { "Piano/C4.wav", QltAssetManager::Absolute, "Piano/C4.wav", "%*%/Piano/C4.wav" },
        { "%*%//home/u/a.wav", QltAssetManager::Absolute, "/home/u/a.wav", "%*%//home/u/a.wav" },
        { "%factorysounds%/a.wav", QltAssetManager::Absolute, "%factorysounds%/a.wav", "%*%/%factorysounds%/a.wav" },
        { "%FactorySounds%", QltAssetManager::Absolute, "%FactorySounds%", "%*%/%FactorySounds%" },
        { "%UserSounds%/", QltAssetManager::UserSounds, "", "%UserSounds%/" },
        { "", QltAssetManager::Absolute, "", "%*%/" },
    };

    for (auto& c : cases)
    {
        const auto ref = QltAssetManager::parseAssetPath (c.text);
        EXPECT_EQ (ref.location, c.location) << c.text;
        EXPECT_EQ (ref.path, juce::String (c.path)) << c.text;
        EXPECT_EQ (QltAssetManager::makeAssetPath (ref), juce::String (c.formed)) << c.text;
    }

    // Location numbers without a prefix of their own, above or below the range, form as the
    // absolute one.
    EXPECT_EQ (QltAssetManager::makeAssetPath ({ "x.wav", 7 }), "%*%/x.wav");
    EXPECT_EQ (QltAssetManager::makeAssetPath ({ "x.wav", -1 }), "%*%/x.wav");
}

TEST (AssetPath, InstallFoldersLieAboveTheExecutablesFolder)
{
    // Two steps up from the executable: for /a/bin/tests the root is /a. This is a plain TEST
    // without the fixture, so no override is set, and as only paths are compared, none of the
    // folders has to exist.
    const auto root = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    EXPECT_EQ (QltAssetManager::getInstallRoot(), root);
    EXPECT_EQ (QltAssetManager::getFactorySoundsDirectory(), root.getChildFile ("share/quilltone/DefaultSounds"));
    EXPECT_EQ (QltAssetManager::getSynthesisLibraryDirectory(), root.getChildFile ("share/quilltone/Synthesis"));
    EXPECT_EQ (QltAssetManager::getCompiledPluginsDirectory(), root.getChildFile ("share/quilltone/CompiledPlugins"));
    EXPECT_EQ (QltAssetManager::getLanguagesDirectory(), root.getChildFile ("share/doc/quilltone/Languages"));
    EXPECT_EQ (QltAssetManager::getDocumentationDirectory(), root.getChildFile ("share/doc/quilltone"));
}

TEST_F (AssetFolders, EachLocationSearchesItsFoldersInOrder)
{
    const juce::String name ("sounds/a.wav");
    // The same relative name goes into four folders with different text, so the text read back
    // tells which folder was searched first.
    write (QltAssetManager::getFactorySoundsDirectory().getChildFile (name), "factory");
    write (QltAssetManager::getSynthesisLibraryDirectory().getChildFile (name), "synth");
    write (QltAssetManager::getRecordedSoundsDirectory().getChildFile (name), "recorded");
    write (QltAssetManager::getUserSoundsDirectory().getChildFile (name), "user");

    // With the file everywhere: what each location opens, and whether it exists.
    struct Case { Loc location; bool exists; const char* opens; };
    // With a relative path, location 0 searches the sound folders, factory first. The synthesis
    // location exists but opens nothing: assetExists looks into its library, while
    // createInputStream gives no stream for it.
    const Case everywhere[] = {
        { QltAssetManager::Absolute, true, "factory" },
        { QltAssetManager::FactorySounds, true, "factory" },
        { QltAssetManager::UserSounds, true, "user" },
        { QltAssetManager::RecordedSounds, true, "recorded" },
        { QltAssetManager::ProjectFiles, false, "<none>" },
        { QltAssetManager::Documentation, false, "<none>" },
        { QltAssetManager::SynthesisLib, true, "<none>" },
    };

    for (auto& c : everywhere)
    {
        EXPECT_EQ (QltAssetManager::assetExists ({ name, c.location }), c.exists) << c.location;
        EXPECT_EQ (readAll (QltAssetManager::createInputStream ({ name, c.location })), c.opens) << c.location;
    }

    // Take the files away one folder at a time: location 0 falls through to the next.
    QltAssetManager::getFactorySoundsDirectory().getChildFile (name).deleteFile();
    // Recorded sounds come before the user's in the order for location 0. The deletions follow
    // that order, so each step uncovers exactly the next folder.
    EXPECT_EQ (readAll (QltAssetManager::createInputStream ({ name, QltAssetManager::Absolute })), "recorded");
    EXPECT_TRUE (QltAssetManager::assetExists ({ name, QltAssetManager::SynthesisLib }));
    // A named sound location does not fall through: the recorded and user copies are still there,
    // yet FactorySounds reports nothing.
    EXPECT_FALSE (QltAssetManager::assetExists ({ name, QltAssetManager::FactorySounds }));

    QltAssetManager::getRecordedSoundsDirectory().getChildFile (name).deleteFile();
    EXPECT_EQ (readAll (QltAssetManager::createInputStream ({ name, QltAssetManager::Absolute })), "user");

    QltAssetManager::getUserSoundsDirectory().getChildFile (name).deleteFile();
    EXPECT_TRUE (QltAssetManager::assetExists ({ name, QltAssetManager::Absolute })); // the synthesis library still has it
    // Existence and opening part here: location 0 counts the library's copy as existing but has no
    // stream for it.
    EXPECT_EQ (readAll (QltAssetManager::createInputStream ({ name, QltAssetManager::Absolute })), "<none>");

    // The synthesis location also finds a file that only the factory sounds hold.
    write (QltAssetManager::getFactorySoundsDirectory().getChildFile ("only/factory.txt"), "f");
    EXPECT_TRUE (QltAssetManager::assetExists ({ "only/factory.txt", QltAssetManager::SynthesisLib }));
    EXPECT_EQ (QltAssetManager::createInputStream ({ "only/factory.txt", QltAssetManager::SynthesisLib }), nullptr);
}

TEST_F (AssetFolders, FoldersAreNotAssetsAndAbsolutePathsStandForThemselves)
{
    QltAssetManager::getFactorySoundsDirectory().getChildFile ("Piano").createDirectory();
    // The folder is really there, so the refusal comes from its being a folder and not from a
    // missing name.
    EXPECT_FALSE (QltAssetManager::assetExists ({ "Piano", QltAssetManager::FactorySounds }));
    EXPECT_FALSE (QltAssetManager::assetExists ({ "", QltAssetManager::Absolute }));
    EXPECT_EQ (QltAssetManager::createInputStream ({ "Piano", QltAssetManager::Absolute }), nullptr);

    // Lies in none of the asset folders, so it can be found only by its full path.
    const auto outside = write (scratch.getFolder ("elsewhere").getChildFile ("a.wav"), "outside");
    const AssetReference absolute { outside.getFullPathName(), QltAssetManager::Absolute };
    EXPECT_TRUE (QltAssetManager::assetExists (absolute));
    EXPECT_EQ (readAll (QltAssetManager::createInputStream (absolute)), "outside");
    // The joined text has two slashes after the prefix, as the full path brings its own; parsing
    // strips one and leaves the path absolute.
    EXPECT_TRUE (QltAssetManager::assetExists (QltAssetManager::parseAssetPath ("%*%/" + outside.getFullPathName())));

    write (scratch.getHome().getChildFile ("h.wav"), "home");
    // "~" stands for the scratch home here, which is where h.wav was just written.
    EXPECT_TRUE (QltAssetManager::assetExists ({ "~/h.wav", QltAssetManager::Absolute }));
    EXPECT_FALSE (QltAssetManager::assetExists ({ "~/missing.wav", QltAssetManager::UserSounds }));
}

// Builds one obstacle for each way a path could lead elsewhere, then requires assetExists and
// createInputStream to agree on each. The accepted .wav files hold plain text, so a refusal here
// cannot rest on the contents being no audio.
TEST_F (AssetFolders, PathsFromAFileReachOnlyRegularSoundFilesOfTheirFolders)
{
    const auto user = QltAssetManager::getUserSoundsDirectory();
    write (user.getChildFile ("a.wav"), "sound");
    write (user.getChildFile ("sub/b.wav"), "sub");
    // Named like a sound on purpose, so that only climbing out of the folder can be the reason it
    // is refused.
    write (QltAssetManager::getUserDocumentsRoot().getChildFile ("secret.wav"), "next to the sounds");
    const auto notes = write (scratch.getFolder ("elsewhere").getChildFile ("notes.txt"), "private");
    // mkfifo fails when the name is already taken. The folder itself exists by now, made by the
    // writes above.
    user.getChildFile ("pipe.wav").deleteFile();
    ASSERT_EQ (mkfifo (user.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // The device never reaches an end, so a stream opened on it could not be read whole.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (user.getChildFile ("zero.wav"), true));

    struct Case { const char* what; AssetReference asset; const char* opens; };
    const Case cases[] = {
        { "a sound of its folder", { "a.wav", QltAssetManager::UserSounds }, "sound" },
        { "a detour that stays inside", { "sub/../sub/b.wav", QltAssetManager::UserSounds }, "sub" },
        { "climbing out of the folder", { "../secret.wav", QltAssetManager::UserSounds }, "<none>" },
        { "climbing out from location 0", { "sub/../../secret.wav", QltAssetManager::Absolute }, "<none>" },
        { "an absolute path for a named location", { user.getChildFile ("a.wav").getFullPathName(), QltAssetManager::FactorySounds }, "<none>" },
        { "an absolute path inside a sound folder", { user.getChildFile ("sub/b.wav").getFullPathName(), QltAssetManager::Absolute }, "sub" },
        { "an absolute path to a file that is no sound", { notes.getFullPathName(), QltAssetManager::Absolute }, "<none>" },
        { "a device", { "/dev/zero", QltAssetManager::Absolute }, "<none>" },
        { "a link to a device", { "zero.wav", QltAssetManager::UserSounds }, "<none>" },
        { "a pipe (opening it would wait for a writer)", { "pipe.wav", QltAssetManager::UserSounds }, "<none>" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made into a juce::String so that the text is compared, not two pointers.
        EXPECT_EQ (QltAssetManager::assetExists (c.asset), juce::String (c.opens) != "<none>");

        // Opened on another thread, so that a pipe cannot hold the test: its writer comes to free it.
        auto opened = std::async (std::launch::async, [&c] { return readAll (QltAssetManager::createInputStream (c.asset)); });

        if (opened.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // A failure that does not end the test, because the blocked thread still has to be
            // freed: returning now would wait in the future's destructor.
            ADD_FAILURE() << "opening blocked";
            // Opening the pipe for writing lets the waiting reader go on, and closing it gives
            // that reader an end of file. O_NONBLOCK makes this open fail at once, instead of
            // blocking too, when nobody is reading.
            const int writer = ::open (user.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            ::close (writer);
        }

        EXPECT_EQ (opened.get(), c.opens);
    }
}

// Writes a tenth of a second of a 440 Hz sine (4410 samples at 44100 Hz) in each format, then
// reads it back through an asset reference and through the plain file.
TEST_F (AssetFolders, ReadsTheFourAudioFormats)
{
    QltAssetManager manager;
    constexpr double rate = 44100.0;
    constexpr int length = 4410;

    juce::AudioBuffer<float> sine (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / (float) rate));

    struct Case { std::unique_ptr<juce::AudioFormat> format; const char* file; float tolerance; };
    Case cases[4];
    // The lossless formats are written with 16 bits, a step of about 0.00003, so 0.001 leaves
    // ample room for rounding. Ogg gets 0.1 against a peak of 0.5.
    cases[0] = { std::make_unique<juce::WavAudioFormat>(), "t.wav", 1e-3f };
    cases[1] = { std::make_unique<juce::AiffAudioFormat>(), "t.aiff", 1e-3f };
    cases[2] = { std::make_unique<juce::FlacAudioFormat>(), "t.flac", 1e-3f };
    cases[3] = { std::make_unique<juce::OggVorbisAudioFormat>(), "t.ogg", 0.1f };

    for (auto& c : cases)
    {
        const auto file = QltAssetManager::getUserSoundsDirectory().getChildFile ("formats").getChildFile (c.file);
        file.getParentDirectory().createDirectory();

        {
            // The inner scope matters: destroying the writer finishes the file and closes the
            // stream, which must happen before the reader below opens it.
            std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
            ASSERT_NE (out, nullptr);
            // Picks the last quality a format offers, or 0 when it offers none.
            const int quality = c.format->getQualityOptions().isEmpty() ? 0 : c.format->getQualityOptions().size() - 1;
            // Gets the bare pointer while the unique_ptr still owns the stream, so a failed
            // creation does not leak it. After success ownership has to be released, or the stream
            // would be deleted twice.
            std::unique_ptr<juce::AudioFormatWriter> writer (c.format->createWriterFor (out.get(), rate, 2, 16, {}, quality));
            ASSERT_NE (writer, nullptr) << c.file;
            out.release(); // the writer owns the stream now
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, length));
        }

        std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (AssetReference { juce::String ("formats/") + c.file, QltAssetManager::UserSounds }));
        ASSERT_NE (reader, nullptr) << c.file;
        EXPECT_EQ (reader->sampleRate, rate) << c.file;
        EXPECT_EQ (reader->numChannels, 2u) << c.file;
        // Allows 3310 to 5510 samples, as a lossy format may not keep the exact length. Even the
        // shortest still covers the samples compared below, which end at 1999.
        EXPECT_NEAR ((double) reader->lengthInSamples, (double) length, 1100.0) << c.file;

        juce::AudioBuffer<float> back (2, length);
        back.clear();
        // Reads no more than the buffer or the file holds; the clear before it leaves silence, not
        // stray values, in any part not read.
        reader->read (&back, 0, juce::jmin (length, (int) reader->lengthInSamples), 0, true, true);
        // Ogg is lossy; compare away from its edges.
        for (int i = 1000; i < 2000; i += 37)
            EXPECT_NEAR (back.getSample (0, i), sine.getSample (0, i), c.tolerance) << c.file << " sample " << i;

        // The framework's own overloads serve the same files.
        std::unique_ptr<juce::AudioFormatReader> direct (manager.createReaderFor (file));
        EXPECT_NE (direct, nullptr) << c.file;
    }

    // Not audio, or missing: no reader.
    write (QltAssetManager::getUserSoundsDirectory().getChildFile ("text.wav"), "not audio at all");
    // The name is that of a sound, so it is the contents that no format recognises.
    EXPECT_EQ (manager.createReaderFor (AssetReference { "text.wav", QltAssetManager::UserSounds }), nullptr);
    EXPECT_EQ (manager.createReaderFor (AssetReference { "missing.wav", QltAssetManager::UserSounds }), nullptr);
}

TEST_F (AssetFolders, CreatingUserFoldersDeletesNothing)
{
    QltAssetManager manager;
    manager.createUserFolders();

    for (auto& folder : { QltAssetManager::getProjectFilesDirectory(), QltAssetManager::getDemoFilesDirectory(),
                          QltAssetManager::getUserSoundsDirectory(), QltAssetManager::getRecordedSoundsDirectory() })
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    EXPECT_EQ (QltAssetManager::getUserDocumentsRoot().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    // Guards the test itself: the folders made here must lie in the scratch home and not among the
    // real user's documents.
    EXPECT_TRUE (QltAssetManager::getUserDocumentsRoot().isAChildOf (scratch.getHome()));

    // A project saved among the demo files, and files in every other folder,
    // survive the next start.
    const juce::File kept[] = {
        write (QltAssetManager::getDemoFilesDirectory().getChildFile ("mine.qltxml"), "<Quilltone/>"),
        write (QltAssetManager::getDemoFilesDirectory().getChildFile ("sub/deeper.qltxml"), "<Quilltone/>"),
        write (QltAssetManager::getProjectFilesDirectory().getChildFile ("p.qltxml"), "<Quilltone/>"),
        write (QltAssetManager::getUserSoundsDirectory().getChildFile ("u.wav"), "u"),
        write (QltAssetManager::getRecordedSoundsDirectory().getChildFile ("r.wav"), "r"),
    };

    // Run again on the same manager and then on a new one, as at the next start of the program.
    manager.createUserFolders();
    QltAssetManager().createUserFolders();

    for (auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
}

TEST_F (AssetFolders, TheInstalledDemosReachTheUsersDemoFilesWithoutReplacingTheirs)
{
    const auto installed = QltAssetManager::getInstalledDemoFilesDirectory();
    EXPECT_EQ (installed, installRoot.getChildFile ("share/quilltone/DemoFiles"));
    write (installed.getChildFile ("Melody.qltxml"), "<Quilltone>melody</Quilltone>");
    write (installed.getChildFile ("Curve.qltxml"), "<Quilltone>curve</Quilltone>");
    // Lies beside the demos to show that the whole folder is not simply copied.
    write (installed.getChildFile ("notes.txt"), "not a project");

    QltAssetManager manager;
    manager.createUserFolders();
    const auto demos = QltAssetManager::getDemoFilesDirectory();
    EXPECT_EQ (demos.getChildFile ("Melody.qltxml").loadFileAsString(), "<Quilltone>melody</Quilltone>");
    EXPECT_EQ (demos.getChildFile ("Curve.qltxml").loadFileAsString(), "<Quilltone>curve</Quilltone>");
    EXPECT_FALSE (demos.getChildFile ("notes.txt").exists());

    // A demo changed and saved under its own name stays the user's; one the
    // user deleted comes back at the next start.
    write (demos.getChildFile ("Melody.qltxml"), "<Quilltone>mine</Quilltone>");
    // One demo changed and one deleted: the next call must fill in Curve and leave Melody alone,
    // so what counts is whether the name exists, not whether the contents match.
    demos.getChildFile ("Curve.qltxml").deleteFile();
    manager.createUserFolders();
    EXPECT_EQ (demos.getChildFile ("Melody.qltxml").loadFileAsString(), "<Quilltone>mine</Quilltone>");
    EXPECT_EQ (demos.getChildFile ("Curve.qltxml").loadFileAsString(), "<Quilltone>curve</Quilltone>");
}

TEST_F (AssetFolders, CreatingUserFoldersLeavesTheSharedTemporaryFolderAlone)
{
    // The system's temporary folder is every user's: whatever another one
    // left there under the program's name stays as it is, and nothing is
    // made there.
    for (auto kind : ForeignTemporaryFolder::allKinds)
    {
        SCOPED_TRACE (ForeignTemporaryFolder::describe (kind));
        // Lives for one round of the loop. The next kind is set up in the same folder, and the
        // count below expects nothing left over from this one.
        const ForeignTemporaryFolder shared (systemTemp, kind);

        QltAssetManager manager;
        // Called twice, so both the run that makes the folders and one that finds them already
        // made are covered.
        manager.createUserFolders();
        manager.createUserFolders();

        EXPECT_EQ (shared.findChanges(), "");
        // Catches additions beside the planted entry, which findChanges alone might not report:
        // none at all when nothing was planted, otherwise just that one.
        EXPECT_EQ (systemTemp.getNumberOfChildFiles (juce::File::findFilesAndDirectories),
                   kind == ForeignTemporaryFolder::Kind::nothing ? 0 : 1);
    }
}
