/*
 * Generates the factory presets from seeded pseudo-random recipes, one recipe function per
 * category. buildFactoryPresets first pushes a fixed INIT preset, then walks generatedCategories
 * in order. For each index below a category's count, it seeds a fresh PresetBuilder with
 * kx::hashPair of the category seed and the index, runs the recipe and pushes the result under a
 * name from makePresetName. A recipe writes chamber, filter, envelope, LFO, slot, macro and effect
 * settings through the builder, and draws its random values from the builder's own state. A preset
 * therefore depends only on its category row and index, while the category order and counts fix
 * its program number.
 */
#include "core/presets/FactoryPresetRecipes.h"

#include "core/presets/FactoryPresetList.h"
#include "core/presets/PresetBuilder.h"
#include "core/presets/PresetNames.h"
#include "core/dsp/HashRandom.h"

#include <cstdint>

/*  The recipes are the sound design: each preset is its own random stream, so every draw must stay
    exactly where it is. One draw per statement, into a named local, in the written order; a draw
    inside a function argument list would leave the order to the compiler.

    Numbers used below. Tables: 0 VELKOR, 1 SAGBLAD, 2 PULS, 3 SINUSVIK, 4 FORMANT, 5 ORGEL,
    6 SKRAMMEL, 7 SYNK, 8 FM 2, 9 FM 3, 10 VASS, 11 GLAS, 12 BRUSKAM, 13 TRAPPA, 14 SPEKTRUM,
    15 ROST, 16 STAL, 17 OKTAV, 18 VAGVIK, 19 HALVSINUS, 20 KAOS, 22 SYRA, 23 MOLN.
    Filter types: 1 LP 12, 2 LP 24, 3 BP, 4 HP, 6 STEGE, 7 KAM, 8 FORMANT.
    Mod sources: 1 ENV 2, 2 ENV 3, 3 LFO 1, 4 LFO 2, 5 STEGVERK, 6 ANSLAG, 8 MODHJUL, 10 SLUMP.
    Mod targets: 1 A POS, 2 A TON, 4 A VRID, 5 B POS, 7 B NIVA, 9 NAV, 12 BRUS, 13 F1 FREK,
    14 F1 RES, 17 DRIV, 18 PAN, 19 VOLYM, 22 UNISON, 23 TONHOJD, 24 CHORUS, 25 DELAY, 26 REVERB. */

namespace
{

using Recipe = void (*) (PresetBuilder&);

// These only give names to the bool argument that setChamber, setFilter and setLfo take to choose
// one of a pair; the recipes never pass a bare true or false there.
constexpr bool chamberA = false;
constexpr bool chamberB = true;
constexpr bool filter1 = false;
constexpr bool filter2 = true;
constexpr bool lfo1 = false;
constexpr bool lfo2 = true;

/** Factory macros always start with their knob at 0. */
void macro (PresetBuilder& b, int number, const char* name, int target, float amount)
{
    // The recipes number macros from 1, so macro 1 becomes index 0 and macro 8 index 7.
    b.setMacro (number - 1, name, target, amount, 0.0f);
}

bool chance (PresetBuilder& b, float probability) noexcept
{
    // Takes its draw from b.rngState, the same state effectRecipe reads directly with
    // kx::nextRandom, so a chance call's place in the recipe matters as much as any other draw's.
    return kx::randomChance (b.rngState, probability);
}

void initRecipe (PresetBuilder& b)
{
    // initRecipe calls nothing that draws, so the seed given to its builder does not change the
    // INIT preset.
    b.setChamber (chamberA, 1, 0.0f, 0.8f, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);
    b.setFilter (filter1, 2, 0.75f, 0.1f, 0.0f, 0.5f);
    macro (b, 1, "FILTER", 13, 0.6f);
}

void bassRecipe (PresetBuilder& b)
{
    // setVoiceDefaults runs before anything else, so any ID it writes that the recipe sets again
    // is overridden on load by the recipe's later entry.
    b.setVoiceDefaults();

    // Table 1 is listed twice, taking two of the eight entries.
    const auto tabA = b.pickFrom ({ 1, 1, 2, 22, 10, 17, 16, 0 });
    const auto vridmA = b.randomRange (0.1f, 0.5f);
    const auto bend = chance (b, 0.25f);
    const auto detA = b.randomRange (0.05f, 0.18f);
    const auto doubled = chance (b, 0.3f);
    const auto posA = b.randomRange (0.0f, 0.6f);
    // bend and doubled turn chance calls with probability 0.25 and 0.3 into a warp index of 1 or 0
    // and a unison count of 2 or 1.
    b.setChamber (chamberA, tabA, posA, 0.8f, 0, 0, 0.0f, doubled ? 2 : 1, detA, 0.3f, bend ? 1 : 0, vridmA);

    const auto nivaB = b.randomRange (0.3f, 0.6f);
    // Chamber B is fixed apart from its drawn level: table 17 with okt −1.
    b.setChamber (chamberB, 17, 0.0f, nivaB, -1, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto env = b.randomRange (0.25f, 0.6f);
    const auto res = b.randomRange (0.1f, 0.45f);
    const auto frek = b.randomRange (0.32f, 0.52f);
    // typ 2 is listed twice among the four entries; 6 and 1 once each.
    const auto typ = b.pickFrom ({ 2, 2, 6, 1 });
    b.setFilter (filter1, typ, frek, res, env, 0.4f);

    const auto s = b.randomRange (0.0f, 0.15f);
    const auto d = b.randomRange (0.08f, 0.35f);
    // e2 gets a 0.001 s attack and a sustain of at most 0.15, so the drawn decay of 0.08..0.35 s
    // shapes most of it.
    b.setEnvelope ("e2", 0.001f, d, s, 0.1f);

    const auto drivTyp = b.pickFrom ({ 1, 1, 2, 3 });
    // A choice goes in as its index cast to float, because PresetValue stores every setting as a
    // float.
    b.set ("driv_typ", (float) drivTyp);
    const auto driv = b.randomRange (0.15f, 0.5f);
    b.set ("driv", driv);

    macro (b, 1, "FILTER", 13, 0.55f);
    macro (b, 2, "TON", 1, 0.6f);
    macro (b, 3, "DRIV", 17, 0.5f);
    macro (b, 4, "RESONANS", 14, 0.5f);
    macro (b, 5, "SUB", 7, 0.5f);
    macro (b, 6, "VRID", 4, 0.7f);
    macro (b, 7, "PUMP", 19, -0.5f);
    macro (b, 8, "RUM", 26, 0.3f);

    // This slot and the LFO 1 setting use only fixed numbers, so all 40 BAS presets share them.
    b.addSlot (6, 13, 0.2f);
    b.setLfo (lfo1, 3, 2.0f, 7, false);
}

void subRecipe (PresetBuilder& b)
{
    b.setVoiceDefaults();

    // Only three tables are offered, and the filter below is fixed at type 1 with res 0.05. The
    // drawn env (0..0.2) and frek (0.45..0.6) are the only filter differences between SUB presets.
    const auto posA = b.randomRange (0.0f, 0.25f);
    const auto tabA = b.pickFrom ({ 17, 3, 19 });
    b.setChamber (chamberA, tabA, posA, 0.85f, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto env = b.randomRange (0.0f, 0.2f);
    const auto frek = b.randomRange (0.45f, 0.6f);
    b.setFilter (filter1, 1, frek, 0.05f, env, 0.3f);

    b.setEnvelope ("e2", 0.001f, 0.12f, 0.0f, 0.1f);

    // driv_typ is fixed at 1 here, and only the amount driv is drawn, from 0.05 to 0.3.
    b.set ("driv_typ", 1.0f);
    const auto driv = b.randomRange (0.05f, 0.3f);
    b.set ("driv", driv);

    macro (b, 1, "V\xc3\x84RME", 17, 0.5f);
    macro (b, 2, "\xc3\x96VERTON", 1, 0.5f);
    macro (b, 3, "KLICK", 13, 0.4f);
    macro (b, 4, "B\xc3\x96J", 4, 0.6f);

    // Overrides the warp of the chamber above: the later entry wins on load.
    b.set ("a_vrid", 1.0f);
}

void acidRecipe (PresetBuilder& b)
{
    // rostlage index 2 selects the third entry, "LEGATO", of the layout's choice list; glid is the
    // first value drawn.
    b.set ("rostlage", 2.0f);
    const auto glid = b.randomRange (0.08f, 0.2f);
    b.set ("glid", glid);
    b.set ("master", -4.0f);

    // The position is drawn only when the full-position branch is not taken.
    const auto fullPosition = chance (b, 0.4f);
    // With probability 0.4, posA stays at 1.0 and no position draw happens. Every later draw in
    // such a preset then reads a different place in the stream than it would if the branch were
    // not taken.
    auto posA = 1.0f;
    if (! fullPosition)
        posA = b.randomRange (0.0f, 0.4f);

    const auto acidTable = chance (b, 0.5f);
    // A single chance call chooses table 22 or table 1 with equal weight.
    const auto tabA = acidTable ? 22 : 1;
    b.setChamber (chamberA, tabA, posA, 0.8f, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto env = b.randomRange (0.45f, 0.75f);
    const auto res = b.randomRange (0.72f, 0.9f);
    const auto frek = b.randomRange (0.28f, 0.42f);
    // Every SYRA preset uses filter type 6, with res drawn high (0.72..0.9) and frek drawn low
    // (0.28..0.42).
    b.setFilter (filter1, 6, frek, res, env, 0.5f);

    // The amp envelope is fixed: attack 0.002 s, decay 0.3 s, sustain 0.85, release 0.06 s.
    b.setEnvelope ("amp", 0.002f, 0.3f, 0.85f, 0.06f);

    const auto d = b.randomRange (0.15f, 0.35f);
    b.setEnvelope ("e2", 0.001f, d, 0.0f, 0.1f);

    const auto drivTyp = b.pickFrom ({ 1, 1, 2 });
    b.set ("driv_typ", (float) drivTyp);
    const auto driv = b.randomRange (0.25f, 0.55f);
    b.set ("driv", driv);

    const auto velocityAmount = b.randomRange (0.15f, 0.3f);
    b.addSlot (6, 13, velocityAmount);

    const auto withSequence = chance (b, 0.5f);
    // Half the presets get the sequencer at length 16, density 0.4 and takt 2, plus a source-5
    // slot with a drawn amount. The others skip both and the draw inside, which shifts the rest of
    // their stream just as the position branch does.
    if (withSequence)
    {
        b.setSequencer (16, 0.4f, 2);
        const auto sequenceAmount = b.randomRange (0.15f, 0.35f);
        b.addSlot (5, 13, sequenceAmount);
    }

    macro (b, 1, "CUTOFF", 13, 0.6f);
    macro (b, 2, "RESONANS", 14, 0.3f);
    macro (b, 3, "DRIV", 17, 0.5f);
    macro (b, 4, "FYRKANT", 1, 0.9f);
    macro (b, 5, "DELAY", 25, 0.5f);
    macro (b, 6, "STEGVERK", 13, 0.0f);
    b.addSlot (5, 13, 0.0f);
    macro (b, 7, "RUM", 26, 0.35f);
    macro (b, 8, "SKRIK", 14, 0.15f);

    const auto dlMix = b.randomRange (0.0f, 0.15f);
    // setEffects takes, in order, the values the later recipes name chMix, dlMix, rvMix, dlTid,
    // aterk and rvSize. Here chorus mix is 0 and reverb mix 0.05.
    b.setEffects (0.0f, dlMix, 0.05f, 2, 0.45f, 0.6f);
}

void leadRecipe (PresetBuilder& b)
{
    // rostlage 0 is one of the three entries and 2 fills the other two.
    const auto mode = b.pickFrom ({ 0, 2, 2 });
    b.set ("rostlage", (float) mode);
    const auto glid = b.randomRange (0.0f, 0.15f);
    b.set ("glid", glid);
    b.set ("master", -6.0f);

    // The six chamber A values are drawn in the order uniA, vridmA, vridA, detA, posA, tabA, which
    // is not the argument order. Swapping any two of these lines changes every LEAD preset.
    const auto uniA = b.pickFrom ({ 3, 5, 7 });
    const auto vridmA = b.randomRange (0.1f, 0.5f);
    const auto vridA = b.pickFrom ({ 0, 0, 3, 1 });
    const auto detA = b.randomRange (0.15f, 0.4f);
    const auto posA = b.randomRange (0.1f, 0.7f);
    const auto tabA = b.pickFrom ({ 0, 1, 14, 7, 10, 6 });
    b.setChamber (chamberA, tabA, posA, 0.75f, 0, 0, 0.0f, uniA, detA, 0.8f, vridA, vridmA);

    // Chamber B's tuning is drawn: finB within ±8 on the cents scale of the fin range, semiB from
    // 0, 0, 7 and 12, and oktB from 0, +1 and −1.
    const auto finB = b.randomRange (-8.0f, 8.0f);
    const auto semiB = b.pickFrom ({ 0, 0, 7, 12 });
    const auto oktB = b.pickFrom ({ 0, 1, -1 });
    const auto nivaB = b.randomRange (0.3f, 0.6f);
    const auto posB = b.randomRange (0.0f, 0.6f);
    const auto tabB = b.pickFrom ({ 1, 2, 10, 18 });
    b.setChamber (chamberB, tabB, posB, nivaB, oktB, semiB, finB, 3, 0.2f, 0.7f, 0, 0.0f);

    const auto env = b.randomRange (0.1f, 0.4f);
    const auto res = b.randomRange (0.15f, 0.4f);
    const auto frek = b.randomRange (0.55f, 0.75f);
    // Filter 1 is type 2 with frek 0.55..0.75, res 0.15..0.4 and env 0.1..0.4, all drawn.
    b.setFilter (filter1, 2, frek, res, env, 0.5f);

    const auto ampR = b.randomRange (0.2f, 0.5f);
    b.setEnvelope ("amp", 0.005f, 0.8f, 0.85f, ampR);

    const auto e2D = b.randomRange (0.3f, 0.8f);
    b.setEnvelope ("e2", 0.002f, e2D, 0.3f, 0.4f);

    const auto hast1 = b.randomRange (0.2f, 1.5f);
    b.setLfo (lfo1, 0, hast1, 0, false);

    const auto vibratoPosition = b.randomRange (0.05f, 0.2f);
    b.addSlot (3, 1, vibratoPosition);
    b.addSlot (8, 2, 0.0f);

    // LFO 2 is fixed: form 1 at 5.5, synk index 0, om on. It is set between slot calls, and only
    // the draws' order matters for the stream.
    b.setLfo (lfo2, 1, 5.5f, 0, true);

    b.addSlot (8, 23, 0.02f);

    macro (b, 1, "FILTER", 13, 0.5f);
    macro (b, 2, "R\xc3\x96RELSE", 1, 0.5f);
    macro (b, 3, "BREDD", 22, 0.4f);
    macro (b, 4, "SYNK", 4, 0.6f);
    macro (b, 5, "FM", 9, 0.8f);

    const auto navA = b.randomRange (0.0f, 0.25f);
    b.set ("nav_a", navA);
    const auto navKvot = b.pickFrom ({ 1, 2, 3 });
    // nav_kvot is drawn as a whole ratio of 1, 2 or 3, inside the layout's 0.25..16 range.
    b.set ("nav_kvot", (float) navKvot);

    macro (b, 6, "DRIV", 17, 0.5f);
    macro (b, 7, "DELAY", 25, 0.4f);
    macro (b, 8, "RUM", 26, 0.4f);

    // The effect values are drawn dlTid, rvMix, dlMix, chMix, so the three mixes come out in the
    // reverse of their argument order.
    const auto dlTid = b.pickFrom ({ 2, 3, 6 });
    const auto rvMix = b.randomRange (0.1f, 0.25f);
    const auto dlMix = b.randomRange (0.1f, 0.3f);
    const auto chMix = b.randomRange (0.0f, 0.3f);
    b.setEffects (chMix, dlMix, rvMix, dlTid, 0.4f, 0.6f);
}

void stabRecipe (PresetBuilder& b)
{
    b.set ("rostlage", 0.0f);
    b.set ("master", -6.0f);

    const auto uniA = b.pickFrom ({ 1, 3 });
    const auto posA = b.randomRange (0.0f, 0.6f);
    // Chamber A chooses from six tables, with uniA 1 or 3.
    const auto tabA = b.pickFrom ({ 10, 5, 2, 1, 16, 4 });
    b.setChamber (chamberA, tabA, posA, 0.75f, 0, 0, 0.0f, uniA, 0.15f, 0.5f, 0, 0.0f);

    const auto semiB = b.pickFrom ({ 0, 7, 12, 3 });
    const auto nivaB = b.randomRange (0.2f, 0.5f);
    const auto posB = b.randomRange (0.0f, 0.5f);
    const auto tabB = b.pickFrom ({ 5, 1, 11 });
    b.setChamber (chamberB, tabB, posB, nivaB, 0, semiB, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto env = b.randomRange (0.3f, 0.6f);
    const auto res = b.randomRange (0.2f, 0.6f);
    const auto frek = b.randomRange (0.35f, 0.55f);
    // typ is drawn last of the four filter values, even though it is the first value argument of
    // setFilter.
    const auto typ = b.pickFrom ({ 2, 1, 3, 6 });
    b.setFilter (filter1, typ, frek, res, env, 0.5f);

    const auto r = b.randomRange (0.1f, 0.3f);
    const auto d = b.randomRange (0.15f, 0.45f);
    // The amp sustain is 0, with decay drawn from 0.15..0.45 s and release from 0.1..0.3 s; r is
    // drawn before d.
    b.setEnvelope ("amp", 0.001f, d, 0.0f, r);

    const auto e2D = b.randomRange (0.1f, 0.3f);
    b.setEnvelope ("e2", 0.001f, e2D, 0.0f, 0.2f);

    macro (b, 1, "FILTER", 13, 0.5f);
    macro (b, 2, "TON", 1, 0.6f);
    macro (b, 3, "EKO", 25, 0.5f);
    macro (b, 4, "RUM", 26, 0.5f);
    macro (b, 5, "RESONANS", 14, 0.4f);
    macro (b, 6, "DRIV", 17, 0.5f);
    macro (b, 7, "K\xc3\x96R", 24, 0.5f);
    macro (b, 8, "L\xc3\x84NGD", 19, 0.0f);

    const auto aterk = b.randomRange (0.4f, 0.65f);
    const auto dlTid = b.pickFrom ({ 2, 2, 4, 1 });
    const auto rvMix = b.randomRange (0.2f, 0.4f);
    const auto dlMix = b.randomRange (0.2f, 0.4f);
    const auto chMix = b.randomRange (0.1f, 0.4f);
    // setEffects receives the drawn feedback aterk (0.4..0.65) and a fixed reverb size of 0.7.
    b.setEffects (chMix, dlMix, rvMix, dlTid, aterk, 0.7f);

    const auto dlTon = b.randomRange (0.3f, 0.55f);
    // dl_ton is written after setEffects, so it wins on load over any dl_ton entry written
    // earlier.
    b.set ("dl_ton", dlTon);
}

void padRecipe (PresetBuilder& b)
{
    // master −8 lies inside −24..6 and on the 0.1 dB grid; the loader snaps any value to its
    // parameter anyway.
    b.set ("master", -8.0f);
    b.set ("poly", 12.0f);

    const auto detA = b.randomRange (0.2f, 0.4f);
    // uniA is 5 or 7, drawn after detA (0.2..0.4) and before posA.
    const auto uniA = b.pickFrom ({ 5, 7 });
    const auto posA = b.randomRange (0.1f, 0.6f);
    const auto tabA = b.pickFrom ({ 23, 4, 11, 0, 14, 15 });
    b.setChamber (chamberA, tabA, posA, 0.7f, 0, 0, 0.0f, uniA, detA, 0.95f, 0, 0.0f);

    const auto finB = b.randomRange (-6.0f, 6.0f);
    // semiB lists 0 twice and 7 once, and oktB offers 0, +1 and −1.
    const auto semiB = b.pickFrom ({ 0, 7, 0 });
    const auto oktB = b.pickFrom ({ 0, 1, -1 });
    const auto nivaB = b.randomRange (0.3f, 0.6f);
    const auto posB = b.randomRange (0.0f, 0.7f);
    const auto tabB = b.pickFrom ({ 23, 5, 0, 12 });
    b.setChamber (chamberB, tabB, posB, nivaB, oktB, semiB, finB, 5, 0.3f, 0.9f, 0, 0.0f);

    const auto env = b.randomRange (0.05f, 0.25f);
    const auto res = b.randomRange (0.05f, 0.25f);
    const auto frek = b.randomRange (0.5f, 0.68f);
    b.setFilter (filter1, 2, frek, res, env, 0.5f);

    const auto r = b.randomRange (1.5f, 4.0f);
    const auto a = b.randomRange (0.4f, 2.0f);
    // Release is drawn from 1.5..4 s and attack from 0.4..2 s. r comes out of the stream before a,
    // although setEnvelope takes a first.
    b.setEnvelope ("amp", a, 1.5f, 0.85f, r);

    const auto e2A = b.randomRange (0.8f, 2.5f);
    b.setEnvelope ("e2", e2A, 2.0f, 0.5f, 2.0f);

    const auto hast1 = b.randomRange (0.05f, 0.25f);
    b.setLfo (lfo1, 0, hast1, 0, false);
    const auto hast2 = b.randomRange (0.1f, 0.4f);
    // LFO 1 runs form 0 at 0.05..0.25 and LFO 2 form 6 at 0.1..0.4, both free with synk 0.
    b.setLfo (lfo2, 6, hast2, 0, false);

    const auto drift = b.randomRange (0.15f, 0.35f);
    b.addSlot (3, 1, drift);
    const auto wanderB = b.randomRange (0.1f, 0.3f);
    // Source 3 drives target 1 by the drawn drift, and source 4 drives target 5 by a drawn amount
    // and target 13 by a fixed 0.08.
    b.addSlot (4, 5, wanderB);
    b.addSlot (4, 13, 0.08f);

    macro (b, 1, "LJUS", 13, 0.5f);
    macro (b, 2, "R\xc3\x96RELSE", 1, 0.5f);
    macro (b, 3, "BREDD", 22, 0.4f);
    macro (b, 4, "RUM", 26, 0.4f);
    macro (b, 5, "SKIMMER", 7, 0.4f);
    macro (b, 6, "BRUS", 12, 0.3f);
    macro (b, 7, "K\xc3\x96R", 24, 0.5f);
    macro (b, 8, "M\xc3\x96RKER", 14, 0.3f);

    const auto rvSize = b.randomRange (0.7f, 0.95f);
    const auto rvMix = b.randomRange (0.35f, 0.6f);
    const auto dlMix = b.randomRange (0.0f, 0.2f);
    const auto chMix = b.randomRange (0.3f, 0.6f);
    // Delay time index 4 and feedback 0.5 are fixed, and the drawn rvSize goes last.
    b.setEffects (chMix, dlMix, rvMix, 4, 0.5f, rvSize);
}

void pluckRecipe (PresetBuilder& b)
{
    b.set ("master", -6.0f);

    const auto uniA = b.pickFrom ({ 1, 2 });
    const auto posA = b.randomRange (0.1f, 0.6f);
    const auto tabA = b.pickFrom ({ 11, 8, 1, 9, 2 });
    b.setChamber (chamberA, tabA, posA, 0.8f, 0, 0, 0.0f, uniA, 0.1f, 0.5f, 0, 0.0f);

    const auto nivaB = b.randomRange (0.0f, 0.4f);
    const auto posB = b.randomRange (0.0f, 0.5f);
    const auto tabB = b.pickFrom ({ 11, 17 });
    // Chamber B is set to okt +1, with table 11 or 17 and a level drawn from as low as 0 up to
    // 0.4.
    b.setChamber (chamberB, tabB, posB, nivaB, 1, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto env = b.randomRange (0.45f, 0.75f);
    const auto res = b.randomRange (0.1f, 0.4f);
    const auto frek = b.randomRange (0.3f, 0.5f);
    b.setFilter (filter1, 2, frek, res, env, 0.5f);

    const auto r = b.randomRange (0.15f, 0.4f);
    const auto d = b.randomRange (0.18f, 0.5f);
    b.setEnvelope ("amp", 0.001f, d, 0.0f, r);

    const auto e2D = b.randomRange (0.08f, 0.25f);
    b.setEnvelope ("e2", 0.001f, e2D, 0.0f, 0.2f);

    macro (b, 1, "FILTER", 13, 0.5f);
    macro (b, 2, "TON", 1, 0.5f);
    macro (b, 3, "EKO", 25, 0.5f);
    macro (b, 4, "RUM", 26, 0.4f);
    macro (b, 5, "FM", 9, 0.6f);

    const auto navA = b.randomRange (0.0f, 0.3f);
    b.set ("nav_a", navA);
    const auto navKvot = b.pickFrom ({ 2, 3, 4 });
    // nav_kvot is drawn from 2, 3 and 4, and nav_a from 0..0.3.
    b.set ("nav_kvot", (float) navKvot);

    const auto dlTid = b.pickFrom ({ 2, 5 });
    const auto rvMix = b.randomRange (0.15f, 0.3f);
    const auto dlMix = b.randomRange (0.15f, 0.35f);
    // dlTid is index 2 or 5 of the dl_tid choices; chorus mix is fixed at 0.1.
    b.setEffects (0.1f, dlMix, rvMix, dlTid, 0.45f, 0.6f);
}

void bellRecipe (PresetBuilder& b)
{
    b.set ("master", -7.0f);

    const auto posA = b.randomRange (0.1f, 0.5f);
    const auto tabA = b.pickFrom ({ 8, 9, 11, 3 });
    b.setChamber (chamberA, tabA, posA, 0.75f, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    // oktB is +1 or +2 and is drawn before chamber B's level, position and table.
    const auto oktB = b.pickFrom ({ 1, 2 });
    const auto nivaB = b.randomRange (0.2f, 0.5f);
    const auto posB = b.randomRange (0.0f, 0.3f);
    const auto tabB = b.pickFrom ({ 11, 17, 3 });
    b.setChamber (chamberB, tabB, posB, nivaB, oktB, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto navKvot = b.pickFrom ({ 2, 3, 4, 7 });
    // The hub ratio and amount are drawn before the filter; the ratio comes from the whole numbers
    // 2, 3, 4 and 7.
    b.set ("nav_kvot", (float) navKvot);
    const auto navA = b.randomRange (0.2f, 0.5f);
    b.set ("nav_a", navA);

    const auto env = b.randomRange (0.0f, 0.3f);
    const auto frek = b.randomRange (0.6f, 0.85f);
    b.setFilter (filter1, 1, frek, 0.1f, env, 0.5f);

    const auto r = b.randomRange (0.6f, 1.5f);
    const auto s = b.randomRange (0.0f, 0.3f);
    const auto d = b.randomRange (0.8f, 2.5f);
    // r, s and d are drawn in that order. The sustain of at most 0.3 and the decay of 0.8..2.5 s
    // set the amp envelope's length.
    b.setEnvelope ("amp", 0.002f, d, s, r);

    const auto e2D = b.randomRange (0.3f, 1.2f);
    b.setEnvelope ("e2", 0.001f, e2D, 0.0f, 0.5f);

    const auto strike = b.randomRange (0.3f, 0.7f);
    // Source 1 drives target 9 by the drawn strike amount of 0.3..0.7.
    b.addSlot (1, 9, strike);

    macro (b, 1, "METALL", 9, 0.6f);
    macro (b, 2, "LJUS", 13, 0.5f);
    macro (b, 3, "RUM", 26, 0.4f);
    macro (b, 4, "K\xc3\x96R", 24, 0.5f);

    const auto rvMix = b.randomRange (0.2f, 0.4f);
    const auto dlMix = b.randomRange (0.0f, 0.2f);
    const auto chMix = b.randomRange (0.1f, 0.4f);
    b.setEffects (chMix, dlMix, rvMix, 3, 0.4f, 0.75f);
}

void atmosphereRecipe (PresetBuilder& b)
{
    b.set ("master", -9.0f);

    const auto detA = b.randomRange (0.2f, 0.5f);
    const auto uniA = b.pickFrom ({ 3, 5, 7 });
    const auto posA = b.randomRange (0.0f, 1.0f);
    const auto tabA = b.pickFrom ({ 12, 23, 20, 6, 15 });
    // posA and posB both span the full 0..1 range; chamber A takes uniA 3, 5 or 7 with detA
    // 0.2..0.5.
    b.setChamber (chamberA, tabA, posA, 0.65f, 0, 0, 0.0f, uniA, detA, 1.0f, 0, 0.0f);

    const auto oktB = b.pickFrom ({ -1, 0, 1 });
    const auto nivaB = b.randomRange (0.2f, 0.5f);
    const auto posB = b.randomRange (0.0f, 1.0f);
    const auto tabB = b.pickFrom ({ 23, 12, 3 });
    b.setChamber (chamberB, tabB, posB, nivaB, oktB, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto brus = b.randomRange (0.0f, 0.35f);
    b.set ("brus", brus);
    const auto brusfarg = b.randomRange (0.2f, 0.8f);
    b.set ("brusfarg", brusfarg);

    const auto env1 = b.randomRange (-0.2f, 0.3f);
    const auto res1 = b.randomRange (0.3f, 0.7f);
    const auto frek1 = b.randomRange (0.3f, 0.7f);
    const auto typ1 = b.pickFrom ({ 7, 8, 3, 2 });
    // typ1 is drawn from 7, 8, 3 and 2; filter 2 below gets typ2 from 0, 1 and 4, and rutt then
    // picks index 0 or 1.
    b.setFilter (filter1, typ1, frek1, res1, env1, 0.5f);

    const auto frek2 = b.randomRange (0.1f, 0.8f);
    const auto typ2 = b.pickFrom ({ 0, 1, 4 });
    b.setFilter (filter2, typ2, frek2, 0.1f, 0.0f, 0.5f);

    const auto rutt = b.pickFrom ({ 0, 1 });
    b.set ("rutt", (float) rutt);

    const auto r = b.randomRange (2.0f, 6.0f);
    const auto a = b.randomRange (0.5f, 4.0f);
    b.setEnvelope ("amp", a, 2.0f, 0.9f, r);

    const auto d3 = b.randomRange (1.0f, 4.0f);
    const auto a3 = b.randomRange (0.5f, 3.0f);
    b.setEnvelope ("e3", a3, d3, 0.3f, 2.0f);
    // e3 gets a drawn attack (0.5..3 s) and decay (1..4 s) with d3 drawn first. This recipe alone
    // sets e3_loop.
    b.set ("e3_loop", 1.0f);

    const auto hast1 = b.randomRange (0.05f, 0.3f);
    b.setLfo (lfo1, 6, hast1, 0, true);

    const auto synk2 = b.pickFrom ({ 0, 5, 7 });
    const auto hast2 = b.randomRange (0.5f, 4.0f);
    // synk2 is drawn before hast2, and LFO 2 uses form 5 with om off.
    b.setLfo (lfo2, 5, hast2, synk2, false);

    const auto drift = b.randomRange (0.2f, 0.5f);
    b.addSlot (3, 1, drift);
    const auto sweep = b.randomRange (0.1f, 0.4f);
    b.addSlot (2, 13, sweep);
    const auto steps = b.randomRange (0.0f, 0.4f);
    b.addSlot (4, 5, steps);
    // The slot from source 10 to target 18 at 0.6 is fixed; the three slots before it use drawn
    // amounts.
    b.addSlot (10, 18, 0.6f);

    macro (b, 1, "DIMMA", 12, 0.5f);
    macro (b, 2, "R\xc3\x96RELSE", 1, 0.6f);
    macro (b, 3, "FILTER", 13, 0.5f);
    macro (b, 4, "RUM", 26, 0.5f);
    macro (b, 5, "KAOS", 4, 0.6f);

    // Overrides the warp of chamber A above: the later entry wins on load.
    const auto vridA = b.pickFrom ({ 4, 2, 1 });
    // vridA is never 0, so every ATMO preset ends with a nonzero a_vrid.
    b.set ("a_vrid", (float) vridA);

    macro (b, 6, "EKO", 25, 0.5f);
    macro (b, 7, "T\xc3\x84THET", 22, 0.5f);
    macro (b, 8, "RESONANS", 14, 0.4f);

    const auto rvSize = b.randomRange (0.8f, 1.0f);
    const auto aterk = b.randomRange (0.5f, 0.75f);
    const auto dlTid = b.pickFrom ({ 3, 4 });
    const auto rvMix = b.randomRange (0.45f, 0.75f);
    const auto dlMix = b.randomRange (0.1f, 0.35f);
    const auto chMix = b.randomRange (0.2f, 0.6f);
    // All six effect values are drawn, starting with rvSize and aterk.
    b.setEffects (chMix, dlMix, rvMix, dlTid, aterk, rvSize);
}

void sequenceRecipe (PresetBuilder& b)
{
    b.set ("master", -6.0f);
    const auto mode = b.pickFrom ({ 0, 1 });
    // mode selects the rostlage choice at index 0 or 1.
    b.set ("rostlage", (float) mode);

    const auto uniA = b.pickFrom ({ 1, 3 });
    const auto posA = b.randomRange (0.0f, 0.6f);
    const auto tabA = b.pickFrom ({ 1, 22, 0, 14, 7, 2 });
    b.setChamber (chamberA, tabA, posA, 0.8f, 0, 0, 0.0f, uniA, 0.2f, 0.6f, 0, 0.0f);

    const auto nivaB = b.randomRange (0.2f, 0.5f);
    const auto tabB = b.pickFrom ({ 17, 1, 2 });
    // Chamber B has a fixed position of 0 and okt −1; only its level and table are drawn.
    b.setChamber (chamberB, tabB, 0.0f, nivaB, -1, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto env = b.randomRange (0.1f, 0.4f);
    const auto res = b.randomRange (0.3f, 0.7f);
    const auto frek = b.randomRange (0.3f, 0.5f);
    const auto typ = b.pickFrom ({ 2, 6, 3 });
    b.setFilter (filter1, typ, frek, res, env, 0.5f);

    b.setEnvelope ("amp", 0.002f, 0.5f, 0.9f, 0.15f);

    const auto takt = b.pickFrom ({ 2, 2, 4, 0 });
    const auto density = b.randomRange (0.3f, 0.6f);
    const auto length = b.pickFrom ({ 16, 16, 12, 8, 7 });
    // takt, density and length are drawn in that order. Length 16 takes two of the five entries,
    // and every length lies within the 1..16 of steg_len.
    b.setSequencer (length, density, takt);

    const auto stepFilter = b.randomRange (0.25f, 0.5f);
    b.addSlot (5, 13, stepFilter);
    const auto stepPosition = b.randomRange (0.0f, 0.3f);
    b.addSlot (5, 1, stepPosition);

    const auto synk1 = b.pickFrom ({ 9, 11, 12 });
    // LFO 1's hast is fixed at 1.0, while its synk index is drawn from 9, 11 and 12.
    b.setLfo (lfo1, 1, 1.0f, synk1, false);

    const auto resonanceSweep = b.randomRange (0.05f, 0.2f);
    b.addSlot (3, 14, resonanceSweep);

    b.setLfo (lfo2, 3, 2.0f, 5, false);

    const auto pump = b.randomRange (-0.5f, -0.2f);
    // pump is always negative, −0.5..−0.2, on the source-4 slot to target 19.
    b.addSlot (4, 19, pump);

    macro (b, 1, "FILTER", 13, 0.5f);
    macro (b, 2, "STEGVERK", 13, 0.0f);
    b.addSlot (5, 13, 0.0f);

    macro (b, 3, "PUMP", 19, -0.4f);
    macro (b, 4, "TON", 1, 0.5f);
    macro (b, 5, "DRIV", 17, 0.5f);
    macro (b, 6, "EKO", 25, 0.5f);
    macro (b, 7, "RUM", 26, 0.4f);
    macro (b, 8, "RESONANS", 14, 0.3f);

    const auto dlTid = b.pickFrom ({ 2, 5 });
    const auto rvMix = b.randomRange (0.05f, 0.2f);
    const auto dlMix = b.randomRange (0.1f, 0.3f);
    // dlTid is index 2 or 5, and chorus mix is 0 for every SEKVENS preset.
    b.setEffects (0.0f, dlMix, rvMix, dlTid, 0.45f, 0.6f);
}

void percussionRecipe (PresetBuilder& b)
{
    b.set ("master", -5.0f);

    const auto posA = b.randomRange (0.0f, 0.5f);
    const auto tabA = b.pickFrom ({ 3, 17, 6, 11, 18 });
    b.setChamber (chamberA, tabA, posA, 0.8f, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto brus = b.randomRange (0.0f, 0.6f);
    b.set ("brus", brus);
    const auto brusfarg = b.randomRange (0.3f, 1.0f);
    b.set ("brusfarg", brusfarg);

    const auto env = b.randomRange (0.2f, 0.6f);
    const auto res = b.randomRange (0.2f, 0.6f);
    const auto frek = b.randomRange (0.3f, 0.7f);
    const auto typ = b.pickFrom ({ 3, 2, 7, 8 });
    b.setFilter (filter1, typ, frek, res, env, 0.5f);

    const auto r = b.randomRange (0.05f, 0.25f);
    const auto d = b.randomRange (0.05f, 0.35f);
    // The 0.0005 s attack is the bottom of the attack range (0.0005..8 s), and e2 uses the same
    // attack.
    b.setEnvelope ("amp", 0.0005f, d, 0.0f, r);

    const auto e2D = b.randomRange (0.01f, 0.08f);
    b.setEnvelope ("e2", 0.0005f, e2D, 0.0f, 0.05f);

    const auto pitchDrop = b.randomRange (0.2f, 0.9f);
    // Source 1 drives target 2 by 0.2..0.9 and target 9 by 0..0.5, both drawn.
    b.addSlot (1, 2, pitchDrop);
    const auto hubHit = b.randomRange (0.0f, 0.5f);
    b.addSlot (1, 9, hubHit);

    const auto navA = b.randomRange (0.0f, 0.4f);
    b.set ("nav_a", navA);

    macro (b, 1, "TON", 2, 0.4f);
    macro (b, 2, "SM\xc3\x84LL", 12, 0.5f);
    macro (b, 3, "FILTER", 13, 0.5f);
    macro (b, 4, "RUM", 26, 0.4f);

    const auto rvMix = b.randomRange (0.0f, 0.3f);
    const auto dlMix = b.randomRange (0.0f, 0.2f);
    // Delay time index 1 and reverb size 0.4 are fixed, and the chorus mix is 0.
    b.setEffects (0.0f, dlMix, rvMix, 1, 0.4f, 0.4f);
}

void effectRecipe (PresetBuilder& b)
{
    b.set ("master", -9.0f);

    const auto vridmA = b.randomRange (0.0f, 0.4f);
    const auto detA = b.randomRange (0.3f, 0.8f);
    const auto uniA = b.pickFrom ({ 3, 5, 7 });
    const auto posA = b.randomRange (0.0f, 1.0f);
    const auto tabA = b.pickFrom ({ 7, 12, 20, 13, 6 });
    // The warp index is fixed at 3 for every FX preset, with vridmA drawn from 0..0.4.
    b.setChamber (chamberA, tabA, posA, 0.7f, 0, 0, 0.0f, uniA, detA, 1.0f, 3, vridmA);

    const auto brus = b.randomRange (0.1f, 0.5f);
    b.set ("brus", brus);

    const auto res = b.randomRange (0.4f, 0.8f);
    const auto frek = b.randomRange (0.2f, 0.6f);
    const auto typ = b.pickFrom ({ 3, 7, 4, 2 });
    b.setFilter (filter1, typ, frek, res, 0.0f, 0.5f);

    const auto r = b.randomRange (1.0f, 4.0f);
    const auto a = b.randomRange (0.01f, 2.0f);
    // Decay 4.0 and sustain 1.0 are fixed, and the attack (0.01..2 s) is drawn after the release
    // (1..4 s).
    b.setEnvelope ("amp", a, 4.0f, 1.0f, r);

    const auto e3A = b.randomRange (2.0f, 8.0f);
    b.setEnvelope ("e3", e3A, 4.0f, 1.0f, 2.0f);

    // Both draws always happen; the direction decides the sign of pitch and filter sweep alike.
    const auto direction = kx::nextRandom (b.rngState);
    const auto amount = b.randomRange (0.3f, 1.0f);
    // If amount is drawn as 0.5, a direction below 0.6 gives target 23 +0.5 and target 13 +0.6;
    // otherwise the two slots get −0.5 and −0.6.
    if (0.6f > direction)
    {
        b.addSlot (2, 23, amount);
        b.addSlot (2, 13, 0.6f);
    }
    else
    {
        b.addSlot (2, 23, -amount);
        b.addSlot (2, 13, -0.6f);
    }

    // The target-4 slot at 0.8 follows either branch unchanged.
    b.addSlot (2, 4, 0.8f);

    const auto synk1 = b.pickFrom ({ 0, 3 });
    const auto hast1 = b.randomRange (4.0f, 16.0f);
    // LFO 1 uses form 5 with synk index 0 or 3, hast drawn from 4..16 and om on.
    b.setLfo (lfo1, 5, hast1, synk1, true);

    b.addSlot (3, 18, 0.7f);

    macro (b, 1, "SVEP", 23, 0.5f);
    macro (b, 2, "FILTER", 13, 0.5f);
    macro (b, 3, "BRUS", 12, 0.5f);
    macro (b, 4, "RUM", 26, 0.5f);

    const auto rvMix = b.randomRange (0.4f, 0.8f);
    const auto dlMix = b.randomRange (0.2f, 0.5f);
    b.setEffects (0.3f, dlMix, rvMix, 3, 0.6f, 0.95f);
}

void voiceRecipe (PresetBuilder& b)
{
    b.set ("master", -7.0f);

    const auto uniA = b.pickFrom ({ 1, 3 });
    const auto posA = b.randomRange (0.0f, 1.0f);
    const auto tabA = b.pickFrom ({ 15, 4 });
    b.setChamber (chamberA, tabA, posA, 0.8f, 0, 0, 0.0f, uniA, 0.2f, 0.6f, 0, 0.0f);

    const auto nivaB = b.randomRange (0.1f, 0.35f);
    b.setChamber (chamberB, 1, 0.0f, nivaB, 0, 0, 0.0f, 1, 0.25f, 0.6f, 0, 0.0f);

    const auto res = b.randomRange (0.3f, 0.7f);
    const auto frek = b.randomRange (0.2f, 0.8f);
    // Filter 1 is type 8 with its last argument 0.0 where most recipes pass 0.5. Filter 2 below is
    // fixed at type 1 and frek 0.8.
    b.setFilter (filter1, 8, frek, res, 0.0f, 0.0f);

    b.setFilter (filter2, 1, 0.8f, 0.1f, 0.0f, 0.5f);

    const auto ampA = b.randomRange (0.005f, 0.2f);
    b.setEnvelope ("amp", ampA, 0.5f, 0.8f, 0.3f);

    const auto synk1 = b.pickFrom ({ 0, 5, 7, 9 });
    const auto hast1 = b.randomRange (0.3f, 3.0f);
    const auto form1 = b.pickFrom ({ 0, 6, 1 });
    // The three LFO 1 values are drawn in the order synk, hast, form, while setLfo takes them as
    // form, hast, synk.
    b.setLfo (lfo1, form1, hast1, synk1, false);

    const auto vowelSweep = b.randomRange (0.2f, 0.5f);
    b.addSlot (3, 13, vowelSweep);
    const auto positionSweep = b.randomRange (0.1f, 0.4f);
    b.addSlot (3, 1, positionSweep);

    macro (b, 1, "VOKAL", 13, 0.7f);
    macro (b, 2, "MUN", 1, 0.7f);
    macro (b, 3, "RUM", 26, 0.4f);
    macro (b, 4, "K\xc3\x96R", 24, 0.5f);

    const auto rvMix = b.randomRange (0.2f, 0.4f);
    const auto dlMix = b.randomRange (0.1f, 0.3f);
    const auto chMix = b.randomRange (0.2f, 0.5f);
    // Delay time index 2, feedback 0.4 and reverb size 0.7 are fixed; the three mixes are drawn.
    b.setEffects (chMix, dlMix, rvMix, 2, 0.4f, 0.7f);
}

// One row per generated category. name is the UTF-8 label handed to pushPreset, count is how many
// indices run, and seed and code feed hashPair and makePresetName.
struct Category
{
    const char* name; // UTF-8
    int count;
    uint32_t seed;
    int code;
    Recipe recipe;
};

// Seeds and name codes are part of every preset's identity: changing one renames and
// re-rolls the whole category.
const Category generatedCategories[] = {
    { "BAS", 40, 2981u, 1, bassRecipe },
    { "SUB", 12, 91u, 2, subRecipe },
    { "SYRA", 24, 44061u, 3, acidRecipe },
    { "LEAD", 28, 7853u, 4, leadRecipe },
    { "STAB", 32, 22443u, 5, stabRecipe },
    { "PAD", 32, 2477u, 6, padRecipe },
    { "PLOCK", 20, 37120u, 7, pluckRecipe },
    { "KLANG", 16, 3098u, 8, bellRecipe },
    { "ATMO", 24, 42912u, 9, atmosphereRecipe },
    { "SEKVENS", 24, 1513u, 10, sequenceRecipe },
    { "PERK", 16, 40524u, 11, percussionRecipe },
    { "FX", 16, 3839u, 12, effectRecipe },
    { "R\xc3\x96ST", 12, 28759u, 13, voiceRecipe },
};

} // namespace

void buildFactoryPresets (std::vector<FactoryPreset>& list)
{
    // reserve adds room for kNumFactoryPresets on top of what list already holds, since the
    // function appends rather than replaces.
    list.reserve (list.size() + (size_t) kNumFactoryPresets);

    {
        // The INIT builder gets the fixed seed 1 and lives only inside this block.
        PresetBuilder builder (1u);
        initRecipe (builder);
        pushPreset (list, builder, "INIT", "Ren Velkor");
    }

    // The counts sum to 296, so 297 presets are appended, INIT included. With an empty list, INIT
    // is program 0, BAS takes 1..40 and SUB 41..52. Changing a count moves the program numbers of
    // every later category.
    for (const auto& category : generatedCategories)
    {
        for (int index = 0; index < category.count; ++index)
        {
            // Each index gets a fresh builder seeded from the category seed and the index alone.
            // Presets therefore share no random state, and raising a category's count leaves its
            // earlier presets as they were.
            PresetBuilder builder (kx::hashPair (category.seed, (uint32_t) index));
            category.recipe (builder);
            // makePresetName gets the index and the category code; any names that come out equal
            // are numbered afterwards by makePresetNamesUnique.
            pushPreset (list, builder, category.name, makePresetName (index, category.code));
        }
    }
}
