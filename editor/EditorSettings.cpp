#include "editor/EditorSettings.h"

#include "core/processor/XmlGate.h"
#include "editor/Translation.h"

namespace
{
const char* const kLanguageKey = "sprak";

// The framework's XML properties format: <PROPERTIES><VALUE name="key" val="value"/>...
const char* const kFileTag = "PROPERTIES";
const char* const kValueTag = "VALUE";
const char* const kNameAttribute = "name";
const char* const kValueAttribute = "val";
} // namespace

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

// The framework's properties file parses its file unchecked as it opens it, and the file is
// anybody's to write, so the properties file never opens it: it is read through the gate here, and
// written anew.

juce::String readStoredLanguage()
{
    const auto xml = xmlgate::parseFile (makeSettingsOptions().getDefaultFile());
    if (xml == nullptr || ! xml->hasTagName (kFileTag))
        return {};

    juce::String value;
    for (auto* entry : xml->getChildWithTagNameIterator (kValueTag))
        if (entry->getStringAttribute (kNameAttribute) == kLanguageKey)
            value = entry->getStringAttribute (kValueAttribute); // the last one wins, as in the framework
    return value;
}

void storeLanguage (bool english)
{
    const auto options = makeSettingsOptions();
    const juce::TemporaryFile fresh (options.getDefaultFile());
    juce::PropertiesFile settings (fresh.getFile(), options);
    settings.setValue (kLanguageKey, english ? "en" : "sv");
    if (settings.save())
        fresh.overwriteTargetFileWithTemporary();
}
