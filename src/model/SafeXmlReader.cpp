#include "model/SafeXmlReader.h"
#include "model/RegularFileInputStream.h"

#include <cstring>

namespace
{
bool startsWith (const char* text, const char* prefix, bool ignoreCase = false)
{
    const size_t length = std::strlen (prefix);
    return ignoreCase ? strncasecmp (text, prefix, length) == 0 : std::strncmp (text, prefix, length) == 0;
}

/** The position just after the first occurrence of terminator, or the end of the text. */
const char* skipPast (const char* text, const char* terminator)
{
    const char* found = std::strstr (text, terminator);
    return found != nullptr ? found + std::strlen (terminator) : text + std::strlen (text);
}

/** The framework parser's message in the interface's language. Its fixed
    messages are keys of the translation table as they stand; the two that end
    with a name or a character taken from the file are translated up to it. */
juce::String translateParserMessage (const juce::String& message)
{
    for (const char* lead : { "expected '=' after attribute '", "illegal character found in " })
        if (message.startsWith (lead))
            return juce::translate (juce::String (lead)) + message.substring ((int) std::strlen (lead));

    return juce::translate (message);
}
} // namespace

int SafeXmlReader::measureDepth (const juce::String& text, int stopBeyond)
{
    const char* p = text.toRawUTF8();
    int depth = 0, deepest = 0;

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
            p = skipPast (p + 4, "-->");
        else if (startsWith (p, "<![CDATA["))
            p = skipPast (p + 9, "]]>");
        else if (startsWith (p, "<!DOCTYPE", true))
            return -1;
        else if (startsWith (p, "<?"))
            p = skipPast (p + 2, "?>");
        else if (startsWith (p, "<!"))
            p = skipPast (p + 2, ">");
        else if (startsWith (p, "</"))
        {
            --depth;
            p = skipPast (p + 2, ">");
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            char quote = 0;
            char previous = 0;
            ++p;

            while (*p != 0 && (quote != 0 || *p != '>'))
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                {
                    quote = *p;
                }

                previous = *p++;
            }

            if (*p == '>')
                ++p;

            // An empty element sits one level below the open ones as well.
            deepest = std::max (deepest, depth + 1);

            if (deepest > stopBeyond)
                return deepest;

            if (previous != '/')
                ++depth;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseText (const juce::String& text, juce::String& error)
{
    const int depth = measureDepth (text, maxDepth);

    if (depth < 0)
    {
        error = TRANS ("The file carries a document type declaration, which this program does not read.");
        return {};
    }

    if (depth > maxDepth)
    {
        error = TRANS ("The file's elements are nested too deeply.");
        return {};
    }

    // Parsed from text, the document has no way to reach other files.
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();

    if (element == nullptr)
    {
        const auto parserMessage = document.getLastParseError();

        if (parserMessage.isEmpty())
            error = TRANS ("The file holds no XML element.");
        else
            error = TRANS ("The file is not well-formed XML: XMLERR.").replace ("XMLERR", translateParserMessage (parserMessage));
    }

    return element;
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = TRANS ("The file does not exist.");
        return {};
    }

    auto stream = RegularFileInputStream::open (file);

    if (stream == nullptr)
    {
        error = TRANS ("The file cannot be read.");
        return {};
    }

    if (stream->getTotalLength() > maxFileSize)
    {
        error = TRANS ("The file is too large.");
        return {};
    }

    // Decodes a byte-order mark the way the framework's own file reading does.
    const auto text = stream->readEntireStreamAsString();

    if (! text.containsNonWhitespaceChars())
    {
        error = TRANS ("The file is empty.");
        return {};
    }

    return parseText (text, error);
}
