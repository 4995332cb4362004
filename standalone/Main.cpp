// The standalone program's entry point: the framework's standalone application, started once the
// settings file it keeps has passed the gate for outside XML. The framework parses that file
// unchecked as the application opens it, and the file is anybody's to write.

#include "core/processor/XmlGate.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

juce::JUCEApplicationBase* juce_CreateApplication(); // the framework's standalone application

namespace
{
/** Where the framework's standalone application keeps its audio set-up and the last sound: the
    options it gives its properties file. */
juce::File frameworkSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options.getDefaultFile();
}
} // namespace

JUCE_MAIN_FUNCTION
{
    // A refused file counts as absent: the application starts from its defaults and writes a good
    // file as it quits.
    const auto settings = frameworkSettingsFile();
    if (settings.exists() && xmlgate::parseFile (settings) == nullptr)
        settings.deleteFile();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
