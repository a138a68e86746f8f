// Telling one run of a program from another: by the boot, the process id
// and the start time, read from /proc.

#include "trackgraph/ProcessIdentity.h"

#include <gtest/gtest.h>

TEST (ProcessIdentity, ReadsTheStartTimeOfALiveProcessFromItsStatLine)
{
    // Fields after the name: state, then 18 more, then the start time (the 22nd field).
    const auto line = [] (const juce::String& name, const juce::String& state)
    {
        // Counted from the bracket that ends the name, the state is the first field and the start
        // time, 987654, the twentieth.
        return "4321 (" + name + ") " + state + " 1 4321 4321 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 987654 1234567 200\n";
    };

    // A name may itself hold brackets and blanks, so only the last closing bracket ends it.
    // Counting from the first one in "(a) S 1 2 (b)" would shift the fields by four and read 20 as
    // the start time.
    const struct
    {
        const char* what;
        juce::String text;
        // Empty where the text shows no live process: an ended one, or a line that is cut short or
        // malformed.
        std::optional<juce::int64> start;
    } cases[] = {
        { "running", line ("quilltone", "R"), 987654 },
        { "sleeping", line ("quilltone", "S"), 987654 },
        { "a name with blanks and brackets", line ("a) S 1 2 (b", "S"), 987654 },
        { "a name with a line break", line ("x\ny", "S"), 987654 },
        { "ended, not yet reaped", line ("quilltone", "Z"), std::nullopt },
        { "dead", line ("quilltone", "X"), std::nullopt },
        { "cut short", "4321 (quilltone) S 1 4321", std::nullopt },
        { "no name", "4321 quilltone S 1 4321 4321 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 987654", std::nullopt },
        { "a start that is no number", line ("quilltone", "S").replace ("987654", "98x654"), std::nullopt },
        { "empty", "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProcessIdentity::startTimeOfLiveProcess (c.text), c.start) << c.what;
}

TEST (ProcessIdentity, NamesThisRunAndNoOtherUnderItsProcessId)
{
    const auto self = ProcessIdentity::self();
    EXPECT_TRUE (self.isRunning());
    EXPECT_GT (self.startTime, 0);
    EXPECT_TRUE (self.boot.isNotEmpty());
    EXPECT_EQ (ProcessIdentity::fromText (self.toText()), self);

    // Each copy differs from this run in one part alone, so each of the three must count; a
    // process id by itself could have been reused.
    auto startedBefore = self;
    startedBefore.startTime -= 1;
    auto otherBoot = self;
    // Differs from the real boot text even if that happens to be "1".
    otherBoot.boot = self.boot == "1" ? "2" : "1";
    auto noProcess = self;
    noProcess.pid = 0x3fffffff;   // above any process id the kernel hands out

    EXPECT_FALSE (startedBefore.isRunning());
    EXPECT_FALSE (otherBoot.isRunning());
    EXPECT_FALSE (noProcess.isRunning());
}

TEST (ProcessIdentity, ReadsBackOnlyTheTextItWrites)
{
    // The text runs process id, start time, boot, while the struct starts with the boot.
    EXPECT_EQ (ProcessIdentity::fromText ("12-345-0a1b"), (ProcessIdentity { "0a1b", 12, 345 }));

    // Among the refused: a missing, empty or extra part, a letter within a number, process id 0, a
    // boot in capitals and a number too large for 64 bits.
    for (auto* text : { "", "12-345", "12-345-0a1b-9", "x-345-0a1b", "12-3x5-0a1b", "12-345-0A1B", "12-345-",
                        "0-345-0a1b", "12-345-0a1b_temp1f2e", "99999999999999999999-1-0a" })
        EXPECT_FALSE (ProcessIdentity::fromText (text).has_value()) << text;
}
