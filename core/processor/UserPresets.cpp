// User preset files: the state XML in "*.velkor" files in the user's preset folder. Names typed
// by the user and files read from disk are outside input.

#include "core/processor/SoundNames.h"
#include "core/processor/VelkorProcessor.h"
#include "core/processor/XmlGate.h"

#include <cstring>
#include <limits>

namespace
{
constexpr const char* kExtension = ".velkor";
constexpr const char* kSavingPrefix = ".saving-";

// Most file systems take 255 bytes per name: a stem of at most 200 leaves room for " 9999" and
// the extension. The file is first written under a name of fixed length, which never counts.
constexpr size_t kMaxStemBytes = 200;
constexpr int kMaxNumberedNames = 9999;

/** Windows takes a device name followed by any extension ("NUL.txt") for the device too, and
    reads the superscript digits as digits. */
bool isReservedDeviceName (const juce::String& name)
{
    const auto upper = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    for (auto* reserved : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (upper == reserved)
            return true;
    if (upper.length() != 4 || ! (upper.startsWith ("COM") || upper.startsWith ("LPT")))
        return false;
    const auto digit = upper[3];
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

/** The longest start of s that fits in maxBytes of UTF-8 and ends on a character boundary. */
juce::String cutToBytes (const juce::String& s, size_t maxBytes)
{
    const auto* bytes = s.toRawUTF8();
    if (std::strlen (bytes) <= maxBytes)
        return s;
    auto end = maxBytes;
    while (end > 0 && (static_cast<unsigned char> (bytes[end]) & 0xc0) == 0x80)
        --end;
    return juce::String::fromUTF8 (bytes, (int) end);
}

/** A file name stem that names one plain file on every platform, or empty when none is left. */
juce::String legalStem (const juce::String& typed)
{
    // What a shown name drops (all of it when the text is not UTF-8), then what
    // juce::File::createLegalFileName takes out.
    const auto clean = soundnames::clean (typed, std::numeric_limits<int>::max()).removeCharacters ("\"#@,;:<>*^|?\\/");
    // A leading dot would hide the file.
    auto stem = cutToBytes (clean.trim().trimCharactersAtStart (". "), kMaxStemBytes);
    while (stem.endsWithChar ('.') || stem.endsWithChar (' '))
        stem = stem.dropLastCharacters (1);
    stem = stem.trim();
    if (soundnames::isBlank (stem) || isReservedDeviceName (stem))
        return {};
    return stem;
}

/** True when the file holds exactly these bytes and they pass the gate as a state of this root:
    what a later load will find. */
bool holdsExactly (const juce::File& file, const juce::MemoryBlock& bytes, const juce::String& root)
{
    juce::MemoryBlock back;
    if (! xmlgate::readFile (file, back) || back != bytes)
        return false;
    const auto xml = xmlgate::parsePresetFile (back.getData(), back.getSize());
    return xml != nullptr && xml->getTagName() == root;
}

/** Hidden files a save killed part-way left behind, once no save still running can own them. The
    pattern never matches a listed preset. */
void removeStaleSaves (const juce::File& folder)
{
    const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String (kSavingPrefix) + "*.tmp"))
        if (file.getLastModificationTime() < cutoff)
            file.deleteFile();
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
    const auto folder = userPresetFolder();
    removeStaleSaves (folder);
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension);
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

    auto sound = readSound();
    sound.name = stem;
    const auto xml = stateXml (sound);
    juce::MemoryOutputStream text;
    xml->writeTo (text);
    const auto& bytes = text.getMemoryBlock();
    const auto root = xml->getTagName();

    // Written in full under a name the list ignores and read back, then linked to the first free
    // name. A link never replaces a file, so saves at the same moment (another instance, another
    // host) each keep their own, and a save cut short leaves nothing in the list. Whatever fails,
    // the temporary goes with this scope.
    const auto folder = userPresetFolder();
    removeStaleSaves (folder);
    const juce::TemporaryFile temp ({}, folder.getChildFile (kSavingPrefix + juce::Uuid().toString() + ".tmp"));
    if (! presetDisk->write (temp.getFile(), bytes.getData(), bytes.getSize()) || ! holdsExactly (temp.getFile(), bytes, root))
        return {};

    for (int n = 1; n <= kMaxNumberedNames; ++n)
    {
        const auto target = folder.getChildFile ((n == 1 ? stem : stem + " " + juce::String (n)) + kExtension);
        if (target.getParentDirectory() != folder)
            return {};
        auto error = presetDisk->link (temp.getFile(), target);
        if (error && error != std::errc::file_exists)
        {
            // No links on this file system (FAT, some network shares): a copy that refuses an
            // existing target still never replaces another save. Any other failure left at most
            // a part of this save's own copy, which goes.
            error = presetDisk->copy (temp.getFile(), target);
            if (! error && ! holdsExactly (target, bytes, root))
                error = std::make_error_code (std::errc::io_error);
            if (error && error != std::errc::file_exists)
            {
                target.deleteFile();
                return {};
            }
        }
        if (! error)
            return target;
        if (error != std::errc::file_exists)
            return {};
    }
    return {};
}

bool VelkorProcessor::loadUserPreset (const juce::File& file)
{
    // The text passes the gate and is parsed on its own, so that it cannot make the parser open
    // any other file.
    const auto xml = xmlgate::parseFile (file);
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return false;
    const SoundChange change (*this);

    snapshotForUndo();
    const auto name = file.getFileNameWithoutExtension();
    return applyState (juce::ValueTree::fromXml (*xml), &name);
}
