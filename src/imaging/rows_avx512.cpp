// The row kernels on 512-bit AVX-512 vectors (F, BW, DQ and VL). Only this
// file is compiled for AVX-512 (its flags come from src/CMakeLists.txt), and
// rows() takes kernels from it only on a processor that has all four;
// nothing here is shared with the rest of the program (words.h has internal
// linkage).
#include "imaging/rows.h"

#if QOR_SIMD && defined(__x86_64__)

#include "imaging/words.h"

#include <immintrin.h>

namespace qor {
namespace avx512 {
#define VEC_BYTES 64
#include "imaging/rows_vector.inc"
} // namespace avx512

// Every kernel on 512-bit vectors; the AVX-512 level takes the ones that pay
// from it (rows_plain.cpp).
const RowOps avx512_rows = avx512::table;

} // namespace qor

#endif
