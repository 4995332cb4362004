/*
 * Chooses the render path and filter lane count from the host CPU's features, which are read once
 * and cached, or from a path a test forced. The forced path sits in one process-wide atomic.
 * activeCpuFeatures turns it back into features for which widestPathOf returns exactly that path.
 */
#include "core/engine/VoicePath.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace kx
{

namespace
{
VoicePath widestPathOf (CpuFeatures cpu) noexcept
{
#if KX_VOICE_PATH_AVX2
    if (cpu.sse2 && cpu.avx2)
        return VoicePath::avx2;
#endif
#if KX_VOICE_PATH_SSE2
    if (cpu.sse2)
        return VoicePath::sse2;
#endif
    juce::ignoreUnused (cpu);
    return VoicePath::portable;
}

constexpr int kNotForced = -1;

std::atomic<int>& forcedPath() noexcept
{
    static std::atomic<int> path { kNotForced };
    return path;
}
} // namespace

CpuFeatures hostCpuFeatures() noexcept
{
    static const CpuFeatures features { juce::SystemStats::hasSSE2(), juce::SystemStats::hasAVX2() };
    return features;
}

VoicePlan voicePlanFor (int voices, CpuFeatures cpu) noexcept
{
    // A lone voice's filters cost less on their own than in lanes it mostly leaves empty.
    const auto lanes = voices <= 1 ? 1 : (voices <= 4 ? 4 : (voices <= 8 ? 8 : 16));
    return { widestPathOf (cpu), lanes };
}

// The paths are ordered portable < sse2 < avx2, so any path at or below the widest is available.
bool voicePathAvailable (VoicePath path) noexcept { return (int) path <= (int) widestPathOf (hostCpuFeatures()); }

CpuFeatures activeCpuFeatures() noexcept
{
    const auto forced = forcedPath().load (std::memory_order_relaxed);
    if (forced == kNotForced)
        return hostCpuFeatures();
    // Forced portable gives no features, sse2 gives only sse2, and avx2 gives both.
    return { forced != (int) VoicePath::portable, forced == (int) VoicePath::avx2 };
}

bool forceVoicePath (VoicePath path) noexcept
{
    if (! voicePathAvailable (path))
        return false;
    forcedPath().store ((int) path, std::memory_order_relaxed);
    return true;
}

void resetVoicePath() noexcept { forcedPath().store (kNotForced, std::memory_order_relaxed); }

} // namespace kx
