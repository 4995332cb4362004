#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace kx
{

/** The ADSR stage machine that every voice runs three times (amp, ENV 2, ENV 3).

    The engine drives it by writing `stage` directly (attack on a note start, release on a
    note-off) and calls process() once per sample (amp) or once per control step (ENV 2/3).
    The attack approaches 13.5 and is cut at 1, so it takes about 0.962 x the attack time;
    decay and release are one-pole approaches with time constants 0.35 x decay and 0.3 x
    release (at least 1 ms). With the loop flag it cycles attack -> decay -> release -> attack
    and never rests in sustain.

    In single precision a slow decay can stop moving before it gets within its exit distance of
    the sustain level (its step falls below half an ulp); an update that would leave the value
    unchanged moves it by one representable value instead, so the decay ends on a ramp of the
    smallest steps rather than a jump.

    Audio thread; process() allocates nothing. */
class Envelope
{
public:
    /** Values of `stage`; any other number behaves as idle. */
    enum Stage : int
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    int stage = idle;
    float value = 0.0f;
    float sampleRate = 96000.0f;

    /** Advances by numSamples samples in one step and returns the new value. Settings is the
        parameter block's envelope record: fields a, d, s, r (seconds, level) and loop. */
    template <typename Settings>
    float process (const Settings& settings, int numSamples) noexcept
    {
        return process (settings.a, settings.d, settings.s, settings.r, settings.loop, numSamples);
    }

    float process (float attackTime, float decayTime, float sustainLevel, float releaseTime, bool loop, int numSamples) noexcept
    {
        const auto dt = (float) numSamples / sampleRate;

        switch (stage)
        {
            case attack:
                value += (1.08f - 0.08f * value) * dt / std::max (0.0005f, attackTime);
                if (value >= 1.0f)
                {
                    value = 1.0f;
                    stage = decay;
                }
                break;

            case decay:
            {
                const auto previous = value;
                value += approachCoefficient (dt, std::max (0.001f, 0.35f * decayTime)) * (sustainLevel - value);
                if (juce::exactlyEqual (value, previous) && dt > 0.0f)
                    value = std::nextafter (value, sustainLevel);
                if (std::abs (value - sustainLevel) < 0.0005f)
                {
                    value = sustainLevel;
                    stage = loop ? release : sustain;
                }
                break;
            }

            case sustain:
                value = sustainLevel;
                break;

            case release:
                value += approachCoefficient (dt, std::max (0.001f, 0.3f * releaseTime)) * (0.0f - value);
                if (value < 0.0001f)
                {
                    value = 0.0f;
                    stage = loop ? attack : idle;
                }
                break;

            default:
                value = 0.0f;
                break;
        }

        return value;
    }

private:
    /** 1 - exp (-dt / tau), recomputed only when dt or tau change: the amp envelope steps every
        sample with the same settings, and the cached value is bit-identical to a fresh one. */
    float approachCoefficient (float dt, float tau) noexcept
    {
        if (! juce::exactlyEqual (dt, cachedDt) || ! juce::exactlyEqual (tau, cachedTau))
            refreshCoefficient (dt, tau);
        return cachedCoefficient;
    }

    void refreshCoefficient (float dt, float tau) noexcept;

    float cachedDt = -1.0f;
    float cachedTau = -1.0f;
    float cachedCoefficient = 0.0f;
};

} // namespace kx
