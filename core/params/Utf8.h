#pragma once

#include <juce_core/juce_core.h>

/** A text written as UTF-8 in the code (Swedish letters, arrows, minus signs) as a juce::String;
    juce::String (const char*) would read it as Latin-1. A null pointer gives an empty string. */
inline juce::String utf8 (const char* text)
{
    return text == nullptr ? juce::String() : juce::String::fromUTF8 (text);
}

/** True when size bytes from text are well-formed UTF-8 (RFC 3629: no overlong forms, no
    surrogates, nothing above U+10FFFF, no sequence cut short by the end). */
inline bool isValidUtf8 (const char* text, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < size;)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned low = 0x80, high = 0xbf; // the range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : low;
            high = lead == 0xed ? 0x9f : high;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : low;
            high = lead == 0xf4 ? 0x8f : high;
        }
        else
            return false;

        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned b = bytes[i + k];
            if (b < (k == 1 ? low : 0x80u) || b > (k == 1 ? high : 0xbfu))
                return false;
        }
        i += extra + 1;
    }
    return true;
}
