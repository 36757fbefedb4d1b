// The row kernels on 512-bit AVX-512 vectors (F, BW, DQ and VL). Only this
// file is compiled for AVX-512 (its flags come from src/CMakeLists.txt), and
// rows() picks its table only on a processor that has all four; nothing here
// is shared with the rest of the program (words.h has internal linkage).
#include "imaging/rows.h"

#if QOR_SIMD && defined(__x86_64__)

#include "imaging/words.h"

#include <immintrin.h>

namespace qor {
namespace avx512 {
#define VEC_BYTES 64
#include "imaging/rows_vector.inc"
} // namespace avx512

namespace {

// A fill as one string store, as the AVX2 table has it: the processor writes
// whole cache lines without reading them first.
void fill_string(uint32_t* d, uint32_t value, int32_t n) {
    if (n <= 0) return;
    uint64_t count = uint64_t(n);
    asm volatile("rep stosl" : "+D"(d), "+c"(count) : "a"(value) : "memory");
}

constexpr RowOps with_string_fill(RowOps ops) {
    ops.fill = fill_string;
    return ops;
}

} // namespace

const RowOps avx512_rows = with_string_fill(avx512::table);

} // namespace qor

#endif
