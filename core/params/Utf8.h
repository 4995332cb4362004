#pragma once

#include <juce_core/juce_core.h>

/** A text written as UTF-8 in the code (Swedish letters, arrows, minus signs) as a juce::String;
    juce::String (const char*) would read it as Latin-1. A null pointer gives an empty string. */
inline juce::String utf8 (const char* text)
{
    return text == nullptr ? juce::String() : juce::String::fromUTF8 (text);
}
