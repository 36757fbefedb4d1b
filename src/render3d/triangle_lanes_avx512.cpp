// The lane set-up of triangle_lanes.h on AVX-512 (F, BW, DQ and VL): 16 triangles at a time.
// Only this file is compiled for that instruction set (its flags come from
// src/CMakeLists.txt); everything in it but the entry has internal linkage.
#include "render3d/triangle_lanes.h"

#if QOR_SIMD && defined(__x86_64__)

#include <immintrin.h>

namespace qor {
namespace {

constexpr int32_t LANES = 16;
typedef int32_t I __attribute__((vector_size(64)));
typedef uint32_t U __attribute__((vector_size(64)));
typedef double D __attribute__((vector_size(2 * 64)));
// The intrinsics below are the masked forms with every lane taken: GCC 12's
// unmasked ones start from an undefined vector that -Wuninitialized reports.
constexpr __mmask16 ALL = 0xFFFF;

inline I gather(const uint32_t* base, I index) {
    return (I)_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), ALL, (__m512i)index, base, 4);
}
inline U unpack_lo32(U a, U b) {
    return (U)_mm512_maskz_unpacklo_epi32(ALL, (__m512i)a, (__m512i)b);
}
inline U unpack_hi32(U a, U b) {
    return (U)_mm512_maskz_unpackhi_epi32(ALL, (__m512i)a, (__m512i)b);
}
inline U unpack_lo64(U a, U b) {
    return (U)_mm512_maskz_unpacklo_epi64(__mmask8(ALL), (__m512i)a, (__m512i)b);
}
inline U unpack_hi64(U a, U b) {
    return (U)_mm512_maskz_unpackhi_epi64(__mmask8(ALL), (__m512i)a, (__m512i)b);
}

#include "render3d/triangle_lanes.inc"

} // namespace

void plan_textured_avx512(const uint32_t* corners, const Face* faces, int32_t count, int32_t near,
                          LanePlans* out) {
    plan_lanes(corners, faces, count, near, out);
}

} // namespace qor

#endif
