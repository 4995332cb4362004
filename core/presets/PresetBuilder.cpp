/*
 * Implements the preset builder's random helpers and section setters. Each setter turns its
 * arguments into parameter IDs and appends (ID, value) pairs through set, so a preset is a flat
 * list in call order. Random values come from the builder's single state, which randomRange,
 * pickFrom, setSequencer and setVoiceDefaults advance through kx::nextRandom, so moving any call
 * shifts every later value. Macros route through addSlot and share its 16-slot limit with direct
 * routings.
 */
#include "core/presets/PresetBuilder.h"

#include "core/params/ParameterLayout.h"
#include "core/dsp/HashRandom.h"

#include <algorithm>

PresetBuilder::PresetBuilder (uint32_t seed) noexcept
    : rngState (kx::makeSeed (seed))
{
}

float PresetBuilder::randomRange (float lo, float hi) noexcept
{
    // One step of the stream; for example, lo 0.05, hi 0.18 and u 0.5 give 0.05 + 0.13 * 0.5 =
    // 0.115.
    const auto u = kx::nextRandom (rngState);
    return kx::lerp (lo, hi, u);
}

int PresetBuilder::pickFrom (std::initializer_list<int> choices) noexcept
{
    jassert (choices.size() > 0);

    if (choices.size() == 1)
        return *choices.begin();

    // The returned fraction is discarded; the index comes from the raw new state instead.
    kx::nextRandom (rngState);
    // Example: with four choices and a new state of 10, 10 % 4 = 2 selects the third entry.
    return choices.begin()[rngState % (uint32_t) choices.size()];
}

void PresetBuilder::set (const juce::String& paramID, float value)
{
    values.push_back ({ paramID, value });
}

// chamberB selects chamber index 1, otherwise 0; integer arguments are stored as floats like every
// other value.
void PresetBuilder::setChamber (bool chamberB, int tab, float pos, float niva, int okt, int semi, float fin, int uni, float det, float sprid, int vrid, float vridm)
{
    const int chamber = chamberB ? 1 : 0;
    set (chamberParamId (chamber, "tab"), (float) tab);
    set (chamberParamId (chamber, "pos"), pos);
    set (chamberParamId (chamber, "niva"), niva);
    set (chamberParamId (chamber, "okt"), (float) okt);
    set (chamberParamId (chamber, "semi"), (float) semi);
    set (chamberParamId (chamber, "fin"), fin);
    set (chamberParamId (chamber, "uni"), (float) uni);
    set (chamberParamId (chamber, "det"), det);
    set (chamberParamId (chamber, "sprid"), sprid);
    set (chamberParamId (chamber, "vrid"), (float) vrid);
    set (chamberParamId (chamber, "vridm"), vridm);
}

void PresetBuilder::setFilter (bool filter2, int typ, float frek, float res, float env, float key)
{
    const int filter = filter2 ? 1 : 0;
    set (filterParamId (filter, "typ"), (float) typ);
    set (filterParamId (filter, "frek"), frek);
    set (filterParamId (filter, "res"), res);
    set (filterParamId (filter, "env"), env);
    set (filterParamId (filter, "key"), key);
}

void PresetBuilder::setEnvelope (const char* stem, float a, float d, float s, float r)
{
    const juce::String prefix (stem);
    set (prefix + "_a", a);
    set (prefix + "_d", d);
    set (prefix + "_s", s);
    set (prefix + "_r", r);
}

void PresetBuilder::setLfo (bool lfo2, int form, float hast, int synk, bool om)
{
    const juce::String prefix (lfo2 ? "lfo2_" : "lfo1_");
    set (prefix + "form", (float) form);
    set (prefix + "hast", hast);
    set (prefix + "synk", (float) synk);
    set (prefix + "om", om ? 1.0f : 0.0f);
}

void PresetBuilder::setEffects (float chMix, float dlMix, float rvMix, int dlTid, float dlAterk, float rvStorlek)
{
    set ("ch_mix", chMix);
    set ("dl_mix", dlMix);
    set ("rv_mix", rvMix);
    set ("dl_tid", (float) dlTid);
    set ("dl_aterk", dlAterk);
    set ("rv_storlek", rvStorlek);
}

void PresetBuilder::addSlot (int source, int target, float amount)
{
    // Once 16 slots are filled, later slots, including macro routings, are dropped and slotCount
    // stays at 16.
    if (slotCount >= kMaxSlots)
        return;

    set (slotParamId (slotCount, "kalla"), (float) source);
    set (slotParamId (slotCount, "mal"), (float) target);
    set (slotParamId (slotCount, "mangd"), amount);
    ++slotCount;
}

void PresetBuilder::setMacro (int index, const char* macroName, int target, float amount, float value)
{
    jassert (index >= 0 && index < 8);

    // Source 12 is MAKRO 1 in the modulation source list.
    macroNames[index] = juce::String::fromUTF8 (macroName);
    // Index 0 maps to source 12 and index 7 to source 19; the slot used is whichever addSlot
    // reaches next, not the macro index.
    addSlot (12 + index, target, amount);
    // Knob IDs are 1-based, so index 0 sets "makro1"; the knob is set even if the slot was
    // dropped.
    set ("makro" + juce::String (index + 1), value);
}

void PresetBuilder::setSequencer (int length, float density, int takt)
{
    for (int i = 0; i < 16; ++i)
    {
        const auto u1 = kx::nextRandom (rngState);
        const auto u2 = kx::nextRandom (rngState);
        auto v = u2 * 0.8f;

        // Example: with density 0.6, u1 0.3 gives u2 * 0.8 + 0.2, while u1 0.7 gives u2 * 0.8 - 1,
        // a negative step value.
        if (density > u1)
            v = v + 0.2f;
        else
            v = v - 1.0f;

        // Steps 1, 5, 9 and 13 always sound, so every pattern keeps its downbeats.
        if (i % 4 == 0)
            v = std::max (v, 0.4f);

        set ("steg_" + juce::String (i + 1), v);
    }

    set ("steg_len", (float) length);
    set ("steg_takt", (float) takt);

    // The 33rd draw of this call, taken only after all 32 step draws.
    const auto glide = kx::nextRandom (rngState);
    set ("steg_glid", glide * 0.25f);
}

void PresetBuilder::setVoiceDefaults()
{
    // The value 2 fills two of the four entries, so it is picked for half of the residues.
    const auto mode = pickFrom ({ 0, 1, 2, 2 });
    const auto glide = randomRange (0.0f, 0.12f);
    // Drawn release first, but listed in attack-decay-sustain-release order below.
    const auto release = randomRange (0.05f, 0.18f);
    const auto sustain = randomRange (0.6f, 1.0f);
    const auto decay = randomRange (0.3f, 1.2f);

    set ("rostlage", (float) mode);
    set ("glid", glide);
    // The fixed values below take no draws, which keeps the count at five.
    set ("poly", 8.0f);
    set ("amp_a", 0.002f);
    set ("amp_d", decay);
    set ("amp_s", sustain);
    set ("amp_r", release);
    set ("master", -3.0f);
}
