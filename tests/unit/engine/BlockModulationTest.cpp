/*
 * Tests the block-rate modulation helpers against tables of cases worked from song position, tempo
 * and sample rate. The cases cover which sequencer step a position falls on, the glide
 * coefficient, synced and free LFO phases and where they wrap, which global slots can move the
 * effect sends, and the per-voice target sums. Out-of-range indices, negative, NaN and infinite
 * positions appear in the tables beside the ordinary cases.
 */
#include "core/engine/GlobalLfo.h"
#include "core/engine/ModulationMatrix.h"
#include "core/engine/StepSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kx;

TEST (BlockModulationTest, SequencerStepFollowsTheSongPosition)
{
    struct Case
    {
        double ppq;
        int rate, length, expected;
    };

    // Rate 2 counts sixteenths, four per quarter, so 4.3 quarters is step 17.2. A length of 40
    // gives what 16 gives, 17 mod 16 = 1. Rate -1 reads as 1/32, where 34.4 floors to 34 and 34
    // mod 16 = 2. Rate 9 reads as quarters, where floor (4.3) = 4.
    const Case cases[] {
        { 4.3, 2, 16, 1 }, // 1/16: floor (17.2) mod 16
        { -0.3, 2, 16, 14 }, // pre-roll: floor (-1.2) = -2 wraps to 14
        { -0.01, 2, 16, 15 },
        { 0.0, 0, 16, 0 },
        { 3.99, 5, 4, 3 }, // quarters, four steps
        { 100.0, 4, 5, 0 }, // eighths: step 200 of 5
        { 1.0, 2, 0, 0 }, // lengths and rates are kept inside their tables
        { 4.3, 2, 40, 1 },
        { 4.3, -1, 16, 2 }, // rate 0: 1/32
        { 4.3, 9, 16, 4 }, // rate 5: 1/4
        { std::numeric_limits<double>::quiet_NaN(), 2, 16, 0 },
        { 1.0e300, 2, 16, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sequencerStepAt (c.ppq, c.rate, c.length), c.expected) << "ppq " << c.ppq << " rate " << c.rate << " length " << c.length;
}

TEST (BlockModulationTest, SequencerGlidesOverAShareOfAStep)
{
    // A zero amount, or one this small, gives exactly 1: the target is reached within the block,
    // with no glide.
    EXPECT_EQ (sequencerGlideCoefficient (2, 0.0f, 120.0, 512, 48000.0f), 1.0f);
    EXPECT_EQ (sequencerGlideCoefficient (2, 0.001f, 120.0, 512, 48000.0f), 1.0f);

    // A whole 1/16 step (0.125 s at 120 BPM) plus 2 ms.
    const auto expected = 1.0 - std::exp (-512.0 / ((0.125 + 0.002) * 48000.0));
    // This is a one-pole coefficient per 512-sample block: 512 / (0.127 × 48000) ≈ 0.084, so each
    // block closes about 8% of the remaining distance.
    EXPECT_NEAR (sequencerGlideCoefficient (2, 1.0f, 120.0, 512, 48000.0f), expected, 1.0e-6);
}

TEST (BlockModulationTest, SyncedLfoPhaseFollowsThePositionAlsoBeforeZero)
{
    struct Case
    {
        double ppq, cycle;
        float expected;
    };

    // The phase is the fractional part of ppq / cycle, wrapped into 0..1. For example 0.3 / 0.125
    // = 2.4 gives 0.4, and -0.3 gives 0.7.
    const Case cases[] {
        { 2.25, 1.0, 0.25f },
        { 0.3, 0.125, 0.4f },
        { -0.3, 1.0, 0.7f }, // host pre-roll
        { -2.0, 1.0, 0.0f },
        { -1.0e-12, 1.0, 0.0f }, // rounds up to a whole cycle: the start of the next
        { 7.0, 32.0, 7.0f / 32.0f },
        { std::numeric_limits<double>::infinity(), 1.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto phase = syncedLfoPhase (c.ppq, c.cycle);
        EXPECT_NEAR (phase, c.expected, 1.0e-6f) << c.ppq << " / " << c.cycle;
        // The -1.0e-12 case makes this range check matter: 1 - 1e-12 rounds to 1.0 in float, which
        // must come back as 0.
        EXPECT_TRUE (phase >= 0.0f && phase < 1.0f);
    }

    // Indices far below and above the range give 0 and 32 quarters.
    EXPECT_EQ (lfoCycleQuarters (-4), 0.0);
    EXPECT_EQ (lfoCycleQuarters (99), 32.0);
}

TEST (BlockModulationTest, LfosStartANewCycleWhenThePhaseWraps)
{
    // Free running at 10 Hz in calls of 1200 samples at 48 kHz: a quarter cycle per call, so
    // every fourth call starts a cycle, and a sample-and-hold draws exactly then.
    LfoParams params;
    params.form = 5;
    params.hast = 10.0f;
    params.synk = 0;

    GlobalLfo lfo (11);
    // The first call takes the phase from 0 to 0.25. Loop call k leaves it at (k + 1) × 0.25 mod
    // 1, so it wraps to 0 on calls 3, 7, 11 and 15.
    float previous = lfo.next (params, 0.0, 1200, 48000.0f);
    int draws = 0;
    for (int call = 1; call <= 16; ++call)
    {
        const auto value = lfo.next (params, 0.0, 1200, 48000.0f);
        EXPECT_NEAR (lfo.phase, std::fmod ((call + 1) * 0.25f, 1.0f), 1.0e-5f);
        // A changed value marks a sample-and-hold draw, which must land on a wrap.
        if (value > previous || value < previous)
        {
            ++draws;
            EXPECT_NEAR (lfo.phase, 0.0f, 1.0e-5f) << call;
        }
        previous = value;
    }
    EXPECT_EQ (draws, 4);

    // Per voice: a step that reaches the end of the cycle starts the next one.
    struct Case
    {
        float phase, rate;
        int len;
        float expectedPhase;
        bool newCycle;
    };

    // Each step advances rate × len / 96000 cycles: 3000 × 16 / 96000 = 0.5 and 96 × 32 / 96000 =
    // 0.032. At 96000 Hz the step is 32 whole cycles, which leaves 0.9 in place yet still starts a
    // cycle.
    const Case cases[] {
        { 0.5f, 3000.0f, 16, 0.0f, true }, // 0.5 + 0.5: exactly one cycle
        { 0.0f, 96.0f, 32, 0.032f, false },
        { 0.99f, 2.0f, 32, 0.99f + 64.0f / 96000.0f, false },
        { 0.9f, 96000.0f, 32, 0.9f, true }, // many cycles in one step
    };

    for (const auto& c : cases)
    {
        const auto step = voiceLfoStep (c.phase, c.rate, c.len, 96000.0f);
        EXPECT_NEAR (step.phase, c.expectedPhase, 1.0e-4f) << c.phase << " " << c.rate;
        EXPECT_EQ (step.newCycle, c.newCycle) << c.phase << " " << c.rate;
    }
}

TEST (BlockModulationTest, GlobalSendsAddOnlyBlockRateSourcesToTheMix)
{
    struct Slot
    {
        int source, target;
        float amount;
    };

    struct Case
    {
        const char* name;
        Slot slot;
        bool lfo1PerVoice;
        float expectedChorus, expectedDelay, expectedReverb;
    };

    // Sources: mod wheel 0.5, LFO 1 -0.25, ENV 2 0.9, macro 3 0.2.
    const Case cases[] {
        { "mod wheel to delay", { sourceModWheel, targetDelay, 1.0f }, false, 0.1f, 0.7f, 0.3f },
        { "clamped at full send", { sourceModWheel, targetDelay, -1.0f }, false, 0.1f, 0.0f, 0.3f },
        { "global LFO to chorus", { sourceLfo1, targetChorus, 1.0f }, false, 0.0f, 0.2f, 0.3f },
        { "per-voice LFO does not reach the sends", { sourceLfo1, targetChorus, 1.0f }, true, 0.1f, 0.2f, 0.3f },
        { "envelopes exist only per voice", { sourceEnv2, targetReverb, 1.0f }, false, 0.1f, 0.2f, 0.3f },
        { "macro to reverb", { sourceMacro1 + 2, targetReverb, -1.0f }, false, 0.1f, 0.2f, 0.1f },
        { "voice targets are not sends", { sourceModWheel, targetPitch, 1.0f }, false, 0.1f, 0.2f, 0.3f },
        { "source out of range", { 25, targetDelay, 1.0f }, false, 0.1f, 0.2f, 0.3f },
        { "target out of range", { sourceModWheel, 40, 1.0f }, false, 0.1f, 0.2f, 0.3f },
    };

    // Only slot 4 changes between cases. The sends start at 0.1, 0.2 and 0.3, and a slot adds
    // source × amount. The mod wheel gives 0.2 + 0.5 = 0.7 on delay, and with amount -1 gives 0.2
    // - 0.5, which clamps to 0. LFO 1 gives 0.1 - 0.25, which clamps to 0, and the macro gives 0.3
    // - 0.2 = 0.1.
    float sources[kNumModSources] = {};
    sources[sourceModWheel] = 0.5f;
    sources[sourceLfo1] = -0.25f;
    sources[sourceEnv2] = 0.9f;
    sources[sourceMacro1 + 2] = 0.2f;

    for (const auto& c : cases)
    {
        ParameterBlock block;
        block.ch_mix = 0.1f;
        block.dl_mix = 0.2f;
        block.rv_mix = 0.3f;
        // With om set, LFO 1 runs per voice and the case expects the sends untouched.
        block.lfos[0].om = c.lfo1PerVoice;
        block.slots[4] = { c.slot.source, c.slot.target, c.slot.amount };

        const auto sends = globalSends (block, sources);
        EXPECT_NEAR (sends.chorus, c.expectedChorus, 1.0e-6f) << c.name;
        EXPECT_NEAR (sends.delay, c.expectedDelay, 1.0e-6f) << c.name;
        EXPECT_NEAR (sends.reverb, c.expectedReverb, 1.0e-6f) << c.name;
    }
}

TEST (BlockModulationTest, VoiceSumsSkipSlotsOutsideTheLists)
{
    ParameterBlock block;
    // The two valid slots add up: 0.8 × 0.5 + 0.8 × 0.25 = 0.6. The four after them hold a source
    // or target outside the lists, or sourceOff, and must add nothing.
    block.slots[0] = { sourceMacro1, targetCutoff1, 0.5f };
    block.slots[1] = { sourceMacro1, targetCutoff1, 0.25f };
    block.slots[2] = { 99, targetCutoff1, 1.0f };
    block.slots[3] = { sourceMacro1, -3, 1.0f };
    block.slots[4] = { sourceMacro1, kNumModTargets, 1.0f };
    block.slots[5] = { sourceOff, targetPitch, 1.0f };

    float sources[kNumModSources] = {};
    sources[sourceMacro1] = 0.8f;
    // Left uninitialised, so the all-zero check below also shows that sumModulation writes every
    // target.
    float sums[kNumModTargets];
    sumModulation (block, sources, sums);

    EXPECT_FLOAT_EQ (sums[targetCutoff1], 0.6f);
    // Zeroing the one valid target lets a single loop check that no other target received
    // anything.
    sums[targetCutoff1] = 0.0f;
    for (int t = 0; t < kNumModTargets; ++t)
        EXPECT_EQ (sums[t], 0.0f) << t;
}
