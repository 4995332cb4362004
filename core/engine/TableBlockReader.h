#pragma once

#include "core/engine/TableReader.h"

namespace kx
{

/** out[i] = reader.read (u[i]) (or readOnFrame when the reader sits on a frame) for a block of
    phases, bit for bit. The voices spend most of their time here: on x86 the two neighbouring
    samples of a read come in with one 64-bit load per frame and lane instead of two scalar
    loads, which halves the memory work the compiler's emulated gathers would do. Audio thread. */
void readTableBlock (const TableReader& reader, const float* u, float* out, int n) noexcept;

/** The same, one read() at a time: the reference for readTableBlock, and what it does on
    platforms without SSE2. */
void readTableBlockScalar (const TableReader& reader, const float* u, float* out, int n) noexcept;

} // namespace kx
