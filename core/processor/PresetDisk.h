#pragma once

#include <juce_core/juce_core.h>

#include <system_error>

/** The file operations a user preset save makes. A test puts in one that fails as a nearly full
    disk or a file system without hard links does, with no mount or special rights. The save
    trusts none of them: it reads back what it wrote. Any thread; holds nothing. */
class PresetDisk
{
public:
    virtual ~PresetDisk() = default;

    /** Writes size bytes as a new file and flushes them to the disk. False when the stream or the
        flush reported an error; like the framework's stream on a full disk, it may also report
        success having written less. */
    virtual bool write (const juce::File& file, const void* data, size_t size);

    /** Gives the file "from" the second name "to"; fails when "to" exists or the file system has
        no links. */
    virtual std::error_code link (const juce::File& from, const juce::File& to);

    /** Copies "from" to a new file "to"; fails when "to" exists, never replacing it. */
    virtual std::error_code copy (const juce::File& from, const juce::File& to);
};
