#pragma once

#include "core/params/Utf8.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's texts are written in Swedish; while English is active they are looked up, at
    the moment they are set or drawn, in one fixed Swedish-to-English table. Message thread only. */

struct TranslationPair
{
    const char* swedish; // UTF-8, matched exactly: case, accents and edge blanks count
    const char* english; // UTF-8
};

constexpr int kNumTranslationPairs = 215;
extern const TranslationPair translationPairs[kNumTranslationPairs];

/** The process-wide language flag (true = English); starts as the negation of isSwedishLocale. */
bool& englishFlag();

/** False until an editor has chosen the language; until then every text stays Swedish. */
extern bool languageInitialised;

bool isEnglishActive();

/** True when the user's or else the display language starts with "sv", ignoring case. */
bool isSwedishLanguage (const juce::String& userLanguage, const juce::String& displayLanguage);
bool isSwedishLocale();

/** The English text of s while English is active and s (or s without its edge blanks, which are
    kept) is in the table; otherwise s unchanged. */
juce::String tr (const juce::String& s);

/** The same for a UTF-8 text; a null pointer is the empty text. */
juce::String tr (const char* utf8);

/** A sound name with its trailing suffixes in parentheses translated one by one, as far as they
    are in the table: "Sjuk Puls (snurrad) (slump)" reads "Sjuk Puls (spun) (random)" in English.
    The name before them is kept as stored. */
juce::String trNameSuffixes (const juce::String& name);

/** Translates the texts already set on c and all its descendants: button texts, label texts,
    combo box items and their shown texts, tooltips. Sends no notifications. */
void translateTree (juce::Component* c);
