#pragma once

#include "core/presets/FactoryPreset.h"

#include <cstdint>
#include <initializer_list>

/** Working record of the preset generator: one per preset, on the stack. Each preset owns its
    random stream, so its values depend only on its seed and on the exact order of the draws.

    The section setters never draw; the caller draws their arguments first, one draw per
    statement. Only setSequencer and setVoiceDefaults draw by themselves. Nothing is range-checked. */
struct PresetBuilder : FactoryPreset
{
    explicit PresetBuilder (uint32_t seed) noexcept;

    static constexpr int kMaxSlots = 16;

    int slotCount = 0;
    uint32_t rngState = 1; // never 0

    /** lo + (hi - lo) * u in single precision. */
    float randomRange (float lo, float hi) noexcept;

    /** A one-element list returns it without drawing; otherwise one step, indexed by the whole
        new state modulo the list length. */
    int pickFrom (std::initializer_list<int> choices) noexcept;

    void set (const juce::String& paramID, float value);

    void setChamber (bool chamberB, int tab, float pos, float niva, int okt, int semi, float fin, int uni, float det, float sprid, int vrid, float vridm);
    void setFilter (bool filter2, int typ, float frek, float res, float env, float key);
    /** stem is "amp", "e2" or "e3". */
    void setEnvelope (const char* stem, float a, float d, float s, float r);
    void setLfo (bool lfo2, int form, float hast, int synk, bool om);
    void setEffects (float chMix, float dlMix, float rvMix, int dlTid, float dlAterk, float rvStorlek);

    /** Fills the next free modulation slot; dropped silently once all 16 are used. */
    void addSlot (int source, int target, float amount);

    /** Names macro index + 1, routes it through the next slot and sets its knob to value. */
    void setMacro (int index, const char* macroName, int target, float amount, float value);

    /** 33 draws: two per step, then the glide. */
    void setSequencer (int length, float density, int takt);

    /** Voice mode, glide, polyphony, amp envelope and master level shared by the bass recipes
        (five draws). */
    void setVoiceDefaults();
};
