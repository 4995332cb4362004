/*
 * Default file operations for a preset save: a flushed stream write, plus a hard link and a copy
 * through std::filesystem that report failure in the returned error code instead of throwing.
 */
#include "core/processor/PresetDisk.h"

#include <filesystem>

namespace
{
std::filesystem::path nativePath (const juce::File& file)
{
    // u8path reads the full path as UTF-8, so non-ASCII characters in folder or file names are not
    // taken in the narrow locale's encoding.
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}
} // namespace

bool PresetDisk::write (const juce::File& file, const void* data, size_t size)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    const bool written = out.write (data, size);
    out.flush();
    return written && out.getStatus().wasOk();
}

std::error_code PresetDisk::link (const juce::File& from, const juce::File& to)
{
    std::error_code error;
    std::filesystem::create_hard_link (nativePath (from), nativePath (to), error);
    return error;
}

std::error_code PresetDisk::copy (const juce::File& from, const juce::File& to)
{
    std::error_code error;
    std::filesystem::copy_file (nativePath (from), nativePath (to), std::filesystem::copy_options::none, error);
    return error;
}
