#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings file that remembers the interface language under the key "sprak". It is
    opened each time it is needed and closed again at once, so editors never hold it open. */
juce::PropertiesFile::Options makeSettingsOptions();

/** Whether an opening editor shows English: a stored "en" (exactly) gives English, any other
    stored value Swedish; without a stored value, English unless the system language is Swedish. */
bool chooseEnglish (const juce::String& storedLanguage, const juce::String& userLanguage, const juce::String& displayLanguage);

/** The stored language, empty when there is no file or no key, and when the file is not one that
    the gate for outside XML admits: such a file counts as absent. */
juce::String readStoredLanguage();

/** Replaces the file at once with one holding "en" or "sv", whatever was there; a failure to write
    is ignored. */
void storeLanguage (bool english);
