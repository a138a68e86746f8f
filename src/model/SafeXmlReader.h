#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

/**
    Reads the XML files the user opens (projects, automata settings) without
    letting their content steer the reader.

    The framework's parser follows a document type declaration to other files
    and expands entities without bound, and it descends one level of its own
    call stack per level of nesting, so a hand-made file could pull in other
    files or exhaust the stack. Our formats never use a declaration and nest
    only a few levels, so this reader refuses files that are too large, carry a
    document type declaration, or nest deeper than maxDepth (found out as soon
    as that depth is reached), before parsing them from text (with no way to
    reach other files). It opens regular files only: a device or a pipe chosen
    by mistake is refused rather than read without end.
*/
class SafeXmlReader
{
public:
    static constexpr juce::int64 maxFileSize = 256 * 1024 * 1024;
    static constexpr int maxDepth = 200;

    /** The document element of the file, or null with a message in error. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file, juce::String& error);

    /** The document element of the text, or null with a message in error. */
    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String& error);

    /** How deeply the elements of the text nest; -1 when the text carries a
        document type declaration. Comments, character data sections,
        processing instructions and quoted attribute values are skipped. The
        measure stops as soon as the depth passes stopBeyond, whatever follows,
        and returns the depth reached then. */
    static int measureDepth (const juce::String& text, int stopBeyond = std::numeric_limits<int>::max());
};
