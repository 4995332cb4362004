#pragma once

namespace kx
{

constexpr int kNumTables = 24;

/** UTF-8 names of the 24 wavetables, in table-index order. Convert with juce::String::fromUTF8,
    never juce::String (const char*), which would read them as Latin-1. */
extern const char* const tableNames[kNumTables];

} // namespace kx
