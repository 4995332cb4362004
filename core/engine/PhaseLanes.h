#pragma once

namespace kx
{

/** The oscillator and hub phases of one voice for one control step: up to 16 lanes (the hub in
    lane 0, then the running unison copies), each advanced sample by sample as
    phase = frac (phase + increment) in double precision. Writes each lane's phases as floats to
    rows[lane][0..len) and lane 0's also as doubles to hubRow; leaves the phases after the last
    sample in phase[]. Lanes beyond `lanes` must hold increment 0.

    Every lane is its own chain of dependent additions, so the lanes run side by side: two per
    SSE2 register, four samples at a time, with the results transposed into the rows. The
    arithmetic of every lane is exactly that of the scalar loop. Audio thread. */
void advancePhaseLanes (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept;

/** The same, one lane and one sample at a time: the reference for advancePhaseLanes and what it
    does on platforms without SSE2. */
void advancePhaseLanesScalar (double (&phase)[16], const double (&increment)[16], int lanes, float (*rows)[32], double* hubRow, int len) noexcept;

} // namespace kx
