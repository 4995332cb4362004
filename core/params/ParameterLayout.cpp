/*
 * Builds the 156 automatable parameters as JUCE float, choice and bool parameters, and lists their
 * IDs in the same order. createParameterLayout calls the add helpers group by group. Each float
 * gets a NormalisableRange, a value-to-text function and a parser chosen to match that function.
 * parameterIdsInOrder rebuilds the same ID sequence from the suffix tables once and caches it. The
 * two functions share only the ID helpers and the suffix spellings, so a parameter added, removed
 * or moved has to change in both at the same position, and kNumParameters with them.
 */
#include "core/params/ParameterLayout.h"

#include "core/params/ValueText.h"
#include "core/wavetables/TableNames.h"

#include <cmath>

juce::String chamberParamId (int chamber, const char* name)
{
    return juce::String (chamber == 0 ? "a_" : "b_") + name;
}

juce::String filterParamId (int filter, const char* name)
{
    return juce::String (filter == 0 ? "f1_" : "f2_") + name;
}

juce::String slotParamId (int slot, const char* field)
{
    return "m" + juce::String (slot + 1) + "_" + field;
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = juce::String (*) (float, int);
using ParseFunction = float (*) (const juce::String&);

// These suffix lists feed only parameterIdsInOrder; createParameterLayout spells the same suffixes
// inline. Their order here must therefore follow the add order in addChamber, addFilter, addLfo
// and addEnvelope.
constexpr const char* chamberSuffixes[] = { "tab", "pos", "vrid", "vridm", "okt", "semi", "fin", "niva", "uni", "det", "sprid" };
constexpr const char* filterSuffixes[] = { "typ", "frek", "res", "env", "key" };
constexpr const char* lfoSuffixes[] = { "form", "hast", "synk", "om" };
constexpr const char* slotFields[] = { "kalla", "mal", "mangd" };
constexpr const char* envelopeStems[] = { "amp", "e2", "e3" };
constexpr const char* envelopeSuffixes[] = { "_a", "_d", "_s", "_r" };

// Chooses the parser by comparing function pointers, so only these four text functions get a
// unit-aware parser. Integer, cents, decimal, hertz and decibel texts fall through to parsePlain,
// which reads the leading number and ignores the unit. For example, "-3.0 dB" parses to -3.0,
// while "250 ms" on a time parameter goes through parseTime and gives 0.25.
ParseFunction parserFor (TextFunction text)
{
    if (text == valuetext::percentText || text == valuetext::signedPercentText)
        return valuetext::parsePercent;
    if (text == valuetext::frequencyText)
        return valuetext::parseFrequency;
    if (text == valuetext::timeText)
        return valuetext::parseTime;
    return valuetext::parsePlain;
}

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range, float defaultValue, TextFunction text)
{
    // The lambda captures the parser by value, so the attribute's function still works after this
    // call returns; the text function pointer converts straight to the attribute's function type.
    const auto parse = parserFor (text);
    // Every parameter gets version 1 in its ParameterID. Saved states and host automation refer to
    // the ID string, so a renamed ID no longer matches values stored under the old one.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 },
        name,
        range,
        defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (text)
            .withValueFromStringFunction ([parse] (const juce::String& t) { return parse (t); })));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    // A choice parameter's value is an index into choices, so the order of the list decides what
    // each stored index means.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

// An interval of 0 keeps the range continuous, and an interval of 1.0 makes it step in whole
// numbers, as okt, semi, uni, steg_len, bojning and poly do; skew 1 keeps it linear.
juce::NormalisableRange<float> linear (float start, float end, float interval = 0.0f)
{
    return { start, end, interval, 1.0f };
}

/** A range whose middle control position lands at the given fraction of the span. */
juce::NormalisableRange<float> skewedToFraction (float start, float end, float fraction)
{
    // JUCE maps a control position p to start + span × p^(1/skew), so skew = log 0.5 / log
    // fraction turns p = 0.5 into the given fraction. For the envelopes, fraction 0.08 gives a
    // skew of about 0.274, and the middle of the 0.0005..8 s attack range lands at 0.0005 + 7.9995
    // × 0.08 ≈ 0.64 s. The fraction has to lie strictly between 0 and 1.
    return { start, end, 0.0f, std::log (0.5f) / std::log (fraction) };
}

void addEnvelope (Layout& layout, const juce::String& stem, const juce::String& group, float attack, float decay, float sustain, float release)
{
    // Attack, decay and release share the 0.08 fraction, so the middle of each control sits near 8
    // % of its span; sustain alone is linear and shown as a percentage.
    addFloat (layout, stem + "_a", group + " attack", skewedToFraction (0.0005f, 8.0f, 0.08f), attack, valuetext::timeText);
    addFloat (layout, stem + "_d", group + " decay", skewedToFraction (0.005f, 10.0f, 0.08f), decay, valuetext::timeText);
    addFloat (layout, stem + "_s", group + " sustain", linear (0.0f, 1.0f), sustain, valuetext::percentText);
    addFloat (layout, stem + "_r", group + " release", skewedToFraction (0.005f, 12.0f, 0.08f), release, valuetext::timeText);
}

juce::StringArray utf8Choices (std::initializer_list<const char*> texts)
{
    // Each text goes through utf8, so the escaped multi-byte sequences become single characters
    // instead of Latin-1 pairs.
    juce::StringArray result;
    for (auto* t : texts)
        result.add (utf8 (t));
    return result;
}

juce::StringArray tableChoices()
{
    juce::StringArray result;
    // The choice count of every table parameter follows kx::tableNames, so the index a state
    // stores refers to a position in that list.
    for (auto* name : kx::tableNames)
        result.add (utf8 (name));
    return result;
}

juce::StringArray warpChoices()
{
    return utf8Choices ({ "AV", "B\xc3\x96J", "SPEGEL", "SYNK", "KVANT" });
}

juce::StringArray driveChoices()
{
    return utf8Choices ({ "AV", "R\xc3\x96R", "VIK", "KROSS", "LIKRIKT" });
}

void addChamber (Layout& layout, int chamber)
{
    // Chamber 0 starts with table index 1 and a_niva at 0.8; chamber 1 starts with index 0 and
    // b_niva at 0.
    const bool a = chamber == 0;
    const juce::String prefix = a ? "A " : "B ";
    auto id = [chamber] (const char* suffix) { return chamberParamId (chamber, suffix); };
    addChoice (layout, id ("tab"), prefix + "tabell", tableChoices(), a ? 1 : 0);
    addFloat (layout, id ("pos"), prefix + "position", linear (0.0f, 1.0f), 0.0f, valuetext::percentText);
    addChoice (layout, id ("vrid"), prefix + "vridning", warpChoices(), 0);
    addFloat (layout, id ("vridm"), prefix + utf8 ("vridm\xc3\xa4ngd"), linear (0.0f, 1.0f), 0.0f, valuetext::percentText);
    // okt, semi and uni are floats with a step of 1 rather than choices. They keep a numeric
    // range, are shown through integerText and are read back by parsePlain.
    addFloat (layout, id ("okt"), prefix + "oktav", linear (-3.0f, 3.0f, 1.0f), 0.0f, valuetext::integerText);
    addFloat (layout, id ("semi"), prefix + "halvton", linear (-12.0f, 12.0f, 1.0f), 0.0f, valuetext::integerText);
    addFloat (layout, id ("fin"), prefix + "fin", linear (-100.0f, 100.0f), 0.0f, valuetext::centsText);
    addFloat (layout, id ("niva"), prefix + utf8 ("niv\xc3\xa5"), linear (0.0f, 1.0f), a ? 0.8f : 0.0f, valuetext::percentText);
    addFloat (layout, id ("uni"), prefix + "unison", linear (1.0f, 7.0f, 1.0f), 1.0f, valuetext::integerText);
    addFloat (layout, id ("det"), prefix + "detune", linear (0.0f, 1.0f), 0.25f, valuetext::percentText);
    addFloat (layout, id ("sprid"), prefix + "spridning", linear (0.0f, 1.0f), 0.6f, valuetext::percentText);
}

void addFilter (Layout& layout, int filter)
{
    const bool first = filter == 0;
    const juce::String prefix = first ? "F1 " : "F2 ";
    auto id = [filter] (const char* suffix) { return filterParamId (filter, suffix); };
    // Both filters share the same typ list. Filter 0 defaults to index 2 with frek 0.72, and
    // filter 1 to index 0 with frek 0.9.
    addChoice (layout, id ("typ"), prefix + "typ", utf8Choices ({ "AV", "LP 12", "LP 24", "BP", "HP", "NOTCH", "STEGE", "KAM", "FORMANT" }), first ? 2 : 0);
    // frek holds a 0..1 position that frequencyText maps to 20 × 1000^p Hz. The default 0.72 shows
    // as about 2.9 kHz and 0.9 as about 10.0 kHz; parseFrequency inverts the same curve.
    addFloat (layout, id ("frek"), prefix + "frekvens", linear (0.0f, 1.0f), first ? 0.72f : 0.9f, valuetext::frequencyText);
    addFloat (layout, id ("res"), prefix + "resonans", linear (0.0f, 1.0f), 0.15f, valuetext::percentText);
    addFloat (layout, id ("env"), prefix + "env 2", linear (-1.0f, 1.0f), 0.0f, valuetext::signedPercentText);
    addFloat (layout, id ("key"), prefix + "tangent", linear (0.0f, 1.0f), 0.5f, valuetext::percentText);
}

void addLfo (Layout& layout, int lfo)
{
    const bool first = lfo == 0;
    const juce::String stem = first ? "lfo1_" : "lfo2_";
    const juce::String prefix = first ? "LFO 1 " : "LFO 2 ";
    addChoice (layout, stem + "form", prefix + "form", utf8Choices ({ "SINUS", "TRIANGEL", "S\xc3\x85G UPP", "S\xc3\x85G NED", "FYRKANT", "S&H", "MJUK SLUMP" }), 0);
    // The fraction (2 − 0.01) / (30 − 0.01) ≈ 0.0664 puts the middle of the control at 2 Hz: 0.01
    // + 29.99 × 0.0664 ≈ 2.0.
    addFloat (layout, stem + "hast", prefix + "fart", skewedToFraction (0.01f, 30.0f, (2.0f - 0.01f) / (30.0f - 0.01f)), first ? 1.0f : 0.25f, valuetext::hertzText);
    addChoice (layout, stem + "synk", prefix + "synk", utf8Choices ({ "FRI", "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/4.", "1/2", "1/2.", "1 TAKT", "2 TAKTER", "4 TAKTER", "8 TAKTER" }), first ? 5 : 11);
    addBool (layout, stem + "om", prefix + "omstart", false);
}

float defaultStep (int step)
{
    // Steps 1, 5, 9 and 13 default to 0.6, even steps to −0.3, and steps 3, 7, 11 and 15 to 0.
    // This repeats the four-step pattern 0.6, −0.3, 0, −0.3.
    if (step % 4 == 1)
        return 0.6f;
    return step % 2 == 0 ? -0.3f : 0.0f;
}

juce::StringArray modulationSources()
{
    // A slot's kalla and mal store indices into these two lists. Inserting or reordering an entry
    // changes the meaning of every saved slot and of the source and target numbers the preset
    // recipes pass.
    return utf8Choices ({ "AV", "ENV 2", "ENV 3", "LFO 1", "LFO 2", "STEGVERK", "ANSLAG", "TANGENT", "MODHJUL", "TRYCK", "SLUMP", "AMP-ENV",
                          "MAKRO 1", "MAKRO 2", "MAKRO 3", "MAKRO 4", "MAKRO 5", "MAKRO 6", "MAKRO 7", "MAKRO 8" });
}

juce::StringArray modulationTargets()
{
    return utf8Choices ({ "AV", "A POSITION", "A TON", "A NIV\xc3\x85", "A VRID", "B POSITION", "B TON", "B NIV\xc3\x85", "B VRID",
                          "NAV M\xc3\x84NGD", "NAV KVOT", "B \xe2\x86\x92 A", "BRUS", "F1 FREKVENS", "F1 RESONANS", "F2 FREKVENS",
                          "F2 RESONANS", "DRIV", "PANORERING", "VOLYM", "LFO 1 FART", "LFO 2 FART", "UNISON BREDD", "TONH\xc3\x96JD",
                          "CHORUS", "DELAY", "REVERB" });
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    using namespace valuetext;
    // Each addFloat call takes its own copy of this range, because ranges are passed by value.
    const auto unit = linear (0.0f, 1.0f);

    addChamber (layout, 0);
    addChamber (layout, 1);

    // setSkewForCentre places the default ratio 2.0 at the middle of the control, so 0.25..2 and
    // 2..16 each take half the travel.
    juce::NormalisableRange<float> hubRatio { 0.25f, 16.0f };
    hubRatio.setSkewForCentre (2.0f);
    addFloat (layout, "nav_kvot", "Nav kvot", hubRatio, 2.0f, decimalText);
    addFloat (layout, "nav_a", utf8 ("Nav \xe2\x86\x92 A"), unit, 0.0f, percentText);
    addFloat (layout, "nav_b", utf8 ("Nav \xe2\x86\x92 B"), unit, 0.0f, percentText);
    addFloat (layout, "b_till_a", utf8 ("B \xe2\x86\x92 A"), unit, 0.0f, percentText);
    addFloat (layout, "brus", "Brus", unit, 0.0f, percentText);
    addFloat (layout, "brusfarg", utf8 ("Brusf\xc3\xa4rg"), unit, 0.6f, percentText);

    addFilter (layout, 0);
    addFilter (layout, 1);

    addChoice (layout, "rutt", "Filterrutt", utf8Choices ({ "SERIE", "PARALLELL" }), 0);
    addChoice (layout, "driv_typ", "Driv typ", driveChoices(), 1);
    addFloat (layout, "driv", "Driv", unit, 0.15f, percentText);

    // The three envelopes share addEnvelope and each get the _a, _d, _s and _r suffixes; only e3
    // gets the extra loop switch added next.
    addEnvelope (layout, "amp", "Amp", 0.003f, 0.4f, 0.8f, 0.25f);
    addEnvelope (layout, "e2", "Env 2", 0.003f, 0.35f, 0.0f, 0.3f);
    addEnvelope (layout, "e3", "Env 3", 0.2f, 0.8f, 0.5f, 0.6f);

    addBool (layout, "e3_loop", "Env 3 loop", false);
    addFloat (layout, "niva", utf8 ("Niv\xc3\xa5"), unit, 0.7f, percentText);
    addFloat (layout, "anslag", "Anslag", unit, 0.5f, percentText);

    addLfo (layout, 0);
    addLfo (layout, 1);

    // Step IDs run from steg_1 to steg_16 and are 1-based directly, whereas slotParamId turns a
    // 0-based slot into its 1-based ID.
    for (int n = 1; n <= 16; ++n)
        addFloat (layout, "steg_" + juce::String (n), "Steg " + juce::String (n), linear (-1.0f, 1.0f), defaultStep (n), signedPercentText);
    addFloat (layout, "steg_len", utf8 ("Stegl\xc3\xa4ngd"), linear (1.0f, 16.0f, 1.0f), 16.0f, integerText);
    addChoice (layout, "steg_takt", "Stegtakt", utf8Choices ({ "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4" }), 2);
    addFloat (layout, "steg_glid", "Stegglid", unit, 0.1f, percentText);

    // Each slot adds kalla, mal and mangd in that order, giving m1_kalla through m16_mangd;
    // parameterIdsInOrder walks slotFields in the same order.
    for (int slot = 0; slot < 16; ++slot)
    {
        const auto name = "Mod " + juce::String (slot + 1);
        addChoice (layout, slotParamId (slot, "kalla"), name + utf8 (" k\xc3\xa4lla"), modulationSources(), 0);
        addChoice (layout, slotParamId (slot, "mal"), name + utf8 (" m\xc3\xa5l"), modulationTargets(), 0);
        addFloat (layout, slotParamId (slot, "mangd"), name + utf8 (" m\xc3\xa4ngd"), linear (-1.0f, 1.0f), 0.0f, signedPercentText);
    }

    for (int n = 1; n <= 8; ++n)
        addFloat (layout, "makro" + juce::String (n), "Makro " + juce::String (n), unit, 0.0f, percentText);

    addChoice (layout, "rostlage", utf8 ("R\xc3\xb6stl\xc3\xa4ge"), utf8Choices ({ "POLY", "MONO", "LEGATO" }), 0);
    addFloat (layout, "glid", "Glid", unit, 0.0f, percentText);
    // bojning and poly are stepped floats; poly defaults to 12 within 1..16.
    addFloat (layout, "bojning", utf8 ("B\xc3\xb6jning"), linear (1.0f, 24.0f, 1.0f), 2.0f, integerText);
    addFloat (layout, "poly", "Polyfoni", linear (1.0f, 16.0f, 1.0f), 12.0f, integerText);
    addFloat (layout, "ch_hast", "Chorus fart", unit, 0.35f, percentText);
    addFloat (layout, "ch_djup", "Chorus djup", unit, 0.45f, percentText);
    addFloat (layout, "ch_mix", "Chorus mix", unit, 0.0f, percentText);
    addChoice (layout, "dl_tid", "Delay tid", utf8Choices ({ "1/16", "1/8", "1/8.", "1/4", "1/4.", "1/8T", "1/4T" }), 2);
    addFloat (layout, "dl_aterk", utf8 ("Delay \xc3\xa5terkoppling"), linear (0.0f, 0.95f), 0.35f, percentText);
    addFloat (layout, "dl_ton", "Delay ton", unit, 0.55f, percentText);
    addFloat (layout, "dl_mix", "Delay mix", unit, 0.0f, percentText);
    addBool (layout, "dl_pingpong", "Ping-pong", true);
    addFloat (layout, "rv_storlek", "Reverb storlek", unit, 0.6f, percentText);
    addFloat (layout, "rv_damp", utf8 ("Reverb d\xc3\xa4mpning"), unit, 0.45f, percentText);
    addFloat (layout, "rv_mix", "Reverb mix", unit, 0.0f, percentText);
    // bredd runs to 2 and is shown through percentText, so the top of its range reads "200 %".
    addFloat (layout, "bredd", "Bredd", linear (0.0f, 2.0f), 1.0f, percentText);
    // master is in dB on a 0.1 dB grid from −24 to +6 and defaults to −3. decibelText shows one
    // decimal, and parsePlain reads the number while ignoring " dB".
    addFloat (layout, "master", "Master", linear (-24.0f, 6.0f, 0.1f), -3.0f, decibelText);

    return layout;
}

const juce::StringArray& parameterIdsInOrder()
{
    // C++ initialises this function-local static once, even when several callers arrive first at
    // the same time. The returned reference stays valid for the rest of the process.
    static const juce::StringArray ids = [] {
        juce::StringArray result;
        for (int chamber = 0; chamber < 2; ++chamber)
            for (auto* suffix : chamberSuffixes)
                result.add (chamberParamId (chamber, suffix));
        result.addArray (juce::StringArray { "nav_kvot", "nav_a", "nav_b", "b_till_a", "brus", "brusfarg" });
        for (int filter = 0; filter < 2; ++filter)
            for (auto* suffix : filterSuffixes)
                result.add (filterParamId (filter, suffix));
        result.addArray (juce::StringArray { "rutt", "driv_typ", "driv" });
        for (auto* stem : envelopeStems)
            for (auto* suffix : envelopeSuffixes)
                result.add (juce::String (stem) + suffix);
        result.addArray (juce::StringArray { "e3_loop", "niva", "anslag" });
        for (auto* stem : { "lfo1_", "lfo2_" })
            for (auto* suffix : lfoSuffixes)
                result.add (juce::String (stem) + suffix);
        for (int n = 1; n <= 16; ++n)
            result.add ("steg_" + juce::String (n));
        result.addArray (juce::StringArray { "steg_len", "steg_takt", "steg_glid" });
        for (int slot = 0; slot < 16; ++slot)
            for (auto* field : slotFields)
                result.add (slotParamId (slot, field));
        for (int n = 1; n <= 8; ++n)
            result.add ("makro" + juce::String (n));
        result.addArray (juce::StringArray { "rostlage", "glid", "bojning", "poly", "ch_hast", "ch_djup", "ch_mix", "dl_tid", "dl_aterk",
                                             "dl_ton", "dl_mix", "dl_pingpong", "rv_storlek", "rv_damp", "rv_mix", "bredd", "master" });
        // Only debug builds check this, and it catches a wrong count, not a reordering. The sum is
        // 22 chamber + 6 hub + 10 filter + 3 + 12 envelope + 3 + 8 LFO + 16 steps + 3 + 48 slot +
        // 8 macro + 17 = 156.
        jassert (result.size() == kNumParameters);
        return result;
    }();
    return ids;
}
