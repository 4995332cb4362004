#include "core/fx/EffectsChain.h"
#include "core/params/ParameterBlock.h"
#include "tests/unit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace
{
const float ceiling = (float) std::pow (10.0, -0.3 / 20.0);
constexpr int latency = kx::PeakLimiter::lookAhead;

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t length = 0) : left (length, 0.0f), right (length, 0.0f) {}
    size_t size() const { return left.size(); }
};

Stereo noise (size_t length, float amplitude, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> between (-amplitude, amplitude);
    Stereo s (length);
    for (size_t i = 0; i < length; ++i)
    {
        s.left[i] = between (random);
        s.right[i] = between (random);
    }
    return s;
}

Stereo impulse (size_t length, float value)
{
    Stereo s (length);
    s.left[0] = s.right[0] = value;
    return s;
}

/** Linear interpolation of a signal known at whole samples, zero before its start. */
double readAt (const std::vector<double>& signal, double position)
{
    const auto j = (long) std::floor (position);
    const auto t = position - (double) j;
    const auto at = [&signal] (long n) { return n >= 0 && n < (long) signal.size() ? signal[(size_t) n] : 0.0; };
    return at (j) + (at (j + 1) - at (j)) * t;
}

/** The weight with which a linearly interpolated read at `position` sees an impulse at 0. */
double hat (double position) { return std::max (0.0, 1.0 - std::abs (position)); }

constexpr double pi = 3.14159265358979323846;

/** The reverb's line delays at 48 kHz in samples for a size. */
std::vector<double> reverbDelays (double size)
{
    const double milliseconds[] = { 31.3, 37.9, 41.1, 47.3, 53.7, 59.1, 67.3, 73.9 };
    std::vector<double> d;
    for (const auto ms : milliseconds)
        d.push_back (48.0 * ms * (1.5 * size + 0.5));
    return d;
}

/** The pre-delay tap is read after the write, so the 12 ms tap lies one sample nearer. */
constexpr double reverbPreDelay = 0.012 * 48000.0 - 1.0;

/** The feedback delay network of the reverb, evaluated in double from its definition, for a
    mono input at full send: left and right wet signals. */
Stereo reverbReference (const std::vector<float>& input, double size, double damping)
{
    const auto delays = reverbDelays (size);
    const auto feedback = 0.42 * size + 0.55;
    const auto w = 0.8 * damping + 0.1;

    std::vector<double> lines[8];
    double damp[8] = {};
    Stereo wet (input.size());
    for (size_t n = 0; n < input.size(); ++n)
    {
        const auto x = n >= (size_t) reverbPreDelay ? (double) input[n - (size_t) reverbPreDelay] : 0.0;
        double c[8], sum = 0.0;
        for (int k = 0; k < 8; ++k)
            sum += c[k] = readAt (lines[k], (double) n - delays[(size_t) k]);
        for (int k = 0; k < 8; ++k)
        {
            damp[k] += ((c[k] - sum * 0.25) - damp[k]) * (1.0 - w);
            lines[k].push_back (damp[k] * feedback + (k % 2 == 0 ? -0.5 : 0.5) * x);
        }
        wet.left[n] = (float) ((c[0] + c[2] + c[4] + c[6]) * 0.35);
        wet.right[n] = (float) ((c[1] + c[3] + c[5] + c[7]) * 0.35);
    }
    return wet;
}

/** Discrete-time transfer function of one trapezoidal state-variable filter stage at the
    frequency omega (radians per sample): its low-pass or high-pass output. */
std::complex<double> svfResponse (bool highPass, double cutoffHz, double q, double omega)
{
    const auto g = std::tan (pi * cutoffHz / 48000.0);
    const auto s = std::complex<double> (0.0, std::tan (omega / 2.0)); // bilinear frequency
    const auto denominator = s * s + g / q * s + g * g;
    return (highPass ? s * s : std::complex<double> (g * g)) / denominator;
}

/** A one-pole low-pass state += (x - state) * c, with c for the cutoff. */
std::complex<double> onePoleResponse (double cutoffHz, double omega)
{
    const auto c = 1.0 - std::exp (-2.0 * pi * cutoffHz / 48000.0);
    return c / (1.0 - (1.0 - c) * std::exp (std::complex<double> (0.0, -omega)));
}

/** Every effect on at full send, with the widest image and the loudest master level. */
void turnEverythingUp (ParameterBlock& block, kx::EffectsChain::Sends& sends)
{
    sends = { 1.0f, 1.0f, 1.0f };
    block.ch_hast = 1.0f;
    block.ch_djup = 1.0f;
    block.dl_tid = 0;
    block.dl_aterk = 0.95f;
    block.dl_ton = 1.0f;
    block.rv_storlek = 1.0f;
    block.rv_damp = 0.0f;
    block.bredd = 2.0f;
    block.masterGain = 2.0f;
}
} // namespace

class EffectsChainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        chain.prepare (48000.0, 512);
        block.masterGain = 1.0f;
        block.bredd = 1.0f;
        block.dl_pingpong = false;
    }

    /** Runs the input through the chain in blocks and returns the whole output. */
    Stereo run (const Stereo& input, int blockSize = 256, int outputChannels = 2)
    {
        Stereo output (input.size());
        juce::AudioBuffer<float> buffer (outputChannels, blockSize + 3);
        for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
        {
            const auto n = (int) std::min ((size_t) blockSize, input.size() - start);
            chain.process (block, sends, bpm, input.left.data() + start, input.right.data() + start, buffer, 3, n);
            std::copy_n (buffer.getReadPointer (0, 3), n, output.left.begin() + (long) start);
            if (outputChannels > 1)
                std::copy_n (buffer.getReadPointer (1, 3), n, output.right.begin() + (long) start);
        }
        return output;
    }

    kx::EffectsChain chain;
    ParameterBlock block;
    kx::EffectsChain::Sends sends;
    double bpm = 120.0;
};

TEST (PeakLimiterTest, IsTransparentBelowTheCeilingAfterAFreshPrepare)
{
    kx::PeakLimiter limiter;
    limiter.prepare (48000.0f);
    const auto input = noise (4096, 0.95f, 1);

    for (size_t i = 0; i < input.size(); ++i)
    {
        float left, right;
        limiter.process (input.left[i], input.right[i], left, right);
        ASSERT_EQ (limiter.gain, 1.0f);
        ASSERT_EQ (left, i < latency ? 0.0f : input.left[i - latency]) << i;
        ASSERT_EQ (right, i < latency ? 0.0f : input.right[i - latency]) << i;
    }
}

// A click of 4.0 over a quieter bed, against the limiter's recurrences evaluated in double:
// the held peak covers the ring, then decays with 4 ms; the gain falls with 0.4 ms and
// recovers with 80 ms; the output is the input 64 samples older times the gain.
TEST_F (EffectsChainTest, LimiterTimingOfAClickFollowsItsTimeConstants)
{
    // The coefficients are float members worked out in float; there 1 - exp (-x) keeps only
    // four digits of the release, which alone would move the gain by 3e-5 over 4000 samples.
    constexpr float sr = 48000.0f;
    const double attack = 1.0f - std::exp (-1.0f / (sr * 0.0004f));
    const double release = 1.0f - std::exp (-1.0f / (sr * 0.08f));
    const double peakDecay = std::exp (-1.0f / (sr * 0.004f));
    const double ceilingGain = std::pow (10.0, -0.015);

    constexpr int length = 8001;
    Stereo input (length);
    std::fill (input.left.begin() + 1, input.left.end(), 0.5f);
    std::fill (input.right.begin() + 1, input.right.end(), -0.25f);
    input.left[0] = 4.0f;
    input.right[0] = -3.0f;

    double peak = 0.0, gain = 1.0;
    int hold = 0;
    std::vector<double> expectedGain (length), expectedLeft (length, 0.0), expectedRight (length, 0.0);
    for (int n = 0; n < length; ++n)
    {
        const double p = std::max (std::abs ((double) input.left[(size_t) n]), std::abs ((double) input.right[(size_t) n]));
        if (p >= peak)
        {
            peak = p;
            hold = 64;
        }
        else if (--hold <= 0)
        {
            peak *= peakDecay;
        }
        const double target = peak > ceilingGain ? ceilingGain / peak : 1.0;
        gain += (target - gain) * (target < gain ? attack : release);
        expectedGain[(size_t) n] = gain;
        if (n >= 64)
        {
            expectedLeft[(size_t) n] = std::clamp (input.left[(size_t) n - 64] * gain, -ceilingGain, ceilingGain);
            expectedRight[(size_t) n] = std::clamp (input.right[(size_t) n - 64] * gain, -ceilingGain, ceilingGain);
        }
    }

    std::vector<float> measuredGain (length);
    Stereo output (length);
    juce::AudioBuffer<float> buffer (2, 1);
    for (int n = 0; n < length; ++n)
    {
        chain.process (block, sends, bpm, &input.left[(size_t) n], &input.right[(size_t) n], buffer, 0, 1);
        measuredGain[(size_t) n] = chain.getLimiter().gain;
        output.left[(size_t) n] = buffer.getSample (0, 0);
        output.right[(size_t) n] = buffer.getSample (1, 0);
    }

    // 0 and 63: the ring still empty; 64: the click leaves it, clamped; 400: the peak has decayed
    // below the ceiling; 4000 and 8000: the release.
    for (const int n : { 0, 63, 64, 400, 4000, 8000 })
    {
        SCOPED_TRACE (n);
        EXPECT_NEAR (measuredGain[(size_t) n], expectedGain[(size_t) n], 1.0e-5);
        EXPECT_NEAR (output.left[(size_t) n], expectedLeft[(size_t) n], 1.0e-5);
        EXPECT_NEAR (output.right[(size_t) n], expectedRight[(size_t) n], 1.0e-5);
    }
}

TEST_F (EffectsChainTest, OutputNeverExceedsTheCeilingWhateverComesIn)
{
    EXPECT_EQ (kx::PeakLimiter::ceilingGain, ceiling);
    turnEverythingUp (block, sends);

    for (const auto amplitude : { 1.0f, 30.0f, 1.0e4f })
    {
        const auto out = run (noise (48000, amplitude, 2));
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_LE (std::abs (out.left[i]), ceiling) << amplitude << " at " << i;
            ASSERT_LE (std::abs (out.right[i]), ceiling) << amplitude << " at " << i;
        }
    }
}

TEST_F (EffectsChainTest, FirstSoundOfAnImpulseComesOutAfterTheLookAhead)
{
    for (const auto allOn : { false, true })
    {
        chain.prepare (48000.0, 512);
        if (allOn)
            turnEverythingUp (block, sends);

        const auto out = run (impulse (1000, 0.25f), 37);
        const auto firstLeft = std::find_if (out.left.begin(), out.left.end(), [] (float x) { return ! juce::exactlyEqual (x, 0.0f); });
        const auto firstRight = std::find_if (out.right.begin(), out.right.end(), [] (float x) { return ! juce::exactlyEqual (x, 0.0f); });
        EXPECT_EQ (firstLeft - out.left.begin(), latency) << allOn;
        EXPECT_EQ (firstRight - out.right.begin(), latency) << allOn;
    }
}

TEST_F (EffectsChainTest, WithAllSendsOffTheOutputIsTheScaledMixDelayed)
{
    block.masterGain = 0.5f;
    auto input = noise (2000, 0.9f, 3);
    input.right = input.left;

    const auto out = run (input, 100);
    for (size_t i = latency; i < out.size(); ++i)
    {
        ASSERT_EQ (out.left[i], input.left[i - latency] * 0.5f) << i;
        ASSERT_EQ (out.right[i], out.left[i]) << i;
    }
    EXPECT_EQ (chain.getDelayTail(), 0);
    EXPECT_EQ (chain.getReverbTail(), 0);
}

TEST_F (EffectsChainTest, FirstEchoLandsOneDelayTimeAfterTheDrySound)
{
    const struct
    {
        int index;
        double expectedTime;
    } cases[] = { { 3, 24000.0 }, { 5, 7999.9992 } }; // 1/4 and 1/8T at 120 BPM

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        chain.prepare (48000.0, 512);
        sends.delay = 1.0f;
        block.dl_tid = c.index;
        block.dl_aterk = 0.0f;

        const auto out = run (impulse (24200, 0.5f), 500);
        EXPECT_EQ (out.left[latency], 0.5f);

        // The echo is the impulse read at a fractional position: its weight sums to the impulse
        // and its centre of mass is the delay time.
        double sum = 0.0, moment = 0.0;
        for (size_t i = latency + 1; i < out.size(); ++i)
        {
            ASSERT_EQ (out.left[i], out.right[i]);
            if (! juce::exactlyEqual (out.left[i], 0.0f))
            {
                ASSERT_LE (std::abs ((double) (i - latency) - c.expectedTime), 1.0) << i;
                sum += out.left[i];
                moment += out.left[i] * (double) (i - latency);
            }
        }
        EXPECT_NEAR (sum, 0.5, 1.0e-6);
        EXPECT_NEAR (moment / sum, c.expectedTime, 1.0e-3);
    }
}

TEST_F (EffectsChainTest, PingPongRepeatsStartOnTheLeftAndCross)
{
    sends.delay = 1.0f;
    block.dl_pingpong = true;
    block.dl_tid = 0;
    block.dl_aterk = 0.6f;
    const size_t time = 6000; // 1/16 at 120 BPM

    const auto out = run (impulse (3 * time + latency, 0.4f));
    const auto energy = [&out] (const std::vector<float>& channel, size_t from, size_t to) {
        double e = 0.0;
        for (auto i = from + latency; i < to + latency; ++i)
            e += (double) channel[i] * channel[i];
        return e;
    };

    EXPECT_EQ (out.left[time + latency], 0.4f);
    EXPECT_GT (energy (out.left, time, 2 * time), 0.0);
    EXPECT_EQ (energy (out.right, 1, 2 * time), 0.0);
    EXPECT_EQ (energy (out.left, 2 * time, 3 * time), 0.0);
    EXPECT_GT (energy (out.right, 2 * time, 3 * time), 0.01);
}

TEST_F (EffectsChainTest, HighFeedbackRepeatsDecayAndTheTailEndsOneSecondAfterSilence)
{
    // The open tone lets the colour chain's gain peak near 4 kHz, where the loop is closest
    // to self-oscillation.
    block.dl_tid = 0;
    block.dl_aterk = 0.95f;
    block.dl_ton = 1.0f;
    bpm = 300.0;
    const size_t time = 2400;

    Stereo burst (480);
    for (size_t i = 0; i < burst.size(); ++i)
        burst.left[i] = burst.right[i] = 0.05f * std::sin (2.0f * 3.14159265f * 4000.0f * (float) i / 48000.0f);

    sends.delay = 1.0f;
    auto out = run (burst);
    sends.delay = 0.0f;

    const Stereo silence (64);
    std::vector<double> repeatEnergies;
    long lastAudible = -1, stoppedBy = -1;
    for (long position = (long) burst.size(); position < 48000L * 120; position += 64)
    {
        out = run (silence, 64);
        for (long j = 0; j < 64; ++j)
        {
            const auto s = position + j - latency;
            if (std::abs (out.left[(size_t) j]) + std::abs (out.right[(size_t) j]) > 0.00001f)
                lastAudible = s;
            const auto repeat = (size_t) (s / (long) time);
            if (repeatEnergies.size() <= repeat)
                repeatEnergies.push_back (0.0);
            repeatEnergies[repeat] += (double) out.left[(size_t) j] * out.left[(size_t) j];
        }
        if (chain.getDelayTail() == 0)
        {
            stoppedBy = position + 64;
            break;
        }
    }

    ASSERT_GT (stoppedBy, 0) << "the repeats never died away";
    // Every repeat carries less energy than the one before (the first window holds the dry sound).
    ASSERT_GE (repeatEnergies.size(), 3u);
    for (size_t k = 2; k < repeatEnergies.size(); ++k)
        ASSERT_LT (repeatEnergies[k], repeatEnergies[k - 1]) << "repeat " << k;

    // The last running sample is one second after the last tap above the threshold.
    const auto lastRunning = lastAudible + 48000;
    EXPECT_GE (lastRunning, stoppedBy - 64);
    EXPECT_LT (lastRunning, stoppedBy);
}

TEST_F (EffectsChainTest, LargestReverbWithoutDampingStaysBoundedAndDiesAway)
{
    sends.reverb = 1.0f;
    block.rv_storlek = 1.0f;
    block.rv_damp = 0.0f;
    run (noise (4800, 0.01f, 4));
    sends.reverb = 0.0f;

    const Stereo silence (48000);
    std::vector<double> energyPerSecond;
    for (int second = 0; second < 60 && chain.getReverbTail() > 0; ++second)
    {
        const auto out = run (silence, 480);
        double energy = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_LT (std::abs (out.left[i]) + std::abs (out.right[i]), 0.1f);
            energy += (double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i];
        }
        energyPerSecond.push_back (energy);
    }

    EXPECT_EQ (chain.getReverbTail(), 0);
    ASSERT_GE (energyPerSecond.size(), 4u);
    for (size_t i = 1; i + 3 < energyPerSecond.size(); ++i)
        EXPECT_LT (energyPerSecond[i], energyPerSecond[i - 1]) << "second " << i;
}

// First arrivals of each reverb line: the pre-delayed input enters line k with sign -1/2 for even
// k and +1/2 for odd k, leaves it d_k later and reaches the left (even lines) or right (odd
// lines) output at 0.35. Until the earliest second pass (0.012 sr + 2 d_0) nothing else sounds,
// and the second passes that come before a later line's arrival have died away by then.
TEST_F (EffectsChainTest, EachReverbLineFirstSoundsOneLineDelayAfterThePreDelay)
{
    sends.reverb = 1.0f;
    block.rv_storlek = 0.4f;
    block.rv_damp = 1.0f;
    const auto delays = reverbDelays (0.4);
    const auto out = run (impulse (4600, 0.5f));

    EXPECT_EQ (out.left[latency], 0.5f);
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE (k);
        const auto& channel = k % 2 == 0 ? out.left : out.right;
        const auto arrival = reverbPreDelay + delays[(size_t) k];
        const auto expectedSign = k % 2 == 0 ? -1.0 : 1.0;

        for (auto n = (size_t) arrival - 1; n <= (size_t) arrival + 2; ++n)
            EXPECT_NEAR (channel[n + latency], expectedSign * 0.5 * 0.5 * 0.35 * hat ((double) n - arrival), 2.0e-4) << n;
    }

    for (size_t n = latency + 1; n < (size_t) (reverbPreDelay + delays[0]) - 1 + latency; ++n)
        ASSERT_TRUE (juce::exactlyEqual (out.left[n], 0.0f) && juce::exactlyEqual (out.right[n], 0.0f)) << n;
}

// The whole response over several passes through the network (Householder coupling, size
// feedback, damping as the one-pole coefficient 1 - w), at light and at heavy damping.
TEST_F (EffectsChainTest, ReverbImpulseResponseFollowsTheNetwork)
{
    for (const auto damping : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (damping);
        chain.prepare (48000.0, 512);
        sends.reverb = 1.0f;
        block.rv_storlek = 0.7f;
        block.rv_damp = damping;

        const auto input = impulse (16000, 0.5f);
        const auto out = run (input);
        const auto wet = reverbReference (input.left, 0.7, damping);

        double worst = 0.0, energy = 0.0;
        for (size_t n = 1; n + latency < out.size(); ++n)
        {
            worst = std::max ({ worst, (double) std::abs (out.left[n + latency] - wet.left[n]), (double) std::abs (out.right[n + latency] - wet.right[n]) });
            energy += (double) wet.left[n] * wet.left[n];
        }
        EXPECT_LT (worst, 3.0e-4);
        EXPECT_GT (energy, 0.01);
    }
}

// With the modulation at the top of its sine (phase 1/4) the left tap lies base + depth behind,
// while the right one, on the cosine, lies near base. The rate is chosen so the phase steps by
// exactly 2^-15 per sample.
TEST_F (EffectsChainTest, ChorusTapsFollowTheSineAndCosineOfTheirPhase)
{
    sends.chorus = 1.0f;
    block.ch_hast = 375.0f / 512.0f;
    block.ch_djup = 1.0f;
    const double base = 0.012 * 48000.0, depth = 0.006 * 48000.0;
    const size_t clickAt = 8192 - 864; // the left tap reaches it at phase 1/4

    Stereo input (clickAt + 1200);
    input.left[clickAt] = input.right[clickAt] = 0.5f;
    const auto out = run (input);

    for (size_t n = 0; n + latency < out.size(); ++n)
    {
        // The tap is read after the write, one sample nearer than its delay.
        const auto a = 2.0 * pi * (double) (n + 1) / 32768.0;
        const auto behind = (double) n + 1.0 - (double) clickAt;
        const auto dry = n == clickAt ? 0.5 : 0.0;
        const auto left = 0.75 * (dry + 0.5 * hat (behind - (std::sin (a) * depth + base)));
        const auto right = 0.75 * (dry + 0.5 * hat (behind - (std::cos (a) * depth + base)));
        ASSERT_NEAR (out.left[n + latency], left, 5.0e-5) << n;
        ASSERT_NEAR (out.right[n + latency], right, 5.0e-5) << n;
    }
    EXPECT_NEAR (out.left[clickAt + 863 + latency], 0.375, 1.0e-4);
}

// The second echo is the first one passed once through the feedback path: tone low-pass,
// 120 Hz high-pass and the colour stage (a 3 kHz lift, gain 1.75 into a saturator that is linear
// at this level, / 1.36, a matching 3 kHz cut and 15 % of a 15 kHz low-pass), times the feedback.
TEST_F (EffectsChainTest, SecondEchoHasTheSpectrumOfTheColouredFeedbackPath)
{
    constexpr float level = 0.001f;
    constexpr size_t time = 6000; // 1/16 at 120 BPM

    for (const auto tone : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (tone);
        chain.prepare (48000.0, 512);
        sends.delay = 1.0f;
        block.dl_tid = 0;
        block.dl_aterk = 0.6f;
        block.dl_ton = tone;

        const auto out = run (impulse (3 * time + latency, level));
        EXPECT_EQ (out.left[time + latency], level);

        for (const auto hz : { 40.0, 120.0, 300.0, 600.0, 1500.0, 3000.0, 6000.0, 15000.0 })
        {
            const auto omega = 2.0 * pi * hz / 48000.0;
            std::complex<double> measured;
            for (size_t m = 0; m < time; ++m)
                measured += (double) out.left[2 * time + m + latency] * std::exp (std::complex<double> (0.0, -omega * (double) m));

            const auto toneHz = 600.0 * std::pow (25.0, (double) tone);
            const auto lift = 1.75 * (1.0 + 0.15 * (1.0 - onePoleResponse (3000.0, omega)));
            const auto cut = 1.0 - 0.099 * (1.0 - onePoleResponse (3000.0, omega));
            const auto air = 1.0 - 0.15 * (1.0 - onePoleResponse (15000.0, omega));
            const auto path = svfResponse (false, toneHz, 0.7, omega) * svfResponse (true, 120.0, 0.7, omega) * lift / 1.36 * cut * air;
            const auto expected = (double) level * 0.6 * path;

            EXPECT_LT (std::abs (measured - expected), 3.0e-4 * std::abs (expected)) << hz << " Hz: " << measured << " against " << expected;
        }
    }
}

TEST_F (EffectsChainTest, ChorusWithoutDepthIsOneFixedEarlyVoice)
{
    sends.chorus = 1.0f;
    block.ch_djup = 0.0f;

    const auto out = run (impulse (1000, 0.5f));
    EXPECT_EQ (out.left[latency], 0.375f);
    EXPECT_EQ (out.left[latency + 575], 0.375f);
    EXPECT_EQ (out.right[latency + 575], 0.375f);
}

TEST_F (EffectsChainTest, ZeroWidthGivesIdenticalChannelsAndMonoGetsTheLeft)
{
    turnEverythingUp (block, sends);
    block.masterGain = 0.3f;
    const auto input = noise (20000, 0.5f, 5);

    block.bredd = 0.0f;
    const auto narrow = run (input);
    for (size_t i = 0; i < narrow.size(); ++i)
        ASSERT_EQ (narrow.left[i], narrow.right[i]) << i;

    block.bredd = 1.3f;
    chain.prepare (48000.0, 512);
    const auto stereo = run (input);
    chain.prepare (48000.0, 512);
    const auto mono = run (input, 256, 1);
    EXPECT_EQ (mono.left, stereo.left);
    EXPECT_NE (stereo.left, stereo.right);
}

TEST_F (EffectsChainTest, ExtremeInputStaysFiniteAndNonFiniteInputCountsAsSilence)
{
    turnEverythingUp (block, sends);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    Stereo withZeros;
    for (const auto value : { 0.0f, 1.0e5f, -1.0e5f, nan, inf, -inf })
    {
        SCOPED_TRACE (value);
        chain.prepare (48000.0, 512);
        auto input = noise (12000, 0.5f, 6);
        std::fill (input.left.begin() + 1000, input.left.begin() + 3000, value);
        std::fill (input.right.begin() + 2000, input.right.begin() + 4000, value);

        const auto out = run (input, 300);
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
            ASSERT_LE (std::max (std::abs (out.left[i]), std::abs (out.right[i])), ceiling) << i;
        }

        if (juce::exactlyEqual (value, 0.0f))
        {
            withZeros = out;
        }
        else if (! std::isfinite (value))
        {
            EXPECT_TRUE (out.left == withZeros.left && out.right == withZeros.right);
        }
    }
}

TEST_F (EffectsChainTest, APreparedAgainChainIsSilentWithoutStaleState)
{
    turnEverythingUp (block, sends);
    run (noise (24000, 0.8f, 8));

    chain.prepare (44100.0, 512);
    EXPECT_EQ (chain.getLimiter().gain, 1.0f);

    const auto out = run (Stereo (44100));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (juce::exactlyEqual (out.left[i], 0.0f) && juce::exactlyEqual (out.right[i], 0.0f)) << i;
}

TEST_F (EffectsChainTest, AnUnpreparedChainWritesNothing)
{
    kx::EffectsChain fresh;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 0.7f);
    const float in[16] = { 1.0f };

    EXPECT_EQ (fresh.process (block, sends, bpm, in, in, buffer, 0, 16), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 3), 0.7f);
    EXPECT_EQ (fresh.getLimiter().ceiling, ceiling);
}

TEST_F (EffectsChainTest, ProcessingAllocatesNothingAndReturnsThePeak)
{
    turnEverythingUp (block, sends);
    const auto input = noise (512, 2.0f, 9);
    juce::AudioBuffer<float> buffer (2, 512);

    long allocations = 0;
    float peak = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        const ScopedAllocationCounter counter;
        peak = chain.process (block, sends, bpm, input.left.data(), input.right.data(), buffer, 0, 512);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
    const auto left = buffer.findMinMax (0, 0, 512);
    const auto right = buffer.findMinMax (1, 0, 512);
    EXPECT_EQ (peak, std::max ({ -left.getStart(), left.getEnd(), -right.getStart(), right.getEnd() }));
}
