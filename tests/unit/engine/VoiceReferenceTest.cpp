/*
 * Holds a plain, step-by-step rewrite of one voice and checks that kx::VoiceRenderer gives the
 * same output bits and leaves the same voice state for batches of voices, across many patch
 * features and every modulation target. renderBoth runs the renderer on a batch and
 * renderReference on a copy voice by voice, in four calls of 1000 samples with one fixed context.
 * sameResult then compares the outputs and the per-voice state. batchOf spreads one prepared voice
 * into several so each lane differs, and both parameterised tests run once per voice path.
 */
#include "tests/unit/engine/EngineTestSupport.h"

#include "core/dsp/FastTanh.h"
#include "core/engine/LfoPhase.h"
#include "core/engine/LfoShape.h"
#include "core/engine/PhaseWarp.h"
#include "core/engine/TableReader.h"
#include "core/engine/VoiceRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

using namespace enginetest;

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

float clamp01 (float x) { return std::clamp (x, 0.0f, 1.0f); }

// The voice written the plain way: every control step recomputed from scratch, every sample one
// pass through hub, chamber B, chamber A, noise, filters, drive and envelope, copy after copy.
// The optimised renderer must give exactly these bits.
void renderReference (kx::Voice& v, const ParameterBlock& b, const kx::TableBank& bank, const float (&callSources)[kx::kNumModSources], double bpm, float osr, float bend, float* outL, float* outR, int n)
{
    // Glide coefficient per 32-sample step: zero glid gives 1, a jump straight to the target. At
    // glid 0.3 and 96000 it comes to about 0.00073.
    const auto yg = b.glid > 0.0f ? 1.0f - std::exp (-32.0f / ((1.5f * b.glid + 0.005f) * osr)) : 1.0f;
    // Noise colour cutoff runs from 300 Hz at brusfarg 0 to 18300 Hz at 1, capped at 0.49 of the
    // rate and floored at 1 Hz; it sets one coefficient for the whole call.
    auto fc = 300.0f + 18000.0f * (b.brusfarg * b.brusfarg);
    fc = fc < 1.0f ? 1.0f : std::min (fc, 0.49f * osr);
    v.noiseColourCoef = 1.0f - std::exp (-twoPi * fc / osr);

    // Control steps of 32 samples; the last step takes whatever is left, e.g. 8 of 1000.
    for (int pos = 0; pos < n; pos += 32)
    {
        const int len = std::min (32, n - pos);

        float s[kx::kNumModSources];
        std::copy (std::begin (callSources), std::end (callSources), s);
        // Per-voice values overwrite the call's sources at their indices. env2 and env3 advance by
        // the step's length, while s[11] takes the amp envelope value from before this step's
        // samples.
        s[1] = v.env2.process (b.envelopes[1], len);
        s[2] = v.env3.process (b.envelopes[2], len);
        s[7] = (v.pitch - 60.0f) / 48.0f;
        s[6] = v.velocity;
        s[11] = v.ampEnv.value;
        s[10] = v.random;

        for (int i = 0; i < 2; ++i)
        {
            const auto& lfo = b.lfos[i];
            if (! lfo.om)
                continue;
            const auto l = kx::lfoSyncQuarters[std::clamp (lfo.synk, 0, 14)];
            // A positive sync entry (index clamped to 0..14) sets the rate from tempo as bpm / 60
            // / entry; otherwise hast is the rate. The exp2 factor reads modSums from the previous
            // step, because this step's sums are written below.
            auto rate = l > 0.0 ? (float) (bpm / 60.0 / l) : lfo.hast;
            rate = rate * std::exp2 (3.0f * v.modSums[20 + i]);
            // E.g. 7 Hz over 32 samples at 96000 moves the phase by about 0.0023; newCycle tells
            // lfoShape that the phase wrapped.
            const auto phi = v.lfoPhase[i] + rate * (float) len / osr;
            const bool newCycle = phi >= 1.0f;
            v.lfoPhase[i] = phi - std::floor (phi);
            s[3 + i] = kx::lfoShape (lfo.form, v.lfoPhase[i], v.lfoHeld[i], v.lfoPrevious[i], v.lfoRandom[i], newCycle);
        }

        // Only slots with kalla in 1..19, mal in 1..26 and a nonzero mangd add in; a NaN mangd
        // fails both comparisons and is skipped.
        float S[kx::kNumModTargets] = {};
        for (const auto& slot : b.slots)
            if (slot.kalla > 0 && slot.kalla < 20 && slot.mal > 0 && slot.mal < 27 && (slot.mangd > 0.0f || slot.mangd < 0.0f))
                S[slot.mal] += slot.mangd * s[slot.kalla];
        // modSums keeps this step's sums; the next step's LFO rates and the state comparison read
        // them.
        std::copy (std::begin (S), std::end (S), v.modSums);

        // Glide: a full step adds to the pitch while it moves it by at least 2^-17 of itself; a
        // smaller or shorter one also carries the rounding error of the sum (two-sum) in
        // pitchRest, until the pitch lands on its note.
        const auto glideFactor = len == 32 ? yg : -std::expm1 ((float) len / 32.0f * std::log1p (-yg));
        const auto plainMove = (v.targetPitch - v.pitch) * glideFactor;
        if (len == 32 && juce::exactlyEqual (v.pitchRest, 0.0f) && std::abs (plainMove) >= std::abs (v.pitch) / 131072.0f)
            v.pitch += plainMove;
        else
        {
            const auto from = v.pitch;
            // move folds in the rest left from the last step. movePart and fromPart recover how
            // much of each addend the rounded sum kept, so their differences give the rounding
            // error.
            const auto move = v.pitchRest + (v.targetPitch - v.pitch - v.pitchRest) * glideFactor;
            const auto sum = from + move;
            const auto movePart = sum - from;
            const auto fromPart = sum - movePart;
            v.pitch = sum;
            v.pitchRest = juce::exactlyEqual (sum, v.targetPitch) ? 0.0f : (from - fromPart) + (move - movePart);
        }
        // Bend scaled by bojning semitones, plus the glided pitch, plus 12 semitones per unit of
        // S[23].
        const auto P = (float) b.bojning * bend + v.pitch + 12.0f * S[23];

        struct Chamber
        {
            int m;
            double inc[7];
            float gl[7], gr[7];
            int level, vrid;
            float position, warp, gain;
            const kx::TableBank::Table* table;
        } ch[2];

        for (int c = 0; c < 2; ++c)
        {
            const auto& p = b.chambers[c];
            auto& x = ch[c];
            // Chamber pitch: okt octaves and semi semitones on top of P, fin in hundredths, and 24
            // semitones per unit of S[2] for chamber 0 or S[6] for chamber 1.
            const auto C = (float) (12 * p.okt + p.semi) + P + 0.01f * p.fin + 24.0f * S[c == 0 ? 2 : 6];
            x.m = std::clamp (p.uni, 1, 7);
            const auto d = clamp01 (p.det + S[22]);
            // Copy gain is 1 / sqrt (m), e.g. 0.5 for four copies.
            const auto g = 1.0f / std::sqrt ((float) x.m);
            auto fmax = 1.0f;
            for (int k = 0; k < x.m; ++k)
            {
                // sp spreads copies evenly over -1..1 (three copies: -1, 0, 1), or is 0 for one
                // copy. Detune in cents grows with d squared and with sp, weighted per copy by 1 +
                // 0.13 sin (2.3 k).
                const auto sp = x.m == 1 ? 0.0f : 2.0f * (float) k / (float) (x.m - 1) - 1.0f;
                const auto cents = (1.0f + 0.13f * std::sin (2.3f * (float) k)) * (d * d) * sp * 60.0f;
                const auto f = 440.0f * std::exp2 ((C + 0.01f * cents - 69.0f) / 12.0f);
                x.inc[k] = (double) f / (double) osr;
                fmax = std::max (fmax, f);
                // The angle runs from 0 to pi / 2 as sp * sprid goes from -1 to 1, so cos and sin
                // give equal-power gains, each cos (pi / 4) * g at the centre.
                const auto theta = (0.5f + 0.5f * sp * p.sprid) * pi / 2.0f;
                x.gl[k] = std::cos (theta) * g;
                x.gr[k] = std::sin (theta) * g;
            }
            // Only vrid 3 scales the highest frequency, by up to 8 at vridm 1, before the level is
            // chosen.
            const auto w = p.vrid == 3 ? 1.0f + 7.0f * p.vridm : 1.0f;
            const auto F = std::max (1.0f, fmax * w);
            x.level = 9;
            // Takes the first k with 512 >> k at or below 0.45 * osr / F, else 9. E.g. F = 440 at
            // 96000 gives a limit near 98.2, so k = 3 (64); above 21600 Hz even 2 is too large and
            // the level stays 9.
            for (int k = 0; k <= 8; ++k)
                if ((float) (512 >> k) <= 0.45f * osr / F)
                {
                    x.level = k;
                    break;
                }
            // Chamber 0 reads S[1], S[4] and S[3] for position, warp and gain, while chamber 1
            // reads S[5], S[8] and S[7]; tab is clamped into 0..23.
            x.position = clamp01 (p.pos + S[c == 0 ? 1 : 5]);
            x.warp = clamp01 (p.vridm + S[c == 0 ? 4 : 8]);
            x.gain = clamp01 (p.niva + S[c == 0 ? 3 : 7]);
            x.vrid = p.vrid;
            x.table = &bank.tables[(size_t) std::clamp (p.tab, 0, 23)];
        }

        const auto H = 440.0f * std::exp2 ((P - 69.0f) / 12.0f);
        // Hub ratio is nav_kvot times 2^(2 S[10]), held within 0.25..16 and applied to the note
        // frequency H.
        const auto ratio = std::clamp (b.nav_kvot * std::exp2 (2.0f * S[10]), 0.25f, 16.0f);
        const auto hubInc = (double) (ratio * H) / (double) osr;
        const auto scale = std::clamp (1.0f + S[9], 0.0f, 2.0f);
        // Each chamber's hub depth is its nav value squared times 2.5, scaled by 1 + S[9] kept
        // within 0..2.
        const float depth[2] = { b.nav_a * b.nav_a * 2.5f * scale, b.nav_b * b.nav_b * 2.5f * scale };
        const auto bb = clamp01 (b.b_till_a + S[11]);
        // pushDepth is 2 bb squared, e.g. 0.98 at b_till_a 0.7 with no modulation.
        const auto pushDepth = 2.0f * (bb * bb);
        const auto noise = clamp01 (b.brus + S[12]);

        // Key tracking in octaves from note 60, taken from the glided pitch without bend.
        const auto key = (v.pitch - 60.0f) / 12.0f;
        for (int f = 0; f < 2; ++f)
        {
            const auto& fp = b.filters[f];
            // Base cutoff is 20 * 1000^frek, about 632 Hz at frek 0.5. It is then raised by 6
            // octaves per unit of env2 times env, by key tracking, and by 5 octaves per unit of
            // S[13] or S[15].
            const auto cutoff = 20.0f * std::pow (1000.0f, fp.frek) * std::exp2 (6.0f * s[1] * fp.env + key * fp.key + 5.0f * S[f == 0 ? 13 : 15]);
            v.filters[f].setup (fp.typ, cutoff, clamp01 (fp.res + S[f == 0 ? 14 : 16]));
        }

        const auto D = clamp01 (b.driv + S[17]);
        const auto pan = clamp01 (0.5f + 0.5f * S[18]);
        // Pan is scaled by 1.414, so the centre (pan 0.5) gives each side about 1.0.
        const auto panL = 1.414f * std::cos (pan * pi / 2.0f), panR = 1.414f * std::sin (pan * pi / 2.0f);
        // anslag blends a fixed level (at 0) with full velocity scaling (at 1); e.g. anslag 1,
        // velocity 0.8 and niva 1 give 0.8 before the S[19] factor.
        const auto A = (b.anslag * v.velocity + 1.0f - b.anslag) * b.niva * std::clamp (1.0f + S[19], 0.0f, 2.0f);

        // driv_typ picks the shaping; types 1 to 4 each use the drive amount D, and any other
        // value passes the sample through.
        const auto drive = [&] (float x) {
            switch (b.driv_typ)
            {
                case 1:
                    return kx::fastTanh ((1.0f + 9.0f * D) * x + 0.15f * D) / std::sqrt (1.0f + 9.0f * D) * 1.3f;
                case 2:
                    return plainFold (x, D);
                case 3:
                {
                    // q sets the rounding grid: 4096 steps per unit at D = 0, and 8 at D = 1.
                    const auto q = std::exp2 (12.0f - 9.0f * D);
                    return std::round (kx::fastTanh ((1.0f + 2.0f * D) * x) * q) / q;
                }
                case 4:
                    return x + (2.0f * std::abs (x) - 0.5f - x) * D;
                default:
                    return x;
            }
        };

        for (int i = 0; i < len; ++i)
        {
            // The hub phase advances in double and wraps by subtracting its floor; the hub itself
            // comes from std::sin.
            v.hubPhase += hubInc;
            v.hubPhase -= std::floor (v.hubPhase);
            const auto h = (float) std::sin (2.0 * 3.14159265358979323846 * v.hubPhase);

            float left = 0.0f, right = 0.0f, meanB = 0.0f;
            // Advances each copy of chamber c, offsets its warped phase by the hub and by push,
            // and wraps again. It then reads the table and adds the value to both sides with the
            // copy's pan gains and the chamber gain, returning the mean over the copies.
            const auto runCopies = [&] (int c, float push) {
                const auto& x = ch[c];
                float sum = 0.0f;
                for (int k = 0; k < x.m; ++k)
                {
                    auto& ph = v.unisonPhase[c][k];
                    ph += x.inc[k];
                    ph -= std::floor (ph);
                    auto u = kx::warpPhase (x.vrid, (float) ph, x.warp) + depth[c] * h + push;
                    u = u - std::floor (u);
                    const auto value = kx::readTable (*x.table, x.level, x.position, u);
                    sum += value;
                    left += value * x.gl[k] * x.gain;
                    right += value * x.gr[k] * x.gain;
                }
                return sum / (float) x.m;
            };

            // B runs first, and also runs when silent as long as b_till_a pushes A. A is pushed by
            // lastB, which is B's mean from the previous sample; lastB becomes 0 for any sample
            // where B is skipped.
            if (ch[1].gain > 0.0005f || bb > 0.0f)
                meanB = runCopies (1, 0.0f);
            if (ch[0].gain > 0.0005f)
                runCopies (0, pushDepth * v.lastB);
            v.lastB = meanB;

            if (noise > 0.0005f)
            {
                // A xorshift step on state stored in the voice, so the sequence continues across
                // steps and calls. noiseLow minus noiseBass is the difference of two one-pole
                // low-passes, added equally to both sides.
                auto& x = v.noiseState;
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                const auto white = (float) (x >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
                v.noiseLow += (white - v.noiseLow) * v.noiseColourCoef;
                v.noiseBass += (v.noiseLow - v.noiseBass) * v.noiseBassCoef;
                left += (v.noiseLow - v.noiseBass) * noise * 0.5f;
                right += (v.noiseLow - v.noiseBass) * noise * 0.5f;
            }

            // rutt 1 runs the two filters side by side and averages them, while any other value
            // chains filter 0 into filter 1; channels 0 and 1 keep separate state.
            if (b.rutt == 1)
            {
                left = (v.filters[0].process (0, left) + v.filters[1].process (0, left)) * 0.5f;
                right = (v.filters[0].process (1, right) + v.filters[1].process (1, right)) * 0.5f;
            }
            else
            {
                left = v.filters[1].process (0, v.filters[0].process (0, left));
                right = v.filters[1].process (1, v.filters[0].process (1, right));
            }

            // Drive runs only above a tiny amount and only for a nonzero type.
            if (D > 0.0001f && b.driv_typ != 0)
            {
                left = drive (left);
                right = drive (right);
            }

            // The amp envelope advances one sample at a time. Output is added into the buffers, so
            // voices rendered one after another sum.
            const auto env = v.ampEnv.process (b.envelopes[0], 1);
            outL[pos + i] += A * env * left * panL;
            outR[pos + i] += A * env * right * panR;
        }

        // Checked once per step: a voice that has finished is cleared, and the call returns
        // without touching the remaining samples.
        if (! v.isSounding())
        {
            v.note = -1;
            v.keyDown = false;
            return;
        }
    }
}

// Index of the first sample whose bits differ, -1 when none does.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // std::mismatch walks a against b, so b must be at least as long as a.
    const auto mismatch = std::mismatch (a.begin(), a.end(), b.begin(), [] (float x, float y) { return std::memcmp (&x, &y, sizeof (x)) == 0; });
    return mismatch.first == a.end() ? -1 : (long) (mismatch.first - a.begin());
}

struct RenderedVoices
{
    // left and right come from the renderer and the expected pair from renderReference; all four
    // start zeroed so both sides accumulate from silence.
    std::vector<float> left, right, expectedLeft, expectedRight;
};

// 4000 oversampled samples in calls of 1000 (31 whole steps and a short one), the voices
// rendered together through the optimised renderer and (unless it is null) one after the other
// through the reference, with fixed block-rate sources.
RenderedVoices renderBoth (const ParameterBlock& block, std::vector<kx::Voice>& optimised, std::vector<kx::Voice>* reference)
{
    // Three call sources get fixed nonzero values; all others stay zero.
    const auto bank = kx::getSharedTableBank();
    float sources[kx::kNumModSources] = {};
    sources[kx::sourceLfo1] = 0.25f;
    sources[kx::sourceSequencer] = -0.5f;
    sources[kx::sourceMacro1] = 0.5f;

    std::vector<kx::Voice*> batch;
    for (auto& v : optimised)
        batch.push_back (&v);

    // The renderer is built with HubSine::reference, and the context passes the same tempo 124,
    // rate 96000 and bend 0.3 that renderReference receives.
    kx::VoiceRenderer renderer (kx::VoiceRenderer::HubSine::reference);
    const kx::VoiceRenderContext context { block, *bank, sources, 124.0, 96000.0f, 0.3f };
    RenderedVoices r { std::vector<float> (4000), std::vector<float> (4000), std::vector<float> (4000), std::vector<float> (4000) };
    for (int pos = 0; pos < 4000; pos += 1000)
    {
        renderer.render (batch.data(), (int) batch.size(), context, r.left.data() + pos, r.right.data() + pos, 1000);
        // Voices that finished are dropped from the batch before the next call, while the
        // reference loop skips its own finished voices.
        batch.erase (std::remove_if (batch.begin(), batch.end(), [] (const kx::Voice* v) { return ! v->isSounding(); }), batch.end());
        if (reference != nullptr)
            for (auto& v : *reference)
                if (v.isSounding())
                    renderReference (v, block, *bank, sources, 124.0, 96000.0f, 0.3f, r.expectedLeft.data() + pos, r.expectedRight.data() + pos, 1000);
    }
    return r;
}

::testing::AssertionResult sameResult (const RenderedVoices& r, const std::vector<kx::Voice>& optimised, const std::vector<kx::Voice>& reference)
{
    // Outputs are compared first, then per-voice state in a fixed order; only the first mismatch
    // is reported.
    if (const auto i = firstDifference (r.left, r.expectedLeft); i >= 0)
        return ::testing::AssertionFailure() << "left differs from sample " << i;
    if (const auto i = firstDifference (r.right, r.expectedRight); i >= 0)
        return ::testing::AssertionFailure() << "right differs from sample " << i;
    // Compares bytes, so equal values held in different bits still count as a difference.
    const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    for (size_t v = 0; v < optimised.size(); ++v)
    {
        const auto& o = optimised[v];
        const auto& e = reference[v];
        if (o.note != e.note || ! same (o.hubPhase, e.hubPhase) || ! same (o.lastB, e.lastB))
            return ::testing::AssertionFailure() << "voice " << v << ": note, hub phase or last B differ";
        if (! same (o.pitch, e.pitch) || ! same (o.pitchRest, e.pitchRest))
            return ::testing::AssertionFailure() << "voice " << v << ": glided pitch differs";
        if (! same (o.unisonPhase, e.unisonPhase))
            return ::testing::AssertionFailure() << "voice " << v << ": copy phases differ";
        if (! same (o.modSums, e.modSums))
            return ::testing::AssertionFailure() << "voice " << v << ": modulation sums differ";
        for (int f = 0; f < 2; ++f)
            if (! same (o.filters[f].svf, e.filters[f].svf) || ! same (o.filters[f].ladder, e.filters[f].ladder) || ! same (o.filters[f].formantSvf, e.filters[f].formantSvf))
                return ::testing::AssertionFailure() << "voice " << v << ": filter " << f << " states differ";
    }
    return ::testing::AssertionSuccess();
}

// Each voice of a batch is one lane of the optimised renderer; the voices differ in note,
// phases, random value and envelope level, so that each lane has its own coefficients and
// states and the voices of a release end in different steps. One voice alone (its filters on
// their own), and three, six and eleven together: each lane width, with lanes left over.
std::vector<kx::Voice> batchOf (const kx::Voice& first, int count)
{
    // Each voice starts as a copy of first. Voice k then moves 3 k semitones up, or 5 k down when
    // first's note is above 100 (note 127 with 11 voices reaches 77). It also gets its own random
    // value, phases and a lower envelope level, e.g. half of first's at k = 10.
    std::vector<kx::Voice> voices ((size_t) count, first);
    for (int k = 1; k < count; ++k)
    {
        auto& v = voices[(size_t) k];
        const auto shift = first.note > 100 ? -5.0f * (float) k : 3.0f * (float) k;
        v.note = first.note + (int) shift;
        v.pitch += shift;
        v.targetPitch += shift;
        v.random = 0.3f - 0.1f * (float) k;
        v.hubPhase = 0.07 * k;
        v.unisonPhase[0][0] = 0.11 * k;
        v.unisonPhase[1][1] = 0.05 * k;
        v.ampEnv.value *= 1.0f - 0.05f * (float) k;
    }
    return voices;
}

constexpr int batchSizes[] { 1, 3, 6, 11 };

class VoiceReferenceTest : public VoicePathTest
{
};

kx::Voice voiceWithHistory()
{
    auto voice = startedVoice (60, 0.8f);
    // The random value and two copy phases are moved off their start values so the tests begin
    // part-way into a voice's history.
    voice.random = 0.3f;
    voice.unisonPhase[0][3] = 0.7;
    voice.unisonPhase[1][5] = 0.2;
    // renderReference reads noiseBassCoef but never sets it, so it is given here as the one-pole
    // coefficient for 300 Hz at 96000.
    voice.noiseBassCoef = 1.0f - std::exp (-twoPi * 300.0f / 96000.0f);
    return voice;
}
} // namespace

TEST_P (VoiceReferenceTest, OptimisedVoiceGivesThePlainLoopsBitsForEveryFeature)
{
    struct Case
    {
        const char* name;
        std::function<void (ParameterBlock&, kx::Voice&)> patch;
    };

    // Each case edits the patch and the first voice before batchOf spreads it, so voice changes
    // such as pitch or envelope stage reach every lane.
    const Case cases[] {
        { "plain", [] (ParameterBlock&, kx::Voice&) {} },
        { "unison, hub and B pushing A", [] (ParameterBlock& b, kx::Voice&) {
             for (auto& c : b.chambers)
             {
                 c.tab = 1;
                 c.uni = 7;
                 c.det = 0.6f;
                 c.pos = 0.37f;
                 c.niva = 0.7f;
             }
             b.chambers[0].vrid = 1;
             b.chambers[0].vridm = 0.4f;
             b.chambers[1].vrid = 2;
             b.chambers[1].vridm = 0.8f;
             b.nav_a = 0.6f;
             b.nav_b = 0.9f;
             b.nav_kvot = 3.0f;
             b.b_till_a = 0.7f;
         } },
        { "sync and quantise warps, B silent but pushing", [] (ParameterBlock& b, kx::Voice&) {
             b.chambers[0].vrid = 3;
             b.chambers[0].vridm = 0.6f;
             b.chambers[0].uni = 3;
             b.chambers[1].vrid = 4;
             b.chambers[1].vridm = 0.5f;
             b.chambers[1].niva = 0.0f;
             b.chambers[1].uni = 2;
             b.b_till_a = 0.4f;
         } },
        { "noise, parallel filters, crusher", [] (ParameterBlock& b, kx::Voice&) {
             b.brus = 0.5f;
             b.brusfarg = 0.3f;
             b.rutt = 1;
             b.filters[0] = { 1, 0.5f, 0.7f, 0.5f, 0.5f };
             b.filters[1] = { 4, 0.3f, 0.4f, -0.5f, 1.0f };
             b.driv_typ = 3;
             b.driv = 0.7f;
         } },
        { "folder through ladder and formant", [] (ParameterBlock& b, kx::Voice&) {
             b.filters[0] = { 6, 0.6f, 0.9f, 0.0f, 0.5f };
             b.filters[1] = { 8, 0.5f, 0.5f, 0.2f, 0.0f };
             b.driv_typ = 2;
             b.driv = 0.8f;
         } },
        { "comb, notch and rectifier", [] (ParameterBlock& b, kx::Voice&) {
             b.filters[0] = { 7, 0.3f, 0.8f, 0.0f, 0.5f };
             b.filters[1] = { 5, 0.6f, 0.3f, 0.0f, 0.5f };
             b.driv_typ = 4;
             b.driv = 0.5f;
         } },
        { "every voice target from per-voice sources", [] (ParameterBlock& b, kx::Voice&) {
             b.lfos[0] = { 0, 7.0f, 0, true };
             b.lfos[1] = { 6, 1.0f, 7, true };
             b.chambers[1].niva = 0.5f;
             b.chambers[1].uni = 4;
             b.nav_a = 0.3f;
             b.filters[1].typ = 3;
             b.driv_typ = 1;
             b.driv = 0.3f;
             const int sources[] { 1, 2, 3, 4, 6, 7, 10, 11, 12, 3, 4, 1, 2, 3, 4, 11 };
             // Targets are 1 + (3 s) mod 23, so s = 0 gives 1 and s = 8 gives 2, and the sixteen
             // slots land on sixteen different targets; amounts alternate between 0.6 and -0.45.
             for (int s = 0; s < 16; ++s)
                 b.slots[s] = { sources[s], 1 + (s * 3) % 23, s % 2 == 0 ? 0.6f : -0.45f };
             b.makro[0] = 0.5f;
         } },
        { "glide and pitch bend", [] (ParameterBlock& b, kx::Voice& v) {
             b.glid = 0.3f;
             b.bojning = 7;
             v.pitch = 40.0f;
         } },
        { "the end of a fast glide, low down", [] (ParameterBlock& b, kx::Voice& v) {
             // Here yg comes to about 0.063 at 96000, because the 0.005 term dominates. The first
             // move of about 2.5e-5 is above pitch / 131072 (about 2.3e-5), so it takes the plain
             // branch, and later, smaller moves take the pitchRest branch.
             b.glid = 0.0001f;
             v.note = 3;
             v.targetPitch = 3.0f;
             v.pitch = 3.0004f;
         } },
        { "more than a cycle per sample", [] (ParameterBlock& b, kx::Voice& v) {
             for (auto& c : b.chambers)
             {
                 c.okt = 3;
                 c.semi = 12;
                 c.fin = 100.0f;
                 c.uni = 5;
                 c.det = 1.0f;
                 c.niva = 0.5f;
             }
             b.nav_kvot = 16.0f;
             b.nav_a = 1.0f;
             // Chamber pitch reaches 176 semitones before detune, over 200 kHz, so phase
             // increments exceed 1 per sample and the level stays at 9.
             v.note = 127;
             v.pitch = v.targetPitch = 127.0f;
         } },
        { "a release that ends inside the call", [] (ParameterBlock& b, kx::Voice& v) {
             b.envelopes[0].r = 0.02f;
             v.ampEnv.stage = kx::Envelope::release;
             v.ampEnv.value = 0.5f;
         } },
    };

    for (const auto& c : cases)
        for (const auto count : batchSizes)
        {
            auto block = plainPatch();
            auto first = voiceWithHistory();
            c.patch (block, first);
            auto optimised = batchOf (first, count);
            // Copied before rendering so both sides start from identical voices.
            auto reference = optimised;

            const auto rendered = renderBoth (block, optimised, &reference);
            // A silent reference would match trivially; this peak check rules that out.
            ASSERT_GT (peakOf (rendered.expectedLeft), 0.0f) << c.name;
            EXPECT_TRUE (sameResult (rendered, optimised, reference)) << c.name << ", " << count << " voices";
        }
}

// Every target aimed at from a moving source, on a patch where each of them is heard, with six
// copies in both chambers: the optimised voice still gives the reference's bits, and each voice
// target changes the sound while the three sends leave the voice alone.
TEST_P (VoiceReferenceTest, EveryTargetGivesThePlainLoopsBitsWithSixCopies)
{
    auto patch = plainPatch();
    for (auto& c : patch.chambers)
    {
        c.tab = 1;
        c.uni = 6;
        c.det = 0.5f;
        c.sprid = 0.7f;
        c.pos = 0.3f;
        c.niva = 0.6f;
    }
    patch.chambers[0].vrid = 1;
    patch.chambers[0].vridm = 0.3f;
    patch.chambers[1].tab = 5;
    patch.chambers[1].vrid = 2;
    patch.chambers[1].vridm = 0.4f;
    patch.nav_a = 0.4f;
    patch.nav_b = 0.3f;
    patch.nav_kvot = 1.5f;
    patch.b_till_a = 0.3f;
    patch.brus = 0.2f;
    patch.brusfarg = 0.4f;
    patch.filters[0] = { 2, 0.6f, 0.3f, 0.2f, 0.5f };
    patch.filters[1] = { 4, 0.2f, 0.2f, 0.0f, 0.0f };
    patch.driv_typ = 1;
    patch.driv = 0.3f;
    // The per-voice LFOs are heard through the positions, so that their rates are too.
    patch.lfos[0] = { (int) kx::LfoForm::sine, 9.0f, 0, true };
    patch.lfos[1] = { (int) kx::LfoForm::triangle, 13.0f, 0, true };
    patch.slots[0] = { kx::sourceLfo1, kx::targetPositionA, 0.3f };
    patch.slots[1] = { kx::sourceLfo2, kx::targetPositionB, 0.3f };

    // Only per-voice sources are used; target t takes sources[t mod 5], e.g. target 7 gets
    // sourceLfo1.
    const int sources[] { kx::sourceEnv2, kx::sourceEnv3, kx::sourceLfo1, kx::sourceLfo2, kx::sourceAmpEnv };

    for (int target = 1; target < kx::kNumModTargets; ++target)
    {
        const auto source = sources[(size_t) target % std::size (sources)];
        // Targets below targetChorus act on the voice; the rest are sends, which must leave the
        // output bits unchanged.
        const bool voiceTarget = target < kx::targetChorus;

        auto block = patch;
        // Slot 2 carries the tested routing, while slots 0 and 1 keep the LFO position routes.
        block.slots[2] = { source, target, 0.4f };
        for (const auto count : batchSizes)
        {
            auto optimised = batchOf (voiceWithHistory(), count);
            auto reference = optimised;
            // A third copy, taken before rendering, replays the batch with the amount at zero.
            auto unmodulated = optimised;

            const auto rendered = renderBoth (block, optimised, &reference);
            EXPECT_TRUE (sameResult (rendered, optimised, reference)) << "target " << target << ", " << count << " voices";
            // The tested slot must really move its sum, so a target that never receives modulation
            // cannot pass.
            EXPECT_NE (reference[0].modSums[target], 0.0f) << "target " << target;

            auto unmodulatedBlock = block;
            unmodulatedBlock.slots[2].mangd = 0.0f;
            const auto plain = renderBoth (unmodulatedBlock, unmodulated, nullptr);
            // The output must differ from the unmodulated run exactly when the target is a voice
            // target.
            EXPECT_EQ (firstDifference (plain.left, rendered.left) >= 0 || firstDifference (plain.right, rendered.right) >= 0, voiceTarget) << "target " << target;
        }
    }
}

// Both reference tests run once for every path KX_EVERY_VOICE_PATH lists.
INSTANTIATE_TEST_SUITE_P (EveryPath, VoiceReferenceTest, KX_EVERY_VOICE_PATH);
