#pragma once

#include <juce_graphics/juce_graphics.h>

/** Every editor text uses the default typeface and differs only in height and weight, so all
    fonts come from here. */
inline juce::Font editorFont (float height, bool bold = false)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}
