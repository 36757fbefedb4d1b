// The row kernels on 256-bit AVX2 vectors. Only this file is compiled for
// AVX2, and rows() picks its table only on a processor that has it; nothing
// here is shared with the rest of the program (words.h has internal linkage).
#include "imaging/rows.h"

#if QOR_SIMD && defined(__x86_64__)

#pragma GCC target("avx2")

#include "imaging/words.h"

namespace qor {
namespace avx2 {
#define VEC_BYTES 32
#include "imaging/rows_vector.inc"
} // namespace avx2

const RowOps avx2_rows = avx2::table;

} // namespace qor

#endif
