#include "core/processor/XmlGate.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

// The walk below follows juce::XmlDocument step by step (where it skips blanks, comments and
// processing instructions, how it reads names, attributes, references and closing tags), using the
// same character functions, so it sees elements open exactly where the parser does. Where it cannot
// tell, it counts an element as open: that can only refuse more.

namespace xmlgate
{
namespace
{
using Text = juce::CharPointer_UTF8;

/** Every lead byte followed by as many continuation bytes as it announces. Stepping over a cut
    multi-byte character takes the announced count on trust, which can carry the parser, and the
    walk below, past the end of the text; juce::CharPointer_UTF8::isValidString lets that through. */
bool isWholeUtf8 (const char* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = (uint8_t) text[i++];
        const int continuations = lead < 0x80 ? 0 : lead < 0xc2 ? -1 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf5 ? 3 : -1;
        if (continuations < 0)
            return false;
        for (int k = 0; k < continuations; ++k, ++i)
            if (i >= size || ((uint8_t) text[i] & 0xc0) != 0x80)
                return false;
    }
    return true;
}

bool startsWith (Text p, const char* ascii)
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
}

/** From the start of a construct, moves past its opening and then past the marker that ends it,
    or to the end of the text. */
void skipPast (Text& p, int openingLength, const char* marker)
{
    p += openingLength;
    const int at = p.indexOf (juce::CharPointer_ASCII (marker));
    if (at < 0)
        p = p.findTerminatingNull();
    else
        p += at + (int) std::strlen (marker);
}

/** Blanks, comments and processing instructions, which the parser skips wherever it skips blanks.
    Returns whether there was a processing instruction. */
bool skipBlanks (Text& p)
{
    for (bool instruction = false;;)
    {
        p.incrementToEndOfWhitespace();
        if (startsWith (p, "<!--"))
        {
            skipPast (p, 4, "-->");
        }
        else if (startsWith (p, "<?"))
        {
            skipPast (p, 2, "?>");
            instruction = true;
        }
        else
        {
            return instruction;
        }
    }
}

bool isNameChar (juce::juce_wchar c)
{
    if (c < 128)
        return juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '_' || c == '-' || c == ':' || c == '.';
    return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
}

void skipName (Text& p)
{
    while (isNameChar (*p))
        ++p;
}

/** Moves past one character reference at its '&'; false for any other than those the framework
    writes, since the parser reads the others past quotes, markup and even the end of the text. */
bool skipReference (Text& p)
{
    ++p;
    for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWith (p, named))
        {
            p += (int) std::strlen (named);
            return true;
        }
    if (*p != '#')
        return false;
    const bool hex = *++p == 'x';
    if (hex)
        ++p;
    int digits = 0;
    for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : p.isDigit(); ++p)
        ++digits;
    if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
        return false;
    ++p;
    return true;
}

/** Moves past a quoted attribute value at its opening quote. */
bool skipQuoted (Text& p)
{
    const auto quote = p.getAndAdvance();
    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return true;
        if (c == quote)
        {
            ++p;
            return true;
        }
        if (c == '&')
        {
            if (! skipReference (p))
                return false;
        }
        else
        {
            ++p;
        }
    }
}

enum class Tag
{
    opens,  // the parser reads children next
    closed, // empty, or cut short by an error: no children
    refused
};

/** Reads a start tag after its '<'. */
Tag readTag (Text& p)
{
    const auto start = p;
    skipName (p);
    if (p == start)
    {
        skipBlanks (p);
        const auto afterBlanks = p;
        skipName (p);
        // The parser ends the enclosing element here; counting one deeper instead is safe.
        if (p == afterBlanks)
            return Tag::opens;
    }
    for (;;)
    {
        skipBlanks (p);
        const auto c = *p;
        if (c == '/' && p[1] == '>')
        {
            p += 2;
            return Tag::closed;
        }
        if (c == '>')
        {
            ++p;
            return Tag::opens;
        }
        if (! isNameChar (c))
            return c == 0 ? Tag::opens : Tag::closed;
        skipName (p);
        skipBlanks (p);
        if (*p == 0)
            return Tag::opens;
        if (p.getAndAdvance() != '=')
            return Tag::closed;
        skipBlanks (p);
        if (*p != '"' && *p != '\'')
            return Tag::closed;
        if (! skipQuoted (p))
            return Tag::refused;
    }
}
} // namespace

bool admits (const juce::String& text)
{
    // Counted in bytes: juce::String counts a text with a cut character only up to that character.
    const auto bytes = std::strlen (text.toRawUTF8());
    if (bytes > kMaxTextBytes || ! isWholeUtf8 (text.toRawUTF8(), bytes))
        return false;
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    int depth = 0;
    for (auto p = text.getCharPointer();;)
    {
        // Inside an element the parser steps back over a processing instruction to read the text
        // after it as text, and steps forward over it again, for ever.
        if (skipBlanks (p) && depth > 0)
            return false;
        if (p.isEmpty())
            return true;
        if (*p != '<')
        {
            while (*p != 0 && *p != '<')
                if (*p != '&')
                    ++p;
                else if (! skipReference (p))
                    return false;
        }
        else if (p[1] == '/')
        {
            skipPast (p, 0, ">");
            depth = juce::jmax (0, depth - 1);
        }
        else if (startsWith (p, "<![CDATA["))
        {
            skipPast (p, 9, "]]>");
        }
        else
        {
            if (depth >= kMaxDepth)
                return false;
            switch (readTag (++p))
            {
                case Tag::opens: ++depth; break;
                case Tag::closed: break;
                case Tag::refused: return false;
            }
        }
    }
}

std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size <= 8 || std::memcmp (bytes, "VC2!", 4) != 0)
        return {};
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};
    const auto textBytes = juce::jmin (size - 8, (size_t) length);
    if (textBytes > kMaxTextBytes)
        return {};
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) textBytes);
    return admits (text) ? juce::parseXML (text) : nullptr;
}

std::unique_ptr<juce::XmlElement> parsePresetFile (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size > kMaxFileBytes)
        return {};
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }
    if (size > kMaxTextBytes)
        return {};
    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    return admits (text) ? juce::parseXML (text) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error) || file.getSize() > (juce::int64) kMaxFileBytes)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    // The file may have grown since its size was read.
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, (juce::int64) kMaxFileBytes + 1) > kMaxFileBytes)
        return {};
    return parsePresetFile (data.getData(), data.getSize());
}

} // namespace xmlgate
