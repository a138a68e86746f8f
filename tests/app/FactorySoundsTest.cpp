/*
 * Runs the pitch analysis over the factory sounds of the staged install and compares what it finds
 * with the note written at the end of each file name. The name is turned into a frequency, the
 * analysed pitch curve is sampled across the sound, and the distances in cents are judged by their
 * median and their spread. The install root has to be set before the folder is looked up, and the
 * analysis finishes in the background, so the test pumps messages until it is done.
 */
#include "engine/analysis/AudioMosaic.h"
#include "model/AudioMediator.h"

#include "MessagePump.h"
#include "ScratchFolders.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
/** The note a factory sound's name ends with ("Flute A4.wav" -> 440 Hz), or 0. */
double frequencyOfNoteName (const juce::String& fileName)
{
    const auto note = fileName.upToLastOccurrenceOf (".", false, false).fromLastOccurrenceOf (" ", false, false);
    // The position in the text is the semitone above C, with blanks standing for the black keys: C
    // is 0, E 4, F 5, A 9 and B 11.
    const int letter = juce::String ("C D EF G A B").indexOfChar (note[0]);

    if (letter < 0 || note.length() < 2)
        return 0.0;

    int semitone = letter;
    auto octave = note.substring (1);

    if (octave.startsWithChar ('#'))
        ++semitone, octave = octave.substring (1);
    else if (octave.startsWithChar ('b'))
        --semitone, octave = octave.substring (1);

    if (! octave.containsOnly ("0123456789"))
        return 0.0;

    // Semitones are counted from A4: A3 gives 9 - 9 - 12 = -12, so 220 Hz, and C4 gives -9, about
    // 261.6 Hz.
    return 440.0 * std::pow (2.0, (semitone - 9 + 12 * (octave.getIntValue() - 4)) / 12.0);
}

// Signed distance: 100 for a semitone above the reference, -1200 for an octave below.
double centsBetween (double f, double reference) { return 1200.0 * std::log2 (f / reference); }
} // namespace

TEST (FactorySounds, EachIsAnalysedToTheNoteItsNameGives)
{
    ScratchFolders scratch;
    QltAssetManager::setInstallRootOverride (juce::File (QUILLTONE_STAGE_DIR));
    const auto folder = QltAssetManager::getFactorySoundsDirectory();
    const auto sounds = folder.findChildFiles (juce::File::findFiles, true, "*.wav");
    ASSERT_GE (sounds.size(), 6) << "the build makes the factory sounds in " << folder.getFullPathName();

    AudioMediator mediator;
    TestApplication::get().mediator = &mediator;

    // Every sound is a file of a sub-folder, and every one is pitched well enough
    // for resynthesis: the analysis follows its note over the whole sound.
    for (auto& sound : sounds)
    {
        const auto relative = sound.getRelativePathFrom (folder);
        SCOPED_TRACE (relative.toStdString());
        EXPECT_TRUE (relative.containsChar ('/'));

        const double note = frequencyOfNoteName (sound.getFileName());
        ASSERT_GT (note, 0.0) << "the name ends with its note";

        const auto sample = mediator.getAudioMosaic ("%FactorySounds%/" + relative);
        // Also ends on failure, so a sound that can not be analysed is reported at once instead of
        // after two minutes.
        ASSERT_TRUE (MessagePump::until ([&] { return sample->isAnalysed() || sample->hasFailed(); }, 120000));
        ASSERT_TRUE (sample->isAnalysed());
        EXPECT_GE (sample->getLengthInSeconds(), 2.0);

        std::vector<double> cents;
        const int length = sample->getAnalysedBuffer().getNumSamples();

        // Takes 80 points from 10 % to 89 % of the length, leaving out the sound's onset and its
        // dying end.
        for (int i = 10; i < 90; ++i)
            cents.push_back (centsBetween (sample->getPitchEnvelope().getValueAt (length * i / 100), note));

        std::sort (cents.begin(), cents.end());
        EXPECT_LT (std::abs (cents[cents.size() / 2]), 30.0) << "median";
        const auto within = std::count_if (cents.begin(), cents.end(), [] (double c) { return std::abs (c) < 60.0; });
        // With 80 points at least 72 must lie within 60 cents, so a few stray readings are
        // tolerated but not a wrong octave over a longer stretch.
        EXPECT_GE (within, (long) cents.size() * 9 / 10);
    }

    // The application object was given the address of a mediator local to this test, so it must
    // let go of it before the test returns.
    TestApplication::get().clearServices();
    QltAssetManager::setInstallRootOverride ({});
}
