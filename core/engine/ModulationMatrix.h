#pragma once

#include "core/dsp/EngineMath.h"
#include "core/fx/EffectsChain.h"
#include "core/params/ParameterBlock.h"

namespace kx
{

/** Modulation sources by the choice index of the slot source parameters. */
enum ModSource : int
{
    sourceOff,
    sourceEnv2,
    sourceEnv3,
    sourceLfo1,
    sourceLfo2,
    sourceSequencer,
    sourceVelocity,
    sourceKey,
    sourceModWheel,
    sourcePressure,
    sourceRandom,
    sourceAmpEnv,
    sourceMacro1,
    kNumModSources = sourceMacro1 + 8
};

/** Modulation targets by the choice index of the slot target parameters. The last three act
    once per render call on the effect sends; all others per voice and control step. */
enum ModTarget : int
{
    targetOff,
    targetPositionA,
    targetPitchA,
    targetLevelA,
    targetWarpA,
    targetPositionB,
    targetPitchB,
    targetLevelB,
    targetWarpB,
    targetHubDepth,
    targetHubRatio,
    targetBToA,
    targetNoise,
    targetCutoff1,
    targetResonance1,
    targetCutoff2,
    targetResonance2,
    targetDrive,
    targetPan,
    targetVolume,
    targetLfo1Rate,
    targetLfo2Rate,
    targetUnisonDetune,
    targetPitch,
    targetChorus,
    targetDelay,
    targetReverb,
    kNumModTargets
};

/** True when a slot does something: a source, a target (both inside their lists; a slot whose
    index lies outside is ignored) and a non-zero amount. */
inline bool isSlotActive (const SlotParams& slot) noexcept
{
    return slot.kalla > sourceOff && slot.kalla < kNumModSources
           && slot.mal > targetOff && slot.mal < kNumModTargets
           && (slot.mangd > 0.0f || slot.mangd < 0.0f);
}

/** Per-voice sums: sums[target] = sum of amount x source over the slots in slot order. */
inline void sumModulation (const ParameterBlock& block, const float (&sources)[kNumModSources], float (&sums)[kNumModTargets]) noexcept
{
    for (auto& s : sums)
        s = 0.0f;

    for (const auto& slot : block.slots)
        if (isSlotActive (slot))
            sums[slot.mal] += slot.mangd * sources[slot.kalla];
}

/** Sources that exist once per render call rather than per voice; an LFO only while it is not
    retriggered per voice. */
inline bool isGlobalSource (const ParameterBlock& block, int source) noexcept
{
    switch (source)
    {
        case sourceLfo1:
            return ! block.lfos[0].om;
        case sourceLfo2:
            return ! block.lfos[1].om;
        case sourceSequencer:
        case sourceModWheel:
        case sourcePressure:
            return true;
        default:
            return source >= sourceMacro1 && source < kNumModSources;
    }
}

/** The effect sends of one render call: each mix parameter plus the global modulation aimed at
    it, kept in 0..1. */
inline EffectsChain::Sends globalSends (const ParameterBlock& block, const float (&sources)[kNumModSources]) noexcept
{
    float sums[3] = {};

    for (const auto& slot : block.slots)
        if (isSlotActive (slot) && slot.mal >= targetChorus && isGlobalSource (block, slot.kalla))
            sums[slot.mal - targetChorus] += slot.mangd * sources[slot.kalla];

    return { clampFinite (block.ch_mix + sums[0], 0.0f, 1.0f),
             clampFinite (block.dl_mix + sums[1], 0.0f, 1.0f),
             clampFinite (block.rv_mix + sums[2], 0.0f, 1.0f) };
}

} // namespace kx
