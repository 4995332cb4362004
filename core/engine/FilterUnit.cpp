/*
 * Implements the stereo multi-mode filter declared in the header. prepare sizes both comb lines
 * for the rate and clears every state. setup clamps cutoff and resonance, works out channel 0's
 * coefficients for the chosen type and copies them to channel 1, resetting all states first when
 * the type has changed. processBlock runs both channels through that type's per-sample tick on
 * local copies of the states, then writes the copies back. Off, unknown types and an unprepared
 * comb copy input to output, and the copy is skipped when a buffer is used in place.
 */
#include "core/engine/FilterUnit.h"

#include "core/dsp/HashRandom.h"
#include "core/wavetables/WaveConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace kx
{

namespace
{
constexpr float pi = 3.14159265358979323846f;

// Runs both channels in one loop on local copies of their states: the output pointers could
// alias any float member, which would otherwise force a load and store of every state on every
// sample. Each output is written after both inputs of the sample are read, so in place is fine.
template <typename State, typename Tick>
std::pair<State, State> runStereo (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples, State left, State right, Tick tick) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = tick (left, inLeft[i]);
        const auto r = tick (right, inRight[i]);
        outLeft[i] = l;
        outRight[i] = r;
    }
    // The states come back by value, and the caller assigns them to its members; the tick lambdas
    // only change these local copies.
    return { left, right };
}

// Only the coefficients are copied: the target's integrator states ic1eq and ic2eq stay as they
// are, so both channels share the tuning but keep their own memory.
void copyCoefficients (const Svf& from, Svf& to) noexcept
{
    to.g = from.g;
    to.k = from.k;
    to.a1 = from.a1;
    to.a2 = from.a2;
    to.a3 = from.a3;
}
} // namespace

void FilterUnit::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;

    // At 48000 Hz this asks for 12 + 2400 = 2412 samples: the 2400-sample period of a 20 Hz
    // cutoff, plus 12.
    for (auto& line : comb)
        line.prepare (12 + (int) (sampleRate / 20.0f));

    // The reset also sets combWrites to zero, so the newly prepared lines read as silence until
    // they have been written all the way round.
    reset();
}

void FilterUnit::reset() noexcept
{
    // Every stage of both channels is cleared, including stages the current type does not use. The
    // comb memory itself is left alone: zeroing combWrites makes the fresh path read its old
    // contents as zero.
    for (int c = 0; c < 2; ++c)
    {
        for (auto* s : { &svf[c], &svf[2 + c], &formantSvf[c][0], &formantSvf[c][1], &formantSvf[c][2] })
        {
            s->ic1eq = 0.0f;
            s->ic2eq = 0.0f;
        }

        combWrites[c] = 0;
        combDamp[c] = 0.0f;
        std::fill (std::begin (ladder[c]), std::end (ladder[c]), 0.0f);
    }
}

void FilterUnit::setup (int newType, float cutoffHz, float resonance) noexcept
{
    // The reset comes before the new coefficients, so the stages of the new type start from zero.
    if (newType != type)
    {
        type = newType;
        reset();
    }

    // At 48000 Hz, cutoffs above 21600 are held at 21600 and cutoffs below 20 become 20. A NaN
    // cutoff fails the first test, and std::min then returns its first argument, so NaN lands on
    // 21600.
    const auto fc = cutoffHz < 20.0f ? 20.0f : std::min (0.45f * sampleRate, cutoffHz);
    const auto r = std::clamp (resonance, 0.0f, 1.0f);

    // Both channels share coefficients: compute channel 0's once and copy them.
    switch (static_cast<FilterType> (type))
    {
        case FilterType::lowPass12:
        case FilterType::bandPass:
        case FilterType::highPass:
        case FilterType::notch:
            // Resonance is squared before it scales the Q, so r = 0 gives 0.5, r = 0.5 gives 5.0
            // and r = 1 gives 18.5.
            setSvfCoefficients (svf[0], fc, 0.5f + 18.0f * (r * r), sampleRate);
            copyCoefficients (svf[0], svf[1]);
            break;

        case FilterType::lowPass24:
        {
            // The first stage keeps a fixed 0.54. Only the second stage takes the resonance, from
            // 0.54 up to 12.54.
            const auto g = svfGain (fc, sampleRate); // both stages share the cutoff
            setSvfCoefficientsForGain (svf[0], g, 0.54f);
            copyCoefficients (svf[0], svf[1]);
            setSvfCoefficientsForGain (svf[2], g, 0.54f + 12.0f * (r * r));
            copyCoefficients (svf[2], svf[3]);
            break;
        }

        case FilterType::ladder:
        {
            // This is the prewarped gain, and g / (1 + g) is the one-pole gain that tickLadder
            // uses. At fc = rate / 4, tan (pi / 4) = 1, so ladderG = 0.5. ladderK runs from 0 to
            // 4.1.
            const auto g = std::tan (pi * fc / sampleRate);
            ladderG = g / (1.0f + g);
            ladderK = 4.1f * r;
            break;
        }

        case FilterType::comb:
        {
            // The delay is one cutoff period in samples, for example 48000 / 480 = 100. It is kept
            // between 2 and mask - 4, and the feedback runs from 0.2 to 0.97.
            const auto d = sampleRate / fc;
            combDelay = d < 2.0f ? 2.0f : std::min ((float) (comb[0].mask - 4), d);
            combFeedback = 0.2f + 0.77f * r;
            break;
        }

        case FilterType::formant:
        {
            // Cutoff 20 Hz .. 20 kHz sweeps the five vowel rows.
            const auto h = std::clamp (std::log2 (fc / 20.0f) / std::log2 (1000.0f), 0.0f, 1.0f) * 4.0f;
            // Capping j at 3 keeps row j + 1 inside the table. At h = 4, j = 3 and f = 1, which
            // reads row 4 exactly.
            const auto j = std::min (3, (int) h);
            const auto f = h - (float) j;
            const auto q = std::min (30.0f, 4.0f + 16.0f * r);

            for (int band = 0; band < 3; ++band)
            {
                const auto hz = lerp (vowelFormants[j][band], vowelFormants[j + 1][band], f);
                setSvfCoefficients (formantSvf[0][band], hz, q, sampleRate);
                copyCoefficients (formantSvf[0][band], formantSvf[1][band]);
            }
            break;
        }

        case FilterType::off:
        default:
            break;
    }
}

void FilterUnit::processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    // The buffer pointers are captured by value; each case passes in copies of its states and gets
    // the updated copies back.
    const auto run = [=] (auto left, auto right, auto tick) { return runStereo (inLeft, inRight, outLeft, outRight, numSamples, left, right, tick); };

    switch (static_cast<FilterType> (type))
    {
        case FilterType::lowPass12:
            // std::tie stores the two returned states back into svf[0] and svf[1].
            std::tie (svf[0], svf[1]) = run (svf[0], svf[1], [] (Svf& s, float x) { return tickLowPass12 (s, x); });
            return;

        case FilterType::bandPass:
            std::tie (svf[0], svf[1]) = run (svf[0], svf[1], [] (Svf& s, float x) { return tickBandPass (s, x); });
            return;

        case FilterType::highPass:
            std::tie (svf[0], svf[1]) = run (svf[0], svf[1], [] (Svf& s, float x) { return svfHighPass (s, x); });
            return;

        case FilterType::notch:
            std::tie (svf[0], svf[1]) = run (svf[0], svf[1], [] (Svf& s, float x) { return svfNotch (s, x); });
            return;

        case FilterType::lowPass24:
        {
            using Stages = std::array<Svf, 2>;
            // Each channel's two stages travel as one array, so that runStereo carries a single
            // state per channel: left holds svf[0] and svf[2], right holds svf[1] and svf[3].
            const auto [left, right] = run (Stages { svf[0], svf[2] }, Stages { svf[1], svf[3] }, [] (Stages& s, float x) {
                return tickLowPass24 (s[0], s[1], x);
            });
            std::tie (svf[0], svf[2]) = std::tie (left[0], left[1]);
            std::tie (svf[1], svf[3]) = std::tie (right[0], right[1]);
            return;
        }

        case FilterType::ladder:
        {
            using Stages = std::array<float, 4>;
            // Plain arrays cannot be passed or returned by value, so each channel's four ladder
            // states are copied into a std::array.
            const auto load = [] (const float (&s)[4]) { return Stages { s[0], s[1], s[2], s[3] }; };
            // g and k are captured as values, so the loop never rereads these members through
            // output pointers that might alias them.
            const auto [left, right] = run (load (ladder[0]), load (ladder[1]), [g = ladderG, k = ladderK] (Stages& s, float x) {
                return tickLadder (s.data(), g, k, x);
            });
            std::copy (left.begin(), left.end(), ladder[0]);
            std::copy (right.begin(), right.end(), ladder[1]);
            return;
        }

        case FilterType::comb:
        {
            // This break leads to the pass-through copy at the end.
            if (! comb[0].isPrepared() || ! comb[1].isPrepared())
                break; // not prepared yet: pass through

            // Only damp and writes are copied. The delay line is reached through the pointer, so
            // its samples are written in place during the loop.
            struct CombState
            {
                CombLine* line;
                float damp;
                int writes;
            };
            const CombState left0 { &comb[0], combDamp[0], combWrites[0] }, right0 { &comb[1], combDamp[1], combWrites[1] };
            const auto delay = combDelay, feedback = combFeedback;
            const auto steady = [=] (CombState& s, float x) { return tickComb (*s.line, s.damp, delay, feedback, x); };
            // Once a channel's writes passes mask, tickComb takes over and writes stops growing,
            // so the counter cannot overflow.
            const auto fresh = [=] (CombState& s, float x) {
                return s.writes <= s.line->mask ? tickFreshComb (*s.line, s.writes, s.damp, delay, feedback, x) : tickComb (*s.line, s.damp, delay, feedback, x);
            };
            // The variant is chosen once per block. If either channel is still fresh, both
            // channels run the fresh lambda, and a channel that is already full simply takes its
            // tickComb branch.
            const auto [left, right] = isCombFresh (0) || isCombFresh (1) ? run (left0, right0, fresh) : run (left0, right0, steady);
            // Only damp and the write count need storing back; the line memory was updated in
            // place.
            combDamp[0] = left.damp;
            combDamp[1] = right.damp;
            combWrites[0] = left.writes;
            combWrites[1] = right.writes;
            return;
        }

        case FilterType::formant:
        {
            using Bands = std::array<Svf, 3>;
            const auto load = [] (const Svf (&b)[3]) { return Bands { b[0], b[1], b[2] }; };
            const auto [left, right] = run (load (formantSvf[0]), load (formantSvf[1]), [] (Bands& b, float x) {
                return tickFormant (b.data(), x);
            });
            std::copy (left.begin(), left.end(), formantSvf[0]);
            std::copy (right.begin(), right.end(), formantSvf[1]);
            return;
        }

        case FilterType::off:
        default:
            break;
    }

    // The pass-through for off, unknown types and an unprepared comb.
    if (outLeft != inLeft)
        std::copy (inLeft, inLeft + numSamples, outLeft);
    if (outRight != inRight)
        std::copy (inRight, inRight + numSamples, outRight);
}

} // namespace kx
