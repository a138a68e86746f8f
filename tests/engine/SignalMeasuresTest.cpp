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
