#pragma once

// x86 builds carry the SSE2 kernels; GCC and Clang also compile AVX2 ones for run-time choice.
#if defined(__SSE2__) || defined(_M_X64)
#define KX_VOICE_PATH_SSE2 1
#else
#define KX_VOICE_PATH_SSE2 0
#endif

#if KX_VOICE_PATH_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define KX_VOICE_PATH_AVX2 1
#else
#define KX_VOICE_PATH_AVX2 0
#endif

// Kernel bodies shared by the paths are inlined into each path's own functions, which gives
// them that path's instruction set.
#if defined(__GNUC__) || defined(__clang__)
#define KX_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define KX_ALWAYS_INLINE inline
#endif

namespace kx
{

/** The instruction sets the voices can be rendered with. Every path gives the same bits; they
    differ only in speed. `portable` is plain C++ (all that other architectures build), `sse2` the
    x86-64 baseline, `avx2` wider lanes for CPUs that have them (without fused multiply-adds). */
enum class VoicePath
{
    portable,
    sse2,
    avx2
};

/** The instruction sets of a CPU that the voices can use. */
struct CpuFeatures
{
    bool sse2 = false;
    bool avx2 = false;
};

/** The features of the CPU this runs on. The first call asks the CPU, which allocates. */
CpuFeatures hostCpuFeatures() noexcept;

/** How a control step runs its voices: the instruction set, and how many lanes the filters of
    its voices run side by side in (the voice count rounded up to 4, 8 or 16; 1 runs a lone
    voice's filters on their own). */
struct VoicePlan
{
    VoicePath path;
    int filterLanes;

    bool operator== (const VoicePlan& other) const noexcept { return path == other.path && filterLanes == other.filterLanes; }
};

/** The cheapest plan for `voices` sounding voices on a CPU with `cpu`'s features: the widest
    path that this build and the CPU have, with the fewest filter lanes that hold the voices. */
VoicePlan voicePlanFor (int voices, CpuFeatures cpu) noexcept;

/** True when this build and this CPU can run the path. */
bool voicePathAvailable (VoicePath path) noexcept;

/** The features render plans with: the CPU's, or those a test forced. Audio thread. */
CpuFeatures activeCpuFeatures() noexcept;

/** For tests: makes every renderer plan as if the CPU had just the features that `path` needs
    (and no wider ones), from its next render call on. Returns false and changes nothing when the
    path is not available. */
bool forceVoicePath (VoicePath path) noexcept;

/** For tests: back to the CPU's own features. */
void resetVoicePath() noexcept;

} // namespace kx
