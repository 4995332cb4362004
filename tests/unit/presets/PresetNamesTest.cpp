/*
 * Checks the preset name generator and its word tables: the first names it makes, and that every
 * adjective and noun is valid UTF-8, non-empty, free of spaces and unique across both tables.
 */
#include "core/params/Utf8.h"
#include "core/presets/PresetNames.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{


} // namespace

TEST (PresetNamesTest, GeneratesTheFirstNamesOfCategories)
{
    // makePresetName is deterministic, so exact names can be pinned.
    EXPECT_EQ (makePresetName (0, 1), "Sjuk Puls");
    EXPECT_EQ (makePresetName (0, 2), "Snabb Remskiva");
    EXPECT_EQ (makePresetName (0, 4), utf8 ("V\xc3\xa5t Velkor"));
}

TEST (PresetNamesTest, WordTablesAreValidUtf8AndDistinct)
{
    std::vector<const char*> raw (std::begin (adjectiveWords), std::end (adjectiveWords));
    raw.insert (raw.end(), std::begin (nounWords), std::end (nounWords));

    juce::StringArray words;
    for (auto* word : raw)
    {
        ASSERT_NE (word, nullptr);
        // Validates at most 100 bytes of each word.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (word, 100)) << word;
        words.add (utf8 (word));
    }

    EXPECT_EQ (words.size(), kNumAdjectiveWords + kNumNounWords);
    for (const auto& word : words)
    {
        EXPECT_FALSE (word.isEmpty());
        EXPECT_FALSE (word.containsChar (' '));
    }

    auto distinct = words;
    // false makes the duplicate check case sensitive.
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), words.size());

    EXPECT_EQ (utf8 (adjectiveWords[28]), utf8 ("\xc3\x85ngande"));
    EXPECT_EQ (utf8 (adjectiveWords[29]), "Dammig");
    EXPECT_EQ (utf8 (nounWords[35]), "Schakt");
    // length counts characters, not bytes.
    EXPECT_EQ (utf8 (adjectiveWords[28]).length(), 7);
}
