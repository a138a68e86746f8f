#pragma once

#include <juce_core/juce_core.h>

/**
    Reading the numbers and the state text of a plug-in graph file. The file
    may come from anyone, so every value is read into a wide integer first and
    checked against the range its use allows before anything is sized or
    indexed from it.
*/
namespace GraphFileValues
{
/** The largest node id a file may name. Ids beyond it would bring the graph's
    next fresh id close to wrapping around. */
constexpr juce::int64 maxNodeId = 0xffffff;

/** The most buses per direction a file may describe for one plug-in. */
constexpr juce::int64 maxBusesPerDirection = 64;

/** The most plug-in nodes one graph file may hold. */
constexpr int maxNodes = 256;

/** The leading integer of the text, read leniently (optional blanks, an optional
    sign, the leading digits; 0 without any), saturating far beyond any range
    the file format uses instead of overflowing. */
juce::int64 readInteger (const juce::String& text);

/** The attribute as such an integer; 0 when missing. */
juce::int64 readInteger (const juce::XmlElement& element, juce::StringRef attribute);

/** What decoding a state text gave. */
enum class StateText
{
    decoded,      ///< the bytes are in the block
    unreadable,   ///< no byte count: an empty block
    lying         ///< the byte count is more than the text can hold, or absurd
};

/** Decodes the framework's memory-block text ("<count>.<characters>"),
    refusing a count that its characters cannot carry. */
StateText decodeState (const juce::String& text, juce::MemoryBlock& result);
} // namespace GraphFileValues
