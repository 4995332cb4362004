#pragma once

#include "core/engine/Envelope.h"
#include "core/engine/FilterUnit.h"
#include "core/engine/ModulationMatrix.h"
#include "core/engine/UnisonLayout.h"

#include <cstdint>

namespace kx
{

/** What a voice's previous control step set up, so that a step with the same inputs skips the
    transcendental work; the cached results are exactly those a fresh computation gives. */
struct VoiceStepCache
{
    UnisonLayout unison[2];
    float cutoffPosition[2] = { -1.0f, -1.0f }; // 20 Hz x 1000^position, the unmodulated cutoff
    float cutoffBase[2] = {};
    int filterType[2] = { -1, -1 };
    float filterCutoff[2] = {};
    float filterResonance[2] = {};
    float hubPitch = -1.0e30f;
    float hubFrequency = 0.0f;
    float panPosition = -1.0f;
    float panLeft = 0.0f;
    float panRight = 0.0f;

    /** After a change of sample rate. */
    void invalidate() noexcept { *this = VoiceStepCache(); }
};

/** One voice slot. A slot sounds while its amplitude envelope is not idle. Audio thread only,
    apart from prepare. */
struct Voice
{
    int note = -1; // -1 = free
    float velocity = 0.0f;
    float random = 0.0f; // -1..1, drawn at every non-legato start
    bool keyDown = false;
    bool sustained = false;
    int64_t startStamp = 0; // smaller = older
    float pitch = 60.0f; // glides toward targetPitch
    float targetPitch = 60.0f;
    float pitchRest = 0.0f; // what the glided pitch holds below pitch's last place; 0 at each new note

    Envelope ampEnv;
    Envelope env2;
    Envelope env3;

    float lfoPhase[2] = {};
    float lfoHeld[2] = {};
    float lfoPrevious[2] = {};
    uint32_t lfoRandom[2] = { 1, 2 };

    double unisonPhase[2][kMaxUnison] = {}; // chamber A, chamber B
    double hubPhase = 0.0;

    FilterUnit filters[2];

    float noiseLow = 0.0f;
    float noiseColourCoef = 0.0f;
    float noiseBass = 0.0f;
    float noiseBassCoef = 0.0f;
    uint32_t noiseState = 0x4BB6649Du; // never reseeded

    float lastB = 0.0f; // chamber B's mean output at the previous sample
    float modSums[kNumModTargets] = {};

    VoiceStepCache stepCache;

    bool isSounding() const noexcept { return ampEnv.stage != Envelope::idle; }
};

} // namespace kx
