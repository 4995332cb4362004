#include "core/fx/EffectsChain.h"
#include "core/params/ParameterBlock.h"
#include "tests/unit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
