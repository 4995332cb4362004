#pragma once

#include "core/engine/CombLine.h"
#include "core/engine/FastTanh.h"
#include "core/engine/Svf.h"

namespace kx
{

/** Filter types by the choice index of the filter type parameter. */
enum class FilterType
{
    off,
    lowPass12,
    lowPass24,
    bandPass,
    highPass,
    notch,
    ladder,
    comb,
    formant
};

/** The voice's multi-mode filter: two channels (0 left, 1 right) that share all coefficients
    and keep separate states.

    Call pattern: prepare() once per sample rate (allocates the comb memory), setup() once per
    control step (all tan / log2 work and the type decision happen here), then per sample
    process(), or better processBlock() over the step's samples of both channels, which selects
    the type once outside its loop. Both give bit-identical results. A type change clears all
    filter memory at the next setup(), so no old echo or resonance leaks into the new type. An
    unprepared unit of type "KAM" passes its input through (it has no comb memory yet).

    Audio thread for everything except prepare(); nothing allocates after prepare(). */
class FilterUnit
{
public:
    Svf svf[4]; // [channel] first stage, [2 + channel] second stage (LP 24 only)
    Svf formantSvf[2][3]; // [channel][band]
    CombLine comb[2];
    float combDamp[2] = {};
    float combDelay = 100.0f;
    float combFeedback = 0.5f;
    float ladder[2][4] = {};
    float ladderG = 0.5f;
    float ladderK = 0.0f;
    int type = 0;
    float sampleRate = 96000.0f;

    /** Sets the rate and allocates each channel's comb memory to hold the longest delay
        (rate / 20 Hz), then clears all states. Not for the audio thread. */
    void prepare (float newSampleRate);

    /** Clears every filter state and, in constant time, the comb memory; coefficients and
        settings stay. Also for a voice that starts from silence. */
    void reset() noexcept;

    /** Once per control step. The cutoff is kept in 20 Hz .. 0.45 x the rate and the resonance
        in 0..1; a type outside 1..8 is "off". Only the stages that the type uses are touched. */
    void setup (int newType, float cutoffHz, float resonance) noexcept;

    /** One sample of one channel (0 or 1). */
    float process (int channel, float x) noexcept
    {
        switch (static_cast<FilterType> (type))
        {
            case FilterType::lowPass12:
                return tickLowPass12 (svf[channel], x);
            case FilterType::lowPass24:
                return tickLowPass24 (svf[channel], svf[2 + channel], x);
            case FilterType::bandPass:
                return tickBandPass (svf[channel], x);
            case FilterType::highPass:
                return svfHighPass (svf[channel], x);
            case FilterType::notch:
                return svfNotch (svf[channel], x);
            case FilterType::ladder:
                return tickLadder (ladder[channel], ladderG, ladderK, x);
            case FilterType::comb:
                if (! comb[channel].isPrepared())
                    return x;
                if (isCombFresh (channel))
                    return tickFreshComb (comb[channel], combWrites[channel], combDamp[channel], combDelay, combFeedback, x);
                return tickComb (comb[channel], combDamp[channel], combDelay, combFeedback, x);
            case FilterType::formant:
                return tickFormant (formantSvf[channel], x);
            case FilterType::off:
            default:
                return x;
        }
    }

    /** numSamples samples of both channels; an output may be the same buffer as its input.
        The two channels run interleaved in one loop, so their independent recursions overlap. */
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

private:
    // Voices reset their filters on every start from silence, and clearing the comb lines there
    // would cost megabytes of writes per chord at high rates. Instead each line counts its writes
    // since the reset and reads anything older as the zero a clear would have left, until it has
    // been written all round.
    int combWrites[2] = {};

    bool isCombFresh (int channel) const noexcept { return combWrites[channel] <= comb[channel].mask; }

    static float tickLowPass12 (Svf& s, float x) noexcept { return svfStep (s, x).low; }

    static float tickLowPass24 (Svf& first, Svf& second, float x) noexcept
    {
        return svfStep (second, svfStep (first, x).low).low;
    }

    static float tickBandPass (Svf& s, float x) noexcept { return 1.4f * svfStep (s, x).band; }

    // Four trapezoidal one-poles with the feedback taken from the last stage's state as it was
    // before this sample, through the tanh that keeps self-oscillation bounded.
    static float tickLadder (float* s, float g, float k, float x) noexcept
    {
        auto in = fastTanh (x - k * s[3]);
        for (int i = 0; i < 4; ++i)
        {
            const auto v = (in - s[i]) * g;
            const auto y = v + s[i];
            s[i] = y + v;
            in = y;
        }
        return (1.0f + 0.35f * k) * in;
    }

    static float tickComb (CombLine& line, float& damp, float delay, float feedback, float x) noexcept
    {
        return combFromEcho (line, damp, line.readDelayed (delay), feedback, x);
    }

    static float tickFreshComb (CombLine& line, int& writes, float& damp, float delay, float feedback, float x) noexcept
    {
        const auto echo = line.readDelayedSince (delay, writes);
        ++writes;
        return combFromEcho (line, damp, echo, feedback, x);
    }

    static float combFromEcho (CombLine& line, float& damp, float echo, float feedback, float x) noexcept
    {
        damp += (echo - damp) * 0.6f;
        line.write (damp * feedback + x);
        return (x + echo) * 0.6f;
    }

    static float tickFormant (Svf* bands, float x) noexcept
    {
        const auto b0 = svfStep (bands[0], x).band;
        const auto b1 = svfStep (bands[1], x).band;
        const auto b2 = svfStep (bands[2], x).band;
        return (b0 + 0.7f * b1 + 0.45f * b2) * 1.6f;
    }
};

} // namespace kx
