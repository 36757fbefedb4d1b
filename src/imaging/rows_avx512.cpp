// The row kernels on 512-bit AVX-512 vectors (F, BW, DQ and VL), and the
// table of the AVX-512 level, which falls back on the AVX2 kernels where they
// are faster. Only this file is compiled for AVX-512 (its flags come from
// src/CMakeLists.txt), and rows() takes it only on a processor that has all four;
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

namespace {

// Whether b lies at the same byte of a 64-byte line as a. The kernels align
// their stores to d; an input at another offset makes every 64-byte load
// span two lines, against half of the 32-byte ones. Measured on a
// ScreenBuffer against the AVX2 form with an input half a line off: the
// keyed copy 1.33 times its time, the converge and cross-fade 1.05 to 1.1
// times (at malloc's offsets); the add stays faster. Inputs at d's offset
// (the demo's buffers, line-aligned, and blits between equal columns) take
// the 512-bit form.
inline bool same_line_offset(const void* a, const void* b) {
    return ((reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & 63) == 0;
}

// The string store (rows_avx2.cpp), which writes whole lines without reading
// them. (A function of this file, so the table below is a constant and ready
// before any constructor runs.)
void fill_widest(uint32_t* d, uint32_t value, int32_t n) {
    avx2_rows.fill(d, value, n);
}

// The keyed copy as a store of the source under the mask of its words that
// differ from the key: d is never read. The head up to d's line boundary and
// the tail are one masked vector each.
void keyed_masked(uint32_t* d, const uint32_t* s, int32_t n, uint32_t key) {
    const __m512i k = _mm512_set1_epi32(int32_t(key));
    const auto part = [&](int32_t at, int32_t count) {
        const __mmask16 m = __mmask16((1u << count) - 1);
        const __m512i v = _mm512_maskz_loadu_epi32(m, s + at);
        _mm512_mask_storeu_epi32(d + at, _mm512_mask_cmpneq_epi32_mask(m, v, k), v);
    };
    int32_t i = avx512::head_words(d, n);
    if (i > 0) part(0, i);
    for (; i + 16 <= n; i += 16) {
        const __m512i v = _mm512_loadu_si512(s + i);
        _mm512_mask_storeu_epi32(d + i, _mm512_cmpneq_epi32_mask(v, k), v);
    }
    if (i < n) part(i, n - i);
}

void keyed_widest(uint32_t* d, const uint32_t* s, int32_t n, uint32_t key) {
    (same_line_offset(d, s) ? keyed_masked : avx2_rows.keyed)(d, s, n, key);
}

// A glow sprite's rows (16 words) as two 256-bit vectors each: a sprite lies
// anywhere, so one 64-byte vector per row mostly spans two lines, which
// measured 1.2 times the AVX2 form's time; other widths go row by row.
void add_rect_widest(uint32_t* d, const uint32_t* s, int32_t w, int32_t h) {
    if (w == 16) {
        avx2_rows.add_rect(d, s, w, h);
        return;
    }
    for (int32_t row = 0; row < h; ++row) avx512::add_vec(d + row * 320, s + row * 320, w);
}

void blend_half_widest(uint32_t* d, const uint32_t* s, const uint32_t* o, int32_t n) {
    (same_line_offset(d, s) && same_line_offset(d, o) ? avx512::blend_half_vec
                                                      : avx2_rows.blend_half)(d, s, o, n);
}

void mix_widest(uint32_t* d, const uint32_t* first, const uint32_t* second, int32_t n,
                int32_t w_second, int32_t w_first) {
    (same_line_offset(d, first) && same_line_offset(d, second) ? avx512::mix_vec : avx2_rows.mix)(
        d, first, second, n, w_second, w_first);
}

// The blur with its words 319 ahead taken from two aligned vectors: with d
// and s at one line offset, s + i and s + i + 320 are aligned (320 words are
// 20 lines), and words i + 319 .. i + 334 are the last of the vector at
// i + 304 and the first 15 at i + 320, which the previous step loaded. So a
// step loads two aligned vectors and one spanning two lines (i + 321),
// instead of two of each.
void blur_widest(uint32_t* d, const uint32_t* s, int32_t n) {
    if (!same_line_offset(d, s)) {
        avx512::blur_vec(d, s, n);
        return;
    }
    const int32_t head = avx512::head_words(d, n), whole = head + (n - head) / 16 * 16;
    avx512::blur_vec(d, s, head);
    if (head < whole) {
        avx512::V before = avx512::load(s + head + 304);
        for (int32_t i = head; i < whole; i += 16) {
            const avx512::V below = avx512::load(s + i + 320);
            const avx512::V below_left = __builtin_shufflevector(
                before, below, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
            before = below;
            avx512::store(d + i, avx512::average4_lanes(avx512::load(s + i), below_left, below,
                                                        avx512::load(s + i + 321)));
        }
    }
    avx512::blur_vec(d + whole, s + whole, n - whole);
}

} // namespace

// The AVX-512 level: the fill's string store; the fade and the blur on
// 512-bit vectors (the blur's neighbours at 319 and 321 words are off d's
// line offset by a word whatever the form), and the add but for sprites; the
// others on 512-bit vectors where their inputs share d's line offset.
constexpr RowOps widest = {fill_widest,      keyed_widest, avx512::add_vec,   add_rect_widest,
                           avx512::fade_vec, blur_widest,  blend_half_widest, mix_widest};
const RowOps avx512_rows = widest;

} // namespace qor

#endif
