#pragma once

#include "core/engine/ChamberKernels.h"
#include "core/engine/Drive.h"
#include "core/engine/FilterUnit.h"
#include "core/engine/TableReader.h"
#include "core/engine/VoicePath.h"

namespace kx
{

/** The voice's per-sample kernels for one instruction set. Every set gives the same bits as the
    portable one; only the widths differ. Audio thread. */
struct VoiceKernels
{
    void (*readTable) (const TableReader& reader, const float* u, float* out, int n) noexcept;
    void (*advancePhases) (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept;
    void (*hubSine) (const double* phase, float* out, int n) noexcept;
    bool (*filterLanes) (int lanes, FilterUnit* const* const* chain, int filters, int count, float* const* left, float* const* right, int len) noexcept;
    chamber::Table chamber;
    DriveBlocks drive;
};

/** The kernels of a path; an unavailable path gives the widest one the CPU has. */
const VoiceKernels& voiceKernelsFor (VoicePath path) noexcept;

#if KX_VOICE_PATH_AVX2
/** The AVX2 kernels, only for CPUs that have AVX2. */
const VoiceKernels& avx2VoiceKernels() noexcept;
#endif

} // namespace kx
