// Row kernels: the inner loops of the screen operations, one table per
// instruction set (plain words, 128-bit vectors, AVX2, AVX-512). Each entry works on n
// consecutive words; every table gives the same words as the plain one, bit
// for bit. Callers pick the table with rows() and handle clipping and
// overlapping buffers themselves (see each entry).
#pragma once

#include <cstdint>

namespace qor {

struct RowOps {
    // d[i] = value.
    void (*fill)(uint32_t* d, uint32_t value, int32_t n);
    // d[i] = s[i] where s[i] != key. d and s do not overlap, or d <= s.
    void (*keyed)(uint32_t* d, const uint32_t* s, int32_t n, uint32_t key);
    // d[i] = add_word(d[i], s[i]). d and s do not overlap, or d <= s.
    void (*add)(uint32_t* d, const uint32_t* s, int32_t n);
    // add over h rows of w words, 320 words apart in both (a rectangle that
    // lies inside both buffers; d and s do not overlap).
    void (*add_rect)(uint32_t* d, const uint32_t* s, int32_t w, int32_t h);
    // d[i] = fade_word(d[i], t[i]).
    void (*fade)(uint32_t* d, const uint32_t* t, int32_t n);
    // d[i] = average4_word(s[i], s[i + 319], s[i + 320], s[i + 321]); d may be s.
    void (*blur)(uint32_t* d, const uint32_t* s, int32_t n);
    // d[i] = blend_half_word(s[i], o[i]); d may be s. d and o do not overlap.
    void (*blend_half)(uint32_t* d, const uint32_t* s, const uint32_t* o, int32_t n);
    // d[i] = mix_word(first[i], second[i], w_second, w_first) for weights in
    // -32768..32768, where every product fits in 32 bits.
    void (*mix)(uint32_t* d, const uint32_t* first, const uint32_t* second, int32_t n,
                int32_t w_second, int32_t w_first);
};

extern const RowOps plain_rows;
#if QOR_SIMD
extern const RowOps vec128_rows;
#if defined(__x86_64__)
extern const RowOps avx2_rows;
extern const RowOps avx512_rows;
#endif
#endif

// The table of simd_level (imaging.h).
const RowOps& rows();

} // namespace qor
