// The row kernels on 256-bit AVX2 vectors. Only this file is compiled for
// AVX2 (its flags come from src/CMakeLists.txt), and rows() picks its table
// only on a processor that has it; nothing here is shared with the rest of
// the program (words.h has internal linkage, rows.h only declares).
#include "imaging/rows.h"

#if QOR_SIMD && defined(__x86_64__)

#include "imaging/words.h"

#include <immintrin.h>

namespace qor {
namespace avx2 {
#define VEC_BYTES 32
#include "imaging/rows_vector.inc"
} // namespace avx2

namespace {

// A fill as one string store: the processor writes whole cache lines without
// reading them first, which vector stores cannot ask for (about twice as fast
// on a ScreenBuffer).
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

const RowOps avx2_rows = with_string_fill(avx2::table);

} // namespace qor

#endif
