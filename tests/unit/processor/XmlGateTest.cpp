#include "core/processor/XmlGate.h"
#include "core/processor/VelkorProcessor.h"
#include "tests/unit/ScopedLocale.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

juce::String nested (int levels, const juce::String& innermost = {})
{
    return juce::String::repeatedString ("<x>", levels) + innermost + juce::String::repeatedString ("</x>", levels);
}

/** A state as this instrument saves it for a host; worst, with every name as long as a state may
    bring it and made of the character whose escape is longest. */
juce::MemoryBlock savedState (bool worst = false)
{
    VelkorProcessor processor;
    processor.loadFactoryPreset (150);
    if (worst)
    {
        const auto longest = juce::String::repeatedString ("\"", VelkorProcessor::kMaxNameLength);
        const juce::String macros[8] = { longest, longest, longest, longest, longest, longest, longest, longest };
        processor.setPresetNames (longest, macros);
    }
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

/** The text of a state as this instrument writes it (savedState). */
juce::String writtenState (bool worst = false)
{
    const auto data = savedState (worst);
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize())->toString();
}

/** Attributes named prefix + first, prefix + (first + 1), ... with empty values. */
juce::String attributes (int first, int count, const char* prefix = "a")
{
    juce::String text;
    for (int i = first; i < first + count; ++i)
        text << " " << prefix << i << "=\"\"";
    return text;
}

/** The names the parser made of an element and its descendants, and the most attributes one of
    them has. */
struct NamesParsed
{
    std::set<juce::String> names;
    int mostAttributes = 0;

    explicit NamesParsed (const juce::XmlElement& root) { add (root); }

private:
    void add (const juce::XmlElement& e)
    {
        if (e.isTextElement())
            return;
        names.insert (e.getTagName());
        mostAttributes = juce::jmax (mostAttributes, e.getNumAttributes());
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.insert (e.getAttributeName (i));
        for (auto* child : e.getChildIterator())
            add (*child);
    }
};

/** A settings file as the framework's PropertiesFile writes it, holding the values, each stored as
    the framework stores it (an XML value as its element). */
juce::String writtenSettings (const juce::StringPairArray& values)
{
    const juce::TemporaryFile written (".settings");
    juce::PropertiesFile properties (written.getFile(), {});
    for (const auto& key : values.getAllKeys())
        properties.setValue (key, values[key]);
    properties.save();
    return written.getFile().loadFileAsString();
}

/** A settings file as the framework writes it but for the root's start tag, which an attribute
    stretches so that its value's last character, `last`, starts at byte `at`. */
juce::String stretchedStartTag (size_t at, const char* last)
{
    const juce::String head ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES pad=\"");
    return head + juce::String::repeatedString ("x", (int) (at - head.getNumBytesAsUTF8())) + juce::String::fromUTF8 (last)
           + "\">\n  <VALUE name=\"windowX\" val=\"409\"/>\n</PROPERTIES>\n";
}

/** The text written as a settings file, read back through the gate. */
std::unique_ptr<juce::XmlElement> parseAsSettings (const juce::TemporaryFile& settings, const juce::String& text)
{
    settings.getFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return xmlgate::parseSettingsFile (settings.getFile());
}

} // namespace

// Each refused text is one the framework's parser would parse with the elements nested deeper
// than the gate allows, or one it must never see; each admitted text is as deep as allowed.
TEST (XmlGateTest, CountsDepthWhereTheParserDoes)
{
    const std::pair<const char*, juce::String> admitted[] = {
        { "eight levels", nested (8) },
        { "eight levels, the last one empty", nested (7, "<y/>") },
        { "siblings never add up", "<r>" + juce::String::repeatedString (nested (7), 50) + "</r>" },
        { "markup inside comments, CDATA and processing instructions before the root",
          "<?xml version=\"1.0\"?><!-- <x><x><x> --><?pi <x><x><x>?>" + nested (7, "<!-- <x><x> --><![CDATA[<x><x><x><x>]]>") + "<!-- <x> -->" },
        { "markup inside quoted values", nested (7, "<y a=\"<x>/><x>\" b='\"<x><x>' c = \"&lt;&#60;&#x3c;&amp;&quot;&apos;&gt;\"/>") },
        { "a comment between attributes", nested (7, "<y <!-- > --> a=\"1\" <?pi > ?>/>") },
        { "a closing tag ends one level", nested (8) + nested (8) },
        { "whole multi-byte characters", nested (7, juce::String::fromUTF8 ("<y a=\"\xc3\xa5\xe2\x86\x92\xf0\x9f\x8e\xb9\"/>")).replace ("<x>", juce::String::fromUTF8 ("<x>\xc3\xa4")) },
    };
    const std::pair<const char*, juce::String> refused[] = {
        { "nine levels", nested (9) },
        { "nine levels, the last one empty", nested (8, "<y/>") },
        { "a blank before the name", nested (8, "< y/>") },
        { "'/>' inside a processing instruction in the tag", juce::String::repeatedString ("<x <?/>?>>", 9) },
        { "'/>' inside a comment in the tag", juce::String::repeatedString ("<x <!--/>-->>", 9) },
        { "'/>' inside a quoted value", juce::String::repeatedString ("<x a=\"/>\">", 9) },
        { "'/>' in text", juce::String::repeatedString ("<x>/>", 9) },
        { "a stray '<' eats no closing tag", "<r><x>" + juce::String::repeatedString ("<x a</x><x>", 8) },
        { "a reference that would swallow a comment's start", "<r>&#1<!--" + nested (20) + "-->" },
        { "a named reference that would swallow markup", "<r a=\"&bogus\">" + nested (9) + ";\"/>" },
        { "an unknown named reference", "<r>&bogus;</r>" },
        { "a cut hexadecimal reference at the end", "<r a=\"&#x" },
        { "a hexadecimal reference of nine digits", "<r a=\"&#x000000041;\"/>" },
        { "a processing instruction inside an element", "<r><?pi?>text</r>" },
        { "a DOCTYPE", "<!DOCTYPE r><r/>" },
        { "a doctype in lower case", "<!doctype r><r/>" },
        { "an entity declaration anywhere", "<r><!-- <!ENTITY a \"b\"> --></r>" },
        { "a character cut before the end", juce::String::fromUTF8 ("<r a=\"\xc3") },
        { "a character cut by a quote", juce::String::fromUTF8 ("<r a=\"\xe2\x86\">") + nested (9) },
    };

    for (const auto& [what, text] : admitted)
        EXPECT_TRUE (xmlgate::admits (text)) << what;
    for (const auto& [what, text] : refused)
        EXPECT_FALSE (xmlgate::admits (text)) << what;
}

// Whatever the gate lets through, the parser reads with its elements no deeper than the gate's
// limit: the two walk the text alike.
TEST (XmlGateTest, WhatItAdmitsParsesNoDeeperThanItsLimit)
{
    std::function<int (const juce::XmlElement&)> depthOf = [&depthOf] (const juce::XmlElement& e) {
        int deepest = 0;
        for (auto* child : e.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, depthOf (*child));
        return deepest + 1;
    };
    const char* pieces[] = { "<x>", "</x>", "<x/>", "<x ", " a=\"", "\"", "'", "/>", ">", "<", "<!--", "-->", "<?", "?>",
                             "<![CDATA[", "]]>", "&amp;", "&#1;", "&#x41;", "&", "t", " ", "=", "</", "<y a='1'>" };
    juce::Random random (20240613);
    int admittedAndParsed = 0;
    for (int n = 0; n < 20000; ++n)
    {
        juce::String text;
        for (int k = 5 + random.nextInt (120); --k >= 0;)
            text += pieces[random.nextInt ((int) std::size (pieces))];
        if (! xmlgate::admits (text))
            continue;
        if (const auto xml = juce::parseXML (text))
        {
            ++admittedAndParsed;
            ASSERT_LE (depthOf (*xml), xmlgate::kMaxDepth) << text;
        }
    }
    EXPECT_GT (admittedAndParsed, 100);
}

TEST (XmlGateTest, AWrittenStateIsAdmittedFarBelowTheLimits)
{
    const auto worst = writtenState (true);
    EXPECT_TRUE (xmlgate::admits (worst));
    EXPECT_LT (worst.getNumBytesAsUTF8() * 10, xmlgate::kMaxTextBytes);

    const auto state = writtenState();
    EXPECT_TRUE (xmlgate::admits (state));

    const NamesParsed parsed (*juce::parseXML (worst));
    EXPECT_LE (parsed.mostAttributes * 4, xmlgate::kMaxAttributes);
    EXPECT_LE ((int) parsed.names.size() * 8, xmlgate::kMaxNames);

    const auto comment = [] (size_t bytes) { return "<!--" + juce::String::repeatedString (" ", (int) bytes - 7) + "-->"; };
    const auto room = xmlgate::kMaxTextBytes - state.getNumBytesAsUTF8();
    EXPECT_TRUE (xmlgate::admits (state + comment (room)));
    EXPECT_FALSE (xmlgate::admits (state + comment (room + 1)));
}

// Bytes or references that are no character would reach a sound's name as ill-formed UTF-8.
TEST (XmlGateTest, AdmitsCharactersOnly)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool admitted;
    };
    const Case cases[] = {
        { "the last character before the surrogates", "\xed\x9f\xbf", true },
        { "a surrogate", "\xed\xa0\x80", false },
        { "the last surrogate", "\xed\xbf\xbf", false },
        { "the first character after the surrogates", "\xee\x80\x80", true },
        { "the last character", "\xf4\x8f\xbf\xbf", true },
        { "beyond the last character", "\xf4\x90\x80\x80", false },
        { "an overlong form", "\xe0\x80\xaf", false },
        { "a reference to the last character before the surrogates", "&#xD7FF;", true },
        { "a reference to a surrogate", "&#xD800;", false },
        { "a reference to the last surrogate", "&#xdfff;", false },
        { "a decimal reference to a surrogate", "&#55296;", false },
        { "a reference to the first character after the surrogates", "&#xE000;", true },
        { "a reference to the last character", "&#x10FFFF;", true },
        { "a decimal reference to the last character", "&#1114111;", true },
        { "a reference beyond the last character", "&#x110000;", false },
        { "a decimal reference beyond the last character", "&#1114112;", false },
        { "the largest eight-digit reference", "&#xFFFFFFFF;", false },
        { "a twelve-digit decimal reference", "&#999999999999;", false },
        { "a twelve-digit decimal reference that wraps round to 'A' in 32 bits", "&#004294967361;", false },
        { "a reference to nul", "&#0;", false },
        { "a hexadecimal reference to nul", "&#x00;", false },
        { "a reference with leading zeros", "&#x0000041;", true },
        { "a control character, as the framework writes it", "&#1;", true },
    };
    for (const auto& c : cases)
    {
        const juce::String inner (juce::CharPointer_UTF8 (c.text));
        EXPECT_EQ (xmlgate::admits ("<r a=\"" + inner + "\"/>"), c.admitted) << "in a value: " << c.what;
        EXPECT_EQ (xmlgate::admits ("<r>" + inner + "</r>"), c.admitted) << "in text: " << c.what;
    }
}

// Every attribute name, and every element name once the tree is made, enters the framework's
// global identifier pool: a text may bring only a few, however it spreads them.
TEST (XmlGateTest, BoundsAttributesPerElementAndDistinctNames)
{
    using xmlgate::kMaxAttributes;
    using xmlgate::kMaxNames;
    const auto children = [] (int names, int perChild, const char* prefix = "a") {
        juce::String text;
        for (int first = 0; first < names; first += perChild)
            text << "<c" << attributes (first, juce::jmin (perChild, names - first), prefix) << "/>";
        return text;
    };
    juce::String elementNames;
    for (int i = 0; i < kMaxNames - 1; ++i)
        elementNames << "<e" << i << "/>";

    const std::pair<const char*, juce::String> admitted[] = {
        { "as many attributes as allowed", "<r" + attributes (0, kMaxAttributes) + "/>" },
        { "as many names as allowed, a few to an element", "<r>" + children (kMaxNames - 2, 5) + "</r>" },
        { "as many element names as allowed", "<r>" + elementNames + "</r>" },
        { "any number of attributes of a few names", "<r>" + juce::String::repeatedString ("<c" + attributes (0, 10) + "/>", 2000) + "</r>" },
        { "names in comments, CDATA, text and values",
          "<r>" + juce::String::repeatedString ("<!-- <x" + attributes (0, 10) + "/> -->", 100) + "<![CDATA[<y" + attributes (0, 300) + "/>]]>"
              + "text" + attributes (0, 300) + "<c v=\"<z" + attributes (0, 300).replace ("\"", "'") + "/>\"/></r>" },
    };
    const std::pair<const char*, juce::String> refused[] = {
        { "one attribute too many", "<r" + attributes (0, kMaxAttributes + 1) + "/>" },
        { "one attribute too many, all of one name", "<r" + juce::String::repeatedString (" a=\"\"", kMaxAttributes + 1) + "/>" },
        { "one attribute name too many", "<r>" + children (kMaxNames - 1, 5) + "</r>" },
        { "one element name too many", "<r>" + elementNames + "<e" + juce::String (kMaxNames) + "/></r>" },
        { "one name too many behind a comment in the tag", "<r>" + children (kMaxNames - 2, 5) + "<c <!-- x --> z=\"\"/></r>" },
        { "twenty-five thousand attribute names, under the size cap", "<r" + attributes (0, 25000) + "/>" },
    };
    ASSERT_LT (refused[5].second.getNumBytesAsUTF8(), xmlgate::kMaxTextBytes);
    for (const auto& [what, text] : admitted)
    {
        EXPECT_TRUE (xmlgate::admits (text)) << what;
        if (const auto xml = juce::parseXML (text))
        {
            const NamesParsed parsed (*xml);
            EXPECT_LE ((int) parsed.names.size(), kMaxNames) << what;
            EXPECT_LE (parsed.mostAttributes, kMaxAttributes) << what;
        }
    }
    for (const auto& [what, text] : refused)
        EXPECT_FALSE (xmlgate::admits (text)) << what;
}

// Whatever the gate lets through, the parser reads with no element holding more attributes and no
// more distinct names than the gate allows: the two find names in the same places.
TEST (XmlGateTest, WhatItAdmitsParsesWithinItsNameLimits)
{
    const char* junk[] = { "\"", "'", "/>", ">", "<", "</c>", "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", " ", "=", "t", "&amp;" };
    juce::Random random (20261214);
    int admittedAndParsed = 0;
    size_t mostNames = 0;
    for (int n = 0; n < 3000; ++n)
    {
        juce::String text ("<r>");
        for (int k = 20 + random.nextInt (300); --k >= 0;)
        {
            const auto roll = random.nextInt (100);
            if (roll < 96)
                text << "<c" << attributes (random.nextInt (400), random.nextInt (6)) << (random.nextBool() ? "/>" : "></c>");
            else if (roll < 98)
                text << (random.nextBool() ? " a" : "<e") << random.nextInt (400) << (random.nextBool() ? "=\"" : "");
            else
                text << junk[random.nextInt ((int) std::size (junk))];
        }
        text << "</r>";
        if (! xmlgate::admits (text))
            continue;
        if (const auto xml = juce::parseXML (text))
        {
            ++admittedAndParsed;
            const NamesParsed parsed (*xml);
            ASSERT_LE ((int) parsed.names.size(), xmlgate::kMaxNames) << text;
            ASSERT_LE (parsed.mostAttributes, xmlgate::kMaxAttributes) << text;
            mostNames = std::max (mostNames, parsed.names.size());
        }
    }
    EXPECT_GT (admittedAndParsed, 100);
    EXPECT_GT (mostNames, (size_t) xmlgate::kMaxNames / 2) << "the texts must come near the limit";
}

// The framework parses a settings value as XML once more when it reads the audio set-up and when it
// saves the file: a value it would read markup from must pass the gate, and one it gives up on
// before any element must not cost the user the file. Its first look at the file, for the root's
// name, must find the prolog and the root's start tag whole within the bytes it reads.
TEST (XmlGateTest, SettingsFileValuesPassTheGateWhereTheParserReadsThem)
{
    const auto file = [] (const juce::String& values) { return "<PROPERTIES>" + values + "</PROPERTIES>"; };
    const auto value = [] (const juce::String& val) { return "<VALUE name=\"v\" val=\"" + val + "\"/>"; };
    juce::MemoryBlock savedSound;
    for (int i = 0; i < 300; ++i)
        savedSound.append ("\xfb\xff\x3e\x00\x81", 5);
    constexpr auto firstLook = xmlgate::kSettingsFirstLookBytes;
    juce::StringPairArray shellValues;
    shellValues.set ("windowX", "409");
    shellValues.set ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; more\" audioDeviceRate=\"48000.0\"/>");
    shellValues.set ("filterState", savedState (true).toBase64Encoding());
    const auto shellFile = writtenSettings (shellValues);
    ASSERT_GT (shellFile.getNumBytesAsUTF8(), 3 * firstLook);

    const std::pair<const char*, juce::String> admitted[] = {
        { "plain values as the shell writes them",
          file (value ("409") + value ("") + "<VALUE name=\"filterState\" val=\"" + savedSound.toBase64Encoding() + "\"/>") },
        { "a path with '&' and '<'", file (value ("/home/u/Sounds &amp; Stuff/a&lt;b.vlk")) },
        { "'<' and '&' in text that starts no element", file (value ("1 &lt; 2 &amp; &lt;x&gt;")) },
        { "plain text after what the parser skips", file (value (" &lt;!-- c --&gt;&lt;?x?&gt; Tom &amp; Jerry &lt;a&gt;")) },
        { "an audio set-up as the shell writes it",
          file ("<VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; more\" audioDeviceRate=\"48000.0\"/>\n  </VALUE>") },
        { "a foreign value with children", file ("<VALUE name=\"foreign\"><A b=\"1\"><C>text &amp; more</C></A></VALUE>") },
        { "a child of text only", file ("<VALUE name=\"v\">&lt;A&gt; &lt;?x?&gt;t&lt;/A&gt;</VALUE>") },
        { "a file the shell writes, several times longer than the framework's first look", shellFile },
        { "a start tag ending with the first look", stretchedStartTag (firstLook - 3, "x") },
        { "a character whole within the first look", stretchedStartTag (firstLook - 5, "\xe2\x86\x92") },
    };
    const std::pair<const char*, juce::String> refused[] = {
        { "an audio set-up with a processing instruction followed by text",
          file ("<VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP&gt; &lt;?x?&gt;t&lt;/DEVICESETUP&gt;\"/>") },
        { "a foreign value with a processing instruction followed by text", file (value ("&lt;A&gt; &lt;?x?&gt;t&lt;/A&gt;")) },
        { "a foreign value nested 87,000 deep", file (value (juce::String::repeatedString ("<a>", 87000))) },
        { "markup after what the parser skips", file (value (" &lt;!-- c --&gt;&lt;?p?&gt; &lt;A&gt;&lt;?x?&gt;t&lt;/A&gt;")) },
        { "a hostile value after good ones", file (value ("1") + value ("&lt;A&gt; &lt;?x?&gt;t&lt;/A&gt;")) },
        { "a start tag ending one byte past the first look", stretchedStartTag (firstLook - 2, "x") },
        { "a two-byte character cut by the first look's end", stretchedStartTag (firstLook - 1, "\xc3\xa5") },
        { "a three-byte character cut by the first look's end", stretchedStartTag (firstLook - 1, "\xe2\x86\x92") },
        { "a four-byte character cut by the first look's end", stretchedStartTag (firstLook - 2, "\xf0\x9f\x8e\xb9") },
        { "a byte-order mark counts toward the first look", juce::String::fromUTF8 ("\xef\xbb\xbf") + stretchedStartTag (firstLook - 5, "x") },
        { "a comment before the root reaching past the first look",
          "<!--" + juce::String::repeatedString (" ", (int) firstLook) + "--><PROPERTIES/>" },
    };

    const juce::TemporaryFile settings (".settings");
    for (const auto& [what, text] : admitted)
    {
        const auto xml = parseAsSettings (settings, text);
        EXPECT_TRUE (xml != nullptr && xml->isEquivalentTo (juce::parseXML (text).get(), false)) << what;
    }
    for (const auto& [what, text] : refused)
    {
        EXPECT_TRUE (xmlgate::admits (text)) << "the whole file passes: " << what;
        EXPECT_TRUE (parseAsSettings (settings, text) == nullptr) << what;
    }
}

// A value the gate lets through without checking is one the framework's parser gives up on before
// reading any element, with no error about an element.
TEST (XmlGateTest, SettingsValuesLeftUncheckedAreOnesTheParserReadsNoElementFrom)
{
    const char* pieces[] = { " ", "\n", "<!--", "-->", "<?", "?>", "<?xml", "<!DOCTYPE", "<", ">", "a", "&", "&amp;", "<a", "</a>", "/>" };
    juce::Random random (20251214);
    const juce::TemporaryFile settings (".settings");
    int leftUnchecked = 0;
    for (int n = 0; n < 3000; ++n)
    {
        juce::String text;
        for (int k = 1 + random.nextInt (8); --k >= 0;)
            text += pieces[random.nextInt ((int) std::size (pieces))];
        if (xmlgate::admits (text))
            continue;

        juce::XmlElement file ("PROPERTIES");
        file.createNewChildElement ("VALUE")->setAttribute ("val", text);
        if (parseAsSettings (settings, file.toString()) == nullptr)
            continue;

        ++leftUnchecked;
        juce::XmlDocument parser (text);
        ASSERT_EQ (parser.getDocumentElement(), nullptr) << text;
        const auto error = parser.getLastParseError();
        ASSERT_TRUE (error.isEmpty() || error == "malformed header" || error == "malformed DTD") << text << ": " << error;
    }
    EXPECT_GT (leftUnchecked, 100);
}

// The parser takes a character beyond ASCII for a name's or a blank as the process locale says, and
// the framework, a host or the user's language settings may change that locale after the gate has
// looked: in a settings value, "<A \u00e4x=...>" is a broken tag in the C locale and an element
// with an attribute under sv_SE, where the instruction after it hangs the parser. The gate decides
// alike in every locale: such characters are refused inside tags, kept in values and text.
TEST (XmlGateTest, DecidesAlikeInEveryLocale)
{
    const auto file = [] (const char* val) { return juce::String::fromUTF8 ((std::string ("<PROPERTIES><VALUE name=\"probe\" val=\"") + val + "\"/></PROPERTIES>").c_str()); };
    struct Case
    {
        const char* what;
        juce::String text;
        bool admitted;
        bool settings = false; // the text is a settings file
    };
    const Case cases[] = {
        { "letters beyond ASCII in values and text", juce::String::fromUTF8 ("<r a=\"H\xc3\xb6gtalare\">V\xc3\xa4lkommen \xe2\x86\x92<x b=\"\xc3\xa4\"/></r>"), true },
        { "blanks beyond ASCII in text", juce::String::fromUTF8 ("<r>\xe3\x80\x80<x/>\xc2\xa0\xe3\x80\x80</r>"), true },
        { "a look-alike of a declaration, with a dotless i", juce::String::fromUTF8 ("<r><!-- <!ENT\xc4\xb1TY a \"b\"> --></r>"), true },
        { "a letter beyond ASCII starting an attribute's name", juce::String::fromUTF8 ("<A \xc3\xa4x=\"1\"> <?x?>t</A>"), false },
        { "a letter beyond ASCII within an attribute's name", juce::String::fromUTF8 ("<A x\xc3\xa4=\"1\"/>"), false },
        { "a letter beyond ASCII within an element's name", juce::String::fromUTF8 ("<A\xc3\xa4> <?x?>t</A\xc3\xa4>"), false },
        { "a letter beyond ASCII starting an element's name", juce::String::fromUTF8 ("<r><\xc3\xa4/></r>"), false },
        { "a blank beyond ASCII after '<'", juce::String::fromUTF8 ("<\xe3\x80\x80" "A> <?x?>t</A>"), false },
        { "a blank beyond ASCII before an attribute", juce::String::fromUTF8 ("<A\xe3\x80\x80x=\"1\"> <?x?>t</A>"), false },
        { "a blank beyond ASCII before '='", juce::String::fromUTF8 ("<A x\xe3\x80\x80=\"1\"/>"), false },
        { "a blank beyond ASCII after '='", juce::String::fromUTF8 ("<A x=\xe3\x80\x80\"1\"/>"), false },
        { "the settings file that hung the shell under sv_SE", file ("&lt;A \xc3\xa4x=&quot;1&quot;&gt; &lt;?x?&gt;t&lt;/A&gt;"), false, true },
        { "a settings value starting with an ideographic space before markup", file ("\xe3\x80\x80&lt;A&gt; &lt;?x?&gt;t&lt;/A&gt;"), false, true },
        { "a settings value naming a device beyond ASCII", file ("&lt;DEVICESETUP audioOutputDeviceName=&quot;H\xc3\xb6gtalare&quot;/&gt;"), true, true },
        { "a plain settings value beyond ASCII with '&'", file ("\xc3\x96lfabrik &amp; co"), true, true },
    };

    const juce::TemporaryFile settings (".settings");
    for (const auto* locale : { "C", "C.UTF-8", "sv_SE.UTF-8" })
    {
        SCOPED_TRACE (locale);
        const ScopedLocale scoped (LocaleWay::cppGlobal, locale);
        ASSERT_TRUE (scoped.isSet()) << "the locale is missing: scripts/setup.sh generates sv_SE.UTF-8";
        for (const auto& c : cases)
            if (c.settings)
                EXPECT_EQ (parseAsSettings (settings, c.text) != nullptr, c.admitted) << c.what;
            else
                EXPECT_EQ (xmlgate::admits (c.text), c.admitted) << c.what;
    }
}
