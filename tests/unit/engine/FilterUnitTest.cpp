/*
 * Tests FilterUnit one type at a time against closed-form frequency responses and against itself.
 * run drives a unit the way a voice does, calling setup once per 32-sample control step before
 * processBlock, and measuredGain feeds it a sine and reads the steady-state gain from a single DFT
 * bin. expectedResponse rebuilds each type's transfer function from the coefficients the filter
 * should derive from cutoff and resonance. The parameterised tests run on every type index from 0
 * to 8, and the plain tests cover comb line sizing, delay, clearing on a type change and on reset,
 * formant row selection, ladder self-oscillation and the pass-through of off and unknown types.
 */
#include "core/engine/FilterUnit.h"

#include "core/wavetables/WaveConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using kx::FilterType;
using kx::FilterUnit;

namespace
{
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;
constexpr float rate = 96000.0f;
// setup is applied once per 32 samples, so coefficient changes take effect only at step
// boundaries; the per-sample test sizes its arrays by this value.
constexpr int controlStep = 32;

// Indexed by a type's integer value, both for the parameterised test names and for messages in
// SlopesADecadeAwayFollowTheOrderOfEachType, so the order must follow FilterType's numbering.
const char* const typeNames[] = { "Off", "LowPass12", "LowPass24", "BandPass", "HighPass", "Notch", "Ladder", "Comb", "Formant" };

struct Settings
{
    int type;
    float cutoff;
    float resonance;
};

// Runs the unit the way a voice does: setup once per control step, then the step's samples of
// both channels. Returns the channel asked for; the other channel gets silence.
std::vector<float> run (FilterUnit& unit, const Settings& s, const std::vector<float>& input, int channel = 0)
{
    // The unused channel's output goes to otherOutput and is thrown away.
    std::vector<float> output (input.size()), silence (input.size(), 0.0f);
    const auto& left = channel == 0 ? input : silence;
    const auto& right = channel == 0 ? silence : input;
    std::vector<float> otherOutput (input.size());
    auto& outLeft = channel == 0 ? output : otherOutput;
    auto& outRight = channel == 0 ? otherOutput : output;

    // The last step can be short. For 100 samples the steps are 32, 32, 32 and 4, with a setup
    // before each.
    for (size_t pos = 0; pos < input.size(); pos += controlStep)
    {
        const auto len = (int) std::min<size_t> (controlStep, input.size() - pos);
        unit.setup (s.type, s.cutoff, s.resonance);
        unit.processBlock (left.data() + pos, right.data() + pos, outLeft.data() + pos, outRight.data() + pos, len);
    }
    return output;
}

FilterUnit preparedUnit (float sampleRate = rate)
{
    FilterUnit unit;
    unit.prepare (sampleRate);
    return unit;
}

// A fixed seed gives the same sequence every run, which the bit-exact comparisons need; separate
// seeds give the two channels different signals.
std::vector<float> noise (size_t length, float amplitude = 1.0f, unsigned seed = 1)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> v (length);
    for (auto& x : v)
        x = distribution (generator);
    return v;
}

// Steady-state gain at hz: a sine through the filter, then its DFT bin over whole cycles.
double measuredGain (const Settings& s, double hz, float amplitude)
{
    // Settling for 96000 samples (1 s at 96 kHz) lets the transient die away. 19200 samples are
    // 0.2 s, so any multiple of 5 Hz completes whole cycles; for example, 1150 Hz gives 230
    // cycles.
    const int settle = 96000, measure = 19200; // measure holds whole cycles of every test frequency
    std::vector<float> input (settle + measure);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = amplitude * (float) std::sin (2.0 * pi * hz * (double) n / rate);

    auto unit = preparedUnit();
    const auto output = run (unit, s, input);

    // The output is correlated with e^(-jwn). A sine of amplitude A x G gives |sum| = A x G x
    // measure / 2, so 2|sum| / measure / A is G; over whole cycles the sine's negative-frequency
    // half sums to zero.
    Complex sum;
    for (int n = settle; n < settle + measure; ++n)
        sum += (double) output[(size_t) n] * std::polar (1.0, -2.0 * pi * hz * n / rate);
    return 2.0 * std::abs (sum) / measure / amplitude;
}

// Transfer functions at hz implied by the filter's equations. The trapezoidal SVF and one-poles
// map the analog prototype through the prewarped bilinear transform, so at cutoff fc the
// analogue frequency is exactly 1 and |LP| = |HP| = Q there.
enum class SvfOutput
{
    low,
    band,
    high,
    notch
};

// s is the prewarped analogue frequency scaled so that s = j exactly at fc. There the low-pass
// gain 1 / (j / q) has magnitude q: resonance 0 gives q = 0.5, so -6 dB.
Complex svfPrototype (SvfOutput output, double fc, double q, double hz)
{
    const Complex s (0.0, std::tan (pi * hz / rate) / std::tan (pi * fc / rate));
    const auto d = s * s + s / q + 1.0;
    switch (output)
    {
        case SvfOutput::low:
            return 1.0 / d;
        case SvfOutput::band:
            return s / d;
        case SvfOutput::high:
            return s * s / d;
        case SvfOutput::notch:
            return (s * s + 1.0) / d;
    }
    // Reached by no enumerator; it only gives every path a return value.
    return 0.0;
}

Complex expectedResponse (const Settings& s, double hz)
{
    const auto t = static_cast<FilterType> (s.type);
    const double r = s.resonance;
    const auto z = std::polar (1.0, 2.0 * pi * hz / rate);

    // Resonance 0, 0.5 and 1 give Q 0.5, 5 and 18.5.
    const auto q = 0.5 + 18.0 * r * r;

    switch (t)
    {
        case FilterType::lowPass12:
            return svfPrototype (SvfOutput::low, s.cutoff, q, hz);
        case FilterType::bandPass:
            return 1.4 * svfPrototype (SvfOutput::band, s.cutoff, q, hz);
        case FilterType::highPass:
            return svfPrototype (SvfOutput::high, s.cutoff, q, hz);
        case FilterType::notch:
            return svfPrototype (SvfOutput::notch, s.cutoff, q, hz);

        case FilterType::lowPass24:
            // Two low-pass sections at the same cutoff: one with Q fixed at 0.54, one whose Q
            // grows by 12r², reaching 12.54 at r = 1.
            return svfPrototype (SvfOutput::low, s.cutoff, 0.54, hz) * svfPrototype (SvfOutput::low, s.cutoff, 0.54 + 12.0 * r * r, hz);

        case FilterType::ladder:
        {
            // One stage: G (z + 1) / (z - 1 + 2G); the feedback reads the last stage's state,
            // which is 2G / (z - 1 + 2G) times that stage's input.
            const auto g = std::tan (pi * s.cutoff / rate);
            // The one-pole gain from the prewarped g. It feeds both the stage response and the
            // state that the feedback reads.
            const auto bigG = g / (1.0 + g);
            const auto k = 4.1 * r;
            const auto stage = bigG * (z + 1.0) / (z - 1.0 + 2.0 * bigG);
            const auto state = 2.0 * bigG / (z - 1.0 + 2.0 * bigG);
            // The numerator is the makeup gain 1 + 0.35k; with k = 4.1 at full resonance that is
            // 2.435, the value checked in the self-oscillation test.
            return (1.0 + 0.35 * k) * std::pow (stage, 4) / (1.0 + k * state * std::pow (stage, 3));
        }

        case FilterType::comb:
        {
            // The delay in samples, split into a whole part and a fraction that linearly weights
            // two adjacent taps: 1000 Hz gives exactly 96 with fraction 0, and 3333.3 Hz gives
            // about 28.8.
            const double delay = rate / s.cutoff;
            const auto whole = std::floor (delay);
            const auto frac = delay - whole;
            const auto tap = (1.0 - frac) * std::pow (z, -whole) + frac * std::pow (z, -whole - 1.0);
            // A one-pole damper in the feedback path; its DC gain is 0.6 / (1 - 0.4) = 1.
            const auto damp = 0.6 / (1.0 - 0.4 / z);
            // Feedback runs from 0.2 at resonance 0 to 0.97 at resonance 1.
            const auto feedback = 0.2 + 0.77 * r;
            const auto line = 1.0 / (1.0 - feedback * damp * tap);
            // Dry path at 0.6 plus 0.6 of the delayed tap fed through the feedback loop, so the
            // first echo of an impulse is 0.6, as CombEchoesItsInputAfterTheCutoffPeriod expects.
            return 0.6 * (1.0 + tap * line);
        }

        case FilterType::formant:
        {
            // Test cutoffs 20 Hz and 20 kHz select vowel rows 0 and 4 exactly.
            const auto& row = kx::vowelFormants[s.cutoff <= 20.0f ? 0 : 4];
            // Resonance 0.25 gives Q 8, the value FormantCutoffSelectsTheVowelRow builds its
            // expected coefficients with.
            const auto bandQ = 4.0 + 16.0 * r;
            const auto band = [&] (int i) { return svfPrototype (SvfOutput::band, row[i], bandQ, hz); };
            return 1.6 * (band (0) + 0.7 * band (1) + 0.45 * band (2));
        }

        // Off and any value outside the enumeration pass the input through unchanged, as
        // OffAndUnknownTypesReturnTheInputAndTouchNoState checks.
        case FilterType::off:
        default:
            return 1.0;
    }
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

class FilterUnitTypeTest : public testing::TestWithParam<int>
{
};

std::string typeName (const testing::TestParamInfo<int>& info) { return typeNames[info.param]; }
} // namespace

TEST_P (FilterUnitTypeTest, GainAtAndADecadeFromTheCutoffMatchesTheClosedForm)
{
    const auto type = GetParam();
    const auto isFormant = type == (int) FilterType::formant;
    const auto isLadder = type == (int) FilterType::ladder;

    struct Point
    {
        float cutoff;
        double hz;
        // Within 1 Hz counts as the cutoff itself.
        bool atCutoff() const { return std::abs (hz - (double) cutoff) < 1.0; }
    };
    // Formant points use only the two cutoffs whose vowel rows are chosen exactly; every other
    // type is measured a decade below 1 kHz, at it and a decade above it.
    const auto points = isFormant ? std::vector<Point> { { 20.0f, 800.0 }, { 20.0f, 1150.0 }, { 20.0f, 2900.0 }, { 20000.0f, 325.0 }, { 20000.0f, 2530.0 } }
                                  : std::vector<Point> { { 1000.0f, 100.0 }, { 1000.0f, 1000.0 }, { 1000.0f, 10000.0 } };

    for (auto r : { 0.0f, 0.5f, 1.0f })
    {
        // At full resonance the ladder's loop gain exceeds 1: it self-oscillates (tested below).
        if (isLadder && r > 0.75f)
            continue;

        for (const auto& p : points)
        {
            const Settings s { type, p.cutoff, r };
            const auto expected = std::abs (expectedResponse (s, p.hz));
            const auto measured = measuredGain (s, p.hz, isLadder ? 0.001f : 1.0f);
            SCOPED_TRACE (testing::Message() << "resonance " << r << ", cutoff " << p.cutoff << " Hz, at " << p.hz << " Hz");

            // The closed-form notch is 0 at the cutoff, and its dB value would be minus infinity,
            // so only a depth below -60 dB is required there.
            if (type == (int) FilterType::notch && p.atCutoff())
                EXPECT_LT (toDb (measured), -60.0); // the closed form is 0 here
            else
                EXPECT_NEAR (toDb (measured), toDb (expected), 0.01);
        }
    }
}

TEST_P (FilterUnitTypeTest, PerSampleAndBlockProcessingAgreeBitForBit)
{
    const auto type = GetParam();
    const auto left = noise (4000, 1.0f, 1);
    // right is both the input and the right output of processBlock, so in-place processing is
    // covered. The per-sample reference reads each step from it before processBlock overwrites
    // that step.
    auto right = noise (4000, 1.0f, 2); // processed in place below
    auto perSample = preparedUnit();
    auto perBlock = preparedUnit();

    for (size_t pos = 0; pos < left.size(); pos += controlStep)
    {
        // The cutoff rises from 200 Hz at pos 0, passes 0.45 x rate (43.2 kHz) near pos 2690 and
        // reaches about 555 kHz by the last step, so clamped setups are compared too.
        const auto cutoff = 200.0f * std::pow (1.002f, (float) pos);
        perSample.setup (type, cutoff, 0.7f);
        perBlock.setup (type, cutoff, 0.7f);

        float expected[2][controlStep];
        for (int i = 0; i < controlStep; ++i)
        {
            expected[0][i] = perSample.process (0, left[pos + (size_t) i]);
            expected[1][i] = perSample.process (1, right[pos + (size_t) i]);
        }

        float outLeft[controlStep];
        perBlock.processBlock (left.data() + pos, right.data() + pos, outLeft, right.data() + pos, controlStep);

        for (int i = 0; i < controlStep; ++i)
        {
            // Exact equality: both paths must take the same arithmetic for every sample.
            ASSERT_EQ (outLeft[i], expected[0][i]) << "left sample " << pos + (size_t) i;
            ASSERT_EQ (right[pos + (size_t) i], expected[1][i]) << "right sample " << pos + (size_t) i;
        }
    }
}

TEST_P (FilterUnitTypeTest, CutoffAndResonanceOutsideTheirRangesActAsTheLimits)
{
    const auto type = GetParam();
    const auto input = noise (2000);

    // Each pair holds an out-of-range setting and the limit it must act as: cutoff 5 becomes 20
    // Hz, 1e6 becomes 0.45 x 96000 = 43200 Hz, and resonance -1 becomes 0 and 3 becomes 1.
    const Settings pairs[][2] = {
        { { type, 5.0f, 0.3f }, { type, 20.0f, 0.3f } },
        { { type, 1.0e6f, 0.3f }, { type, 0.45f * rate, 0.3f } },
        { { type, 800.0f, -1.0f }, { type, 800.0f, 0.0f } },
        { { type, 800.0f, 3.0f }, { type, 800.0f, 1.0f } },
    };

    for (const auto& pair : pairs)
    {
        auto outside = preparedUnit();
        auto limit = preparedUnit();
        // Fresh units and the same input, so the outputs must be identical bit for bit.
        EXPECT_EQ (run (outside, pair[0], input), run (limit, pair[1], input)) << "cutoff " << pair[0].cutoff << ", resonance " << pair[0].resonance;
    }
}

TEST_P (FilterUnitTypeTest, OutputStaysFiniteForSilenceHugeInputsAndNoise)
{
    const auto type = GetParam();
    const size_t length = 48000;

    // Silence, DC at +1e5 and -1e5, noise at 1e5 and unit noise; the input appended after this
    // list alternates ±1e5, a full-scale tone at the Nyquist frequency.
    std::vector<std::vector<float>> inputs { std::vector<float> (length, 0.0f), std::vector<float> (length, 1.0e5f), std::vector<float> (length, -1.0e5f), noise (length, 1.0e5f), noise (length) };
    inputs.push_back (std::vector<float> (length));
    for (size_t n = 0; n < length; ++n)
        inputs.back()[n] = n % 2 == 0 ? 1.0e5f : -1.0e5f;

    for (auto cutoff : { 20.0f, 1000.0f, 0.45f * rate })
        for (auto resonance : { 0.0f, 1.0f })
            for (size_t i = 0; i < inputs.size(); ++i)
            {
                auto unit = preparedUnit();
                // The input goes to channel 1 while channel 0 gets silence, so the right-hand path
                // is the one checked here.
                const auto output = run (unit, { type, cutoff, resonance }, inputs[i], 1);
                for (size_t n = 0; n < length; ++n)
                {
                    ASSERT_TRUE (std::isfinite (output[n])) << "input " << i << ", cutoff " << cutoff << ", resonance " << resonance << ", sample " << n;
                }
                // Silence in must give exact zeros out, for every type, cutoff and resonance.
                if (i == 0)
                {
                    EXPECT_EQ (output, inputs[0]) << "silence in, silence out";
                }
            }
}

// Indices 0 to 8, one per entry of typeNames.
INSTANTIATE_TEST_SUITE_P (FilterUnit, FilterUnitTypeTest, testing::Range (0, 9), typeName);

TEST (FilterUnitTest, SlopesADecadeAwayFollowTheOrderOfEachType)
{
    struct Case
    {
        FilterType type;
        double hz;
        double nominalDb; // at resonance 0, cutoff 1 kHz; the bilinear warp at 10 kHz adds a little
    };
    // At resonance 0 the warp puts 10 kHz at s ≈ j10.37, so LowPass12 is about -40.7 dB there.
    // BandPass at 100 Hz is 1.4 x 0.1 / |0.99 + j0.2| ≈ 0.139, about -17.2 dB.
    const Case cases[] = {
        { FilterType::lowPass12, 100.0, 0.0 },
        { FilterType::lowPass12, 10000.0, -40.0 },
        { FilterType::lowPass24, 10000.0, -80.0 },
        { FilterType::highPass, 100.0, -40.0 },
        { FilterType::highPass, 10000.0, 0.0 },
        { FilterType::bandPass, 100.0, -17.0 },
        { FilterType::ladder, 100.0, 0.0 },
        { FilterType::ladder, 10000.0, -80.0 },
    };

    // Each case is measured at amplitude 0.001 and may differ from its nominal slope by 2 dB.
    for (const auto& c : cases)
        EXPECT_NEAR (toDb (measuredGain ({ (int) c.type, 1000.0f, 0.0f }, c.hz, 0.001f)), c.nominalDb, 2.0) << typeNames[(int) c.type] << " at " << c.hz << " Hz";
}

TEST (FilterUnitTest, LadderAtFullResonanceSelfOscillatesWithinBounds)
{
    auto unit = preparedUnit();
    std::vector<float> impulse (96000, 0.0f);
    impulse[0] = 0.001f;
    const auto output = run (unit, { (int) FilterType::ladder, 5000.0f, 1.0f }, impulse);

    // At resonance 1, k = 4.1 x 1, and the makeup gain is 1 + 0.35 x 4.1 = 2.435.
    EXPECT_FLOAT_EQ (unit.ladderK, 4.1f);
    EXPECT_FLOAT_EQ (1.0f + 0.35f * unit.ladderK, 2.435f);

    float lastPeak = 0.0f;
    // The last 1000 samples come about 1 s after a 0.001 impulse: a peak above 0.1 shows the
    // oscillation lasts, and a peak below 2.5 shows it stays bounded.
    for (size_t n = output.size() - 1000; n < output.size(); ++n)
        lastPeak = std::max (lastPeak, std::abs (output[n]));
    EXPECT_GT (lastPeak, 0.1f);
    EXPECT_LT (lastPeak, 2.5f);
}

TEST (FilterUnitTest, CombLinesHoldTheLongestDelayAtEveryRate)
{
    const struct
    {
        float sampleRate;
        int length;
    } cases[] = { { 96000.0f, 8192 }, { 88200.0f, 8192 }, { 48000.0f, 4096 }, { 192000.0f, 16384 } };

    // The longest delay is rate / 20: 4800, 4410, 2400 and 9600 samples. Each expected length is
    // the smallest power of two that holds it.
    for (const auto& c : cases)
    {
        const auto unit = preparedUnit (c.sampleRate);
        for (const auto& line : unit.comb)
        {
            EXPECT_EQ ((int) line.buffer.size(), c.length) << c.sampleRate;
            // A length that is a power of two with a mask of length - 1 lets an index wrap with a
            // bitwise AND.
            EXPECT_EQ (line.mask, c.length - 1);
        }
    }
}

TEST (FilterUnitTest, CombEchoesItsInputAfterTheCutoffPeriod)
{
    const struct
    {
        float cutoff;
        size_t delay;
    } cases[] = { { 20.0f, 4800 }, { 5.0f, 4800 }, { 1000.0f, 96 } };

    for (const auto& c : cases)
    {
        auto unit = preparedUnit();
        std::vector<float> impulse (5000, 0.0f);
        impulse[0] = 1.0f;
        const auto output = run (unit, { (int) FilterType::comb, c.cutoff, 0.0f }, impulse);

        EXPECT_EQ (unit.combDelay, (float) c.delay);
        // At resonance 0 the impulse leaves at once through the dry 0.6, then nothing comes until
        // the first echo of 0.6 exactly one delay later.
        EXPECT_EQ (output[0], 0.6f);
        for (size_t n = 1; n < c.delay; ++n)
            ASSERT_EQ (output[n], 0.0f) << "cutoff " << c.cutoff << ", sample " << n;
        EXPECT_FLOAT_EQ (output[c.delay], 0.6f) << "cutoff " << c.cutoff;
    }
}

TEST (FilterUnitTest, ChangingTypeClearsTheCombSoNoOldEchoReturns)
{
    const Settings combSettings { (int) FilterType::comb, 1000.0f, 1.0f };
    const std::vector<float> silence (1000, 0.0f);

    for (auto perSample : { false, true })
    {
        auto unit = preparedUnit();
        // The burst is 64 samples and the lowPass12 step is 32, so a surviving echo would come out
        // at sample 96, right at the start of the silent comb run.
        const auto burst = noise (64); // its echoes are still in the line 96 samples on
        if (perSample)
        {
            unit.setup (combSettings.type, combSettings.cutoff, combSettings.resonance);
            for (auto x : burst)
                unit.process (1, x);
        }
        else
        {
            run (unit, combSettings, burst);
        }

        // One control step of another type, on silence, between the two comb runs.
        run (unit, { (int) FilterType::lowPass12, 1000.0f, 1.0f }, std::vector<float> (32, 0.0f));
        // The channel matches the one the burst went through, channel 1 per sample and channel 0
        // per block, so a leftover echo would appear in the output checked.
        EXPECT_EQ (run (unit, combSettings, silence, perSample ? 1 : 0), silence) << (perSample ? "per sample" : "per block");
    }
}

TEST (FilterUnitTest, ResetForgetsTheCombWithoutClearingItsMemoryYetSoundsAsAClearedOne)
{
    // Two inputs per channel, run per block or per sample, with a setup every control step.
    const auto runStereo = [] (FilterUnit& unit, const Settings& s, const std::vector<float>& inLeft, const std::vector<float>& inRight, bool perSample) {
        std::vector<float> out (2 * inLeft.size());
        for (size_t pos = 0; pos < inLeft.size(); pos += controlStep)
        {
            const auto len = std::min<size_t> (controlStep, inLeft.size() - pos);
            unit.setup (s.type, s.cutoff, s.resonance);
            if (! perSample)
                unit.processBlock (inLeft.data() + pos, inRight.data() + pos, out.data() + pos, out.data() + inLeft.size() + pos, (int) len);
            else
                for (auto i = pos; i < pos + len; ++i)
                {
                    out[i] = unit.process (0, inLeft[i]);
                    out[inLeft.size() + i] = unit.process (1, inRight[i]);
                }
        }
        return out;
    };

    // The longest delay, a short one, and one whose two taps fall on either side of the oldest
    // sample written since the reset. The input outlasts the 8192-sample lines.
    for (auto cutoff : { 20.0f, 1000.0f, 3333.3f })
        for (auto perSample : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "cutoff " << cutoff << (perSample ? ", per sample" : ", per block"));
            const Settings comb { (int) FilterType::comb, cutoff, 0.9f };

            auto used = preparedUnit();
            runStereo (used, comb, noise (9000, 1.0f, 2), noise (9000, 1.0f, 3), perSample);
            // Copied before the clear, so both units keep the same comb contents up to the clear
            // and the same write position.
            auto cleared = used; // at the same write position, which rounds fractional taps
            for (auto& line : cleared.comb)
                line.clear();
            cleared.reset();

            used.reset();
            // Nonzero samples left in both lines show that reset did not clear the memory.
            EXPECT_NE (used.comb[0].buffer[100], 0.0f) << "the reset left the memory alone";
            EXPECT_NE (used.comb[1].buffer[8000], 0.0f);

            const auto left = noise (20000, 1.0f, 4), right = noise (20000, 1.0f, 5);
            // Exact equality over 20000 samples, which pass the 8192-sample lines more than twice.
            ASSERT_EQ (runStereo (used, comb, left, right, perSample), runStereo (cleared, comb, left, right, perSample));
        }
}

TEST (FilterUnitTest, UnpreparedCombPassesItsInputThrough)
{
    FilterUnit unit;
    const auto input = noise (100);
    // Without prepare, both the block and the per-sample calls must return the input exactly.
    unit.setup ((int) FilterType::comb, 1000.0f, 0.5f);

    EXPECT_EQ (run (unit, { (int) FilterType::comb, 1000.0f, 0.5f }, input), input);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (unit.process (1, input[(size_t) i]), input[(size_t) i]);
}

TEST (FilterUnitTest, OffAndUnknownTypesReturnTheInputAndTouchNoState)
{
    // 0 is off; 9 and -3 fall outside the nine types.
    for (auto type : { 0, 9, -3 })
    {
        auto unit = preparedUnit();
        unit.setup (type, 1000.0f, 0.5f);
        // State is planted in the SVF, ladder and comb damper, so any write to them during
        // processing would show below.
        unit.svf[0].ic1eq = 0.25f;
        unit.ladder[1][3] = -0.5f;
        unit.combDamp[0] = 0.125f;

        const auto input = noise (64);
        EXPECT_EQ (run (unit, { type, 1000.0f, 0.5f }, input), input);
        EXPECT_EQ (unit.process (1, 0.75f), 0.75f);
        EXPECT_EQ (unit.svf[0].ic1eq, 0.25f);
        EXPECT_EQ (unit.ladder[1][3], -0.5f);
        EXPECT_EQ (unit.combDamp[0], 0.125f);
    }
}

TEST (FilterUnitTest, FormantCutoffSelectsTheVowelRow)
{
    const struct
    {
        float cutoff;
        int row;
        float tolerance;
    } cases[] = { { 20.0f, 0, 0.0f }, { 5.0f, 0, 0.0f }, { 20000.0f, 4, 0.0f }, { 1.0e6f, 4, 0.0f }, { 632.0f, 2, 0.002f } };

    for (const auto& c : cases)
    {
        auto unit = preparedUnit();
        unit.setup ((int) FilterType::formant, c.cutoff, 0.25f);

        for (int band = 0; band < 3; ++band)
        {
            kx::Svf expected;
            // Q 8 is 4 + 16 x 0.25, the band Q the filter should derive from resonance 0.25.
            kx::setSvfCoefficients (expected, kx::vowelFormants[c.row][band], 8.0f, rate);
            for (int channel = 0; channel < 2; ++channel)
            {
                EXPECT_NEAR (unit.formantSvf[channel][band].g, expected.g, c.tolerance * expected.g) << "cutoff " << c.cutoff << ", band " << band;
                EXPECT_EQ (unit.formantSvf[channel][band].k, expected.k);
            }
        }
    }
}
