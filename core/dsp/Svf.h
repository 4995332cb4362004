#pragma once

#include <algorithm>
#include <cmath>

namespace kx
{

/** Trapezoidal state-variable filter stage (after Andrew Simper, "Linear Trap Integrated SVF",
    Cytomic 2013). Plain data so that voices and effects can keep arrays of them and copy one
    into locals for a tight loop. */
struct Svf
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float g = 0.0f;
    float k = 1.4f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
};

/** Low-pass and band-pass outputs of one step; the others follow from them:
    high-pass = x - k * band - low, notch = x - k * band. */
struct SvfOutputs
{
    float low;
    float band;
};

/** The stage gain g = tan (pi fc / rate), with the cutoff kept in 10 Hz .. 0.45 x the rate. */
inline float svfGain (float cutoffHz, float sampleRate) noexcept
{
    constexpr float pi = 3.14159265358979323846f;
    const auto fc = cutoffHz < 10.0f ? 10.0f : std::min (0.45f * sampleRate, cutoffHz);
    return std::tan (pi * fc / sampleRate);
}

/** The coefficients for a stage gain from svfGain and a Q kept in 0.3 .. 30, so that stages
    sharing a cutoff pay for the tangent once. The states are left alone. */
inline void setSvfCoefficientsForGain (Svf& s, float g, float q) noexcept
{
    s.g = g;
    const auto clampedQ = q < 0.3f ? 0.3f : std::min (30.0f, q);
    s.k = 1.0f / clampedQ;
    s.a1 = 1.0f / (1.0f + s.g * (s.g + s.k));
    s.a2 = s.a1 * s.g;
    s.a3 = s.a2 * s.g;
}

/** The cutoff is kept in 10 Hz .. 0.45 x the rate and Q in 0.3 .. 30, so the coefficients stay
    finite and the stage stable whatever the caller passes. The states are left alone. */
inline void setSvfCoefficients (Svf& s, float cutoffHz, float q, float sampleRate) noexcept
{
    setSvfCoefficientsForGain (s, svfGain (cutoffHz, sampleRate), q);
}

inline SvfOutputs svfStep (Svf& s, float x) noexcept
{
    const auto d = x - s.ic2eq;
    const auto band = s.a1 * s.ic1eq + s.a2 * d;
    const auto low = s.ic2eq + s.a2 * s.ic1eq + s.a3 * d;
    s.ic1eq = 2.0f * band - s.ic1eq;
    s.ic2eq = 2.0f * low - s.ic2eq;
    return { low, band };
}

inline float svfLowPass (Svf& s, float x) noexcept { return svfStep (s, x).low; }


inline float svfHighPass (Svf& s, float x) noexcept
{
    const auto out = svfStep (s, x);
    return x - s.k * out.band - out.low;
}

inline float svfNotch (Svf& s, float x) noexcept
{
    const auto out = svfStep (s, x);
    return x - s.k * out.band;
}

} // namespace kx
