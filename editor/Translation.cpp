/*
 * Translates Swedish interface text to English by exact lookup in a table that is built once, on
 * first use, from the translation pairs. Translation happens only after languageInitialised is set
 * and while the English flag is on; otherwise every function returns its input or does nothing. tr
 * falls back to the text without surrounding whitespace, trNameSuffixes translates bracketed
 * suffixes at the end of names, and translateTree applies tr to every text a component tree shows.
 */
#include "editor/Translation.h"

#include <string>
#include <unordered_map>

namespace
{
using TranslationTable = std::unordered_map<std::string, const char*>;

TranslationTable buildTranslationTable()
{
    TranslationTable table;
    table.reserve (kNumTranslationPairs);
    for (const auto& pair : translationPairs)
        table.emplace (pair.swedish, pair.english);
    return table;
}

const TranslationTable& translationTable()
{
    // Built on first use; a function-local static is initialised once even with concurrent
    // callers, and for a duplicate Swedish key the first pair stays because emplace does not
    // overwrite.
    static const TranslationTable table = buildTranslationTable();
    return table;
}

const char* lookUp (const juce::String& s)
{
    const auto& table = translationTable();
    const auto found = table.find (s.toStdString());
    return found != table.end() ? found->second : nullptr;
}
} // namespace

// Until this is set true, isEnglishActive reports false whatever the flag holds.
bool languageInitialised = false;

bool& englishFlag()
{
    // Starts from the system locale on the first call; callers change it through the returned
    // reference.
    static bool flag = ! isSwedishLocale();
    return flag;
}

bool isEnglishActive()
{
    return languageInitialised && englishFlag();
}

bool isSwedishLanguage (const juce::String& userLanguage, const juce::String& displayLanguage)
{
    return userLanguage.startsWithIgnoreCase ("sv") || displayLanguage.startsWithIgnoreCase ("sv");
}

bool isSwedishLocale()
{
    return isSwedishLanguage (juce::SystemStats::getUserLanguage(), juce::SystemStats::getDisplayLanguage());
}

juce::String tr (const juce::String& s)
{
    if (! isEnglishActive() || s.isEmpty())
        return s;

    if (const auto* english = lookUp (s))
        return juce::String::fromUTF8 (english);

    // On a miss, surrounding whitespace is kept and only the trimmed core is looked up: for "
    // X\n" with an entry for "X", the core is found at index 2 and the result is "  " + its
    // English + "\n".
    const auto trimmed = s.trim();
    if (trimmed.isEmpty() || trimmed == s)
        return s;

    const auto* english = lookUp (trimmed);
    if (english == nullptr)
        return s;

    const auto start = s.indexOf (trimmed);
    return s.substring (0, start) + juce::String::fromUTF8 (english) + s.substring (start + trimmed.length());
}

juce::String tr (const char* utf8)
{
    return tr (juce::String::fromUTF8 (utf8 != nullptr ? utf8 : ""));
}

juce::String trNameSuffixes (const juce::String& name)
{
    // Only the last " (" counts, and the name must end in ')'. For "N (A) (B)", "(B)" is
    // translated first and then the walk repeats on "N (A)"; a suffix that tr leaves unchanged
    // stops it, so any suffixes before it stay untranslated.
    const auto open = name.lastIndexOf (" (");
    if (! isEnglishActive() || open < 0 || ! name.endsWithChar (')'))
        return name;

    const auto suffix = name.substring (open + 1);
    const auto english = tr (suffix);
    if (english == suffix)
        return name;

    return trNameSuffixes (name.substring (0, open)) + " " + english;
}

void translateTree (juce::Component* c)
{
    if (c == nullptr || ! isEnglishActive())
        return;

    if (auto* button = dynamic_cast<juce::Button*> (c))
        button->setButtonText (tr (button->getButtonText()));

    if (auto* label = dynamic_cast<juce::Label*> (c))
        label->setText (tr (label->getText()), juce::dontSendNotification);

    if (auto* box = dynamic_cast<juce::ComboBox*> (c))
    {
        // Items are retranslated by index and written back under their own IDs.
        for (int i = 0; i < box->getNumItems(); ++i)
            box->changeItemText (box->getItemId (i), tr (box->getItemText (i)));

        box->setTextWhenNothingSelected (tr (box->getTextWhenNothingSelected()));
        box->setTextWhenNoChoicesAvailable (tr (box->getTextWhenNoChoicesAvailable()));
        box->setText (tr (box->getText()), juce::dontSendNotification);
    }

    // This check runs whatever the casts above matched, so a button has both its text and its
    // tooltip translated.
    if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (c))
        tooltipClient->setTooltip (tr (tooltipClient->getTooltip()));

    for (auto* child : c->getChildren())
        translateTree (child);
}
