/*
 * Tests the envelope's stage machine step by step against time constants and against a literal
 * reference table. plainStep writes each stage's update without the rule that ends a decay whose
 * value has stopped moving. Runs that finish must match it bit for bit, while decays that stall in
 * it must still reach sustain. Timing cases turn step counts into seconds at several rates and
 * step sizes. Other cases cover loops, release from any stage, and stages outside the known set.
 */
#include "core/engine/Envelope.h"

#include "core/params/ParameterBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using kx::Envelope;

namespace
{
using Settings = EnvelopeParams; // the parameter block's record, as the engine passes it

// Builds an envelope in a given stage and value, so a test can start any stage directly.
Envelope makeEnvelope (float sampleRate, int stage, float value)
{
    Envelope env;
    env.sampleRate = sampleRate;
    env.stage = stage;
    env.value = value;
    return env;
}

// The stage table taken literally, without the stall rule, to show which runs the rule changes.
void plainStep (Envelope& env, const Settings& p, int numSamples)
{
    // One step covers numSamples samples, so dt is its length in seconds: 32 / 96000 ≈ 0.333 ms.
    const auto dt = (float) numSamples / env.sampleRate;
    if (env.stage == 1)
    {
        // The rate falls from 1.08 / a at 0 to 1 / a at 1, so reaching 1 takes a × ln (1.08) /
        // 0.08 ≈ 0.962 a. The attack time is floored at 0.5 ms.
        env.value += (1.08f - 0.08f * env.value) * dt / std::max (0.0005f, p.a);
        if (env.value >= 1.0f)
        {
            env.value = 1.0f;
            env.stage = 2;
        }
    }
    else if (env.stage == 2)
    {
        // Decay approaches sustain exponentially. Each step closes 1 - exp (-dt / tau) of the gap,
        // where tau is 0.35 d with a 1 ms floor.
        const auto tau = std::max (0.001f, 0.35f * p.d);
        env.value += (1.0f - std::exp (-dt / tau)) * (p.s - env.value);
        // Within 0.0005 of sustain the value snaps to it; a looping envelope skips sustain and
        // goes straight to release.
        if (std::abs (env.value - p.s) < 0.0005f)
        {
            env.value = p.s;
            env.stage = p.loop ? 4 : 3;
        }
    }
    else if (env.stage == 3)
        env.value = p.s;
    else if (env.stage == 4)
    {
        // Release moves toward 0 the same way with tau 0.3 r. It ends below 0.0001, in idle, or
        // back in attack when looping.
        const auto tau = std::max (0.001f, 0.3f * p.r);
        env.value += (1.0f - std::exp (-dt / tau)) * (0.0f - env.value);
        if (env.value < 0.0001f)
        {
            env.value = 0.0f;
            env.stage = p.loop ? 1 : 0;
        }
    }
    else
        env.value = 0.0f;
}

// Steps until the stage leaves `stage` (or maxSteps); returns the number of steps taken.
long stepsInStage (Envelope& env, const Settings& p, int numSamples, int stage, long maxSteps)
{
    long steps = 0;
    // maxSteps bounds a stage that never ends.
    while (env.stage == stage && steps < maxSteps)
    {
        env.process (p, numSamples);
        ++steps;
    }
    return steps;
}
} // namespace

TEST (EnvelopeTest, ShortestAttackReachesOneAtStep47At96kHz)
{
    // An attack of 0 is floored to 0.0005 s, so both settings take the same 47 steps. At 96 kHz
    // each sample adds between 1 / 48 and 1.08 / 48, about 0.0208 to 0.0225, and 0.962 × 0.0005 s
    // is 46.2 samples.
    for (auto attackTime : { 0.0f, 0.0005f })
    {
        Settings p;
        p.a = attackTime;
        auto env = makeEnvelope (96000.0f, Envelope::attack, 0.0f);

        for (int step = 1; step < 47; ++step)
            ASSERT_LT (env.process (p, 1), 1.0f) << "step " << step;

        EXPECT_EQ (env.process (p, 1), 1.0f);
        EXPECT_EQ (env.stage, Envelope::decay);
    }
}

// Attack: time from 0 to 1 (about 0.962 x the attack time). Decay and release: time for the
// distance to the target to fall to 1/e, which is the stage's time constant.
struct TimingCase
{
    const char* name;
    int stage;
    float time;
    float sampleRate;
    int numSamples;
    double expectedSeconds;
};

TEST (EnvelopeTest, StagesFollowTheirTimeConstants)
{
    // Expected seconds are each stage's time constant. Decay 1 s gives 0.35 and release 3 s gives
    // 0.9. Decay 0.001 s (0.35 ms) and release 0 both hit the 1 ms floor. Attack 2 s gives 0.962 ×
    // 2 = 1.924.
    const TimingCase cases[] = {
        { "attack 0.1 s", Envelope::attack, 0.1f, 96000.0f, 1, 0.0962 },
        { "attack 2 s per control step", Envelope::attack, 2.0f, 192000.0f, 32, 1.924 },
        { "decay 1 s", Envelope::decay, 1.0f, 96000.0f, 1, 0.35 },
        { "decay 0.5 s per control step", Envelope::decay, 0.5f, 96000.0f, 32, 0.175 },
        { "decay floor 1 ms", Envelope::decay, 0.001f, 96000.0f, 1, 0.001 },
        { "release 1 s", Envelope::release, 1.0f, 96000.0f, 1, 0.3 },
        { "release 3 s per control step", Envelope::release, 3.0f, 88200.0f, 32, 0.9 },
        { "release floor 1 ms", Envelope::release, 0.0f, 96000.0f, 1, 0.001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Settings p;
        p.a = p.d = p.r = c.time;
        // With sustain 0, decay and release both fall from 1 toward 0, so one threshold of 1/e
        // fits both.
        p.s = 0.0f;

        auto env = makeEnvelope (c.sampleRate, c.stage, c.stage == Envelope::attack ? 0.0f : 1.0f);
        const auto threshold = c.stage == Envelope::attack ? 1.0f : (float) std::exp (-1.0);
        long steps = 0;
        while ((c.stage == Envelope::attack ? env.value < threshold : env.value > threshold) && steps < 100000000)
        {
            env.process (p, c.numSamples);
            ++steps;
        }

        const auto seconds = (double) steps * c.numSamples / c.sampleRate;
        const auto stepSeconds = c.numSamples / (double) c.sampleRate;
        // The tolerance is 1% plus one step, since the count only resolves whole steps.
        EXPECT_NEAR (seconds, c.expectedSeconds, 0.01 * c.expectedSeconds + stepSeconds);
    }
}

// Long decays whose step drops below half an ulp before the exit distance of 0.0005.
struct StallCase
{
    float sampleRate;
    int numSamples;
    float decayTime;
    float sustain;
};

TEST (EnvelopeTest, SlowDecayThatStopsMovingStillReachesSustain)
{
    const StallCase cases[] = {
        { 48000.0f, 1, 1.0f, 0.5f },
        { 96000.0f, 1, 10.0f, 0.5f },
        { 192000.0f, 32, 10.0f, 0.5f },
        { 96000.0f, 1, 10.0f, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.numSamples << " samples, decay " << c.decayTime);
        Settings p;
        p.d = c.decayTime;
        p.s = c.sustain;
        // The limit is 20 decay times of steps, about 57 time constants, far more than a decay
        // that keeps moving needs to finish.
        const long limit = (long) (20.0 * c.decayTime * c.sampleRate / c.numSamples);

        auto plain = makeEnvelope (c.sampleRate, Envelope::decay, 1.0f);
        for (long i = 0; i < limit && plain.stage == Envelope::decay; ++i)
            plainStep (plain, p, c.numSamples);
        // The plain table must stall here, or the case would not show the stall rule at work.
        ASSERT_EQ (plain.stage, Envelope::decay) << "the plain table finishes here, so the case shows nothing";

        auto env = makeEnvelope (c.sampleRate, Envelope::decay, 1.0f);
        stepsInStage (env, p, c.numSamples, Envelope::decay, limit);
        EXPECT_EQ (env.stage, Envelope::sustain);
        // Exactly sustain, not a value frozen just above it.
        EXPECT_EQ (env.value, c.sustain);
    }
}

TEST (EnvelopeTest, AmpDecayThatStopsMovingRampsToSustainWithoutAJump)
{
    // The amp envelope steps once per oversampled sample: 96, 192 and 384 kHz for hosts at 48,
    // 96 and 192 kHz. A decay of 10 s stops moving 0.01 to 0.04 above sustain, 0.99 at once.
    for (auto sampleRate : { 96000.0f, 192000.0f, 384000.0f })
        for (auto sustain : { 0.5f, 0.99f })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, sustain " << sustain);
            // The values are attack, decay, sustain, release and loop. At 96 kHz a 10 s decay has
            // tau 3.5 s, so each step closes about 1/336000 of the gap. Near 0.5 half an ulp is
            // about 3e-8, so the plain table freezes some 0.01 above sustain.
            const Settings p { 0.005f, 10.0f, sustain, 0.3f, false };
            auto env = makeEnvelope (sampleRate, Envelope::decay, 1.0f);

            float largestChange = 0.0f;
            long steps = 0;
            // 40 seconds of samples bounds the loop.
            while (env.stage == Envelope::decay && steps < (long) (40.0f * sampleRate))
            {
                const auto before = env.value;
                env.process (p, 1);
                largestChange = std::max (largestChange, std::abs (env.value - before));
                ++steps;
            }

            EXPECT_EQ (env.stage, Envelope::sustain);
            EXPECT_EQ (env.value, sustain);
            // The last step too, so the decay never ends early: it snaps to sustain from less than
            // 0.0005 after a step of at most a few ulps.
            EXPECT_LT (largestChange, 0.000501f);
        }
}

TEST (EnvelopeTest, RunsThatFinishMatchThePlainStageTableBitForBit)
{
    const Settings settings[] = {
        { 0.005f, 0.3f, 0.7f, 0.3f, false },
        { 0.2f, 0.8f, 0.5f, 0.6f, true },
        { 0.0005f, 0.005f, 0.0f, 0.005f, false },
    };

    for (const auto& p : settings)
        for (auto numSamples : { 1, 32 })
        {
            auto env = makeEnvelope (96000.0f, Envelope::attack, 0.0f);
            // plain starts as an exact copy of env.
            auto plain = env;
            for (int i = 0; i < 200000 / numSamples; ++i)
            {
                // After 150000 samples both are forced into release and run the remaining 50000.
                if (i == 150000 / numSamples)
                    env.stage = plain.stage = Envelope::release;

                const auto value = env.process (p, numSamples);
                plainStep (plain, p, numSamples);
                // ASSERT stops at the first step that differs.
                ASSERT_EQ (value, plain.value) << "step " << i;
                ASSERT_EQ (env.stage, plain.stage) << "step " << i;
            }
        }
}

TEST (EnvelopeTest, LoopCyclesAttackDecayReleaseAndNeverRestsInSustain)
{
    // Decay 10 s per 32-sample step at 192 kHz used to stall and stop the loop.
    for (auto decayTime : { 0.05f, 10.0f })
        for (auto sustain : { 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "decay " << decayTime << ", sustain " << sustain);
            // With loop on, the envelope must return from release to attack and never rest in
            // sustain. This holds even when the decay stalls (10 s at 32 samples per step) or when
            // sustain is 1 and the decay ends at once.
            const Settings p { 0.01f, decayTime, sustain, 0.02f, true };
            auto env = makeEnvelope (192000.0f, Envelope::attack, 0.0f);

            int expected = Envelope::attack;
            int cycles = 0;
            for (long i = 0; i < 10000000 && cycles < 3; ++i)
            {
                const auto before = env.stage;
                env.process (p, 32);
                ASSERT_NE (env.stage, Envelope::sustain);
                if (env.stage != before)
                {
                    // The only allowed order is attack, decay, release, attack.
                    expected = expected == Envelope::attack ? Envelope::decay : expected == Envelope::decay ? Envelope::release
                                                                                                            : Envelope::attack;
                    ASSERT_EQ (env.stage, expected);
                    // A cycle is counted at each return to attack, and the third one ends the run.
                    cycles += env.stage == Envelope::attack ? 1 : 0;
                }
            }
            EXPECT_EQ (cycles, 3);
        }
}

TEST (EnvelopeTest, SustainOfOneEndsTheDecayAtItsFirstStep)
{
    const Settings p { 0.005f, 0.3f, 1.0f, 0.3f, false };
    auto env = makeEnvelope (96000.0f, Envelope::decay, 1.0f);
    // At sustain 1 the gap is already 0, under the 0.0005 exit distance.
    EXPECT_EQ (env.process (p, 1), 1.0f);
    EXPECT_EQ (env.stage, Envelope::sustain);
}

TEST (EnvelopeTest, SustainFollowsTheSettingAtEveryStep)
{
    Settings p;
    auto env = makeEnvelope (96000.0f, Envelope::sustain, 0.7f);
    p.s = 0.9f;
    // The sustain stage reads p.s at every step, so a changed setting takes effect at once.
    EXPECT_EQ (env.process (p, 1), 0.9f);
    p.s = 0.0f;
    EXPECT_EQ (env.process (p, 32), 0.0f);
    EXPECT_EQ (env.stage, Envelope::sustain);
}

TEST (EnvelopeTest, ReleaseFromAnyStageFallsToIdleInItsTime)
{
    struct Case
    {
        int stage;
        float value;
    };
    const Case cases[] = { { Envelope::attack, 0.3f }, { Envelope::decay, 0.8f }, { Envelope::sustain, 0.6f }, { Envelope::release, 1.0f } };
    const Settings p { 0.005f, 0.3f, 0.6f, 0.5f, false };
    // Release tau is 0.3 × 0.5 = 0.15 s. From a value v0 it takes tau × ln (v0 / 0.0001) to cross
    // the floor, about 1.38 s from 1.0.
    const double tau = 0.3 * 0.5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);
        auto env = makeEnvelope (96000.0f, c.stage, c.value);
        // Release starts from the value each stage left.
        env.stage = Envelope::release;

        long steps = 0;
        auto previous = env.value;
        while (env.stage == Envelope::release && steps < 10000000)
        {
            env.process (p, 1);
            // The release must never rise on its way down.
            ASSERT_LE (env.value, previous);
            previous = env.value;
            ++steps;
        }

        EXPECT_EQ (env.stage, Envelope::idle);
        EXPECT_EQ (env.value, 0.0f);
        EXPECT_NEAR (steps / 96000.0, tau * std::log (c.value / 0.0001), 0.002);
    }
}

TEST (EnvelopeTest, ReleaseBelowTheFloorEndsAtOnceAndLoopsRestartTheAttack)
{
    Settings p;
    auto env = makeEnvelope (96000.0f, Envelope::release, 0.00005f);
    // 0.00005 is already below the 0.0001 floor, so the first step ends the release.
    EXPECT_EQ (env.process (p, 1), 0.0f);
    EXPECT_EQ (env.stage, Envelope::idle);

    p.loop = true;
    env = makeEnvelope (96000.0f, Envelope::release, 0.00005f);
    env.process (p, 1);
    EXPECT_EQ (env.stage, Envelope::attack);
}

TEST (EnvelopeTest, IdleOrUnknownStagesOutputZero)
{
    const Settings p;
    // Stage 0 is idle, while 5 and -1 are outside the stage set; each must output 0 and keep its
    // stage.
    for (int stage : { 0, 5, -1 })
    {
        auto env = makeEnvelope (96000.0f, stage, 0.4f);
        EXPECT_EQ (env.process (p, 32), 0.0f);
        EXPECT_EQ (env.stage, stage);
    }
}
