// User preset files: the state XML in "*.velkor" files in the user's preset folder. Names typed
// by the user and files read from disk are outside input.

#include "core/processor/VelkorProcessor.h"
#include "core/processor/XmlGate.h"

#include <filesystem>

namespace
{
constexpr const char* kExtension = ".velkor";

/** Windows takes a device name followed by any extension ("NUL.txt") for the device too. */
bool isReservedDeviceName (const juce::String& name)
{
    const auto upper = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    for (auto* reserved : { "CON", "PRN", "AUX", "NUL" })
        if (upper == reserved)
            return true;
    for (auto* prefix : { "COM", "LPT" })
        if (upper.length() == 4 && upper.startsWith (prefix) && juce::CharacterFunctions::isDigit (upper[3]) && upper[3] != '0')
            return true;
    return false;
}

/** A file name stem that names one plain file on every platform, or empty when none is left. */
juce::String legalStem (const juce::String& typed)
{
    juce::String clean;
    for (auto c : typed)
        if (c >= 0x20 && c != 0x7f)
            clean += juce::String::charToString (c);
    auto stem = juce::File::createLegalFileName (clean.trim()).removeCharacters ("/\\");
    while (stem.endsWithChar ('.') || stem.endsWithChar (' '))
        stem = stem.dropLastCharacters (1);
    stem = stem.trim();
    if (stem.isEmpty() || stem.containsOnly (".") || isReservedDeviceName (stem))
        return {};
    return stem;
}
} // namespace

juce::File VelkorProcessor::userPresetFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                            .getChildFile ("Zentrobalk")
                            .getChildFile ("VELKOR Presets");
    folder.createDirectory();
    return folder;
}

juce::Array<juce::File> VelkorProcessor::listUserPresets()
{
    auto files = userPresetFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    return files;
}

juce::File VelkorProcessor::saveUserPreset (const juce::String& typedName)
{
    const auto stem = legalStem (typedName);
    if (stem.isEmpty())
        return {};

    const auto folder = userPresetFolder();
    auto target = folder.getChildFile (stem + kExtension);
    for (int n = 2; target.exists(); ++n)
        target = folder.getChildFile (stem + " " + juce::String (n) + kExtension);
    if (target.getParentDirectory() != folder)
        return {};

    auto state = stateWithNames();
    state.setProperty ("namn", stem, nullptr);
    const auto xml = state.createXml();
    if (xml == nullptr)
        return {};

    // Written beside the target and renamed into place, so a failed write leaves no half file.
    juce::TemporaryFile temp (target);
    if (! xml->writeTo (temp.getFile()) || ! temp.overwriteTargetFileWithTemporary())
        return {};
    return target;
}

bool VelkorProcessor::loadUserPreset (const juce::File& file)
{
    // Only a plain file is opened (a FIFO or a device would block or never end), only up to the
    // cap is read, and the text passes the gate and is parsed on its own, so that it cannot make
    // the parser open any other file.
    std::error_code error;
    const auto path = std::filesystem::u8path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error) || file.getSize() > (juce::int64) xmlgate::kMaxFileBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, (juce::int64) xmlgate::kMaxFileBytes + 1) > xmlgate::kMaxFileBytes)
        return false;

    const auto xml = xmlgate::parsePresetFile (data.getData(), data.getSize());
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return false;

    pushUndoSnapshot();
    const auto name = file.getFileNameWithoutExtension();
    return applyState (juce::ValueTree::fromXml (*xml), &name);
}
