/*
 * Turns text from a graph file into integers and bytes, with limits applied before memory is
 * sized. Both integer readers share one lenient parser, whose clamp keeps later arithmetic in
 * range. decodeState takes its byte count from that parser, compares it with the bits the text
 * carries, and only then allocates and fills the block.
 */
#include "trackgraph/GraphFileValues.h"

namespace GraphFileValues
{
namespace
{
// At 2^52 there is still room in 64 bits for the next value * 10 + 9, and for count * 8 in
// decodeState.
constexpr juce::int64 saturation = (juce::int64) 1 << 52;

/** Index of the state alphabet's character, or -1. */
int stateCharacterValue (juce::juce_wchar c)
{
    static const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    return alphabet.indexOfChar (c);
}
} // namespace

juce::int64 readInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin (saturation, value * 10 + (juce::int64) (*p - '0'));

    return negative ? -value : value;
}

juce::int64 readInteger (const juce::XmlElement& element, juce::StringRef attribute)
{
    return readInteger (element.getStringAttribute (attribute));
}

StateText decodeState (const juce::String& text, juce::MemoryBlock& result)
{
    result.reset();
    const int dot = text.indexOfChar ('.');

    if (dot < 0)
        return StateText::unreadable;

    const auto countText = text.substring (0, dot).trim();

    // "-5." has a count, though an impossible one, so it is lying; "abc." has none and is
    // unreadable.
    if (countText.isEmpty() || ! countText.containsOnly ("0123456789"))
        return countText.startsWithChar ('-') ? StateText::lying : StateText::unreadable;

    const auto count = readInteger (countText);

    // Each character carries six bits; blanks and line breaks in the text carry none.
    juce::int64 bitsAvailable = 0;

    for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty(); ++p)
        if (stateCharacterValue (*p) >= 0)
            bitsAvailable += 6;

    if (count * 8 > bitsAvailable || count > std::numeric_limits<int>::max())
        return StateText::lying;

    result.setSize ((size_t) count, true);
    size_t bit = 0;
    const size_t totalBits = (size_t) count * 8;

    for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty() && bit < totalBits; ++p)
    {
        const int value = stateCharacterValue (*p);

        if (value < 0)
            continue;

        // For "2.ABC" the count needs 16 of the 18 bits present, so the characters give 6, 6 and 4
        // bits, the last masked with 15.
        const size_t bitsHere = juce::jmin ((size_t) 6, totalBits - bit);
        result.setBitRange (bit, bitsHere, value & ((1 << bitsHere) - 1));
        bit += 6;
    }

    return StateText::decoded;
}
} // namespace GraphFileValues
