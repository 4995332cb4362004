#include "core/processor/SoundNames.h"

#include "core/params/Utf8.h"

#include <cstring>
#include <vector>

namespace soundnames
{
namespace
{
bool hidesOrReorders (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}
} // namespace

juce::String clean (const juce::String& name, int maxLength)
{
    // Walking text that is not UTF-8 could run past its end.
    const auto* bytes = name.toRawUTF8();
    if (! isValidUtf8 (bytes, std::strlen (bytes)))
        return {};

    // Gathered first: a name grown a character at a time is copied whole at every step.
    std::vector<juce::juce_wchar> kept;
    for (auto p = name.getCharPointer(); ! p.isEmpty() && (int) kept.size() < maxLength;)
        if (const auto c = p.getAndAdvance(); ! hidesOrReorders (c))
            kept.push_back (c);
    kept.push_back (0);

    const juce::String cleaned (juce::CharPointer_UTF32 (kept.data()));
    return isBlank (cleaned) ? juce::String() : cleaned;
}

bool isBlank (const juce::String& name) noexcept
{
    // White space and the characters Unicode says draw nothing, and the Braille blank.
    static constexpr juce::juce_wchar blanks[][2] = {
        { 0x0000, 0x0020 }, { 0x007f, 0x00a0 }, { 0x00ad, 0x00ad }, { 0x034f, 0x034f }, { 0x061c, 0x061c },
        { 0x115f, 0x1160 }, { 0x1680, 0x1680 }, { 0x17b4, 0x17b5 }, { 0x180b, 0x180f }, { 0x2000, 0x200f },
        { 0x2028, 0x202f }, { 0x205f, 0x206f }, { 0x2800, 0x2800 }, { 0x3000, 0x3000 }, { 0x3164, 0x3164 },
        { 0xfe00, 0xfe0f }, { 0xfeff, 0xfeff }, { 0xffa0, 0xffa0 }, { 0xfff0, 0xfff8 }, { 0x1bca0, 0x1bca3 },
        { 0x1d173, 0x1d17a }, { 0xe0000, 0xe0fff },
    };
    for (auto c : name)
    {
        bool blank = false;
        for (const auto& range : blanks)
            blank = blank || (c >= range[0] && c <= range[1]);
        if (! blank)
            return false;
    }
    return true;
}

} // namespace soundnames
