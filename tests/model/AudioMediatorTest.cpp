/*
 * Checks that a project's gesture objects stay in step with their nodes in the value tree, the
 * player's voices and the undo history. Most tests draw gestures through the fixture, change them
 * through the mediator or directly in the tree, then compare the gesture list with the tree, the
 * voices and what listeners heard. Edits between two calls of nextTransaction undo together, so a
 * test places such a call wherever its next undo must stop. Gesture pointers last only until the
 * gesture leaves: undo builds a new object, so tests fetch it again from the list or compare UUIDs
 * and text descriptions. One test repeats random changes and checks the mediator's lookups against
 * a plain search of the list.
 */
#include "ChangeCounter.h"
#include "ModelFixture.h"
#include "ThreadHold.h"

#include "engine/GestureAudioSource.h"
#include "engine/SoundsPlayer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Keeps list order and repeated names, so comparing the result with an expected array also checks
// the order of the gestures.
juce::StringArray namesOf (const juce::OwnedArray<Gesture>& gestures)
{
    juce::StringArray names;

    for (auto* g : gestures)
        names.add (g->getDisplayName());

    return names;
}
/** A node as text, its properties in name order (the order in which they
    were set is no part of what it holds) and its children in theirs. */
juce::String describeNode (const juce::ValueTree& node, const juce::String& indent = {})
{
    // Collects "name=value" pairs first and sorts them afterwards, because a node rebuilt by redo
    // may hold the same properties in another order and must still give the same text.
    juce::StringArray properties;

    for (int i = 0; i < node.getNumProperties(); ++i)
        properties.add (node.getPropertyName (i).toString() + "=" + node[node.getPropertyName (i)].toString());

    properties.sort (false);
    auto text = indent + node.getType().toString() + " " + properties.joinIntoString (" ") + "\n";

    // Children keep their order and go two spaces deeper, so a child that moved, or now hangs from
    // another parent, changes the text.
    for (const auto& child : node)
        text << describeNode (child, indent + "  ");

    return text;
}

/** All that undo and redo must give back of the gestures, in list order, as
    text: each one's node, curves, frame, track and sound. */
juce::String describeGestures (AudioMediator& mediator)
{
    juce::String text;
    // Twelve decimals make curves that differ by more than rounding noise give different text, and
    // the trailing space keeps neighbouring numbers apart.
    const auto number = [] (double v) { return juce::String (v, 12) + " "; };

    for (auto* g : mediator.getGestures())
    {
        text << describeNode (g->getState()) << "pitch ";

        for (auto& p : g->getPitchEnvelope().getPoints())
            text << number (p.x) << number (p.y);

        text << "\namplitude ";

        for (auto& p : g->getAmplitudeEnvelope().getPoints())
            text << number (p.x) << number (p.y);

        // A gesture without a sample writes "none" and one without a voice writes -1, so losing
        // either through undo shows up as a difference instead of a null access.
        text << "\nframe " << number (g->getCueTime()) << number (g->getCueLength()) << number (g->getMinMidics())
             << number (g->getMaxMidics()) << "track " << g->getAssignedTrack() << " method " << g->getSynthMethod()
             << " sample " << (g->getAudioMosaic() != nullptr ? g->getAudioMosaic()->getPath() : juce::String ("none"))
             << " voice " << (g->getVoice() != nullptr ? (int) g->getVoice()->getMethod() : -1) << "\nheard ";

        // Samples the curves as they are evaluated, beside the stored points above. A step of 1/16
        // is exact in binary, so t reaches exactly 1.0 and the loop takes 17 samples, both ends
        // included.
        for (double t = 0.0; t <= 1.0; t += 1.0 / 16.0)
            text << number (g->getPitchAt (t)) << number (g->getAmplitudeAt (t));

        text << "\n";
    }

    return text;
}
} // namespace

using ProjectModel = ModelFixture;

/** Gestures of one recorded sound that glides an octave: the automata's kind
    (flat strokes, one group, one undo step) and one placed from the whole
    sound, whose curve comes from the analysis. */
class RecordedSoundGestures : public ModelFixture
{
protected:
    // The player is attached before a gesture exists, so the descriptions the tests compare
    // include voices. The base comes first because it sets up the mediator used here.
    void SetUp() override
    {
        ModelFixture::SetUp();
        attachPlayer();
        // From 220 to 440 Hz is one octave, 12 semitones, spread over two seconds.
        ASSERT_TRUE (TestSounds::writeGlide (takeFile(), 220.0, 440.0, 2.0));
        sample = mediator->getAudioMosaic (QltAssetManager::makeAssetPath (take));
        // The curve of the gesture placed from the whole sound comes from this analysis, so the
        // analysis has to be over before a test describes the gestures.
        ASSERT_TRUE (waitForAnalysis (sample));
    }

    void TearDown() override
    {
        // Lets go of the sample before the base takes the model down; the recorded file is deleted
        // last, when neither is left to read it.
        sample = nullptr;
        ModelFixture::TearDown();
        takeFile().deleteFile();
    }

    juce::File takeFile() const { return QltAssetManager::getRecordedSoundsDirectory().getChildFile (take.path); }

    // Makes numEvents flat strokes in group 1 and one gesture placed from the whole sound, so
    // launch (6) gives seven gestures. The transactions opened before and after make the launch a
    // single undo step. A failed assertion in here only leaves this method, not the test that
    // called it.
    void launch (int numEvents)
    {
        nextTransaction();

        {
            // Lives in its own block so that the bulk change ends before the next transaction is
            // opened; the gestures made inside it then belong to one operation.
            const AudioMediator::BulkChange operation (*mediator);

            for (int i = 0; i < numEvents; ++i)
            {
                // Strokes start every half second and last 0.45 s, which leaves gaps of 0.05 s.
                // With 40 events the last one runs from 19.5 to 19.95, just before the placed
                // gesture at 20.
                const float start = 0.5f * (float) i, pitch = 55.0f + (float) i;
                auto* gesture = mediator->createGestureFromDrawing (take, stroke ({ { start, pitch }, { start + 0.45f, pitch } }));
                ASSERT_NE (gesture, nullptr);
                gesture->setGroup (1);
            }

            ASSERT_NE (mediator->createGestureFromSound (take, 20.0f), nullptr);
        }

        nextTransaction();
    }

    const AssetReference take { "Snd-glide.wav", QltAssetManager::RecordedSounds };
    AudioMediator::AudioMosaicPtr sample;
};

// Compares full text descriptions taken before and after, because undo and redo replace the
// gesture objects and leave no pointer to compare. The launch is undone and redone twice, then the
// deletion is put through the same round.
TEST_F (RecordedSoundGestures, ComeBackWholeThroughUndoAndRedoOfTheirLaunchAndOfTheirDeletion)
{
    auto& undo = mediator->getUndoManager();
    launch (6);
    ASSERT_EQ (mediator->getGestures().size(), 7);
    const auto launched = describeGestures (*mediator);

    // The curve of the one placed from the sound is the glide's.
    const auto* placed = mediator->getGestures().getLast();
    // The position is a share of the gesture's length, so this spans 80% of the octave. An even
    // glide rises about 9.6 semitones there, and the limit of 8 leaves room for the analysis to be
    // slightly off, while a flat curve would give 0.
    EXPECT_GT (placed->getPitchAt (0.9) - placed->getPitchAt (0.1), 8.0);

    undo.undo();
    EXPECT_EQ (mediator->getGestures().size(), 0);
    EXPECT_EQ (mediator->getProjectTree().getChildWithName (AudioMediator::gesturesType).getNumChildren(), 0);

    undo.redo();
    EXPECT_EQ (describeGestures (*mediator), launched);

    // Undone and redone again, from the nodes the first round left.
    undo.undo();
    undo.redo();
    EXPECT_EQ (describeGestures (*mediator), launched);

    // The redo before it has closed its transaction, so the deletion is a step of its own and the
    // next undo brings back the gestures without touching their launch.
    mediator->clearGestures();
    nextTransaction();
    undo.undo();
    EXPECT_EQ (describeGestures (*mediator), launched);
    undo.redo();
    EXPECT_EQ (mediator->getGestures().size(), 0);
    undo.undo();
    EXPECT_EQ (describeGestures (*mediator), launched);
}

// Counts how often a pitch curve is taken from the sample while 41 gestures leave and come back.
// The drawn strokes have their own curves, so the count stays at the 1 reached during the launch.
TEST_F (RecordedSoundGestures, LeavingThroughUndoTakesNoCurveFromTheSample)
{
    auto& undo = mediator->getUndoManager();
    launch (40);
    const int taken = sample->getNumPitchCurvesTaken();
    EXPECT_EQ (taken, 1) << "only the gesture placed from the whole sound needs the sample's curve";

    // Whatever leaves or comes back, each gesture's curve is in its node.
    const std::pair<const char*, std::function<void()>> steps[] = {
        { "launch undone", [&] { undo.undo(); } },
        { "launch redone", [&] { undo.redo(); } },
        { "all deleted", [&] { mediator->clearGestures(); nextTransaction(); } },
        { "deletion undone", [&] { undo.undo(); } },
        { "deletion redone", [&] { undo.redo(); } },
    };

    // The steps run in this order and build on each other: every one starts from the state the one
    // before left, and the label tells which of them raised the count.
    for (auto& [what, step] : steps)
    {
        step();
        EXPECT_EQ (sample->getNumPitchCurvesTaken(), taken) << what;
    }
}

// The tree starts without children, and the settings nodes appear when a setting is first written
// or asked for. None of this may reach the undo history, or the user's first undo would take back
// a view setting.
TEST_F (ProjectModel, StartsWithAnEmptyTreeAndCreatesSettingsWithoutUndo)
{
    auto& tree = mediator->getProjectTree();
    EXPECT_EQ (tree.getType().toString(), "Quilltone");
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (mediator->getThreadPool().getNumThreads(), juce::SystemStats::getNumCpus());

    mediator->setDisplaySetting ("vertLinesPerSec", 2);
    mediator->setAutomataSetting ("SuiteType", "Periodic");
    mediator->getTracksTree().setProperty (IDs::SelectedTrack, 1, nullptr);

    EXPECT_FALSE (mediator->getUndoManager().canUndo());
    const auto settings = tree.getChildWithName ("ProjectSettings");
    ASSERT_TRUE (settings.isValid());
    EXPECT_EQ ((int) settings.getChildWithName ("DisplaySettings")["vertLinesPerSec"], 2);
    EXPECT_EQ (settings.getChildWithName ("AutomataSettings")["SuiteType"].toString(), "Periodic");
    EXPECT_EQ ((int) settings.getChildWithName (IDs::Tracks)[IDs::SelectedTrack], 1);

    // Asked again, the same nodes come back.
    EXPECT_EQ (mediator->getDisplaySettingsTree(), settings.getChildWithName ("DisplaySettings"));
    // Display, automata and tracks settings make three; asking for the display settings again has
    // not added a fourth.
    EXPECT_EQ (settings.getNumChildren(), 3);

    mediator->setSelectedSound ({ "Tones/A440.wav", QltAssetManager::FactorySounds });
    EXPECT_EQ (mediator->getSelectedSound(), AssetReference ("Tones/A440.wav", QltAssetManager::FactorySounds));
    EXPECT_FALSE (mediator->shouldIgnoreNextClick());
    mediator->setIgnoreNextClick (true);
    EXPECT_TRUE (mediator->shouldIgnoreNextClick());
}

// Compares a drawing with the sine, which needs no sample, with drawings of a recorded tone, which
// share one cached sample. It also checks that refused sounds leave neither an object nor a node.
TEST_F (ProjectModel, SoundsMakeOscillatorOrResynthesisGestures)
{
    ChangeCounter changes (*mediator);

    auto* oscillator = drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f }, { 2.0f, 61.0f } });
    ASSERT_NE (oscillator, nullptr);
    EXPECT_EQ (oscillator->getSynthMethod(), "BasicOscillator");
    EXPECT_EQ (oscillator->getAudioMosaic(), nullptr);
    EXPECT_EQ (mediator->getNumCachedSamples(), 0);
    EXPECT_EQ (changes.take(), 1);

    // The same sample drawn twice shares one analysed sample, and so one analysis.
    auto* first = drawTone ({ { 0.0f, 60.0f }, { 1.0f, 62.0f }, { 2.0f, 61.0f } });
    auto* second = drawTone ({ { 3.0f, 70.0f }, { 4.0f, 72.0f }, { 5.0f, 71.0f } });
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_NE (first->getAudioMosaic(), nullptr);
    // Listens before anything waits for the analysis, so that its end cannot pass unheard; the
    // count is what the wait further down looks at.
    ChangeCounter analysisEnd (*first->getAudioMosaic());
    EXPECT_EQ (first->getSynthMethod(), "ResynthFromSampleV2");
    ASSERT_NE (first->getAudioMosaic(), nullptr);
    EXPECT_EQ (first->getAudioMosaic(), second->getAudioMosaic());
    EXPECT_EQ (mediator->getNumCachedSamples(), 1);
    EXPECT_EQ (first->getAudioMosaic()->getPath(), "%FactorySounds%/Tones/A440.wav");
    EXPECT_EQ (first->getState()[IDs::OriginalLocation].toString(), "Factory");
    EXPECT_EQ (first->getState()[IDs::OriginalFile].toString(), "Tones/A440.wav");
    EXPECT_EQ (first->getDisplayName(), "A440");
    EXPECT_EQ (second->getDisplayName(), "A440-1");

    // The drawn curve stays when the analysis ends (the gestures hear of the
    // end through the message loop).
    ASSERT_TRUE (waitForAnalysis (first->getAudioMosaic()));
    MessagePump::until ([&] { return analysisEnd.count > 0; });
    // The tone itself lasts one second, but the stroke was drawn from 0 to 2. Three points and a
    // length of 2.0 show that the analysis has not replaced the drawn curve or length.
    EXPECT_EQ (first->getPitchEnvelope().size(), 3);
    EXPECT_DOUBLE_EQ (first->getCueLength(), 2.0);
    EXPECT_EQ (mediator->getNumCachedSamples(), 1);

    // A sound that does not exist makes nothing.
    EXPECT_EQ (mediator->createGestureFromDrawing ({ "Tones/None.wav", QltAssetManager::FactorySounds },
                                                   stroke ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } })),
               nullptr);
    EXPECT_EQ (mediator->createGestureFromDrawing ({}, stroke ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } })), nullptr);
    EXPECT_EQ (mediator->getGestures().size(), 3);
    EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 3);
    // The count covers everything since the last take: the two tones drawn and the two refused
    // requests together come to one change.
    EXPECT_EQ (changes.take(), 1);
}

TEST_F (ProjectModel, DisplayNamesStayUnique)
{
    for (int i = 0; i < 3; ++i)
        drawSine ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } });

    EXPECT_EQ (namesOf (mediator->getGestures()), juce::StringArray ({ "Sine", "Sine-1", "Sine-2" }));

    // The names in use, the name asked for and the answer expected. A positive number after the
    // last dash is dropped, then the bare name is tried, then -1, -2 and so on. "Sine-7" beside
    // "Sine" and "Sine-1" becomes "Sine-2". "Sine-0", "Sine-x" and "-3" have no such suffix and
    // count as whole names, while "Lead-2x" still reads as 2 and falls back to "Lead".
    struct Case { juce::StringArray existing; const char* asked; const char* expected; };
    const Case cases[] = {
        { { "Sine", "Sine-1" }, "Sine", "Sine-2" },
        { { "Sine", "Sine-1" }, "Sine-7", "Sine-2" },
        { { "Sine-1" }, "Sine-1", "Sine" },
        { { "Sine" }, "Sine-0", "Sine-0" },
        { { "Sine" }, "Sine-x", "Sine-x" },
        { { "Sine" }, "-3", "-3" },
        { { "-3" }, "-3", "-3-1" },
        { { "a-b" }, "a-b", "a-b-1" },
        { {}, "Lead-2", "Lead" },
        { { "Lead" }, "Lead-2x", "Lead-1" },
    };

    for (auto& c : cases)
    {
        mediator->clearGestures();

        for (auto& name : c.existing)
            drawSine ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } })->setDisplayName (name);

        EXPECT_EQ (mediator->makeUniqueDisplayName (c.asked), juce::String (c.expected)) << c.asked;
    }

    // The names taken are remembered between calls; renames and removals since are seen.
    mediator->clearGestures();

    for (int i = 0; i < 4; ++i)
        drawSine ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } });

    EXPECT_EQ (mediator->makeUniqueDisplayName ("Sine"), "Sine-4");
    // The four gestures were "Sine" to "Sine-3". Renaming the last one takes "Sine-4" and frees
    // "Sine-3", so the same question now has a lower answer.
    mediator->getGestures()[3]->setDisplayName ("Sine-4");
    EXPECT_EQ (mediator->makeUniqueDisplayName ("Sine"), "Sine-3");
    // Removing the second gesture frees "Sine-1", which is lower than the free "Sine-3"; the 9 in
    // the name asked for plays no part.
    mediator->setSelectedGesture (mediator->getGestures()[1]);
    mediator->deleteSelectedGesture();
    EXPECT_EQ (mediator->makeUniqueDisplayName ("Sine-9"), "Sine-1");
}

TEST_F (ProjectModel, GroupsTakeTheFirstFreeNumberAndTheirColours)
{
    struct Case { std::vector<int> groups; int expected; };
    // Group 0 means ungrouped and takes up no number. The lowest gap wins, so 1, 2 and 4 give 3,
    // and 2 alone gives 1. With 1 to 32 all in use the answer is 33.
    const Case cases[] = {
        { {}, 1 },
        { { 0, 0 }, 1 },
        { { 1, 2, 4 }, 3 },
        { { 2 }, 1 },
        { [] { std::vector<int> all; for (int g = 1; g <= 32; ++g) all.push_back (g); return all; }(), 33 },
    };

    for (auto& c : cases)
    {
        mediator->clearGestures();

        for (int group : c.groups)
            drawSine ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } })->setGroup (group);

        EXPECT_EQ (mediator->getFirstUnusedGroup(), c.expected);
    }

    // Numbers up to 16 have colours of their own. 0, negative numbers and those from 17 on share
    // the orange; 17 and 33 are tried because a table that wrapped round would give them the
    // colour of group 1.
    EXPECT_EQ (getGroupColour (1), juce::Colour (0, 0, 255));
    EXPECT_EQ (getGroupColour (5), juce::Colour (219, 112, 147));
    EXPECT_EQ (getGroupColour (16), juce::Colour (64, 224, 208));
    for (int group : { 0, 17, 33, -1 })
        EXPECT_EQ (getGroupColour (group), juce::Colour (255, 165, 0)) << group;

    // Members in list order, ungrouped ones under 0.
    mediator->clearGestures();
    for (int group : { 2, 0, 2, 1 })
        drawSine ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } })->setGroup (group);

    // The groups were set in the order 2, 0, 2, 1, so index 1 is the ungrouped one and group 2
    // holds indices 0 and 2. A number without members has no entry in the map.
    const auto byGroup = mediator->getGestureIndicesByGroup();
    EXPECT_EQ (byGroup, (std::map<int, std::vector<int>> { { 0, { 1 } }, { 1, { 3 } }, { 2, { 0, 2 } } }));
    EXPECT_EQ (mediator->getGesturesInGroup (2), juce::Array<Gesture*> ({ mediator->getGestures()[0], mediator->getGestures()[2] }));
    EXPECT_TRUE (mediator->getGesturesInGroup (9).isEmpty());
}

// The earliest member is placed with its start and its centre on the given point, and the others
// move by the same amounts. Here b goes from time 2 to 10 and from centre 71 to 81, a shift of +8
// and +10, so a goes from 3 to 11 and from 62 to 72.
TEST_F (ProjectModel, DuplicatingAGroupKeepsRelativeTimesWithNewIdentities)
{
    auto* a = drawSine ({ { 3.0f, 60.0f }, { 4.0f, 64.0f } }); // centre 62
    auto* b = drawSine ({ { 2.0f, 70.0f }, { 3.0f, 72.0f } }); // earliest, range 69.5..72.5, centre 71
    auto* other = drawSine ({ { 0.0f, 50.0f }, { 1.0f, 52.0f } });
    a->setGroup (1);
    b->setGroup (1);
    other->setGroup (2);
    // Separates the drawings from the copies, so that the undo at the end removes the copies alone
    // and leaves three gestures.
    nextTransaction();

    const auto copies = mediator->duplicateGroupAt (1, { 10.0f, 81.0f });
    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (mediator->getGestures().size(), 5);
    EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 5);

    // In list order: the copy of a, then of b.
    EXPECT_DOUBLE_EQ (copies[0]->getCueTime(), 11.0);
    EXPECT_DOUBLE_EQ (copies[1]->getCueTime(), 10.0);
    EXPECT_DOUBLE_EQ (copies[0]->getCentreMidics(), 72.0);
    EXPECT_DOUBLE_EQ (copies[1]->getCentreMidics(), 81.0);
    // The range reaches half a semitone beyond the curve on both sides: 70 to 72 becomes 69.5 to
    // 72.5, and the copy keeps that width of 3.
    EXPECT_DOUBLE_EQ (copies[1]->getMaxMidics() - copies[1]->getMinMidics(), 3.0);

    for (auto* copy : copies)
    {
        // Groups 1 and 2 are in use, so the copies share the first free number, 3, and do not join
        // the group they came from.
        EXPECT_EQ (copy->getGroup(), 3);
        EXPECT_NE (copy->getUuid(), a->getUuid());
        EXPECT_NE (copy->getUuid(), b->getUuid());
        EXPECT_EQ (mediator->findGestureByUuid (copy->getUuid()), copy);
    }

    EXPECT_NE (copies[0]->getUuid(), copies[1]->getUuid());
    EXPECT_EQ (namesOf (mediator->getGestures()), juce::StringArray ({ "Sine", "Sine-1", "Sine-2", "Sine-3", "Sine-4" }));

    // The copies are one undoable step; an empty group copies nothing.
    nextTransaction();
    // This must leave no step of its own in the history; otherwise the undo after it would take
    // back nothing visible and all five gestures would remain.
    EXPECT_TRUE (mediator->duplicateGroupAt (9, { 0.0f, 60.0f }).empty());
    mediator->getUndoManager().undo();
    EXPECT_EQ (mediator->getGestures().size(), 3);
}

TEST_F (ProjectModel, OverlapCountAndEarliestTimeAreMeasuredInTime)
{
    // Overlap is the largest number of gestures sounding at one moment, not the number linked
    // through each other. In the fourth case the spans 1 to 5, 2 to 3 and 2.5 to 4 all cover the
    // time from 2.5 to 3, which makes 3. Pitch is the same throughout, so time alone decides.
    struct Case { std::vector<std::pair<float, float>> spans; int overlap; float earliest; };
    const Case cases[] = {
        { {}, 1, 0.0f },                                          // never below 1
        { { { 2.0f, 3.0f } }, 1, 2.0f },
        { { { 0.0f, 2.0f }, { 1.0f, 3.0f }, { 2.5f, 4.0f } }, 2, 0.0f }, // a chain: first and third apart
        { { { 1.0f, 5.0f }, { 2.0f, 3.0f }, { 2.5f, 4.0f } }, 3, 1.0f },
        { { { 1.0f, 2.0f }, { 2.0f, 3.0f } }, 1, 1.0f },          // touching ends do not overlap
        { { { 4.0f, 6.0f }, { 3.5f, 5.0f } }, 2, 3.5f },
    };

    for (auto& c : cases)
    {
        mediator->clearGestures();

        for (auto& [start, end] : c.spans)
            drawSine ({ { start, 60.0f }, { end, 61.0f } });

        // The overlap is worked out here and then read, so it has to be updated after the gestures
        // change.
        mediator->updateMaxOverlappingGestures();
        EXPECT_EQ (mediator->getMaxOverlappingGestures(), c.overlap) << c.spans.size();
        EXPECT_FLOAT_EQ (mediator->getEarliestGestureTime(), c.earliest);
    }

    // A gesture moved before 0 still gives 0.
    mediator->clearGestures();
    // Starting at 1 and moved by -3, the gesture begins at -2, and the earliest time is held at 0.
    // No update is asked for in between.
    drawSine ({ { 1.0f, 60.0f }, { 2.0f, 61.0f } })->moveBy (-3.0, 0.0);
    EXPECT_FLOAT_EQ (mediator->getEarliestGestureTime(), 0.0f);
}

// Walks one gesture through two undo steps, its creation and its deletion. The UUID is copied at
// the start because the object itself does not outlive the deletion; it is what ties the rebuilt
// gesture to the first one.
TEST_F (ProjectModel, DeletionUndoAndRedoRebuildTheGestures)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f } });
    ASSERT_NE (gesture, nullptr);
    const auto uuid = gesture->getUuid();
    nextTransaction();

    mediator->setSelectedGesture (gesture);
    EXPECT_EQ (mediator->getSelectedGesture(), gesture);
    EXPECT_EQ (mediator->getSelectedGestureGroup(), 0);

    mediator->deleteSelectedGesture();
    EXPECT_EQ (mediator->getGestures().size(), 0);
    EXPECT_EQ (mediator->getSelectedGesture(), nullptr);
    EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 0);
    nextTransaction();

    // Undo brings back a new object for the same node, selected again.
    mediator->getUndoManager().undo();
    ASSERT_EQ (mediator->getGestures().size(), 1);
    // A new object has to be fetched here, since the pointer from the drawing refers to the
    // deleted one.
    auto* back = mediator->getGestures()[0];
    EXPECT_EQ (back->getUuid(), uuid);
    EXPECT_EQ (mediator->getSelectedGesture(), back);
    EXPECT_TRUE (back->isSelected());
    EXPECT_DOUBLE_EQ (back->getCueTime(), 1.0);
    EXPECT_EQ (back->getPitchEnvelope().size(), 2);

    mediator->getUndoManager().redo();
    EXPECT_EQ (mediator->getGestures().size(), 0);

    // Undoing the creation deletes the object; redoing it rebuilds and selects it.
    mediator->getUndoManager().undo();
    mediator->getUndoManager().undo();
    EXPECT_EQ (mediator->getGestures().size(), 0);
    mediator->getUndoManager().redo();
    ASSERT_EQ (mediator->getGestures().size(), 1);
    EXPECT_EQ (mediator->getSelectedGesture(), mediator->getGestures()[0]);
    EXPECT_EQ (mediator->getGestures()[0]->getUuid(), uuid);

    // With nothing selected, deleting does nothing.
    mediator->setSelectedGesture (nullptr);
    mediator->deleteSelectedGesture();
    EXPECT_EQ (mediator->getGestures().size(), 1);
}

// Adds nodes straight to the gestures tree, as code outside the mediator may, and checks when a
// node gets an object. A known UUID gives none, a new UUID gives one, and nodes of another type
// are passed over.
TEST_F (ProjectModel, NodesAddedByOthersBecomeGesturesOnce)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f } });
    ChangeCounter changes (*mediator);

    // A node with a UUID already known: no second object.
    mediator->getGesturesTree().appendChild (gesture->getState().createCopy(), nullptr);
    EXPECT_EQ (mediator->getGestures().size(), 1);
    EXPECT_EQ (changes.take(), 0);

    // A copy with a new UUID (a drop onto the canvas): a new, selected gesture.
    auto copy = gesture->createDuplicateState (-1, -1);
    mediator->getGesturesTree().appendChild (copy, &mediator->getUndoManager());
    ASSERT_EQ (mediator->getGestures().size(), 2);
    // Two ValueTree handles are equal only when they refer to the same node, so this shows that
    // the gesture works on the added node itself and not on a copy of it.
    EXPECT_EQ (mediator->getGestures()[1]->getState(), copy);
    EXPECT_EQ (mediator->getSelectedGesture(), mediator->getGestures()[1]);
    EXPECT_EQ (changes.take(), 1);

    // Other nodes are ignored.
    mediator->getGesturesTree().appendChild (juce::ValueTree ("Something"), nullptr);
    EXPECT_EQ (mediator->getGestures().size(), 2);

    // A gesture loaded without a "UUID" still goes when its node goes.
    juce::ValueTree anonymous (IDs::Gesture);
    anonymous.setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr);
    mediator->getGesturesTree().appendChild (anonymous, nullptr);
    ASSERT_EQ (mediator->getGestures().size(), 3);
    // Relies on the newest gesture being selected on arrival, as the copy above was, so that the
    // one without a UUID is deleted.
    mediator->deleteSelectedGesture();
    EXPECT_EQ (mediator->getGestures().size(), 2);
    EXPECT_FALSE (mediator->getGesturesTree().getChildWithName (IDs::Gesture).getProperty (IDs::UUID).isVoid());
}

// A timer tick closes the current transaction unless a mouse button is down. The ticks are called
// by hand to fix their order against the edits; only the last part waits for the real timer.
TEST_F (ProjectModel, EditsWhileAButtonIsHeldEndInOneTransaction)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f } });
    mediator->timerCallback();

    // A drag: the button stays down across several timer ticks.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    for (int step = 0; step < 4; ++step)
    {
        gesture->moveBy (1.0, 1.0);
        mediator->timerCallback();
    }

    juce::ModifierKeys::currentModifiers = {};
    // The first tick after the release closes the drag. Four moves of 1 took the start from 1 to
    // 5, and one undo brings it back to 1 with its lower limit at 59.5, which is 60 less the half
    // semitone of margin.
    mediator->timerCallback();
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 5.0);

    mediator->getUndoManager().undo();
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 1.0);
    EXPECT_DOUBLE_EQ (gesture->getMinMidics(), 59.5);

    // Without a button, each tick cuts.
    mediator->getUndoManager().redo();
    gesture->moveBy (1.0, 0.0);
    mediator->timerCallback();
    gesture->moveBy (1.0, 0.0);
    mediator->timerCallback();
    mediator->getUndoManager().undo();
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 6.0);

    // The real timer ticks by itself (a new transaction holds no action yet).
    gesture->moveBy (1.0, 0.0);
    ASSERT_TRUE (MessagePump::until ([&] { return mediator->getUndoManager().getNumActionsInCurrentTransaction() == 0; }));
    gesture->moveBy (1.0, 0.0);
    mediator->getUndoManager().undo();
    EXPECT_DOUBLE_EQ (gesture->getCueTime(), 7.0);
}

TEST_F (ProjectModel, ClearingRemovesEveryGestureUndoably)
{
    for (int i = 0; i < 3; ++i)
        drawSine ({ { (float) i, 60.0f }, { (float) i + 1.0f, 62.0f } });

    // Without this the drawings and the clearing would share a transaction, and the undo would
    // take both back and leave no gestures.
    nextTransaction();
    mediator->setSelectedGesture (mediator->getGestures()[1]);
    mediator->clearGestures();
    EXPECT_EQ (mediator->getGestures().size(), 0);
    EXPECT_EQ (mediator->getGesturesTree().getNumChildren(), 0);
    EXPECT_EQ (mediator->getSelectedGesture(), nullptr);

    mediator->getUndoManager().undo();
    EXPECT_EQ (mediator->getGestures().size(), 3);
}

// The player is attached before the drawing, and from then on it holds one voice per gesture. The
// test follows that count while one gesture is deleted and then the rest are cleared.
TEST_F (ProjectModel, VoicesGoToThePlayerAndLeaveWithTheirGestures)
{
    auto& player = attachPlayer();

    auto* gesture = drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });
    ASSERT_NE (gesture, nullptr);
    ASSERT_NE (gesture->getVoice(), nullptr);
    EXPECT_EQ (player.getNumVoices(), 1);
    EXPECT_EQ (player.getVoices()[0], gesture->getVoice());
    EXPECT_EQ (gesture->getVoice()->getMethod(), GestureAudioSource::Method::oscillator);
    EXPECT_EQ (gesture->getVoice()->getWaveform(), GestureAudioSource::Waveform::sine);

    drawTone ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });
    EXPECT_EQ (player.getNumVoices(), 2);

    mediator->setSelectedGesture (gesture);
    mediator->deleteSelectedGesture();
    EXPECT_EQ (player.getNumVoices(), 1);

    mediator->clearGestures();
    EXPECT_EQ (player.getNumVoices(), 0);
}

namespace
{
/** The project's answers worked out the long way, from the list alone. */
struct ListReference
{
    // Holds only a reference and reads the list afresh at every question, so its answers cannot go
    // stale; it must not be used after the model ends.
    explicit ListReference (AudioMediator& m) : mediator (m) {}

    // Drops a positive number after the last dash, then takes the bare name or the lowest free
    // suffix. getIntValue reads leading digits, so "Sine-1x" counts as 1 and becomes "Sine". The
    // dash must not be the first character, or "-3" would be left with an empty name.
    juce::String uniqueName (const juce::String& name) const
    {
        auto base = name;
        const int dash = name.lastIndexOfChar ('-');

        if (dash > 0 && name.substring (dash + 1).getIntValue() > 0)
            base = name.substring (0, dash);

        const auto used = namesOf (mediator.getGestures());

        if (! used.contains (base))
            return base;

        // Needs no upper limit: the list is finite, so some suffix is free.
        for (int suffix = 1;; ++suffix)
            if (! used.contains (base + "-" + juce::String (suffix)))
                return base + "-" + juce::String (suffix);
    }

    int firstUnusedGroup() const
    {
        for (int group = 1; group <= 32; ++group)
            if (membersOf (group).isEmpty())
                return group;

        // Returned once 1 to 32 are taken, without looking whether 33 itself is in use.
        return 33;
    }

    juce::Array<Gesture*> membersOf (int group) const
    {
        juce::Array<Gesture*> members;

        for (auto* g : mediator.getGestures())
            if (g->getGroup() == group)
                members.add (g);

        return members;
    }

    AudioMediator& mediator;
};
} // namespace

// Makes 300 random changes and, after each, asks the mediator and the plain search the same
// questions. Answers remembered between calls show up here if some kind of change fails to refresh
// them.
TEST_F (ProjectModel, LookupsAgreeWithTheListThroughEveryKindOfChange)
{
    auto& player = attachPlayer();

    // A fixed seed, with the remainder taken directly, gives the same run with any standard
    // library, whereas the results of the standard distributions may differ. A failing step number
    // can therefore be reached again.
    std::mt19937 random (26);
    // Gives 0 to size - 1. An empty range counts as size 1 and gives 0, which avoids a division by
    // zero.
    const auto pick = [&random] (int size) { return (int) (random() % (unsigned) juce::jmax (1, size)); };
    const ListReference reference (*mediator);
    auto& undo = mediator->getUndoManager();
    const juce::StringArray names { "Sine", "Sine-2", "Sine-3", "Lead", "Lead-1", "x-3", "Sine-1x" };

    for (int step = 0; step < 300; ++step)
    {
        // A reference to the live list, so the checks after the switch see the gestures as the
        // change left them.
        auto& gestures = mediator->getGestures();
        nextTransaction();

        switch (pick (12))
        {
            case 0: case 1: case 2:
                // The two times are picked independently, so a stroke may also run backwards, for
                // example from 15 to 4.
                drawSine ({ { (float) pick (20), 60.0f }, { (float) pick (20) + 1.0f, 62.0f } });
                break;

            case 3:
                if (! gestures.isEmpty())
                    gestures[pick (gestures.size())]->setDisplayName (names[pick (names.size())]);
                break;

            case 4:
                if (! gestures.isEmpty())
                    gestures[pick (gestures.size())]->setGroup (pick (5));
                break;

            case 5:
                if (! gestures.isEmpty())
                {
                    mediator->setSelectedGesture (gestures[pick (gestures.size())]);
                    mediator->deleteSelectedGesture();
                }
                break;

            case 6:
            {
                // Gathered in an array of its own because deleting while walking the live list
                // would change it underfoot. It may end up empty, which deleteGestures has to
                // accept.
                juce::Array<Gesture*> some;

                for (auto* g : gestures)
                    if (pick (3) == 0)
                        some.add (g);

                mediator->deleteGestures (some);
                break;
            }

            case 7:
                // Groups 1 to 4 are asked for whether or not they have members, so the empty group
                // is tried as well.
                mediator->duplicateGroupAt (1 + pick (4), { (float) pick (30), 60.0f });
                break;

            case 8: undo.undo(); break;
            case 9: undo.redo(); break;

            case 10:
            {
                // Someone else's nodes: one naming no UUID, one taken out directly.
                auto tree = mediator->getGesturesTree();

                if (pick (2) == 0)
                {
                    juce::ValueTree anonymous (IDs::Gesture);
                    anonymous.setProperty (IDs::GestureSynthMethod, "BasicOscillator", nullptr);
                    anonymous.setProperty (IDs::DisplayName, names[pick (names.size())], nullptr);
                    tree.appendChild (anonymous, &undo);
                }
                else if (tree.getNumChildren() > 0)
                {
                    tree.removeChild (pick (tree.getNumChildren()), &undo);
                }
                break;
            }

            default:
                // Clearing comes up in one of 48 steps on average. More often and the list would
                // seldom grow long enough for names and groups to collide.
                if (pick (4) == 0)
                    mediator->clearGestures();
                break;
        }

        SCOPED_TRACE (step);
        const auto tree = mediator->getGesturesTree();
        // One object per node and one voice per gesture hold after any step. These end the test at
        // once, as the comparisons below say little when the counts already differ.
        ASSERT_EQ (gestures.size(), tree.getNumChildren());
        ASSERT_EQ (player.getNumVoices(), gestures.size());

        for (auto* g : gestures)
        {
            EXPECT_EQ (g->getState().getParent(), tree);
            // Holds for the gestures added without a UUID as well: whatever getUuid returns for
            // them must lead back to the same object.
            EXPECT_EQ (mediator->findGestureByUuid (g->getUuid()), g);
        }

        for (auto& name : names)
            EXPECT_EQ (mediator->makeUniqueDisplayName (name), reference.uniqueName (name)) << name;

        EXPECT_EQ (mediator->getFirstUnusedGroup(), reference.firstUnusedGroup());

        // Setting a group gives 0 to 4, but a duplicate takes the first free number, so 5 can come
        // up when 1 to 4 are in use.
        for (int group = 0; group < 6; ++group)
            EXPECT_EQ (mediator->getGesturesInGroup (group), reference.membersOf (group)) << group;
    }

    // Lets what the changes posted to the message loop run while the model still exists.
    MessagePump::deliverPosted();
}

// Runs four kinds of operation on 40 gestures. Each must reach the view in one call, hand the
// voices over once and undo in one step, and so must its undo and its redo.
TEST_F (ProjectModel, AnOperationOnManyGesturesIsOneStepAndOneViewUpdate)
{
    struct View : AudioMediator::GestureListener
    {
        void gesturesChanged (const juce::Array<Gesture*>& added, const juce::Array<Gesture*>& removed) override
        {
            calls.push_back ({ added.size(), removed.size() });

            // Those leaving are still whole, and already out of the list.
            for (auto* g : removed)
            {
                EXPECT_FALSE (g->getDisplayName().isEmpty());
                EXPECT_FALSE (mediator->getGestures().contains (g));
            }
        }

        // Returns the calls so far and empties the record, so that the next check sees only what
        // happened since.
        std::vector<std::pair<int, int>> take() { return std::exchange (calls, {}); }

        AudioMediator* mediator = nullptr;
        std::vector<std::pair<int, int>> calls;
    };

    using Calls = std::vector<std::pair<int, int>>;
    auto& player = attachPlayer();
    View view;
    // Set before the view is registered, because the callback looks into the mediator's list.
    view.mediator = mediator.get();
    mediator->addGestureListener (&view);
    auto& undo = mediator->getUndoManager();

    for (int i = 0; i < 40; ++i)
        drawSine ({ { (float) i, 60.0f }, { (float) i + 1.0f, 62.0f } })->setGroup (i < 5 ? 1 : 0);

    EXPECT_EQ (view.take().size(), 40u) << "a gesture drawn is one operation";
    nextTransaction();

    // calls is what the view must hear when the operation runs and again on redo, as pairs of
    // gestures added and removed; undone is the same for the undo. gesturesAfter is the size of
    // the list after the first run.
    struct Case
    {
        const char* operation;
        std::function<void()> run;
        Calls calls, undone;
        int gesturesAfter;
    };

    // Each case starts from 40 gestures and is undone at the end, so they do not depend on each
    // other: 40 + 5 copies = 45, 40 - 12 = 28, and 40 + 3 - 1 = 42. The deletion passes an array
    // copied from the list, since the list itself shrinks as it runs. In the bulk change,
    // additions and removals arrive in one call, (3, 1).
    const Case cases[] = {
        { "clearing", [&] { mediator->clearGestures(); }, { { 0, 40 } }, { { 40, 0 } }, 0 },
        { "duplicating a group", [&] { mediator->duplicateGroupAt (1, { 50.0f, 70.0f }); }, { { 5, 0 } }, { { 0, 5 } }, 45 },
        { "deleting several", [&] { mediator->deleteGestures (juce::Array<Gesture*> (mediator->getGestures().begin() + 3, 12)); },
          { { 0, 12 } }, { { 12, 0 } }, 28 },
        { "a bulk change by another part", [&]
          {
              const AudioMediator::BulkChange operation (*mediator);

              for (int i = 0; i < 3; ++i)
                  mediator->getGesturesTree().appendChild (mediator->getGestures()[i]->createDuplicateState (-1, -1), &undo);

              mediator->getGesturesTree().removeChild (0, &undo);
          }, { { 3, 1 } }, { { 1, 3 } }, 42 },
    };

    // Each operation hands the player's voices to the audio thread once,
    // however many gestures it adds or removes.
    int publications = 0;
    // Gives the hand-overs since the last call and remembers the new total. Only the exchange
    // touches the remembered value, so the order in which the two sides of the minus are worked
    // out does not matter.
    const auto published = [&] { return player.getNumVoicePublications() - std::exchange (publications, player.getNumVoicePublications()); };
    const auto publishedOnce = [&] (const char* what) { EXPECT_EQ (published(), 1) << what; };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        // Called for its side effect: it discounts the hand-overs made before this case.
        published();
        c.run();
        publishedOnce ("done");
        EXPECT_EQ (view.take(), c.calls);
        EXPECT_EQ (mediator->getGestures().size(), c.gesturesAfter);
        nextTransaction();

        // One undo step, which again is one operation; and so is its redo.
        undo.undo();
        publishedOnce ("undone");
        EXPECT_EQ (view.take(), c.undone);
        EXPECT_EQ (mediator->getGestures().size(), 40);
        undo.redo();
        publishedOnce ("redone");
        EXPECT_EQ (view.take(), c.calls);
        // Back to 40 gestures for the next case; what the view heard of this undo is thrown away.
        undo.undo();
        view.take();
        nextTransaction();
    }

    // Operations that change nothing leave no undo step behind.
    undo.clearUndoHistory();
    mediator->deleteGestures ({});
    EXPECT_TRUE (mediator->duplicateGroupAt (9, { 0.0f, 60.0f }).empty());
    {
        const AudioMediator::BulkChange nothing (*mediator);
    }
    EXPECT_FALSE (undo.canUndo());
    EXPECT_TRUE (view.take().empty());

    // The view is a local object, so it has to be taken off the mediator before the test returns.
    mediator->removeGestureListener (&view);
}

TEST_F (ProjectModel, AProjectsGesturesGoAsOneOperationWhenAnotherIsOpenedOrTheModelEnds)
{
    // The player hands its voices to the audio thread once for all the
    // gestures, not once per gesture, and whoever reads a gesture elsewhere
    // hears of each one before it goes.
    auto& player = attachPlayer();
    const auto saved = scratch.getFolder ("projects").getChildFile ("other.qltxml");

    const auto drawForty = [this]
    {
        for (int i = 0; i < 40; ++i)
            drawSine ({ { (float) i, 60.0f }, { (float) i + 1.0f, 62.0f } });
    };

    drawForty();
    ASSERT_TRUE (mediator->saveProject (saved).wasOk());

    struct Watcher : AudioMediator::GestureDeletionListener
    {
        // The insertion fails for a gesture already in the set, so being told twice about the same
        // one is an error too.
        void gestureAboutToBeDeleted (Gesture& gesture) override { EXPECT_TRUE (seen.insert (&gesture).second); }
        std::set<Gesture*> seen;
    };

    const std::pair<const char*, std::function<void()>> cases[] = {
        { "opening a project over it", [&] { ASSERT_TRUE (mediator->loadProject (saved).wasOk()); } },
        { "the model ending while the player still runs", [&] { mediator.reset(); } },
    };

    // The cases depend on their order. Opening the saved project replaces 40 gestures by 40
    // others, which the second case needs; the second ends the model, so nothing can follow it.
    for (auto& [what, run] : cases)
    {
        SCOPED_TRACE (what);
        ASSERT_EQ (player.getNumVoices(), 40);
        // A fresh watcher for each case, since a gesture made later may get the address of one
        // already deleted and would look like a repeat.
        Watcher watcher;
        mediator->addGestureDeletionListener (&watcher);
        const int publications = player.getNumVoicePublications();

        run();

        // When a project is opened, one hand-over covers both the 40 voices that leave and the 40
        // that come.
        EXPECT_EQ (player.getNumVoicePublications(), publications + 1);
        EXPECT_EQ (watcher.seen.size(), 40u);

        // After the second case there is no mediator left to take the listener from.
        if (mediator != nullptr)
            mediator->removeGestureDeletionListener (&watcher);
    }

    EXPECT_EQ (player.getNumVoices(), 0);
}

TEST_F (ProjectModel, EndsWhileItsWorkThreadsWaitLongForAProcessor)
{
    // Every one of the model's work threads notes its id: each runs one of
    // these until all have started, so no thread runs two.
    auto& pool = mediator->getThreadPool();
    const int count = pool.getNumThreads();
    std::mutex lock;
    std::vector<pid_t> threads;

    // A job that has noted its thread stays until the count is reached, which keeps its thread
    // busy and leaves the next job to another one. It gives up after 10000 waits of a millisecond,
    // about ten seconds, so a thread that never starts cannot hang the test.
    for (int i = 0; i < count; ++i)
        pool.addJob ([&] {
            {
                const std::lock_guard<std::mutex> guard (lock);
                // The kernel's own thread number, which is not the same value as the standard
                // library's thread id.
                threads.push_back ((pid_t) syscall (SYS_gettid));
            }

            for (int wait = 0; wait < 10000; ++wait)
            {
                {
                    // The lock is released before the sleep below; held through it, it would keep
                    // the other jobs from adding their numbers.
                    const std::lock_guard<std::mutex> guard (lock);

                    if ((int) threads.size() == count)
                        return;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // Waits for the jobs to leave the pool, so that the model ends with idle threads and their
    // only delay is the hold placed on them.
    for (int wait = 0; wait < 10000 && pool.getNumJobs() > 0; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    ASSERT_EQ (pool.getNumJobs(), 0);
    ASSERT_EQ ((int) threads.size(), count);

    // Each thread held for a second and a half as the model ends: the
    // framework's pool kills a thread that has not stopped within half a
    // second, and a thread killed so ends the whole program.
    ThreadHold held (1500);
    EXPECT_TRUE (held.hold (threads));

    mediator.reset();
    // The application object keeps its own pointer to the model, which would dangle once the model
    // is gone.
    TestApplication::get().mediator = nullptr;
    EXPECT_EQ (held.getThreadsKilled(), 0);
    EXPECT_TRUE (ThreadHold::waitUntilEnded (threads));
}

// Nodes and gestures are matched by the node itself, not by its UUID: a second node with the same
// UUID must not take the gesture along, and a node whose UUID has changed still must.
TEST_F (ProjectModel, ANodeRepeatingAUuidTakesNoGestureWithItWhenItGoes)
{
    auto* gesture = drawSine ({ { 1.0f, 60.0f }, { 2.0f, 62.0f } });
    auto tree = mediator->getGesturesTree();

    // The repeated node gets no object; taking it away leaves the gesture and its node.
    const auto twin = gesture->getState().createCopy();
    tree.appendChild (twin, nullptr);
    tree.removeChild (twin, nullptr);
    ASSERT_EQ (mediator->getGestures().size(), 1);
    EXPECT_EQ (mediator->getGestures()[0], gesture);

    // A node whose "UUID" was changed under its gesture still takes it along,
    // and the views hear of it.
    struct View : AudioMediator::GestureListener
    {
        void gesturesChanged (const juce::Array<Gesture*>&, const juce::Array<Gesture*>& gone) override { removed += gone.size(); }
        int removed = 0;
    } view;

    mediator->addGestureListener (&view);
    // Turns null when the component is deleted, so the end of the gesture can be seen without
    // touching a pointer that may no longer be valid.
    const juce::Component::SafePointer<Gesture> object (gesture);
    gesture->getState().setProperty (IDs::UUID, juce::Uuid().toString(), nullptr);
    tree.removeChild (gesture->getState(), nullptr);
    EXPECT_TRUE (mediator->getGestures().isEmpty());
    EXPECT_EQ (view.removed, 1);
    // The gesture has left the list by now, but its object may be deleted only later, from the
    // message loop, so this waits for it.
    EXPECT_TRUE (MessagePump::until ([&] { return object == nullptr; }));
    mediator->removeGestureListener (&view);
}

// Covers three sounds: one with a header and no audio, which is refused and changes nothing; one
// cut in half, which is used with a message; and a whole one, which must stay silent.
TEST_F (ProjectModel, SoundsThatCannotBeReadAreRefusedAndThoseReadInPartSaySo)
{
    juce::StringArray told;
    // Messages are gathered in a list so that the test can count them and look for the file's path
    // in them.
    mediator->showMessage = [&told] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };

    // A one-second sound, then a copy holding only its header and one cut after its first half second.
    const auto folder = QltAssetManager::getFactorySoundsDirectory().getChildFile ("Tones");
    juce::MemoryBlock whole;
    folder.getChildFile ("A440.wav").loadFileAsData (whole);
    // One second of mono 16-bit sound at 44100 Hz is 88200 bytes at the end of the file, so what
    // comes before is the header. The half file gets 22050 samples, 44100 bytes, after it.
    const auto dataStart = (size_t) whole.getSize() - 44100 * 2;
    folder.getChildFile ("Header.wav").replaceWithData (whole.getData(), dataStart);
    folder.getChildFile ("Half.wav").replaceWithData (whole.getData(), dataStart + 22050 * 2);

    const AssetReference header { "Tones/Header.wav", QltAssetManager::FactorySounds };
    const AssetReference half { "Tones/Half.wav", QltAssetManager::FactorySounds };
    const auto headerFile = folder.getChildFile ("Header.wav").getFullPathName();
    const auto treeBefore = mediator->getProjectTree().toXmlString();

    // Refused, whatever asks for it, naming the file; the project stays as it was.
    EXPECT_TRUE (mediator->checkSound (header).failed());
    EXPECT_TRUE (mediator->checkSound (header).getErrorMessage().contains (headerFile));
    EXPECT_EQ (mediator->createGestureFromSound (header, 1.0f), nullptr);
    EXPECT_EQ (mediator->createGestureFromDrawing (header, stroke ({ { 0.0f, 60.0f }, { 1.0f, 61.0f } })), nullptr);
    EXPECT_FALSE (mediator->confirmSoundCanBeUsed (header));
    // Three messages for five requests: checkSound only returns its result, while the two
    // creations and confirmSoundCanBeUsed each tell the user.
    ASSERT_EQ (told.size(), 3);

    for (auto& message : told)
        EXPECT_TRUE (message.contains (headerFile)) << message;

    EXPECT_EQ (mediator->getProjectTree().toXmlString(), treeBefore);
    EXPECT_FALSE (mediator->getUndoManager().canUndo());
    EXPECT_EQ (mediator->getNumCachedSamples(), 0);

    // Dropped on a gesture, it is refused too.
    auto* gesture = drawSine ({ { 0.0f, 60.0f }, { 1.0f, 62.0f } });
    ASSERT_NE (gesture, nullptr);
    // Imitates a drop that carries the file's path, with no source component. The gesture must
    // keep the sine it was drawn with, and the refusal adds a fourth message.
    gesture->itemDropped ({ juce::var (headerFile), nullptr, {} });
    EXPECT_EQ (gesture->getOriginalFile(), "Basic/Sine.txt");
    EXPECT_EQ (told.size(), 4);

    // Half a second is there: the gesture plays that half second, and the user hears why.
    told.clear();
    EXPECT_TRUE (mediator->checkSound (half).wasOk());
    auto* partial = mediator->createGestureFromSound (half, 2.0f);
    ASSERT_NE (partial, nullptr);
    ASSERT_TRUE (waitForAnalysis (partial->getAudioMosaic()));
    // The message about the incomplete sound comes through the message loop, so having waited for
    // the analysis is not enough to find it here.
    MessagePump::until ([&] { return ! told.isEmpty(); });

    // The length may be off by 1024 samples, about 0.023 s.
    EXPECT_NEAR (partial->getCueLength(), 0.5, 1024.0 / 44100.0);
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains (folder.getChildFile ("Half.wav").getFullPathName())) << told[0];

    // A whole sound says nothing.
    told.clear();
    auto* tone = mediator->createGestureFromSound ({ "Tones/A440.wav", QltAssetManager::FactorySounds }, 4.0f);
    ASSERT_NE (tone, nullptr);
    ASSERT_NE (tone->getAudioMosaic(), nullptr);
    ChangeCounter analysisEnd (*tone->getAudioMosaic());
    ASSERT_TRUE (waitForAnalysis (tone->getAudioMosaic()));
    // An empty list proves something only after the end of the analysis has been delivered, since
    // a message would have arrived by way of the same loop.
    MessagePump::until ([&] { return analysisEnd.count > 0; });
    EXPECT_NEAR (tone->getCueLength(), 1.0, 1.0e-9);
    EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
}
