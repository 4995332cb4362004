/*
 * Checks how voicePlanFor picks a kernel path and a filter lane count from the voice count and CPU
 * features. It also checks that a running engine renders with that plan, or with a path forced on
 * it. The table test builds only when the AVX2 path is compiled in; the engine test compares
 * against the CPU as JUCE reports it.
 */
#include "tests/unit/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;
using kx::VoicePath;

namespace
{
// Fields go in the order sse2, avx2, matching cpuAsJuceSeesIt.
constexpr kx::CpuFeatures plainCpu { false, false }, sse2Cpu { true, false }, avx2Cpu { true, true };

struct PlanCase
{
    int voices;
    kx::CpuFeatures cpu;
    kx::VoicePlan expected;
};

// The CPU as JUCE reports it, asked here rather than through the engine's own query.
kx::CpuFeatures cpuAsJuceSeesIt() { return { juce::SystemStats::hasSSE2(), juce::SystemStats::hasAVX2() }; }

using VoicePlanEngineTest = SharedBankTest;
} // namespace

#if KX_VOICE_PATH_AVX2
TEST (VoicePlanTest, EachVoiceCountGetsTheWidestPathTheCpuHasAndTheFewestLanesThatHoldIt)
{
    // Lane counts round the voice count up to 1, 4, 8 or 16: 2 voices take 4 lanes, 5 take 8 and 9
    // take 16. Without SSE2, both listed counts get the portable path.
    const PlanCase cases[] = {
        { 1, avx2Cpu, { VoicePath::avx2, 1 } },
        { 2, avx2Cpu, { VoicePath::avx2, 4 } },
        { 4, avx2Cpu, { VoicePath::avx2, 4 } },
        { 5, avx2Cpu, { VoicePath::avx2, 8 } },
        { 8, avx2Cpu, { VoicePath::avx2, 8 } },
        { 9, avx2Cpu, { VoicePath::avx2, 16 } },
        { 16, avx2Cpu, { VoicePath::avx2, 16 } },
        { 1, sse2Cpu, { VoicePath::sse2, 1 } },
        { 4, sse2Cpu, { VoicePath::sse2, 4 } },
        { 8, sse2Cpu, { VoicePath::sse2, 8 } },
        { 9, sse2Cpu, { VoicePath::sse2, 16 } },
        { 16, sse2Cpu, { VoicePath::sse2, 16 } },
        { 1, plainCpu, { VoicePath::portable, 1 } },
        { 16, plainCpu, { VoicePath::portable, 16 } },
    };

    for (const auto& c : cases)
    {
        const auto plan = kx::voicePlanFor (c.voices, c.cpu);
        EXPECT_TRUE (plan == c.expected) << c.voices << " voices, sse2 " << c.cpu.sse2 << ", avx2 " << c.cpu.avx2
                                         << ": path " << (int) plan.path << ", " << plan.filterLanes << " lanes";
    }
}
#endif

// Unforced, the engine renders with the plan of the voices it has on the CPU it runs on; a
// forced path is the one it then takes.
TEST_F (VoicePlanEngineTest, TheEngineRendersWithThePlanOfItsVoiceCountOnThisCpu)
{
    // Clears any forced path so the first plan checked is the unforced one.
    kx::resetVoicePath();
    for (const int voices : { 1, 5, 9, 16 })
    {
        SynthEngine engine;
        engine.prepare (kSampleRate, kMaxBlock);
        const auto block = plainPatch();
        // Distinct notes, so each noteOn takes its own voice, which activeVoiceCount then
        // confirms.
        for (int v = 0; v < voices; ++v)
            engine.noteOn (block, 48 + v, 1.0f);
        renderChannel (engine, block, 256);

        ASSERT_EQ (engine.activeVoiceCount.load(), voices);
        const auto plan = engine.lastVoicePlan();
        const auto expected = kx::voicePlanFor (voices, cpuAsJuceSeesIt());
        EXPECT_TRUE (plan == expected) << voices << " voices: path " << (int) plan.path << ", " << plan.filterLanes << " lanes";

        for (const auto path : { VoicePath::portable, VoicePath::sse2, VoicePath::avx2 })
        {
            // A path that forceVoicePath refuses is skipped.
            if (! kx::forceVoicePath (path))
                continue;
            renderChannel (engine, block, 256);
            EXPECT_EQ (engine.lastVoicePlan().path, path) << voices << " voices";
            // Reset after each forced render so the next voice count starts unforced.
            kx::resetVoicePath();
        }
    }
}
