#include "core/params/ValueText.h"

#include "core/params/NumberText.h"

#include <cmath>

namespace valuetext
{

juce::String percentText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String signedPercentText (float value, int)
{
    // The sign follows the unrounded value: 0.001 shows "+0".
    return (value > 0.0f ? "+" : "") + juce::String (juce::roundToInt (value * 100.0f));
}

juce::String integerText (float value, int) { return juce::String (juce::roundToInt (value)); }

juce::String centsText (float value, int) { return juce::String (juce::roundToInt (value)) + " c"; }

juce::String decimalText (float value, int) { return numbertext::fixed (value, 2); }

juce::String hertzText (float value, int) { return numbertext::fixed (value, 2) + " Hz"; }

juce::String decibelText (float value, int) { return numbertext::fixed (value, 1) + " dB"; }

juce::String frequencyText (float position, int)
{
    const float f = 20.0f * std::pow (1000.0f, position);
    if (f < 1000.0f)
        return juce::String (juce::roundToInt (f)) + " Hz";
    return numbertext::fixed (f / 1000.0f, 1) + " kHz";
}

juce::String timeText (float seconds, int)
{
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
    return numbertext::fixed (seconds, 2) + " s";
}

namespace
{
    /** The leading number, with an explicit '+' allowed (signed percentages show one), and the
        unit word that follows it, lower-cased. */
    struct NumberAndUnit
    {
        float number = 0.0f;
        juce::String unit;
    };

    NumberAndUnit split (const juce::String& text)
    {
        auto t = text.trim();
        if (t.startsWithChar ('+'))
            t = t.substring (1).trimStart();
        const auto numberPart = t.initialSectionContainingOnly ("0123456789.-eE");
        return { numberPart.getFloatValue(), t.substring (numberPart.length()).trim().toLowerCase() };
    }
} // namespace

float parsePercent (const juce::String& text) { return split (text).number / 100.0f; }

float parsePlain (const juce::String& text) { return split (text).number; }

float parseFrequency (const juce::String& text)
{
    // Typed in hertz ("300 Hz", "300") or kilohertz ("1.2 kHz"); the parameter holds the position.
    const auto parsed = split (text);
    const float hz = parsed.unit.startsWith ("k") ? parsed.number * 1000.0f : parsed.number;
    if (! (hz > 0.0f))
        return 0.0f;
    return std::log (hz / 20.0f) / std::log (1000.0f);
}

float parseTime (const juce::String& text)
{
    // Seconds only with an explicit "s"; a bare number is in milliseconds, the unit most of the
    // range shows.
    const auto parsed = split (text);
    return parsed.unit.startsWith ("s") ? parsed.number : parsed.number / 1000.0f;
}

} // namespace valuetext
