/*
 * Checks the wavetable generator and the shared bank against formulas written out again in double
 * precision. Each FormulaCase fills a Reference with either per-harmonic amplitudes and phases or
 * one 2048-sample cycle. The parameterised test calls kx::generateWaveFrame for the same type and
 * position and compares harmonic by harmonic or sample by sample, after checking that it reports
 * the same kind of frame. harmonicsOf turns either kind into complex harmonic amplitudes, and
 * synthesiseLevel sums them up to each level's harmonic limit, so two bank frames can be checked
 * at every level. The random types match only if Stream yields the generator's exact sequence.
 */
#include "core/wavetables/TableBank.h"
#include "core/wavetables/WaveFrameGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

// Every wavetable type against its formula, written out again here and evaluated in double, and
// two frames of the bank against direct synthesis of those formulas.

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr int maxHarmonic = 512;
// The cycle length also appears as the literal 2048 in setCycle and logisticMap, so all three must
// change together.
constexpr int cycleLength = 2048;

/** What a formula gives: a spectrum (amplitude and phase by harmonic number) or one cycle. */
struct Reference
{
    bool isSpectrum = true;
    // Sized maxHarmonic + 1 so that the index equals the harmonic number; slot 0 (DC) stays zero.
    std::vector<double> amp = std::vector<double> (maxHarmonic + 1, 0.0);
    std::vector<double> phase = std::vector<double> (maxHarmonic + 1, 0.0);
    std::vector<double> cycle = std::vector<double> (cycleLength, 0.0);

    // Samples t = i / 2048 for i from 0 to 2047, so t covers [0, 1) and t = 1 is never evaluated;
    // p is passed through so that captureless lambdas can serve as plain function pointers.
    void setCycle (double (*sample) (double p, double t), double p)
    {
        isSpectrum = false;
        for (int i = 0; i < cycleLength; ++i)
            cycle[(size_t) i] = sample (p, i / 2048.0);
    }
};

/** The random stream the random tables draw from: xorshift32, top 24 bits as [0, 1). */
struct Stream
{
    uint32_t state;

    // Scrambles the seed, then sets the low bit so the state is never zero, the one value at which
    // xorshift would stay at zero forever.
    static Stream seeded (uint32_t x)
    {
        x ^= 0xA511E9B3u;
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return { x | 1u };
    }

    // Advances the state once per call; the top 24 bits over 2^24 give steps of 2^-24, so state
    // 0xFFFFFFFF yields 16777215 / 16777216, just under 1.
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) (state >> 8) / 16777216.0;
    }
};

double mix (double a, double b, double t) { return a + (b - a) * t; }
bool odd (int h) { return h % 2 == 1; }
// Stays in [0, 1) for negative input too: frac (-0.25) is 0.75.
double frac (double y) { return y - std::floor (y); }

const double vowels[5][3] = { { 800, 1150, 2900 }, { 400, 2000, 2550 }, { 290, 2250, 3000 }, { 450, 800, 2830 }, { 325, 700, 2530 } };

// Position picks two adjacent rows and a blend: p = 0.6 gives j = 2, f = 0.4, and p = 1 gives j =
// 3, f = 1, which lands exactly on the last row. Each harmonic sums three 1 / (1 + d^2) peaks of
// width 60 + 0.08 * centre Hz, then is divided by sqrt (h). A phase is drawn for every harmonic,
// including those zeroed at 9000 Hz or above, so the stream always advances 512 times.
void formants (double p, double fundamental, Reference& r, Stream* phases)
{
    const auto j = std::min (3, (int) (4.0 * p));
    const auto f = 4.0 * p - j;
    const double weights[] = { 1.0, 0.6, 0.35 };

    for (int h = 1; h <= maxHarmonic; ++h)
    {
        const auto hz = fundamental * h;
        double sum = 0.0;
        for (int q = 0; q < 3; ++q)
        {
            const auto centre = mix (vowels[j][q], vowels[j + 1][q], f);
            const auto d = (hz - centre) / (60.0 + 0.08 * centre);
            sum += weights[q] / (1.0 + d * d);
        }
        r.amp[(size_t) h] = hz < 9000.0 ? sum / std::sqrt (h) : 0.0;
        if (phases != nullptr)
            r.phase[(size_t) h] = phases->next() * 2.0 * pi * 0.15;
    }
}

// Drawbar d sets harmonics[d], and rows blend over thirds of p. At p = 0.5, j = 1 and harmonic 1
// gets mix (8, 0, 0.5) / 8 = 0.5. No harmonic repeats in the list, so += acts as a plain store.
void organ (double p, Reference& r)
{
    const int harmonics[] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };
    const double registrations[4][9] = {
        { 8, 8, 8, 0, 0, 0, 0, 0, 0 }, { 8, 6, 8, 4, 0, 3, 0, 0, 2 }, { 0, 0, 8, 8, 6, 4, 4, 2, 2 }, { 8, 0, 0, 8, 0, 8, 0, 0, 8 }
    };
    const auto j = std::min (2, (int) (3.0 * p));
    for (int d = 0; d < 9; ++d)
        r.amp[(size_t) harmonics[d]] += mix (registrations[j][d], registrations[j + 1][d], 3.0 * p - j) / 8.0;
}

// The first 200 iterates are discarded; the next 64 become values in [-1, 1], 32 samples apart. A
// raised-cosine blend joins neighbours, with the last wrapping to the first: i = 16 lies halfway
// between v[0] and v[1].
void logisticMap (double p, Reference& r)
{
    // The map is chaotic over most of the range, so its orbit exists only in the precision the
    // tables are built in; the curve drawn through it is evaluated in double.
    const float rate = 3.5f + 0.49f * (float) p;
    float z = 0.31f;
    for (int n = 0; n < 200; ++n)
        z = rate * z * (1.0f - z);

    double v[64];
    for (auto& value : v)
    {
        z = rate * z * (1.0f - z);
        value = 2.0 * z - 1.0;
    }

    r.isSpectrum = false;
    for (int i = 0; i < cycleLength; ++i)
    {
        const auto u = i / 2048.0 * 64.0;
        const auto k = (int) u;
        r.cycle[(size_t) i] = mix (v[k], v[(k + 1) % 64], 0.5 - 0.5 * std::cos (pi * (u - k)));
    }
}

/** Fills the reference frame of a type at a position; `callerState` is the stream of the
    voice table. */
using Formula = void (*) (double p, Reference& r, uint32_t callerState);

// type is passed to the generator and also used as an index into formulaCases and bank->tables, so
// entries must stay in type order.
struct FormulaCase
{
    int type;
    const char* name;
    Formula evaluate;
};

// Lets googletest print the type number for a failing parameter instead of the struct's raw bytes.
void PrintTo (const FormulaCase& c, std::ostream* os) { *os << c.type; }

const FormulaCase formulaCases[] = {
    { 0, "Velkor", [] (double p, Reference& r, uint32_t) {
         const auto c = 1.0 + 48.0 * p;
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             // Log-frequency bump centred on c, which runs from 1 to 49: one octave away from c, m
             // = 1 gives a factor of e^-1.6.
             const auto m = std::log2 (h / c);
             r.amp[(size_t) h] = (std::exp (-1.6 * m * m) / std::sqrt (h) + 0.25 / h) * (0.6 + 0.4 * std::cos (h * (0.5 + 2.0 * p)));
         }
     } },
    { 1, "SawBlade", [] (double p, Reference& r, uint32_t) {
         // At p = 0 a full 1/h series; at p = 1 the even harmonics vanish and only odd ones
         // remain.
         for (int h = 1; h <= maxHarmonic; ++h)
             r.amp[(size_t) h] = (odd (h) ? 1.0 : 1.0 - p) / h;
     } },
    { 2, "Pulse", [] (double p, Reference& r, uint32_t) {
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             // Duty w = 0.5 - 0.47p; at w = 0.5, sin (pi h / 2) is zero for every even h. The pi/2
             // phase makes each term a cosine.
             r.amp[(size_t) h] = std::sin (pi * h * (0.5 - 0.47 * p)) / h;
             r.phase[(size_t) h] = pi / 2.0;
         }
     } },
    { 3, "SineShaper", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) { return std::sin (std::sin (2.0 * pi * t) * (1.0 + 7.0 * q) * pi * 0.5); }, p);
     } },
    { 4, "Formant", [] (double p, Reference& r, uint32_t) { formants (p, 70.0, r, nullptr); } },
    { 5, "Organ", [] (double p, Reference& r, uint32_t) { organ (p, r); } },
    { 6, "SparsePartials", [] (double p, Reference& r, uint32_t) {
         // Five draws per harmonic in a fixed order, so reordering them shifts every later
         // harmonic. Each gate passes with probability 0.12, and the extra 0.5 keeps harmonic 1 at
         // 0.5 or more.
         auto s = Stream::seeded (77);
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             const auto r1 = s.next();
             const auto r2 = s.next();
             const auto c1 = s.next() < 0.12;
             const auto c2 = s.next() < 0.12;
             r.amp[(size_t) h] = mix (c1 ? r1 : 0.0, c2 ? r2 : 0.0, p) / std::pow (h, 0.55);
             r.phase[(size_t) h] = s.next() * 2.0 * pi;
         }
         r.amp[1] += 0.5;
     } },
    { 7, "HardSync", [] (double p, Reference& r, uint32_t) {
         // 1 + 7q ramps per cycle, fading linearly to 0.7 of full height by the cycle's end.
         r.setCycle ([] (double q, double t) { return (2.0 * frac (t * (1.0 + 7.0 * q)) - 1.0) * (1.0 - 0.3 * t); }, p);
     } },
    { 8, "PhaseModulationTwo", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) { return std::sin (2.0 * pi * t + 8.0 * q * std::sin (2.0 * 2.0 * pi * t)); }, p);
     } },
    { 9, "PhaseModulationThree", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) { return std::sin (2.0 * pi * t + 6.0 * q * std::sin (3.0 * 2.0 * pi * t)); }, p);
     } },
    { 10, "Reed", [] (double p, Reference& r, uint32_t) {
         for (int h = 1; h <= maxHarmonic; h += 2)
             r.amp[(size_t) h] = std::pow (h, -(2.2 - 1.4 * p));
     } },
    { 11, "Glass", [] (double p, Reference& r, uint32_t) {
         const int partials[] = { 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 21, 26 };
         for (int q = 0; q < 12; ++q)
             r.amp[(size_t) partials[q]] = std::exp (-q * (1.2 - p)) * (q % 3 == 1 ? 1.4 : 1.0);
     } },
    { 12, "NoiseComb", [] (double p, Reference& r, uint32_t) {
         auto s = Stream::seeded (1234);
         const auto c = 4.0 + 120.0 * p;
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             const auto d = (h - c) / (6.0 + 0.3 * c);
             r.amp[(size_t) h] = (0.3 + 0.7 * s.next()) * std::exp (-d * d) + 0.02 / h;
             r.phase[(size_t) h] = s.next() * 2.0 * pi;
         }
     } },
    { 13, "Stairs", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) {
             // Step count runs from 64 at q = 0 down to round (2^1.6) = 3 at q = 1, giving levels
             // -1, 0 and 1.
             const auto n = std::round (std::pow (2.0, 6.0 - 4.4 * q));
             return 2.0 * std::floor (t * n) / std::max (n - 1.0, 1.0) - 1.0;
         },
                     p);
     } },
    { 14, "CosineComb", [] (double p, Reference& r, uint32_t) {
         for (int h = 1; h <= maxHarmonic; ++h)
             r.amp[(size_t) h] = (0.5 + 0.5 * std::cos (2.0 * pi * h / (3.0 + 9.0 * p))) / std::pow (h, 0.85);
     } },
    { 15, "Voice", [] (double p, Reference& r, uint32_t callerState) {
         // Starts from the caller's state rather than a fixed seed; the generator is given the
         // same value through its pointer.
         Stream s { callerState };
         formants (p, 140.0, r, &s);
     } },
    { 16, "Steel", [] (double p, Reference& r, uint32_t) {
         const auto r0 = 2.0 + 200.0 * std::pow (p, 1.6);
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             const auto m = h / r0;
             // Resonance at r0, which runs from 2 to 202; at h = r0, m = 1 and the gain is 0.25 /
             // h / sqrt (1/36 + 0.001), about 5.9 / h, capped at 2.
             r.amp[(size_t) h] = std::min (2.0, 0.25 / h / std::sqrt ((1.0 - m * m) * (1.0 - m * m) + (m / 6.0) * (m / 6.0) + 0.001));
         }
     } },
    { 17, "Octaves", [] (double p, Reference& r, uint32_t) {
         r.amp[1] = 1.0;
         r.amp[2] = 0.6 * p;
         r.amp[4] = 0.4 * p * p;
         r.amp[8] = 0.25 * p * p * p;
         for (int h = 3; h <= 63; h += 2)
             r.amp[(size_t) h] = (0.15 + 0.3 * p) / (h * h);
     } },
    { 18, "Folder", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) {
             // Triangle scaled by 1 to 6, then reflected about ±1 until it is in range: 3.5
             // becomes -1.5, then -0.5.
             auto y = (4.0 * std::abs (t - 0.5) - 1.0) * (1.0 + 5.0 * q);
             while (y > 1.0 || y < -1.0)
                 y = (y > 1.0 ? 2.0 : -2.0) - y;
             return y;
         },
                     p);
     } },
    { 19, "HalfSine", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) {
             const auto s = std::sin (2.0 * pi * t);
             // The blend weight reaches 1 at q = 0.5, above which only the rectified, sharpened
             // half-sine remains.
             return mix (s, 2.0 * std::pow (std::max (s, 0.0), 1.0 + 8.0 * q) - 0.6, std::min (1.0, 2.0 * q));
         },
                     p);
     } },
    { 20, "LogisticMap", [] (double p, Reference& r, uint32_t) { logisticMap (p, r); } },
    { 21, "TrianglePulse", [] (double p, Reference& r, uint32_t) {
         r.setCycle ([] (double q, double t) {
             // Apex g moves from 0.5, a symmetric triangle, to 0.01, a near-instant fall.
             const auto g = 0.5 - 0.49 * q;
             return t < g ? 2.0 * t / g - 1.0 : 1.0 - 2.0 * (t - g) / (1.0 - g);
         },
                     p);
     } },
    { 22, "Acid", [] (double p, Reference& r, uint32_t) {
         const auto c = 4.0 + 40.0 * p;
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             const auto d = (h - c) / (2.0 + 0.12 * c);
             r.amp[(size_t) h] = (odd (h) ? 1.0 : 1.0 - p) / h * (1.0 + 2.5 * std::exp (-d * d)) * (h < 2.5 * c ? 1.0 : 0.3);
         }
     } },
    { 23, "Cloud", [] (double p, Reference& r, uint32_t) {
         // Two draws per harmonic for all 512, even above 48 where the amplitude is zero, so
         // phases depend on that count.
         auto s = Stream::seeded (999);
         for (int h = 1; h <= maxHarmonic; ++h)
         {
             const auto r1 = s.next();
             r.amp[(size_t) h] = h > 48 ? 0.0 : (0.3 + 0.7 * std::abs (std::sin (6.0 * r1 + 3.0 * p))) / h;
             r.phase[(size_t) h] = (r1 + 0.5 * p * s.next()) * 2.0 * pi;
         }
     } },
};

// Shared by reference and generator so the Voice streams start equal; it is nonzero, as xorshift
// needs.
constexpr uint32_t callerState = 0x2545F491u;

Reference referenceFrame (const FormulaCase& c, float position)
{
    Reference r;
    c.evaluate ((double) position, r, callerState);
    return r;
}

class WaveFormulaTest : public testing::TestWithParam<FormulaCase>
{
};

// Positions chosen so that each interpolating type passes through several of its rows, and away
// from the points where a float and a double evaluation of a step could fall on either side.
TEST_P (WaveFormulaTest, EveryHarmonicOrSampleMatchesTheFormula)
{
    const auto& c = GetParam();

    for (const float position : { 0.0f, 0.418f, 0.7325f, 0.861f, 1.0f })
    {
        SCOPED_TRACE (position);
        const auto expected = referenceFrame (c, position);

        std::vector<float> cycle ((size_t) kx::kCycleLength, 0.0f), harmonics ((size_t) kx::kHarmonicArraySize, 0.0f);
        // Reset at each position, because the generator may advance it through the pointer.
        auto state = callerState;
        // The return value tells which buffer was filled; the assert stops before reading the
        // wrong one.
        ASSERT_EQ (kx::generateWaveFrame (c.type, position, cycle.data(), harmonics.data(), &state), expected.isSpectrum);

        if (expected.isSpectrum)
        {
            for (int h = 1; h <= maxHarmonic; ++h)
            {
                // An absolute 1e-6 plus a relative 1e-4: amplitude 0.5 allows 5.1e-5, while
                // near-zero harmonics fall back on the floor.
                ASSERT_NEAR (harmonics[(size_t) h], expected.amp[(size_t) h], 1.0e-6 + 1.0e-4 * std::abs (expected.amp[(size_t) h])) << "amplitude " << h;
                // Phases are compared without wrapping, so both sides must use the same range.
                ASSERT_NEAR (harmonics[(size_t) (kx::kPhaseIndex + h)], expected.phase[(size_t) h], 1.0e-5) << "phase " << h;
            }
        }
        else
        {
            for (int i = 0; i < cycleLength; ++i)
                ASSERT_NEAR (cycle[(size_t) i], expected.cycle[(size_t) i], 2.0e-5) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryTable,
                          WaveFormulaTest,
                          testing::ValuesIn (formulaCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
/** The frame as complex amplitudes of harmonics 1..512: A sin (x + phi) is the real part of
    A e^(i (x + phi - pi/2)); a cycle goes through its Fourier series. */
std::vector<std::complex<double>> harmonicsOf (const Reference& r)
{
    std::vector<std::complex<double>> bins ((size_t) maxHarmonic + 1);

    for (int h = 1; h <= maxHarmonic; ++h)
    {
        // For a cycle, the DFT scaled by 2/N gives the harmonic's complex amplitude: sin (2 pi t)
        // yields bin 1 = -i, and Re (-i e^(ix)) = sin x.
        if (r.isSpectrum)
            bins[(size_t) h] = std::polar (r.amp[(size_t) h], r.phase[(size_t) h] - pi / 2.0);
        else
            for (int i = 0; i < cycleLength; ++i)
                bins[(size_t) h] += r.cycle[(size_t) i] * std::polar (2.0 / cycleLength, -2.0 * pi * h * i / cycleLength);
    }
    return bins;
}

/** Level k: harmonics 1..K(k) summed at S(k) points. */
std::vector<double> synthesiseLevel (const std::vector<std::complex<double>>& bins, int level)
{
    const auto length = kx::kLevelLength[level];
    std::vector<double> x ((size_t) length, 0.0);
    // A direct sum with no FFT, at angle 2 pi h n / length, so each level spans exactly one cycle.
    for (int n = 0; n < length; ++n)
        for (int h = 1; h <= kx::kLevelHarmonics[level]; ++h)
            x[(size_t) n] += (bins[(size_t) h] * std::polar (1.0, 2.0 * pi * h * n / length)).real();
    return x;
}

TEST (WaveFormulaBankTest, FramesMatchDirectSynthesisAtEveryLevel)
{
    const auto bank = kx::getSharedTableBank();

    const struct
    {
        int type;
        int frame;
    } cases[] = {
        { 7, 50 },  // a cycle with a jump, so the band limit shows in every level
        { 12, 40 }, // a spectrum with its own phase for every harmonic
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // Frame f sits at position f / 63 in float, so frame 0 is 0, frame 63 is 1 and frame 50 is
        // about 0.794.
        const auto bins = harmonicsOf (referenceFrame (formulaCases[c.type], (float) c.frame / 63.0f));
        const auto& table = bank->tables[(size_t) c.type];

        const auto top = synthesiseLevel (bins, 0);
        // Each level is scaled by the one gain that brings level 0 to a 0.9 peak, so lower levels
        // share that gain rather than being normalised separately.
        const auto peak = std::abs (*std::max_element (top.begin(), top.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }));

        for (int level = 0; level < kx::kLevels; ++level)
        {
            const auto expected = synthesiseLevel (bins, level);
            const float* actual = table.samples.data() + table.frameOffset[c.frame][level];
            for (size_t n = 0; n < expected.size(); ++n)
                ASSERT_NEAR (actual[n], expected[n] * 0.9 / peak, 2.0e-5) << "level " << level << " sample " << n;
        }
    }
}

} // namespace
