#include "core/engine/VoiceRenderer.h"

#include "core/engine/Drive.h"
#include "core/dsp/EngineMath.h"
#include "core/engine/LfoPhase.h"
#include "core/engine/LfoShape.h"
#include "core/engine/PhaseWarp.h"
#include "core/engine/TableReader.h"
#include "core/engine/VoiceKernels.h"

#include <algorithm>
#include <cmath>

namespace kx
{

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

// exp2, without the call for the common unmodulated case (exp2 (0) is exactly 1).
float exp2OrOne (float x) noexcept { return x > 0.0f || x < 0.0f ? std::exp2 (x) : 1.0f; }

// A shorter step glides by its share of a full step's factor, so the glide time does not depend
// on where MIDI events and call ends cut the steps. Through the logarithm: 1 - pow (1 - x, share)
// in single precision keeps few digits of a small factor, and short steps glided at a pace of their own.
float glideForStep (float fullStep, int len) noexcept
{
    constexpr int full = VoiceRenderer::kControlStep;
    return len == full ? fullStep : -std::expm1 ((float) len / (float) full * std::log1p (-fullStep));
}

// One control step of the glide. While a full step moves the pitch by at least 2^-17 of itself
// (64 units in its last place or more) it adds as it always has. Smaller moves lose a growing share
// to rounding, enough to bend the glide's last stretch by cents, and a move below half a unit leaves
// the pitch short of its note for good; so from there on, and for every short step, the sum's
// rounding error is carried in pitchRest into the next step. The glide then keeps one course
// whatever the step length, and lands on its note.
void glide (Voice& voice, float factor, bool fullStep) noexcept
{
    // Settled on its note (most steps of most voices), either way would leave the pitch as it is.
    if (juce::exactlyEqual (voice.pitch, voice.targetPitch) && juce::exactlyEqual (voice.pitchRest, 0.0f))
        return;

    const auto move = (voice.targetPitch - voice.pitch) * factor;
    if (fullStep && juce::exactlyEqual (voice.pitchRest, 0.0f) && std::abs (move) >= std::abs (voice.pitch) * 0x1p-17f)
    {
        voice.pitch += move;
        return;
    }

    const auto carried = voice.pitchRest + (voice.targetPitch - voice.pitch - voice.pitchRest) * factor;
    const auto sum = voice.pitch + carried;
    const auto added = sum - voice.pitch;
    voice.pitchRest = (voice.pitch - (sum - added)) + (carried - added); // exact: the sum's rounding error
    voice.pitch = sum;
    if (juce::exactlyEqual (voice.pitch, voice.targetPitch))
        voice.pitchRest = 0.0f;
}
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

VoiceRenderer::VoiceRenderer (HubSine hubSineMode) noexcept : hubSine (hubSineMode)
{
    voiceKernelsFor (voicePlanFor (kMaxVoices, hostCpuFeatures()).path);
}

void VoiceRenderer::render (Voice& voice, const VoiceRenderContext& context, float* outLeft, float* outRight, int n) noexcept
{
    Voice* const one[] = { &voice };
    render (one, 1, context, outLeft, outRight, n);
}

void VoiceRenderer::render (Voice* const* voices, int count, const VoiceRenderContext& context, float* outLeft, float* outRight, int n) noexcept
{
    const auto& block = context.block;
    const auto osr = context.oversampledRate;
    count = std::min (count, kMaxVoices);

    const auto glideCoefficient = block.glid > 0.0f ? 1.0f - std::exp (-32.0f / ((1.5f * block.glid + 0.005f) * osr)) : 1.0f;

    auto colour = 300.0f + 18000.0f * (block.brusfarg * block.brusfarg);
    colour = colour < 1.0f ? 1.0f : std::min (colour, 0.49f * osr);
    const auto colourCoefficient = 1.0f - std::exp (-twoPi * colour / osr);
    for (int v = 0; v < count; ++v)
        voices[v]->noiseColourCoef = colourCoefficient;

    if (n <= 0)
        return;

    const auto cpu = activeCpuFeatures();
    Voice* live[kMaxVoices];
    std::copy (voices, voices + count, live);
    Step steps[kMaxVoices];

    for (int pos = 0; pos < n && count > 0; pos += kControlStep)
    {
        const auto len = std::min (kControlStep, n - pos);
        const auto glideFactor = glideForStep (glideCoefficient, len);
        plan = voicePlanFor (count, cpu);
        kernels = &voiceKernelsFor (plan.path);
        for (int v = 0; v < count; ++v)
        {
            controlStep (*live[v], context, len, glideFactor, steps[v]);
            renderSources (*live[v], steps[v], voiceLeft[v], voiceRight[v], len);
        }

        renderFilters (live, count, block.rutt, len);

        int kept = 0;
        for (int v = 0; v < count; ++v)
        {
            auto& voice = *live[v];
            finishStep (voice, context, steps[v], voiceLeft[v], voiceRight[v], outLeft + pos, outRight + pos, len);

            if (voice.isSounding())
                live[kept++] = &voice;
            else
            {
                voice.note = -1;
                voice.keyDown = false;
            }
        }
        count = kept;
    }
}

void VoiceRenderer::controlStep (Voice& voice, const VoiceRenderContext& context, int len, float glideFactor, Step& step) noexcept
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
        rate = rate * exp2OrOne (3.0f * voice.modSums[targetLfo1Rate + i]);
        const auto next = voiceLfoStep (voice.lfoPhase[i], rate, len, osr);
        voice.lfoPhase[i] = next.phase;
        sources[sourceLfo1 + i] = lfoShape (lfo.form, next.phase, voice.lfoHeld[i], voice.lfoPrevious[i], voice.lfoRandom[i], next.newCycle);
    }

    auto& sums = voice.modSums;
    sumModulation (block, sources, sums);

    glide (voice, glideFactor, len == kControlStep);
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
        // Chambers tuned alike (the usual case) share one layout: copying A's is exactly what
        // recomputing it would give, without its seven powers of two.
        const auto& other = cache.unison[0];
        if (c == 1 && other.copies == copies && juce::exactlyEqual (other.pitch, pitch) && juce::exactlyEqual (other.detune, detune)
            && juce::exactlyEqual (other.spread, params.sprid) && juce::exactlyEqual (other.rate, osr) && other.pitchValid)
            layout = other;
        else
            layout.update (pitch, copies, detune, params.sprid, osr);

        // Hard sync multiplies the phase, so the level must leave room for that many more harmonics.
        const auto warpFactor = params.vrid == (int) WarpMode::sync ? 1.0f + 7.0f * params.vridm : 1.0f;
        const auto level = tableLevelFor (std::max (1.0f, layout.highestFrequency * warpFactor), osr);

        const auto position = clampFinite (params.pos + sums[positionTarget[c]], 0.0f, 1.0f);
        const auto warpAmount = clampFinite (params.vridm + sums[warpTarget[c]], 0.0f, 1.0f);
        chamber.levelGain = clampFinite (params.niva + sums[levelTarget[c]], 0.0f, 1.0f);
        chamber.copies = copies;
        chamber.layout = &layout;
        chamber.warp = PhaseWarp::make (params.vrid, warpAmount);
        chamber.reader = TableReader::make (context.bank.tables[(size_t) std::clamp (params.tab, 0, kNumTables - 1)], level, position);
    }

    // Hub: a sine at the base pitch times the ratio that pushes the phases of both chambers.
    if (! juce::exactlyEqual (basePitch, cache.hubPitch))
    {
        cache.hubPitch = basePitch;
        cache.hubFrequency = 440.0f * std::exp2 ((basePitch - 69.0f) / 12.0f);
    }
    const auto hubFrequency = cache.hubFrequency;
    const auto ratio = clampFinite (block.nav_kvot * exp2OrOne (2.0f * sums[targetHubRatio]), 0.25f, 16.0f);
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
        if (! juce::exactlyEqual (params.frek, cache.cutoffPosition[f]))
        {
            cache.cutoffPosition[f] = params.frek;
            cache.cutoffBase[f] = 20.0f * std::pow (1000.0f, params.frek);
        }
        const auto cutoff = cache.cutoffBase[f] * std::exp2 (6.0f * env2 * params.env + key * params.key + 5.0f * sums[cutoffTarget[f]]);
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

    kernels->advancePhases (phase, increment, lanes, phases, hubPhases, len);

    voice.hubPhase = phase[0];
    for (int c = 0; c < 2; ++c)
        if (step.chamber[c].runs)
            for (int k = 0; k < step.chamber[c].copies; ++k)
                voice.unisonPhase[c][k] = phase[step.chamber[c].firstRow + k];

    // The hub sine, only when some running chamber listens to it.
    if (step.hubHeard)
    {
        if (hubSine == HubSine::fast)
            kernels->hubSine (hubPhases, hub, len);
        else
        {
            for (int i = 0; i < len; ++i)
                hub[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hubPhases[i]);
        }
    }
}

void VoiceRenderer::renderChamber (const ChamberStep& chamber, bool hubHeard, const float* push, float pushDepth, float* left, float* right, float* sum, int len) noexcept
{
    const auto pushPhases = kernels->chamber.push[(int) chamber.warp.mode][pushDepth > 0.0f ? 1 : 0];
    const auto* hubValues = hubHeard ? hub : zeros;

    const auto copies = chamber.copies;
    for (int k = 0; k < copies; ++k)
        pushPhases (chamber.warp, chamber.hubDepth, pushDepth, phases[chamber.firstRow + k], hubValues, push, copyPhase[k], len);

    // All copies in one pass when the rows are full, so the reads of one copy overlap the next's.
    if (len == kControlStep)
        kernels->readTable (chamber.reader, copyPhase[0], copyValue[0], copies * kControlStep);
    else
        for (int k = 0; k < copies; ++k)
            kernels->readTable (chamber.reader, copyPhase[k], copyValue[k], len);

    const auto* layout = chamber.layout;
    kernels->chamber.accumulate[sum != nullptr ? 1 : 0] (copies, layout->gainLeft, layout->gainRight, chamber.levelGain, copyValue, left, right, sum, len);
}

void VoiceRenderer::renderSources (Voice& voice, const Step& step, float* left, float* right, int len) noexcept
{
    advancePhases (voice, step, len);

    // Whole rows, so that the compiler clears them in place instead of calling memset.
    for (int i = 0; i < kControlStep; ++i)
        left[i] = right[i] = meanB[i] = 0.0f;

    // Chamber B first: A's phase is pushed by B's mean of the previous sample.
    const auto& b = step.chamber[1];
    if (b.runs)
    {
        renderChamber (b, step.hubHeard, zeros, 0.0f, left, right, meanB, len);
        const auto copies = (float) b.copies;
        for (int i = 0; i < len; ++i)
            meanB[i] = meanB[i] / copies;
    }

    previousB[0] = voice.lastB;
    std::copy (meanB, meanB + len - 1, previousB + 1);
    voice.lastB = meanB[len - 1];

    if (step.chamber[0].runs)
        renderChamber (step.chamber[0], step.hubHeard, previousB, step.pushDepth, left, right, nullptr, len);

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
            const auto white = kx::unitFromBits (state) * 2.0f - 1.0f;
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
}

void VoiceRenderer::renderFilters (Voice* const* voices, int count, int rutt, int len) noexcept
{
    FilterUnit* units[2][kMaxVoices];
    float* rows[4][kMaxVoices];
    for (int v = 0; v < count; ++v)
    {
        units[0][v] = &voices[v]->filters[0];
        units[1][v] = &voices[v]->filters[1];
        rows[0][v] = voiceLeft[v];
        rows[1][v] = voiceRight[v];
        rows[2][v] = spareLeft[v];
        rows[3][v] = spareRight[v];
    }

    const auto lanes = plan.filterLanes;
    const auto run = [this, lanes, count, len] (FilterUnit* const* filter, float* const* l, float* const* r) {
        if (lanes == 1 || ! kernels->filterLanes (lanes, &filter, 1, count, l, r, len))
            for (int v = 0; v < count; ++v)
                filter[v]->processBlock (l[v], r[v], l[v], r[v], len);
    };

    if (rutt == 1)
    {
        for (int v = 0; v < count; ++v)
        {
            std::copy (voiceLeft[v], voiceLeft[v] + len, spareLeft[v]);
            std::copy (voiceRight[v], voiceRight[v] + len, spareRight[v]);
        }
        run (units[0], rows[0], rows[1]);
        run (units[1], rows[2], rows[3]);
        for (int v = 0; v < count; ++v)
            for (int i = 0; i < len; ++i)
            {
                voiceLeft[v][i] = (voiceLeft[v][i] + spareLeft[v][i]) * 0.5f;
                voiceRight[v][i] = (voiceRight[v][i] + spareRight[v][i]) * 0.5f;
            }
    }
    else
    {
        // In series both filters stay in lanes between them when they can.
        FilterUnit* const* chain[] = { units[0], units[1] };
        if (lanes == 1 || ! kernels->filterLanes (lanes, chain, 2, count, rows[0], rows[1], len))
        {
            run (units[0], rows[0], rows[1]);
            run (units[1], rows[0], rows[1]);
        }
    }
}

void VoiceRenderer::finishStep (Voice& voice, const VoiceRenderContext& context, const Step& step, float* left, float* right, float* outLeft, float* outRight, int len) noexcept
{
    const auto& block = context.block;

    if (step.drive > 0.0001f && block.driv_typ >= 1 && block.driv_typ <= 4)
    {
        const auto type = static_cast<DriveType> (block.driv_typ);
        kernels->drive.block[block.driv_typ] (DriveShape::make (type, step.drive), left, right, len);
    }

    // Amplitude envelope, one sample at a time; a sustain stage just holds its level.
    const auto& ampSettings = block.envelopes[0];
    if (voice.ampEnv.stage == Envelope::sustain)
    {
        voice.ampEnv.value = ampSettings.s;
        for (int i = 0; i < kControlStep; ++i)
            envelope[i] = ampSettings.s;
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
