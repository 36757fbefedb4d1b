// The row kernels on 128-bit vectors (SSE2 on x86-64, which every such
// processor has; the compiler's generic vectors elsewhere).
#include "imaging/rows.h"
#include "imaging/words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor {
namespace vec128 {
#define VEC_BYTES 16
#include "imaging/rows_vector.inc"
} // namespace vec128

const RowOps vec128_rows = vec128::table;

} // namespace qor
