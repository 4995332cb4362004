/*
 * Names the 24 wavetables in table-index order; letters beyond ASCII are written as UTF-8 byte
 * escapes.
 */
#include "core/wavetables/TableNames.h"

namespace kx
{

const char* const tableNames[kNumTables] = {
    "VELKOR", "S\xc3\x85GBLAD", "PULS", "SINUSVIK", "FORMANT", "ORGEL", "SKRAMMEL", "SYNK",
    "FM 2", "FM 3", "VASS", "GLAS", "BRUSKAM", "TRAPPA", "SPEKTRUM", "R\xc3\x96ST",
    "ST\xc3\x85L", "OKTAV", "V\xc3\x85GVIK", "HALVSINUS", "KAOS", "TRIANGELPULS", "SYRA", "MOLN"
};

} // namespace kx
