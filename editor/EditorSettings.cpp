#include "editor/EditorSettings.h"

#include "editor/Translation.h"

namespace
{
const char* const kLanguageKey = "sprak";
}

juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "GRANDOVERKET";
    options.folderName = "Zentrobalk";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

bool chooseEnglish (const juce::String& storedLanguage, const juce::String& userLanguage, const juce::String& displayLanguage)
{
    if (storedLanguage.isNotEmpty())
        return storedLanguage == "en";

    return ! isSwedishLanguage (userLanguage, displayLanguage);
}

juce::String readStoredLanguage()
{
    const juce::PropertiesFile settings (makeSettingsOptions());
    return settings.getValue (kLanguageKey, {});
}

void storeLanguage (bool english)
{
    juce::PropertiesFile settings (makeSettingsOptions());
    settings.setValue (kLanguageKey, english ? "en" : "sv");
    settings.saveIfNeeded();
}
