#include "core/processor/XmlGate.h"

#include "core/params/Utf8.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>

// The walk below follows juce::XmlDocument step by step (where it skips blanks, comments and
// processing instructions, how it reads names, attributes, references and closing tags), so it sees
// elements open exactly where the parser does. Where it cannot tell, it counts an element as open:
// that can only refuse more.
//
// Beyond ASCII the parser's blanks and name characters are the process locale's (iswspace,
// iswalnum), and a host or the framework may change that locale between this check and a parse.
// So the walk decides by ASCII alone, and refuses any other character inside a tag, where it could
// be read as part of a name or as a blank: the framework writes only ASCII there.

namespace xmlgate
{
namespace
{
using Text = juce::CharPointer_UTF8;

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
        while (*p == ' ' || (*p >= 9 && *p <= 13))
            ++p;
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
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isBeyondAscii (juce::juce_wchar c)
{
    return c >= 0x80;
}

/** The characters beyond ASCII that some locale's iswspace counts as blanks: Unicode's white
    space, with the ones some platforms add. */
bool mayBeBlankInSomeLocale (juce::juce_wchar c)
{
    return c == 0x85 || c == 0xa0 || c == 0x1680 || c == 0x180e || (c >= 0x2000 && c <= 0x200b) || c == 0x2028 || c == 0x2029
           || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

void skipName (Text& p)
{
    while (isNameChar (*p))
        ++p;
}

/** Moves past one character reference at its '&'; false for any other than those the framework
    writes, since the parser reads the others past quotes, markup and even the end of the text, and
    for a number that is no character (nul, a surrogate, beyond U+10FFFF), which the parser would
    put into the text as ill-formed UTF-8. */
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
    uint64_t code = 0;
    for (;; ++p, ++digits)
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (p.isDigit() ? (int) (*p - '0') : -1);
        if (digit < 0)
            break;
        code = juce::jmin (code * (hex ? 16u : 10u) + (uint64_t) digit, (uint64_t) 0x110000);
    }
    if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
        return false;
    if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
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

/** The distinct element and attribute names met so far. The parser makes each attribute name, and
    the tree made from the element each element name, an entry of the framework's global identifier
    pool, whose every new entry costs more the larger it is and which is swept at most twice a
    minute: a host restoring many states with many names each would slow to a crawl. */
class Names
{
public:
    /** False when the name is one more than kMaxNames. */
    bool add (Text start, Text end)
    {
        std::string name (start.getAddress(), end.getAddress());
        if (names.count (name) > 0)
            return true;
        if (names.size() >= (size_t) kMaxNames)
            return false;
        names.insert (std::move (name));
        return true;
    }

private:
    std::unordered_set<std::string> names;
};

enum class Tag
{
    opens,  // the parser reads children next
    closed, // empty, or cut short by an error: no children
    refused
};

/** Reads a start tag after its '<'. */
Tag readTag (Text& p, Names& names)
{
    auto start = p;
    skipName (p);
    if (p == start)
    {
        skipBlanks (p);
        start = p;
        skipName (p);
        if (isBeyondAscii (*p))
            return Tag::refused;
        // The parser ends the enclosing element here; counting one deeper instead is safe.
        if (p == start)
            return Tag::opens;
    }
    if (isBeyondAscii (*p) || ! names.add (start, p))
        return Tag::refused;
    for (int attributes = 0;; ++attributes)
    {
        skipBlanks (p);
        const auto c = *p;
        if (isBeyondAscii (c))
            return Tag::refused;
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
        const auto name = p;
        skipName (p);
        if (attributes >= kMaxAttributes || ! names.add (name, p))
            return Tag::refused;
        skipBlanks (p);
        if (*p == 0)
            return Tag::opens;
        if (isBeyondAscii (*p))
            return Tag::refused;
        if (p.getAndAdvance() != '=')
            return Tag::closed;
        skipBlanks (p);
        if (isBeyondAscii (*p))
            return Tag::refused;
        if (*p != '"' && *p != '\'')
            return Tag::closed;
        if (! skipQuoted (p))
            return Tag::refused;
    }
}

/** The length of the UTF-8 byte-order mark the bytes start with, or 0. */
size_t byteOrderMarkBytes (const char* bytes, size_t size)
{
    return size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3 : 0;
}

/** Whether all the parser reads when it takes only the root's start tag (PropertiesFile's first
    look) lies within the file's first kSettingsFirstLookBytes: the walk stops where the parser
    does, at the '>' ending that tag or where it gives up. The bytes have passed parsePresetFile. */
bool firstLookFits (const char* bytes, size_t size)
{
    const auto mark = byteOrderMarkBytes (bytes, size);
    const auto text = juce::String::fromUTF8 (bytes + mark, (int) (size - mark));
    auto p = text.getCharPointer();
    skipBlanks (p);
    Names names;
    if (*p == '<')
        readTag (++p, names);
    return mark + (size_t) (p.getAddress() - text.toRawUTF8()) <= kSettingsFirstLookBytes;
}

/** Whether the parser, given the text as a whole document, may read an element or a DOCTYPE from
    it in some locale. It first skips what skipBlanks skips and what the locale counts as blanks, and
    gives up without reading on a comment or processing instruction left open there or on anything
    but '<' after it. */
bool parserReadsMarkup (const juce::String& text)
{
    auto p = text.getCharPointer();
    for (skipBlanks (p); mayBeBlankInSomeLocale (*p); skipBlanks (p))
        ++p;
    return *p == '<';
}

/** Whether the text holds the marker, ignoring the case of ASCII letters alone: a locale's case
    mapping may turn other letters into them (U+0131 is 'I' in upper case). */
bool containsIgnoringAsciiCase (const char* text, const char* marker)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    for (; *text != 0; ++text)
    {
        size_t n = 0;
        while (marker[n] != 0 && lower (text[n]) == lower (marker[n]))
            ++n;
        if (marker[n] == 0)
            return true;
    }
    return false;
}
} // namespace

bool admits (const juce::String& text)
{
    // Counted in bytes: juce::String counts a text with a cut character only up to that character.
    // Only well-formed UTF-8: the parser steps over a cut character by the count its first byte
    // announces, past the end of the text, and a surrogate or a code point beyond U+10FFFF would
    // reach a sound's name as ill-formed text.
    const auto bytes = std::strlen (text.toRawUTF8());
    if (bytes > kMaxTextBytes || ! isValidUtf8 (text.toRawUTF8(), bytes))
        return false;
    if (containsIgnoringAsciiCase (text.toRawUTF8(), "<!DOCTYPE") || containsIgnoringAsciiCase (text.toRawUTF8(), "<!ENTITY"))
        return false;

    int depth = 0;
    Names names;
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
            switch (readTag (++p, names))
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
    const auto mark = byteOrderMarkBytes (bytes, size);
    bytes += mark;
    size -= mark;
    if (size > kMaxTextBytes)
        return {};
    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    return admits (text) ? juce::parseXML (text) : nullptr;
}

bool readFile (const juce::File& file, juce::MemoryBlock& data)
{
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error) || file.getSize() > (juce::int64) kMaxFileBytes)
        return false;

    juce::FileInputStream in (file);
    // The file may have grown since its size was read.
    return in.openedOk() && in.readIntoMemoryBlock (data, (juce::int64) kMaxFileBytes + 1) <= kMaxFileBytes;
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::MemoryBlock data;
    return readFile (file, data) ? parsePresetFile (data.getData(), data.getSize()) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseSettingsFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! readFile (file, data))
        return {};
    auto root = parsePresetFile (data.getData(), data.getSize());
    if (root == nullptr || ! firstLookFits (static_cast<const char*> (data.getData()), data.getSize()))
        return {};

    // Every VALUE is checked, also under a root of another name or without a name, which the
    // loader skips: that only refuses more.
    for (const auto* entry : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto* child = entry->getFirstChildElement();
        const auto value = child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : entry->getStringAttribute ("val");
        if (parserReadsMarkup (value) && ! admits (value))
            return {};
    }
    return root;
}

} // namespace xmlgate
