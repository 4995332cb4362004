#include "core/processor/XmlGate.h"
#include "core/processor/VelkorProcessor.h"

#include <gtest/gtest.h>

namespace
{

juce::String nested (int levels, const juce::String& innermost = {})
{
    return juce::String::repeatedString ("<x>", levels) + innermost + juce::String::repeatedString ("</x>", levels);
}

/** A state as this instrument writes it; worst, with every name as long as a state may bring it
    and made of the character whose escape is longest. */
juce::String writtenState (bool worst = false)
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
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize())->toString();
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

    const auto comment = [] (size_t bytes) { return "<!--" + juce::String::repeatedString (" ", (int) bytes - 7) + "-->"; };
    const auto room = xmlgate::kMaxTextBytes - state.getNumBytesAsUTF8();
    EXPECT_TRUE (xmlgate::admits (state + comment (room)));
    EXPECT_FALSE (xmlgate::admits (state + comment (room + 1)));
}
