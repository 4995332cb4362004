#pragma once

#include <cstdint>

namespace kx
{

/** Samples in one generated cycle (phase t = i / kCycleLength). */
constexpr int kCycleLength = 2048;

/** Highest harmonic a generated spectrum can hold. */
constexpr int kMaxHarmonic = 512;

/** Amplitude of harmonic h sits at [h], its phase at [kPhaseIndex + h]; [0] and [kPhaseIndex] are unused. */
constexpr int kPhaseIndex = kMaxHarmonic + 1;
constexpr int kHarmonicArraySize = 2 * kPhaseIndex;

/** Computes one frame of wavetable `type` at `position` (0..1, clamped; NaN reads as 0).

    Returns true after writing a spectrum into `harmonics` (kHarmonicArraySize floats; harmonic h
    stands for A sin (2 pi h t + phi)), or false after writing kCycleLength samples into `cycle`.
    Both buffers must arrive zeroed; only the returned one is written. `randomState` is read and
    advanced only by the voice table (type 15). Types outside 0..22 give the last table. */
bool generateWaveFrame (int type, float position, float* cycle, float* harmonics, uint32_t* randomState);

} // namespace kx
