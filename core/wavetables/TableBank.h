#pragma once

#include "core/wavetables/TableNames.h"

#include <array>
#include <memory>
#include <vector>

namespace kx
{

constexpr int kFramesPerTable = 64;

/** Band-limited copies per frame, level 0 (most harmonics) first. */
constexpr int kLevels = 10;

/** Samples in one cycle of each level; readers wrap with kLevelMask. */
constexpr int kLevelLength[kLevels] = { 2048, 1024, 512, 256, 128, 64, 64, 64, 64, 64 };
constexpr int kLevelMask[kLevels] = { 2047, 1023, 511, 255, 127, 63, 63, 63, 63, 63 };

/** Highest harmonic each level keeps; level 9 is a pure sinusoid. */
constexpr int kLevelHarmonics[kLevels] = { 512, 256, 128, 64, 32, 16, 8, 4, 2, 1 };

/** Where each level starts inside its frame. */
constexpr int kLevelOffset[kLevels] = { 0, 2048, 3072, 3584, 3840, 3968, 4032, 4096, 4160, 4224 };

constexpr int kFrameSize = 4288;
constexpr int kTableSize = kFramesPerTable * kFrameSize;

static_assert (kLevelOffset[kLevels - 1] + kLevelLength[kLevels - 1] == kFrameSize);

/** The 24 wavetables, computed on construction and immutable afterwards, so any thread may
    read them without a lock while it holds a shared pointer to the bank. */
class TableBank
{
public:
    struct Table
    {
        const char* name = "";
        std::vector<float> samples; // kTableSize values, frame after frame
        int frameOffset[kFramesPerTable][kLevels] = {};
    };

    /** Builds every table, spread over the machine's cores. */
    TableBank();

    /** Builds every table on up to numThreads threads (the caller's included); the contents
        do not depend on the count. */
    explicit TableBank (int numThreads);

    TableBank (const TableBank&) = delete;
    TableBank& operator= (const TableBank&) = delete;

    std::array<Table, kNumTables> tables;
};

/** The process's bank, built by whichever caller arrives first while none is alive; callers
    that arrive during the build wait for it and share the result. */
std::shared_ptr<TableBank> getSharedTableBank();

} // namespace kx
