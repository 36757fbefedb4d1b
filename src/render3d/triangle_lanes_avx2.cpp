// The lane set-up of triangle_lanes.h on AVX2: 8 triangles at a time.
// Only this file is compiled for that instruction set (its flags come from
// src/CMakeLists.txt); everything in it but the entry has internal linkage.
#include "render3d/triangle_lanes.h"

#if QOR_SIMD && defined(__x86_64__)

#include <immintrin.h>

namespace qor {
namespace {

constexpr int32_t LANES = 8;
typedef int32_t I __attribute__((vector_size(32)));
typedef uint32_t U __attribute__((vector_size(32)));
typedef double D __attribute__((vector_size(2 * 32)));

inline I gather(const uint32_t* base, I index) {
    return (I)_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), (__m256i)index, 4);
}
inline U unpack_lo32(U a, U b) {
    return (U)_mm256_unpacklo_epi32((__m256i)a, (__m256i)b);
}
inline U unpack_hi32(U a, U b) {
    return (U)_mm256_unpackhi_epi32((__m256i)a, (__m256i)b);
}
inline U unpack_lo64(U a, U b) {
    return (U)_mm256_unpacklo_epi64((__m256i)a, (__m256i)b);
}
inline U unpack_hi64(U a, U b) {
    return (U)_mm256_unpackhi_epi64((__m256i)a, (__m256i)b);
}

#include "render3d/triangle_lanes.inc"

} // namespace

void plan_textured_avx2(const uint32_t* corners, const Face* faces, int32_t count, int32_t near,
                        LanePlans* out) {
    plan_lanes(corners, faces, count, near, out);
}

} // namespace qor

#endif
