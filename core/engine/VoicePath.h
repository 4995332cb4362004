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

/** True when this build and this CPU can run the path. */
bool voicePathAvailable (VoicePath path) noexcept;

/** The path render uses: the widest available one, unless a test forced another. Audio thread. */
VoicePath activeVoicePath() noexcept;

/** For tests: makes every renderer use `path` from its next render call on. Returns false and
    changes nothing when the path is not available. */
bool forceVoicePath (VoicePath path) noexcept;

/** For tests: back to the widest available path. */
void resetVoicePath() noexcept;

} // namespace kx
