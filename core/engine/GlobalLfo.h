#pragma once

#include "core/engine/LfoPhase.h"
#include "core/engine/LfoShape.h"
#include "core/params/ParameterBlock.h"

#include <cstdint>

namespace kx
{

/** One of the engine's two block-rate LFOs: synced, its phase follows the song position; free,
    it runs at its rate in Hz from call to call. A new cycle is a phase that went down, which is
    when the random shapes draw. Audio thread. */
struct GlobalLfo
{
    float phase = 0.0f;
    float lastPhase = 0.0f;
    float held = 0.0f;
    float previous = 0.0f;
    uint32_t random = 0;

    explicit GlobalLfo (uint32_t seed) noexcept : random (seed) {}

    /** Advances by one render call of numSamples starting at quarter note ppq; returns -1..1. */
    float next (const LfoParams& params, double ppq, int numSamples, float sampleRate) noexcept
    {
        const auto cycle = lfoCycleQuarters (params.synk);
        phase = cycle > 0.0 ? syncedLfoPhase (ppq, cycle) : freeRunningLfoPhase (phase, numSamples, params.hast, sampleRate);

        const bool newCycle = lastPhase > phase;
        lastPhase = phase;
        return lfoShape (params.form, phase, held, previous, random, newCycle);
    }
};

} // namespace kx
