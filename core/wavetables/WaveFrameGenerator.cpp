/*
 * Builds one wavetable frame for a table type and a position clamped to 0..1. The frame is either
 * harmonic amplitudes and phases in harmonics or one cycle of samples in cycle. generateWaveFrame
 * picks the generator by type and returns which array it filled. TableBank's builder zeroes both
 * arrays first and steps the position as m / 63. Most random generators reseed on each call, so
 * only type 15 advances the caller's stream across frames.
 */
#include "core/wavetables/WaveFrameGenerator.h"

#include "core/dsp/HashRandom.h"
#include "core/wavetables/WaveConstants.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Every expression here feeds the bank, whose contents must match bit for bit on every build:
// single precision throughout, float overloads of the maths functions, evaluation order as the
// formulas read, and each random draw in a statement of its own.

namespace kx
{
namespace
{

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

// Harmonic h's amplitude sits at h and its phase at kPhaseIndex + h; the builder reads them as A
// sin (x + phi).
struct Spectrum
{
    float* data;

    float& amp (int h) const noexcept { return data[h]; }
    float& phase (int h) const noexcept { return data[kPhaseIndex + h]; }
};

float cyclePhase (int i) noexcept { return (float) i / 2048.0f; }

bool isOdd (int h) noexcept { return (h & 1) != 0; }

// A peak in octaves around harmonic c (1 at p = 0, 49 at p = 1) over a 0.25 / h floor; at p = 1
// harmonic 49 gets the full peak weight, 1 / 7.
void velkor (float p, Spectrum s)
{
    const float c = 1.0f + 48.0f * p;

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float m = std::log2 (hf / c);
        const float g = std::exp (-1.6f * (m * m));
        s.amp (h) = (g / std::sqrt (hf) + 0.25f / hf) * (0.6f + 0.4f * std::cos (hf * (0.5f + 2.0f * p)));
    }
}

// Saw at p = 0 to square at p = 1, as the even harmonics fade; at p = 0.5 harmonic 2 is 0.25.
void sawToSquare (float p, Spectrum s)
{
    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        s.amp (h) = isOdd (h) ? 1.0f / hf : (1.0f - p) / hf;
    }
}

// Duty w runs from 0.5 down to 0.03; the pi / 2 phase makes each partial a cosine, so all of them
// peak together at the cycle start.
void pulse (float p, Spectrum s)
{
    const float w = 0.5f - 0.47f * p;

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        s.amp (h) = std::sin (kPi * hf * w) / hf;
        s.phase (h) = kPi / 2.0f;
    }
}

// At p = 1 the inner argument reaches 4 pi, so the outer sine folds the wave many times per cycle.
void sineShaper (float p, float* x)
{
    const float g = 1.0f + 7.0f * p;

    for (int i = 0; i < kCycleLength; ++i)
    {
        const float t = cyclePhase (i);
        x[i] = std::sin (std::sin (kTwoPi * t) * g * kPi * 0.5f);
    }
}

// Three vowel formants over a harmonic series; the voice table (type 15) also randomises the
// phases from the table's own stream so consecutive frames do not line up.
void formant (int type, float p, Spectrum s, uint32_t* randomState)
{
    // j stops at 3 so row j + 1 exists; p = 1 gives j = 3 and f = 1, which is exactly the last
    // vowel.
    const float v = 4.0f * p;
    const int j = std::min (3, (int) v);
    const float f = v - (float) j;

    constexpr float weight[3] = { 1.0f, 0.6f, 0.35f };
    float centre[3];
    float bandwidth[3];

    for (int q = 0; q < 3; ++q)
    {
        centre[q] = lerp (vowelFormants[j][q], vowelFormants[j + 1][q], f);
        bandwidth[q] = 60.0f + 0.08f * centre[q];
    }

    const bool randomPhases = type == 15;
    const float f0 = randomPhases ? 140.0f : 70.0f;

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float frequency = f0 * hf;
        float sum = 0.0f;

        for (int q = 0; q < 3; ++q)
        {
            const float d = (frequency - centre[q]) / bandwidth[q];
            sum += weight[q] / (1.0f + d * d);
        }

        // Harmonics at or above 9000 Hz are silent: from harmonic 129 with f0 = 70, and from
        // harmonic 65 with f0 = 140.
        s.amp (h) = frequency < 9000.0f ? sum / std::sqrt (hf) : 0.0f;

        if (randomPhases)
        {
            // One draw per harmonic from the caller's state, so successive frames of the table get
            // different phases.
            const float r = nextRandom (*randomState);
            s.phase (h) = r * kTwoPi * 0.15f;
        }
    }
}

void organ (float p, Spectrum s)
{
    const float v = 3.0f * p;
    const int j = std::min (2, (int) v);
    const float f = v - (float) j;

    // Drawbar setting 8 maps to 1. The += relies on the caller's zeroing, and the drawbar
    // harmonics are distinct, so each gets one term.
    for (int d = 0; d < 9; ++d)
        s.amp (drawbarHarmonics[d]) += lerp (drawbarRegistrations[j][d], drawbarRegistrations[j + 1][d], f) / 8.0f;
}

void sparsePartials (float p, Spectrum s)
{
    // Reseeded on each call, so every frame draws the same values and p only fades between two
    // sparse sets.
    uint32_t state = makeSeed (77);

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float r1 = nextRandom (state);
        const float r2 = nextRandom (state);
        // Five draws per harmonic in a fixed order; changing any one of them shifts every later
        // harmonic.
        const bool c1 = nextRandom (state) < 0.12f;
        const bool c2 = nextRandom (state) < 0.12f;
        s.amp (h) = lerp (c1 ? r1 : 0.0f, c2 ? r2 : 0.0f, p) / std::pow (hf, 0.55f);
        const float r5 = nextRandom (state);
        s.phase (h) = r5 * kTwoPi;
    }

    s.amp (1) += 0.5f;
}

void hardSync (float p, float* x)
{
    const float g = 1.0f + 7.0f * p;

    for (int i = 0; i < kCycleLength; ++i)
    {
        const float t = cyclePhase (i);
        x[i] = (2.0f * std::fmod (t * g, 1.0f) - 1.0f) * (1.0f - 0.3f * t);
    }
}

// Depth 0 gives a pure sine; types 8 and 9 reach depth 8 at ratio 2 and depth 6 at ratio 3.
void phaseModulation (float depth, float ratio, float* x)
{
    for (int i = 0; i < kCycleLength; ++i)
    {
        const float theta = kTwoPi * (float) i / 2048.0f;
        x[i] = std::sin (theta + depth * std::sin (ratio * theta));
    }
}

// Odd harmonics only. Harmonic 3 goes from about 0.089 at p = 0 to about 0.415 at p = 1.
void reed (float p, Spectrum s)
{
    for (int h = 1; h <= kMaxHarmonic; h += 2)
        s.amp (h) = std::pow ((float) h, -(2.2f - 1.4f * p));
}

void glass (float p, Spectrum s)
{
    // Every third partial from q = 1 (partials 2, 5, 11 and 21) is boosted by 1.4.
    for (int q = 0; q < 12; ++q)
        s.amp (glassPartials[q]) = std::exp (-(float) q * (1.2f - p)) * (q % 3 == 1 ? 1.4f : 1.0f);
}

void noiseComb (float p, Spectrum s)
{
    // Reseeded on each call. As p rises, the bump moves from harmonic 4 (width 7.2) to harmonic
    // 124 (width 43.2).
    uint32_t state = makeSeed (1234);
    const float c = 4.0f + 120.0f * p;

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float d = (hf - c) / (6.0f + 0.3f * c);
        const float r = nextRandom (state);
        const float g = 0.3f + 0.7f * r;
        s.amp (h) = g * std::exp (-(d * d)) + 0.02f / hf;
        const float rp = nextRandom (state);
        s.phase (h) = rp * kTwoPi;
    }
}

void stairs (float p, float* x)
{
    // There are 64 steps at p = 0 and 3 at p = 1. Dividing by steps - 1 spans -1 to 1, so 3 steps
    // give -1, 0 and 1.
    const int steps = (int) std::round (std::pow (2.0f, 6.0f - 4.4f * p));
    const float topStep = (float) std::max (steps - 1, 1);

    for (int i = 0; i < kCycleLength; ++i)
    {
        const float t = cyclePhase (i);
        x[i] = 2.0f * std::floor (t * (float) steps) / topStep - 1.0f;
    }
}

void cosineComb (float p, Spectrum s)
{
    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        // At p = 0, harmonics 3, 6 and 9 keep full weight and the rest get 0.25, before the 1 /
        // h^0.85 tilt.
        s.amp (h) = (0.5f + 0.5f * std::cos (kTwoPi * hf / (3.0f + 9.0f * p))) / std::pow (hf, 0.85f);
    }
}

void steel (float p, Spectrum s)
{
    // The resonance sits at harmonic r0, which runs from 2 to 202; at h = r0 the amplitude is
    // about 1.47 / h.
    const float r0 = 2.0f + 200.0f * std::pow (p, 1.6f);

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float m = hf / r0;
        const float a = 1.0f - m * m;
        const float b = m / 6.0f;
        s.amp (h) = std::min (2.0f, 0.25f * (1.0f / hf) / std::sqrt (a * a + b * b + 0.001f));
    }
}

void octaves (float p, Spectrum s)
{
    // Octaves 2, 4 and 8 enter as p, p squared and p cubed, over odd harmonics falling as 1 / h^2.
    s.amp (1) = 1.0f;
    s.amp (2) = 0.6f * p;
    s.amp (4) = 0.4f * (p * p);
    s.amp (8) = 0.25f * (p * p * p);

    for (int h = 3; h <= 63; h += 2)
    {
        const float hf = (float) h;
        s.amp (h) = (0.15f + 0.3f * p) / (hf * hf);
    }
}

void waveFolder (float p, float* x)
{
    const float gain = 1.0f + 5.0f * p;

    for (int i = 0; i < kCycleLength; ++i)
    {
        const float t = cyclePhase (i);
        // A triangle from 1 down to -1 at t = 0.5, times a gain of 1 to 6. The loop reflects
        // values about plus or minus 1, so 2.5 becomes -0.5.
        float y = (4.0f * std::abs (t - 0.5f) - 1.0f) * gain;

        // Terminates because the caller's position is clamped, so |y| <= 6.
        while (y > 1.0f || y < -1.0f)
            y = (y > 1.0f ? 2.0f : -2.0f) - y;

        x[i] = y;
    }
}

void halfSine (float p, float* x)
{
    for (int i = 0; i < kCycleLength; ++i)
    {
        const float t = cyclePhase (i);
        const float s = std::sin (kTwoPi * t);
        const float o = 2.0f * std::pow (std::max (s, 0.0f), 1.0f + 8.0f * p) - 0.6f;
        x[i] = lerp (s, o, std::min (1.0f, 2.0f * p));
    }
}

void logisticMap (float p, float* x)
{
    const float r = 3.5f + 0.49f * p;
    float z = 0.31f;

    // With r below 4 and z starting inside 0..1, z stays there, so v spans -1 to 1.
    for (int n = 0; n < 200; ++n)
        z = r * z * (1.0f - z);

    float v[64];

    for (int j = 0; j < 64; ++j)
    {
        z = r * z * (1.0f - z);
        v[j] = 2.0f * z - 1.0f;
    }

    for (int i = 0; i < kCycleLength; ++i)
    {
        // Each of the 64 values spans 32 samples; i = 1000 gives k = 31 and f = 0.25, and k + 1
        // wraps at 64.
        const float u = (float) i / 2048.0f * 64.0f;
        const int k = (int) u;
        const float f = u - (float) k;
        x[i] = lerp (v[k], v[(k + 1) % 64], 0.5f - 0.5f * std::cos (kPi * f));
    }
}

void trianglePulse (float p, float* x)
{
    // The peak moves from t = 0.5 to t = 0.01, so at p = 1 the rise takes about 20 samples.
    const float g = 0.5f - 0.49f * p;

    for (int i = 0; i < kCycleLength; ++i)
    {
        const float t = cyclePhase (i);
        x[i] = t < g ? 2.0f * t / g - 1.0f : 1.0f - 2.0f * (t - g) / (1.0f - g);
    }
}

void acid (float p, Spectrum s)
{
    // Harmonics from 2.5c upward drop to 0.3 of their level: at p = 0, that is from harmonic 10.
    const float c = 4.0f + 40.0f * p;

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float d = (hf - c) / (2.0f + 0.12f * c);
        const float b = isOdd (h) ? 1.0f / hf : (1.0f - p) / hf;
        s.amp (h) = b * (1.0f + 2.5f * std::exp (-(d * d))) * (hf < 2.5f * c ? 1.0f : 0.3f);
    }
}

void cloud (float p, Spectrum s)
{
    // Reseeded on each call; harmonics above 48 are silent.
    uint32_t state = makeSeed (999);

    for (int h = 1; h <= kMaxHarmonic; ++h)
    {
        const float hf = (float) h;
        const float r = nextRandom (state);
        s.amp (h) = h > 48 ? 0.0f : (0.3f + 0.7f * std::abs (std::sin (6.0f * r + 3.0f * p))) / hf;
        const float r2 = nextRandom (state);
        s.phase (h) = (r + 0.5f * p * r2) * kTwoPi;
    }
}

} // namespace

// Returns true when it filled harmonics and false when it filled cycle; the other array stays as
// the caller zeroed it.
bool generateWaveFrame (int type, float position, float* cycle, float* harmonics, uint32_t* randomState)
{
    // Positions outside 0..1 would index past the vowel and drawbar rows and let the folder
    // run forever on an infinite gain.
    const float p = position >= 0.0f ? std::min (position, 1.0f) : 0.0f;
    const Spectrum s { harmonics };

    switch (type)
    {
        case 0:
            velkor (p, s);
            return true;
        case 1:
            sawToSquare (p, s);
            return true;
        case 2:
            pulse (p, s);
            return true;
        case 3:
            sineShaper (p, cycle);
            return false;
        case 4:
            // Type 4 makes no random draws, so randomState may be null here; type 15 does draw,
            // and a null state is checked only by jassert.
            formant (type, p, s, randomState);
            return true;
        case 5:
            organ (p, s);
            return true;
        case 6:
            sparsePartials (p, s);
            return true;
        case 7:
            hardSync (p, cycle);
            return false;
        case 8:
            phaseModulation (8.0f * p, 2.0f, cycle);
            return false;
        case 9:
            phaseModulation (6.0f * p, 3.0f, cycle);
            return false;
        case 10:
            reed (p, s);
            return true;
        case 11:
            glass (p, s);
            return true;
        case 12:
            noiseComb (p, s);
            return true;
        case 13:
            stairs (p, cycle);
            return false;
        case 14:
            cosineComb (p, s);
            return true;
        case 15:
            jassert (randomState != nullptr);
            formant (type, p, s, randomState);
            return true;
        case 16:
            steel (p, s);
            return true;
        case 17:
            octaves (p, s);
            return true;
        case 18:
            waveFolder (p, cycle);
            return false;
        case 19:
            halfSine (p, cycle);
            return false;
        case 20:
            logisticMap (p, cycle);
            return false;
        case 21:
            trianglePulse (p, cycle);
            return false;
        case 22:
            acid (p, s);
            return true;
        default:
            cloud (p, s);
            return true;
    }
}

} // namespace kx
