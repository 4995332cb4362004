/*
 * Builds the portable and baseline kernel tables once each, on first call, and returns the one for
 * the asked path. A path that this build or CPU lacks is first replaced by the widest available
 * one. The two tables share the hub sine, filter, chamber and drive kernels and differ only in the
 * table read and phase advance.
 */
#include "core/engine/VoiceKernels.h"

#include "core/engine/FilterLanes.h"
#include "core/engine/HubSine.h"
#include "core/engine/PhaseLanes.h"
#include "core/engine/TableBlockReader.h"

namespace kx
{

namespace
{
// Hands chamber::tableOf a push and accumulate pair per warp mode and flag, compiled with the
// build's own instruction set.
template <WarpMode M, bool Flag>
struct BaselineChamber
{
    static void push (const PhaseWarp& w, float hubDepth, float pushDepth, const float* phase, const float* hub, const float* pushes, float* u, int len) noexcept
    {
        chamber::pushedPhases<M, Flag> (w, hubDepth, pushDepth, phase, hub, pushes, u, len);
    }

    static void accumulate (int copies, const float* gainLeft, const float* gainRight, float level, const float (*value)[chamber::kStep], float* left, float* right, float* sum, int len) noexcept
    {
        chamber::accumulateAnyCopies<Flag> (copies, gainLeft, gainRight, level, value, left, right, sum, len);
    }
};

template <DriveType T>
struct BaselineDrive
{
    static void run (const DriveShape& shape, float* l, float* r, int len) noexcept { driveBlock<T> (shape, l, r, len); }
};
} // namespace

const VoiceKernels& voiceKernelsFor (VoicePath path) noexcept
{
    static const VoiceKernels portable { readTableBlockScalar, advancePhaseLanesScalar, hubSineBlock, processFilterLanes, chamber::tableOf<BaselineChamber>(), driveBlocksOf<BaselineDrive>() };
    static const VoiceKernels baseline { readTableBlock, advancePhaseLanes, hubSineBlock, processFilterLanes, chamber::tableOf<BaselineChamber>(), driveBlocksOf<BaselineDrive>() };

    // Only the plan's path is used here; the voice count of 1 affects only its filter lanes.
    if (! voicePathAvailable (path))
        path = voicePlanFor (1, hostCpuFeatures()).path;

    switch (path)
    {
        // When the build has no AVX2 kernels, this case falls through to sse2 and returns the
        // baseline table.
        case VoicePath::avx2:
#if KX_VOICE_PATH_AVX2
            return avx2VoiceKernels();
#endif
        case VoicePath::sse2:
            return baseline;
        case VoicePath::portable:
        default:
            return portable;
    }
}

} // namespace kx
