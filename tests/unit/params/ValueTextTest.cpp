/*
 * Checks how parameter values turn into display text and back, both through a LayoutHost by
 * parameter ID and directly through the valuetext functions at their unit and rounding boundaries.
 * Tables of ID, value and text drive most tests. A final sweep requires every float parameter to
 * read back its own text unchanged at six positions.
 */
#include "core/params/ValueText.h"
#include "tests/unit/params/LayoutHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

/** The filter position whose frequency 20 · 1000^p, in single precision, is the given one. */
float positionForHertz (double hertz)
{
    // Inverts 20 · 1000^p in double precision, then the cast rounds to the nearest float. For
    // example, 632.46 Hz gives log(31.62) / log(1000) = 0.5.
    return (float) (std::log (hertz / 20.0) / std::log (1000.0));
}

/** The lowest position whose single-precision frequency reaches 1000 Hz. */
float positionReaching1000Hz()
{
    // Starts a little below the computed position, because the double result rounded to float may
    // already sit past the single-precision boundary. The loop then climbs one ulp at a time
    // toward 1 until 20 · 1000^p in float reaches 1000, so the result is the first position shown
    // in kHz.
    float p = positionForHertz (1000.0) - 1e-5f;
    while (20.0f * std::pow (1000.0f, p) < 1000.0f)
        p = std::nextafter (p, 1.0f);
    return p;
}

} // namespace

TEST (ValueTextTest, HostsSeeEachFormatWithItsUnitAndRounding)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Each row pins one ID and plain value to its text. 0.5 on f2_frek is 20 · √1000 ≈ 632.5 Hz,
    // shown in whole hertz as "632 Hz". The pair around positionReaching1000Hz shows "1000 Hz"
    // below the boundary becoming "1.0 kHz" at it. 0.9996 rounds to "1000 ms" but stays in ms
    // because it is under 1. The ties 0.125 and 0.375 give exactly 12.5 and 37.5 and expect the
    // even neighbours 12 and 38. -0.001 shows as "0" with no sign, while +0.001 keeps "+0".
    const Case cases[] = {
        { "f1_frek", 0.0f, "20 Hz" },
        { "f1_frek", 1.0f, "20.0 kHz" },
        { "f2_frek", 0.5f, "632 Hz" },
        { "f1_frek", positionForHertz (999.7), "1000 Hz" },
        { "f1_frek", positionReaching1000Hz(), "1.0 kHz" },
        { "f2_frek", positionForHertz (1249.0), "1.2 kHz" },
        { "amp_a", 0.003f, "3 ms" },
        { "e2_d", 0.9996f, "1000 ms" },
        { "amp_a", 1.0f, "1.00 s" },
        { "e3_a", 8.0f, "8.00 s" },
        { "amp_r", 12.0f, "12.00 s" },
        { "f1_env", 0.001f, "+0" },
        { "f1_env", -0.001f, "0" },
        { "f2_env", -1.0f, "-100" },
        { "steg_1", 0.6f, "+60" },
        { "steg_2", -0.3f, "-30" },
        { "m4_mangd", 0.0f, "0" },
        { "a_pos", 0.125f, "12 %" },
        { "a_pos", 0.375f, "38 %" },
        { "b_vridm", 0.45f, "45 %" },
        { "dl_aterk", 0.95f, "95 %" },
        { "bredd", 2.0f, "200 %" },
        { "amp_s", 0.0f, "0 %" },
        { "master", -3.0f, "-3.0 dB" },
        { "master", 6.0f, "6.0 dB" },
        { "master", -24.0f, "-24.0 dB" },
        { "nav_kvot", 2.0f, "2.00" },
        { "nav_kvot", 16.0f, "16.00" },
        { "lfo1_hast", 2.0f, "2.00 Hz" },
        { "lfo2_hast", 0.01f, "0.01 Hz" },
        { "a_fin", -37.0f, "-37 c" },
        { "b_fin", 0.0f, "0 c" },
        { "a_semi", -12.0f, "-12" },
        { "poly", 12.0f, "12" },
        { "steg_len", 16.0f, "16" },
    };

    LayoutHost host;
    for (const auto& c : cases)
        EXPECT_EQ (host.textFor (c.id, c.value), juce::String (c.text)) << c.id << " at " << c.value;
}

TEST (ValueTextTest, TextFunctionsMeetTheirBoundariesExactly)
{
    // A host's normalised round trip can move a value by an ulp, so the boundaries are checked on
    // the functions themselves.
    EXPECT_EQ (valuetext::timeText (1.0f), "1.00 s");
    // One ulp under 1 s still rounds to 1000, and it must keep the ms unit.
    EXPECT_EQ (valuetext::timeText (std::nextafter (1.0f, 0.0f)), "1000 ms");
    EXPECT_EQ (valuetext::frequencyText (positionReaching1000Hz()), "1.0 kHz");
    // One ulp under the kHz boundary must still show whole hertz.
    EXPECT_EQ (valuetext::frequencyText (std::nextafter (positionReaching1000Hz(), 0.0f)), "1000 Hz");
    // A positive value far below display precision keeps its plus sign.
    EXPECT_EQ (valuetext::signedPercentText (1e-7f), "+0");
    EXPECT_EQ (valuetext::percentText (0.125f), "12 %");
    EXPECT_EQ (valuetext::percentText (0.375f), "38 %");
}

TEST (ValueTextTest, ChoiceParametersShowTheirChoiceText)
{
    LayoutHost host;
    // The expected text holds non-ASCII bytes, so it is built with utf8 before comparing.
    EXPECT_EQ (host.parameter ("a_tab").getCurrentValueAsText(), utf8 ("S\xc3\x85GBLAD"));
    EXPECT_EQ (host.parameter ("b_tab").getCurrentValueAsText(), "VELKOR");
    EXPECT_EQ (host.parameter ("lfo2_synk").getCurrentValueAsText(), "1 TAKT");
    EXPECT_EQ (host.parameter ("dl_tid").getCurrentValueAsText(), "1/8.");
}

TEST (ValueTextTest, TypedTextIsReadInTheParametersOwnFormat)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // A bare number is read in the parameter's own unit, so "300" on amp_a means ms and gives 0.3.
    // Text past the range clamps: "150 %" on a_pos gives 1, and "40 dB" on master gives 6.
    const Case cases[] = {
        { "a_pos", "45 %", 0.45f },
        { "a_pos", "45%", 0.45f },
        { "a_pos", "45", 0.45f },
        { "bredd", "150 %", 1.5f },
        { "a_pos", "150 %", 1.0f },
        { "amp_a", "300 ms", 0.3f },
        { "amp_a", "300", 0.3f },
        { "amp_d", "1.5 s", 1.5f },
        { "amp_r", "2.00 s", 2.0f },
        { "f1_frek", "1.2 kHz", positionForHertz (1200.0) },
        { "f1_frek", "440 Hz", positionForHertz (440.0) },
        { "f2_frek", "440", positionForHertz (440.0) },
        { "f1_frek", "20 Hz", 0.0f },
        { "f1_frek", "20.0 kHz", 1.0f },
        { "master", "-3.0 dB", -3.0f },
        { "master", "-3", -3.0f },
        { "master", "40 dB", 6.0f },
        { "f1_env", "+12", 0.12f },
        { "f2_env", "-30", -0.3f },
        { "m1_mangd", "+60", 0.6f },
        { "a_fin", "5 c", 5.0f },
        { "b_fin", "-37 c", -37.0f },
        { "nav_kvot", "2.00", 2.0f },
        { "nav_kvot", "4.5", 4.5f },
        { "lfo1_hast", "2.00 Hz", 2.0f },
        { "lfo2_hast", "0.5", 0.5f },
        { "a_semi", "-7", -7.0f },
        { "poly", "8", 8.0f },
    };

    LayoutHost host;
    for (const auto& c : cases)
    {
        auto& p = host.parameter (c.id);
        // getValueForText returns a normalised 0..1 value, so it is mapped back to the plain
        // range. The tolerance is 1e-4 of the range's width, so wide ranges get proportionally
        // more slack.
        const float parsed = p.convertFrom0to1 (p.getValueForText (c.text));
        EXPECT_NEAR (parsed, c.value, 1e-4f * (p.getNormalisableRange().end - p.getNormalisableRange().start)) << c.id << " \"" << c.text << "\"";
    }
}

TEST (ValueTextTest, EveryFloatParameterReadsBackItsOwnTextWithinItsDisplayPrecision)
{
    LayoutHost host;
    for (auto* p : host.getParameters())
    {
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (p);
        if (f == nullptr)
            continue;

        // Each text is parsed and rendered again. The parse only has to land where the same text
        // comes back, so values need not match beyond display precision.
        for (float position : { 0.0f, 0.1f, 0.37f, 0.5f, 0.83f, 1.0f })
        {
            const auto text = p->getText (position, 1024);
            const float parsed = p->getValueForText (text);
            EXPECT_EQ (p->getText (parsed, 1024), text) << f->paramID << " at " << position;
        }
    }
}
