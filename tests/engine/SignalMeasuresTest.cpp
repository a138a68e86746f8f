// The measures the live-audio tests judge the program's sound by: a tone
// captured from JACK on a loaded machine has gaps where JACK did not run the
// program, and those must not pass for a lower pitch.

#include "SignalMeasures.h"

#include <gtest/gtest.h>

TEST (SignalMeasures, ASteadyTonesFrequencyIsItsOwnAlsoAcrossGapsOfSilence)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> tone (1, (int) rate);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    EXPECT_NEAR (SignalMeasures::frequency (tone, 0, rate), 440.0, 0.01);

    // Two gaps, of 0.171 s and of a 512-sample cycle.
    tone.clear (0, 12000, 8208);
    tone.clear (0, 36000, 512);
    EXPECT_NEAR (SignalMeasures::frequency (tone, 0, rate), 440.0, 0.5);
}

TEST (SignalMeasures, ASteadyTonesFrequencyIsItsOwnAcrossSplicesOfARecording)
{
    // As JACK's capture records a tone when JACK skips it for a cycle now and
    // then: the samples of those cycles are missing, and the recording goes
    // on where the tone is then. Each splice leaves a period of the wrong
    // length, at most twice the others.
    constexpr double rate = 48000.0;
    constexpr int cycle = 512;
    juce::AudioBuffer<float> spliced (1, (int) (0.6 * rate));
    int played = 0;

    for (int i = 0; i < spliced.getNumSamples(); ++i, ++played)
    {
        if (i == 5000 || i == 11000 || i == 17000 || i == 23000)
            played += cycle;

        spliced.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * played / rate));
    }

    EXPECT_NEAR (SignalMeasures::frequency (spliced, 0, rate), 440.0, 0.01);
}
