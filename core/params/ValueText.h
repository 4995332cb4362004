#pragma once

#include <juce_core/juce_core.h>

/** The value texts hosts and the editor show, and the matching parsers for text typed into a host.
    A parser reads the number in the unit its format shows (" %", " ms", " kHz", ...), so what a
    host displays can be typed back in. */
namespace valuetext
{

juce::String percentText (float value, int maxLength = 0);
juce::String signedPercentText (float value, int maxLength = 0);
juce::String integerText (float value, int maxLength = 0);
juce::String centsText (float value, int maxLength = 0);
juce::String decimalText (float value, int maxLength = 0);
juce::String hertzText (float value, int maxLength = 0);
juce::String decibelText (float value, int maxLength = 0);
juce::String frequencyText (float position, int maxLength = 0);
juce::String timeText (float seconds, int maxLength = 0);

float parsePercent (const juce::String& text);
float parsePlain (const juce::String& text);
float parseFrequency (const juce::String& text);
float parseTime (const juce::String& text);

} // namespace valuetext
