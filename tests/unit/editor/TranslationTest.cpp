/*
 * Tests tr, trNameSuffixes and isSwedishLanguage. A parameterised table checks that English tr is
 * an exact whole-string lookup: edge whitespace is kept around a translated key, while lowercase,
 * extended or unknown text and look-alike punctuation stay as given. The other tests walk
 * translationPairs to check that Swedish passes every text through, that keys are unique and
 * survive juce::String, and that English output does not translate again. The last two check that
 * every preset, category and table name has English and that only trailing name suffixes are
 * translated.
 */
#include "editor/Translation.h"
#include "core/presets/FactoryPresetList.h"
#include "core/wavetables/TableNames.h"
#include "tests/unit/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// One tr case; name becomes the instance's name in the instantiation below.
struct TrCase
{
    const char* name;
    const char* input; // UTF-8
    const char* expected; // UTF-8, in English
};

// Each row gives either the table entry for the whole input, with its edge whitespace put back, or
// the input unchanged; "Steg " shows a key may itself end in a blank, so trimming the input first
// would miss it.
const TrCase trCases[] = {
    { "Key", "SPARA", "SAVE" },
    { "LowerCaseIsNotAKey", "spara", "spara" },
    { "AppendedCharacter", "SPARAX", "SPARAX" },
    { "EdgeBlanksAreKept", " SPARA ", " SAVE " },
    { "EdgeWhitespaceOfAnyKind", "\tMAKRO 1\n", "\tMACRO 1\n" },
    { "KeyWithTrailingBlank", "Steg ", "Step " },
    { "KeyWithoutItsBlank", "Steg", "Steg" },
    { "OnlyBlanks", "   ", "   " },
    { "Empty", "", "" },
    { "EnglishTextStays", "SAVE", "SAVE" },
    { "SameInBothLanguages", "DEMO \xc2\xb7 GRANDOVERKET \xc2\xb7 Zentrobalk AUDIO", "DEMO \xc2\xb7 GRANDOVERKET \xc2\xb7 Zentrobalk AUDIO" },
    { "SwedishLetters", "NIV\xc3\x85", "LEVEL" },
    { "LeadingBlankOfDiceTooltip", " inom gr\xc3\xa4nser som l\xc3\xa5ter bra. \xc3\x85NGRA tar tillbaka.", " within limits that sound good. UNDO takes it back." },
    { "MinusSign", "golvgaranti: limiter vid \xe2\x88\x92"
                   "0,3 dBFS",
      "floor guarantee: limiter at \xe2\x88\x92"
      "0.3 dBFS" },
    { "EnDashInsteadOfMinusIsNotAKey", "golvgaranti: limiter vid \xe2\x80\x93"
                                       "0,3 dBFS",
      "golvgaranti: limiter vid \xe2\x80\x93"
      "0,3 dBFS" },
    { "EnDash", "1\xe2\x80\x93"
                "7 r\xc3\xb6ster per ton.",
      "1\xe2\x80\x93"
      "7 voices per note." },
    { "Arrow", "NAV \xe2\x86\x92 A", "HUB \xe2\x86\x92 A" },
};

class TrInEnglish : public testing::TestWithParam<TrCase>
{
};

TEST_P (TrInEnglish, GivesTheTableEntryOrTheTextUnchanged)
{
    const ScopedLanguage english (true);
    const auto& c = GetParam();
    EXPECT_EQ (tr (utf8 (c.input)), utf8 (c.expected));
    // The juce::String and raw char* overloads must agree, the char* one reading its bytes as
    // UTF-8.
    EXPECT_EQ (tr (c.input), utf8 (c.expected));
}

// Names each instance after its case, such as Cases/TrInEnglish.Key.
INSTANTIATE_TEST_SUITE_P (Cases, TrInEnglish, testing::ValuesIn (trCases), [] (const auto& testCase) { return std::string (testCase.param.name); });

} // namespace

TEST (TranslationTest, SwedishLeavesEveryTextUnchanged)
{
    for (const auto initialised : { true, false })
    {
        // Before any editor has chosen, even a set English flag shows Swedish.
        const ScopedLanguage swedish (! initialised, initialised);
        for (const auto& pair : translationPairs)
            EXPECT_EQ (tr (pair.swedish), utf8 (pair.swedish));
    }
}

TEST (TranslationTest, NullTextIsEmptyInBothLanguages)
{
    for (const auto english : { false, true })
    {
        const ScopedLanguage language (english);
        // The cast selects the char* overload; a null pointer must give an empty string.
        EXPECT_EQ (tr (static_cast<const char*> (nullptr)), juce::String());
    }
}

TEST (TranslationTest, TableHasUniqueKeysThatSurviveJuceStringsAndTranslateOnce)
{
    const ScopedLanguage english (true);
    std::set<std::string> keys;
    std::set<std::string> keysWithEdgeBlanks;

    for (const auto& pair : translationPairs)
    {
        const std::string key (pair.swedish);
        // insert's second member is false for a key already seen, which fails with that key.
        EXPECT_TRUE (keys.insert (key).second) << key;

        const auto swedish = utf8 (pair.swedish);
        // Each key and English text must come back byte for byte from juce::String.
        EXPECT_EQ (swedish.toStdString(), key);
        EXPECT_EQ (utf8 (pair.english).toStdString(), std::string (pair.english));

        const auto translated = tr (swedish);
        EXPECT_EQ (translated, utf8 (pair.english)) << key;
        // Translating the English again changes nothing, so no English text is also a Swedish key.
        EXPECT_EQ (tr (translated), translated) << key;

        if (key.front() == ' ' || key.back() == ' ')
            keysWithEdgeBlanks.insert (key);
    }

    // The constant must equal the number of distinct keys, so a duplicate or a wrong count fails.
    EXPECT_EQ ((int) keys.size(), kNumTranslationPairs);
    // Any key other than these three that starts or ends with a blank fails here.
    EXPECT_EQ (keysWithEdgeBlanks, (std::set<std::string> { "Steg ", "Makro ", "Slumpa " }));
}

TEST (TranslationTest, SwedishIsTheUserLanguageOrElseTheDisplayLanguage)
{
    struct Case
    {
        const char* user;
        const char* display;
        bool swedish;
    };

    // The user language is matched ignoring case ("SV"); when it is not Swedish, the display
    // language decides, as a tag or a name; "se" and "no" are not Swedish.
    const Case cases[] = {
        { "sv", "en-US", true },
        { "SV", "", true },
        { "en", "sv-SE", true },
        { "en", "Svenska", true },
        { "en", "en-GB", false },
        { "", "", false },
        { "se", "no", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSwedishLanguage (c.user, c.display), c.swedish) << c.user << " / " << c.display;
}

TEST (TranslationTest, EveryNameTheEditorShowsFromPresetsAndTablesHasItsEnglish)
{
    // These read the same in English.
    const juce::StringArray sameInEnglish { "INIT", "SUB", "LEAD", "STAB", "PAD", "ATMO", "FX", "FILTER", "PUMP", "FM", "FM 2", "FM 3", "DELAY", "CUTOFF", "VELKOR", "FORMANT" };

    // Categories, non-empty macro names and table names, each once.
    juce::StringArray names (factoryCategories());
    for (const auto& preset : factoryPresets())
        for (const auto& name : preset.macroNames)
            if (name.isNotEmpty())
                names.addIfNotAlreadyThere (name);
    for (const auto* name : kx::tableNames)
        names.addIfNotAlreadyThere (utf8 (name));

    const ScopedLanguage english (true);
    // A name passes if it reads the same in English or tr changes it, so an untranslated Swedish
    // name fails.
    for (const auto& name : names)
        EXPECT_TRUE (sameInEnglish.contains (name) || tr (name) != name) << name;

    EXPECT_EQ (tr ("PULS"), "PULSE");
    EXPECT_EQ (tr ("PERK"), "PERC");
    EXPECT_EQ (tr (utf8 ("\xc3\x96VERTON")), "OVERTONE");
}

TEST (TranslationTest, SoundNamesTranslateOnlyTheirTrailingSuffixes)
{
    // Suffixes are translated from the end, one parenthesised word at a time, stopping at the
    // first unknown one; the base name stays, and a suffix with no blank or no text before it
    // stays too.
    const std::pair<const char*, const char*> cases[] = {
        { "Sjuk Smedja 3 (snurrad) (slump)", "Sjuk Smedja 3 (spun) (random)" },
        { "Sjuk Puls (slump) (snurrad)", "Sjuk Puls (random) (spun)" },
        { "Puls (slump)", "Puls (random)" }, // the name itself stays, though "Puls" is a key
        { "Puls", "Puls" },
        { "Min bas (slump) (egen)", "Min bas (slump) (egen)" }, // stops at a suffix it does not know
        { "Min bas(slump)", "Min bas(slump)" },
        { "(snurrad)", "(snurrad)" },
        { "", "" },
    };

    for (const auto english : { false, true })
    {
        const ScopedLanguage language (english);
        for (const auto& [name, inEnglish] : cases)
            EXPECT_EQ (trNameSuffixes (name), english ? inEnglish : name) << name;
    }
}
