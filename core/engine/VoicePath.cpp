#include "core/engine/VoicePath.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace kx
{

namespace
{
VoicePath widestPath() noexcept
{
#if KX_VOICE_PATH_AVX2
    static const auto widest = juce::SystemStats::hasAVX2() ? VoicePath::avx2 : VoicePath::sse2;
    return widest;
#elif KX_VOICE_PATH_SSE2
    return VoicePath::sse2;
#else
    return VoicePath::portable;
#endif
}

std::atomic<int>& chosenPath() noexcept
{
    static std::atomic<int> path { (int) widestPath() };
    return path;
}
} // namespace

bool voicePathAvailable (VoicePath path) noexcept { return (int) path <= (int) widestPath(); }

VoicePath activeVoicePath() noexcept { return (VoicePath) chosenPath().load (std::memory_order_relaxed); }

bool forceVoicePath (VoicePath path) noexcept
{
    if (! voicePathAvailable (path))
        return false;
    chosenPath().store ((int) path, std::memory_order_relaxed);
    return true;
}

void resetVoicePath() noexcept { chosenPath().store ((int) widestPath(), std::memory_order_relaxed); }

} // namespace kx
