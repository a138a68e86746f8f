// How the live-audio tests time a tone they captured from JACK: on a loaded
// machine JACK skips the capture for some cycles now and then, and the
// recording is spliced there, shorter than the time played.

#include "JackCapture.h"

#include <gtest/gtest.h>

#include <vector>

TEST (JackCapture, ATonesLengthAllowsForTheSplicesInsideItOrAtItsEndsAndNoOthers)
{
    constexpr double rate = 48000.0;
    constexpr int cycle = 512;
    const juce::Range<int> tone (96000, 96000 + (int) (0.9057 * rate));   // a 1 s tone recorded shorter

    struct Case
    {
        const char* what;
        int at;   // where the recording is spliced, relative to the tone's first sounding sample
        int frames;
        double recordedSeconds;
        bool lasts;
    };

    const Case cases[] = {
        { "recorded whole, no splice", 0, 0, 1.0, true },
        { "recorded longer than played", 0, 0, 1.06, false },
        { "a splice of 9 cycles in its middle", 20000, 9 * cycle, 0.9057, true },
        { "the tone began while the capture was skipped", 0, 9 * cycle, 0.9057, true },
        { "the tone began while the capture was skipped, and rose above the threshold a sample later", -1, 9 * cycle, 0.9057, true },
        { "the tone ended while the capture was skipped", (int) (0.9057 * rate) + 1, 9 * cycle, 0.9057, true },
        { "the splice is half a second before the tone", -24000, 9 * cycle, 0.9057, false },
        { "the splice is half a second after the tone", (int) (1.4 * rate), 9 * cycle, 0.9057, false },
        { "a splice cannot make a tone longer than played", 20000, 9 * cycle, 1.06, false },
    };

    for (const auto& c : cases)
    {
        const juce::Range<int> stretch (tone.getStart(), tone.getStart() + (int) (c.recordedSeconds * rate));
        const std::vector<JackCapture::Splice> splices { { 1000, 3 * cycle }, { tone.getStart() + c.at, c.frames } };

        EXPECT_EQ ((bool) JackCapture::lastsAbout (stretch, 1.0, 0.03, rate, splices.data(), (int) splices.size()), c.lasts)
            << c.what;
    }
}
