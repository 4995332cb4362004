// The standalone program's entry point: the framework's standalone application, started once the
// settings file it keeps has passed the gate for outside XML. The framework parses that file, and
// values in it once more, unchecked, and the file is anybody's to write.

#include "core/processor/XmlGate.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <iostream>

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

/** Moves a refused settings file out of the framework's way, keeping it beside its old place so
    what it held can still be recovered; a later refusal replaces the copy an earlier one kept.
    False while the file is still where the framework opens it. */
bool setAside (const juce::File& settings)
{
    settings.moveFileTo (settings.getSiblingFile (settings.getFileName() + ".refused"));
    return ! settings.exists();
}
} // namespace

JUCE_MAIN_FUNCTION
{
    // A refused file counts as absent: the application starts from its defaults and writes a good
    // file as it quits. One that cannot be moved aside is left alone rather than deleted, and the
    // application does not start, since it would hang or crash on it.
    const auto settings = frameworkSettingsFile();
    if (settings.exists() && xmlgate::parseSettingsFile (settings) == nullptr && ! setAside (settings))
    {
        std::cerr << "The settings file " << settings.getFullPathName() << " cannot be read safely and cannot be moved aside; "
                  << "move or delete it to start." << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
