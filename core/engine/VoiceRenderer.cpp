#include "core/engine/VoiceRenderer.h"

#include "core/engine/EngineMath.h"
#include "core/engine/FastTanh.h"
#include "core/engine/HubSine.h"
#include "core/engine/LfoPhase.h"
#include "core/engine/LfoShape.h"
#include "core/engine/PhaseLanes.h"
#include "core/engine/PhaseWarp.h"
#include "core/engine/TableBlockReader.h"
#include "core/engine/TableReader.h"

#include <algorithm>
#include <cmath>

namespace kx
{

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

enum class DriveType
{
    off,
    tube,
    fold,
    crush,
    rectify
};

// Rounds half away from zero, for |y| < 2^31 (the crusher's values stay below 2^13).
inline float roundHalfAway (float y) noexcept
{
    const auto t = (float) (int) y;
    const auto d = y - t; // exact
    return t + (d >= 0.5f ? 1.0f : (d <= -0.5f ? -1.0f : 0.0f));
}

struct DriveShape
{
    float amount, gain, offset, norm, steps;

    static DriveShape make (float d) noexcept
    {
        return { d, 1.0f + 9.0f * d, 0.15f * d, std::sqrt (1.0f + 9.0f * d), std::exp2 (12.0f - 9.0f * d) };
    }

    template <DriveType T>
    float apply (float x) const noexcept
    {
        if constexpr (T == DriveType::tube)
            return fastTanh (gain * x + offset) / norm * 1.3f;
        else if constexpr (T == DriveType::fold)
        {
            // Four folds at most; once inside -1..1 a fold changes nothing, so all four can run.
            auto y = (1.0f + 6.0f * amount) * x;
            for (int i = 0; i < 4; ++i)
                y = selectFloat (y > 1.0f, 2.0f - y, selectFloat (y < -1.0f, -2.0f - y, y));
            return 0.8f * y;
        }
        else if constexpr (T == DriveType::crush)
            return roundHalfAway (fastTanh ((1.0f + 2.0f * amount) * x) * steps) / steps;
        else if constexpr (T == DriveType::rectify)
            return x + (2.0f * std::abs (x) - 0.5f - x) * amount;
        else
            return x;
    }
};

template <DriveType T>
void driveBlock (const DriveShape& shape, float* __restrict l, float* __restrict r, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        l[i] = shape.apply<T> (l[i]);
        r[i] = shape.apply<T> (r[i]);
    }
}

// The phases a copy reads its table at: warped, pushed by the hub and (chamber A) by chamber B,
// wrapped into the cycle. The buffers are parameters, not locals, so that their restrict promise
// holds and the loop vectorises.
template <WarpMode M>
void pushedPhases (const PhaseWarp& warp,
                   float hubDepth,
                   float pushDepth,
                   const float* __restrict phase,
                   const float* __restrict hub,
                   const float* __restrict push,
                   float* __restrict u,
                   int len) noexcept
{
    const auto w = warp;
    for (int i = 0; i < len; ++i)
        u[i] = fracFloat (w.applyAs<M> (phase[i]) + hubDepth * hub[i] + pushDepth * push[i]);
}

using PhasePusher = void (*) (const PhaseWarp&, float, float, const float*, const float*, const float*, float*, int) noexcept;

PhasePusher phasePusherFor (WarpMode mode) noexcept
{
    switch (mode)
    {
        case WarpMode::bend: return &pushedPhases<WarpMode::bend>;
        case WarpMode::mirror: return &pushedPhases<WarpMode::mirror>;
        case WarpMode::sync: return &pushedPhases<WarpMode::sync>;
        case WarpMode::quantise: return &pushedPhases<WarpMode::quantise>;
        case WarpMode::off:
        default: return &pushedPhases<WarpMode::off>;
    }
}

// A copy's share of the channel sums, and of the chamber's sum of copies when it is wanted.
template <bool Sum>
void accumulateCopy (float gainLeft,
                     float gainRight,
                     float level,
                     const float* __restrict value,
                     float* __restrict left,
                     float* __restrict right,
                     float* __restrict sum,
                     int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const auto v = value[i];
        if constexpr (Sum)
            sum[i] += v;
        left[i] += v * gainLeft * level;
        right[i] += v * gainRight * level;
    }
}

float cutoffOf (const FilterParams& f, float env2, float key, float modulation) noexcept
{
    return 20.0f * std::pow (1000.0f, f.frek) * std::exp2 (6.0f * env2 * f.env + key * f.key + 5.0f * modulation);
}

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

struct VoiceRenderer::ChamberStep
{
    bool runs = false;
    int copies = 1;
    int firstRow = 0;
    float levelGain = 0.0f;
    float hubDepth = 0.0f;
    const UnisonLayout* layout = nullptr;
    PhaseWarp warp;
    TableReader reader;
};

struct VoiceRenderer::Step
{
    ChamberStep chamber[2]; // A, B
    double hubIncrement = 0.0;
    bool hubHeard = false;
    float pushDepth = 0.0f;
    float noiseLevel = 0.0f;
    float drive = 0.0f;
    float panLeft = 0.0f;
    float panRight = 0.0f;
    float amplitude = 0.0f;
};

void VoiceRenderer::render (Voice& voice, const VoiceRenderContext& context, float* outLeft, float* outRight, int n) noexcept
{
    const auto& block = context.block;
    const auto osr = context.oversampledRate;

    // A shorter last step still glides by a full step's factor.
    const auto glideCoefficient = block.glid > 0.0f ? 1.0f - std::exp (-32.0f / ((1.5f * block.glid + 0.005f) * osr)) : 1.0f;

    auto colour = 300.0f + 18000.0f * (block.brusfarg * block.brusfarg);
    colour = colour < 1.0f ? 1.0f : std::min (colour, 0.49f * osr);
    voice.noiseColourCoef = 1.0f - std::exp (-twoPi * colour / osr);

    if (n <= 0)
        return;

    Step step;
    for (int pos = 0; pos < n; pos += kControlStep)
    {
        const auto len = std::min (kControlStep, n - pos);
        controlStep (voice, context, len, glideCoefficient, step);
        renderStep (voice, context, step, outLeft + pos, outRight + pos, len);

        if (! voice.isSounding())
        {
            voice.note = -1;
            voice.keyDown = false;
            return;
        }
    }
}

void VoiceRenderer::controlStep (Voice& voice, const VoiceRenderContext& context, int len, float glideCoefficient, Step& step) noexcept
{
    const auto& block = context.block;
    const auto osr = context.oversampledRate;
    auto& cache = voice.stepCache;

    // Sources of this voice for the step.
    float sources[kNumModSources];
    std::copy (std::begin (context.sources), std::end (context.sources), sources);
    sources[sourceEnv2] = voice.env2.process (block.envelopes[1], len);
    sources[sourceEnv3] = voice.env3.process (block.envelopes[2], len);
    sources[sourceKey] = (voice.pitch - 60.0f) / 48.0f;
    sources[sourceVelocity] = voice.velocity;
    sources[sourceAmpEnv] = voice.ampEnv.value;
    sources[sourceRandom] = voice.random;

    // LFOs restarted by each note run per voice, at a rate the previous step's sums modulate.
    for (int i = 0; i < 2; ++i)
    {
        const auto& lfo = block.lfos[i];
        if (! lfo.om)
            continue;

        const auto cycle = lfoCycleQuarters (lfo.synk);
        auto rate = cycle > 0.0 ? (float) (context.bpm / 60.0 / cycle) : lfo.hast;
        rate = rate * std::exp2 (3.0f * voice.modSums[targetLfo1Rate + i]);
        const auto phase = voice.lfoPhase[i] + rate * (float) len / osr;
        const bool newCycle = phase >= 1.0f;
        voice.lfoPhase[i] = phase - std::floor (phase);
        sources[sourceLfo1 + i] = lfoShape (lfo.form, voice.lfoPhase[i], voice.lfoHeld[i], voice.lfoPrevious[i], voice.lfoRandom[i], newCycle);
    }

    auto& sums = voice.modSums;
    sumModulation (block, sources, sums);

    voice.pitch += (voice.targetPitch - voice.pitch) * glideCoefficient;
    const auto basePitch = (float) block.bojning * context.pitchBend + voice.pitch + 12.0f * sums[targetPitch];

    // Chambers A and B.
    constexpr int positionTarget[2] = { targetPositionA, targetPositionB };
    constexpr int pitchTarget[2] = { targetPitchA, targetPitchB };
    constexpr int levelTarget[2] = { targetLevelA, targetLevelB };
    constexpr int warpTarget[2] = { targetWarpA, targetWarpB };

    for (int c = 0; c < 2; ++c)
    {
        const auto& params = block.chambers[c];
        auto& chamber = step.chamber[c];
        auto& layout = cache.unison[c];

        const auto pitch = (float) (12 * params.okt + params.semi) + basePitch + 0.01f * params.fin + 24.0f * sums[pitchTarget[c]];
        const auto copies = std::clamp (params.uni, 1, kMaxUnison);
        const auto detune = clampFinite (params.det + sums[targetUnisonDetune], 0.0f, 1.0f);
        layout.update (pitch, copies, detune, params.sprid, osr);

        // Hard sync multiplies the phase, so the level must leave room for that many more harmonics.
        const auto warpFactor = params.vrid == (int) WarpMode::sync ? 1.0f + 7.0f * params.vridm : 1.0f;
        const auto highest = std::max (1.0f, layout.highestFrequency * warpFactor);
        const auto limit = 0.45f * osr / highest;
        auto level = kLevels - 1;
        for (int k = 0; k < kLevels - 1; ++k)
            if ((float) (512 >> k) <= limit)
            {
                level = k;
                break;
            }

        const auto position = clampFinite (params.pos + sums[positionTarget[c]], 0.0f, 1.0f);
        const auto warpAmount = clampFinite (params.vridm + sums[warpTarget[c]], 0.0f, 1.0f);
        chamber.levelGain = clampFinite (params.niva + sums[levelTarget[c]], 0.0f, 1.0f);
        chamber.copies = copies;
        chamber.layout = &layout;
        chamber.warp = PhaseWarp::make (params.vrid, warpAmount);
        chamber.reader = TableReader::make (context.bank.tables[(size_t) std::clamp (params.tab, 0, kNumTables - 1)], level, position);
    }

    // Hub: a sine at the base pitch times the ratio that pushes the phases of both chambers.
    const auto hubFrequency = 440.0f * std::exp2 ((basePitch - 69.0f) / 12.0f);
    const auto ratio = clampFinite (block.nav_kvot * std::exp2 (2.0f * sums[targetHubRatio]), 0.25f, 16.0f);
    step.hubIncrement = (double) (ratio * hubFrequency) / (double) osr;
    const auto hubScale = clampFinite (1.0f + sums[targetHubDepth], 0.0f, 2.0f);
    step.chamber[0].hubDepth = finiteOrZero (block.nav_a * block.nav_a * 2.5f * hubScale);
    step.chamber[1].hubDepth = finiteOrZero (block.nav_b * block.nav_b * 2.5f * hubScale);

    const auto bToA = clampFinite (block.b_till_a + sums[targetBToA], 0.0f, 1.0f);
    step.pushDepth = 2.0f * (bToA * bToA);
    step.noiseLevel = clampFinite (block.brus + sums[targetNoise], 0.0f, 1.0f);

    // Chamber B also runs silently while it pushes chamber A.
    step.chamber[1].runs = step.chamber[1].levelGain > 0.0005f || bToA > 0.0f;
    step.chamber[0].runs = step.chamber[0].levelGain > 0.0005f;
    step.hubHeard = (step.chamber[0].runs && step.chamber[0].hubDepth > 0.0f) || (step.chamber[1].runs && step.chamber[1].hubDepth > 0.0f);

    // Rows of the running copies, in the order advancePhases packs them after the hub's.
    step.chamber[0].firstRow = 1;
    step.chamber[1].firstRow = 1 + (step.chamber[0].runs ? step.chamber[0].copies : 0);

    // Filters follow the glided pitch only.
    const auto key = (voice.pitch - 60.0f) / 12.0f;
    const auto env2 = sources[sourceEnv2];
    constexpr int cutoffTarget[2] = { targetCutoff1, targetCutoff2 };
    constexpr int resonanceTarget[2] = { targetResonance1, targetResonance2 };

    for (int f = 0; f < 2; ++f)
    {
        const auto& params = block.filters[f];
        const auto cutoff = cutoffOf (params, env2, key, sums[cutoffTarget[f]]);
        const auto resonance = clampFinite (params.res + sums[resonanceTarget[f]], 0.0f, 1.0f);

        if (params.typ != cache.filterType[f] || ! juce::exactlyEqual (cutoff, cache.filterCutoff[f]) || ! juce::exactlyEqual (resonance, cache.filterResonance[f]))
        {
            voice.filters[f].setup (params.typ, cutoff, resonance);
            cache.filterType[f] = params.typ;
            cache.filterCutoff[f] = cutoff;
            cache.filterResonance[f] = resonance;
        }
    }

    step.drive = clampFinite (block.driv + sums[targetDrive], 0.0f, 1.0f);

    const auto pan = clampFinite (0.5f + 0.5f * sums[targetPan], 0.0f, 1.0f);
    if (! juce::exactlyEqual (pan, cache.panPosition))
    {
        cache.panPosition = pan;
        cache.panLeft = 1.414f * std::cos (pan * pi / 2.0f);
        cache.panRight = 1.414f * std::sin (pan * pi / 2.0f);
    }
    step.panLeft = cache.panLeft;
    step.panRight = cache.panRight;

    step.amplitude = (block.anslag * voice.velocity + 1.0f - block.anslag) * block.niva * clampFinite (1.0f + sums[targetVolume], 0.0f, 2.0f);
}

void VoiceRenderer::advancePhases (Voice& voice, const Step& step, int len) noexcept
{
    // Only running chambers advance: a silent chamber's copies keep their phases.
    double phase[16] = {}, increment[16] = {};
    phase[0] = voice.hubPhase;
    increment[0] = step.hubIncrement;
    int lanes = 1;

    for (int c = 0; c < 2; ++c)
    {
        const auto& chamber = step.chamber[c];
        jassert (! chamber.runs || chamber.firstRow == lanes);
        if (! chamber.runs)
            continue;

        for (int k = 0; k < chamber.copies; ++k, ++lanes)
        {
            phase[lanes] = voice.unisonPhase[c][k];
            increment[lanes] = chamber.layout->increment[k];
        }
    }

    advancePhaseLanes (phase, increment, lanes, phases, hubPhases, len);

    voice.hubPhase = phase[0];
    for (int c = 0; c < 2; ++c)
        if (step.chamber[c].runs)
            for (int k = 0; k < step.chamber[c].copies; ++k)
                voice.unisonPhase[c][k] = phase[step.chamber[c].firstRow + k];

    // The hub sine, only when some running chamber listens to it.
    if (step.hubHeard)
    {
        if (hubSine == HubSine::fast)
            hubSineBlock (hubPhases, hub, len);
        else
        {
            for (int i = 0; i < len; ++i)
                hub[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hubPhases[i]);
        }
    }
}

void VoiceRenderer::renderChamber (const ChamberStep& chamber, bool hubHeard, const float* push, float pushDepth, float* sum, int len) noexcept
{
    const auto pushPhases = phasePusherFor (chamber.warp.mode);
    const auto* hubValues = hubHeard ? hub : zeros;

    for (int k = 0; k < chamber.copies; ++k)
    {
        pushPhases (chamber.warp, chamber.hubDepth, pushDepth, phases[chamber.firstRow + k], hubValues, push, copyPhase, len);
        readTableBlock (chamber.reader, copyPhase, copyValue, len);

        const auto gainLeft = chamber.layout->gainLeft[k], gainRight = chamber.layout->gainRight[k];
        if (sum != nullptr)
            accumulateCopy<true> (gainLeft, gainRight, chamber.levelGain, copyValue, left, right, sum, len);
        else
            accumulateCopy<false> (gainLeft, gainRight, chamber.levelGain, copyValue, left, right, spareLeft, len);
    }
}

void VoiceRenderer::renderStep (Voice& voice, const VoiceRenderContext& context, const Step& step, float* outLeft, float* outRight, int len) noexcept
{
    const auto& block = context.block;

    advancePhases (voice, step, len);

    std::fill (left, left + len, 0.0f);
    std::fill (right, right + len, 0.0f);

    // Chamber B first: A's phase is pushed by B's mean of the previous sample.
    const auto& b = step.chamber[1];
    if (b.runs)
    {
        std::fill (meanB, meanB + len, 0.0f);
        renderChamber (b, step.hubHeard, zeros, 0.0f, meanB, len);
        const auto copies = (float) b.copies;
        for (int i = 0; i < len; ++i)
            meanB[i] = meanB[i] / copies;
    }
    else
    {
        std::fill (meanB, meanB + len, 0.0f);
    }

    previousB[0] = voice.lastB;
    std::copy (meanB, meanB + len - 1, previousB + 1);
    voice.lastB = meanB[len - 1];

    if (step.chamber[0].runs)
        renderChamber (step.chamber[0], step.hubHeard, previousB, step.pushDepth, nullptr, len);

    // Noise: white, coloured by a low-pass, minus its own 300 Hz low-pass (no rumble).
    if (step.noiseLevel > 0.0005f)
    {
        auto state = voice.noiseState;
        auto low = voice.noiseLow, bass = voice.noiseBass;
        const auto colour = voice.noiseColourCoef, bassCoef = voice.noiseBassCoef, level = step.noiseLevel;

        for (int i = 0; i < len; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const auto white = (float) (state >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
            low += (white - low) * colour;
            bass += (low - bass) * bassCoef;
            const auto noise = (low - bass) * level * 0.5f;
            left[i] += noise;
            right[i] += noise;
        }

        voice.noiseState = state;
        voice.noiseLow = low;
        voice.noiseBass = bass;
    }

    if (block.rutt == 1)
    {
        std::copy (left, left + len, spareLeft);
        std::copy (right, right + len, spareRight);
        voice.filters[0].processBlock (left, right, left, right, len);
        voice.filters[1].processBlock (spareLeft, spareRight, spareLeft, spareRight, len);
        for (int i = 0; i < len; ++i)
        {
            left[i] = (left[i] + spareLeft[i]) * 0.5f;
            right[i] = (right[i] + spareRight[i]) * 0.5f;
        }
    }
    else
    {
        voice.filters[0].processBlock (left, right, left, right, len);
        voice.filters[1].processBlock (left, right, left, right, len);
    }

    if (step.drive > 0.0001f)
    {
        const auto shape = DriveShape::make (step.drive);
        switch (static_cast<DriveType> (block.driv_typ))
        {
            case DriveType::tube: driveBlock<DriveType::tube> (shape, left, right, len); break;
            case DriveType::fold: driveBlock<DriveType::fold> (shape, left, right, len); break;
            case DriveType::crush: driveBlock<DriveType::crush> (shape, left, right, len); break;
            case DriveType::rectify: driveBlock<DriveType::rectify> (shape, left, right, len); break;
            case DriveType::off:
            default: break;
        }
    }

    // Amplitude envelope, one sample at a time; a sustain stage just holds its level.
    const auto& ampSettings = block.envelopes[0];
    if (voice.ampEnv.stage == Envelope::sustain)
    {
        voice.ampEnv.value = ampSettings.s;
        std::fill (envelope, envelope + len, ampSettings.s);
    }
    else
    {
        for (int i = 0; i < len; ++i)
            envelope[i] = voice.ampEnv.process (ampSettings, 1);
    }

    const auto amplitude = step.amplitude, panLeft = step.panLeft, panRight = step.panRight;
    for (int i = 0; i < len; ++i)
    {
        outLeft[i] += amplitude * envelope[i] * left[i] * panLeft;
        outRight[i] += amplitude * envelope[i] * right[i] * panRight;
    }
}

} // namespace kx
