// The lane set-up of triangle_lanes.h on AVX-512 (F, BW, DQ and VL): 16
// triangles at a time, written with the compiler's vector types (I signed
// and U unsigned 32-bit lanes, D one double per lane) and a few intrinsics.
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

// Every step is the per-triangle set-up of raster.cpp (scan_by_rows) done in
// every lane at once: choices become selects between lanes' values, and the
// divisions become products with reciprocals (quotient below).

constexpr int32_t LAST_ROW = 199;

inline U select(I mask, U a, U b) {
    return (a & (U)mask) | (b & ~(U)mask);
}
inline I select(I mask, I a, I b) {
    return (I)select(mask, (U)a, (U)b);
}
inline I min(I a, I b) {
    return select(a < b, a, b);
}
inline I max(I a, I b) {
    return select(a > b, a, b);
}
inline I splat(int32_t v) {
    return I{} + v;
}

// The numerators' divisor d as r = (1 + 2^-40) / d in double. For every
// int32 n and every d other than 0 and -1, trunc(n * r) is n / d truncated
// toward zero: the rounding of r and of the product moves n * r by at most
// 3 * 2^-53 times |n / d|, which the factor 1 + 2^-40 outweighs, so a whole
// quotient never lands below itself; and the product stays below the
// next whole number, since a quotient that is not whole lies at least 1 / |d|
// from it while |n / d| * 2^-40 * (1 + 2^-12) < 2^-8 / |d|. So |n * r| stays
// within the int32 range too. Lanes where d is -1 negate (INT32_MIN wraps, as
// the integer form does); lanes where d is 0 take d as 1 and give a value
// nobody reads.
struct Divisor {
    D r;
    I minus_one;
};

inline Divisor divisor(I d) {
    const I minus_one = d == -1;
    const I safe = select((d == 0) | minus_one, splat(1), d);
    return {(1.0 + 0x1p-40) / __builtin_convertvector(safe, D), minus_one};
}

inline U quotient(U n, const Divisor& d) {
    const I q = __builtin_convertvector(__builtin_convertvector((I)n, D) * d.r, I);
    return select(d.minus_one, U{} - n, (U)q);
}

// Which of the three edges (c-a, b-c, a-b) a lane takes: the first where
// is0, the second where is1, else the third.
struct Choice {
    I is0, is1;
};

inline U pick(const Choice& c, const U v[3]) {
    return select(c.is0, v[0], select(c.is1, v[1], v[2]));
}
inline I pick(const Choice& c, const I v[3]) {
    return select(c.is0, v[0], select(c.is1, v[1], v[2]));
}

// Column of 16.16 x, truncated toward zero as int32 division by 65536 does.
inline I whole(U x) {
    const I s = (I)x;
    return (s + ((s >> 31) & 0xFFFF)) >> 16;
}

// Triangle k's 4-word fields at slot (k % 4) * (LANES / 4) + k / 4.
inline void store_transposed(const U k[4], uint32_t (*out)[4]) {
    const U t0 = unpack_lo32(k[0], k[1]), t1 = unpack_hi32(k[0], k[1]);
    const U t2 = unpack_lo32(k[2], k[3]), t3 = unpack_hi32(k[2], k[3]);
    const U rows[4] = {unpack_lo64(t0, t2), unpack_hi64(t0, t2), unpack_lo64(t1, t3),
                       unpack_hi64(t1, t3)};
    for (int r = 0; r < 4; ++r) __builtin_memcpy(out[r * (LANES / 4)], &rows[r], sizeof(U));
}

inline void store(int32_t* out, I v) {
    __builtin_memcpy(out, &v, sizeof v);
}

// The plan's fields of four words, one vector per word, before the transpose.
enum Field { START0, START1, SLOPE0, SLOPE1, NEXT, NEXT_SLOPE, STEP, FIELDS };

void plan_lanes(const uint32_t* corners, const Face* faces, int32_t count, int32_t near,
                LanePlans* out) {
    // Lanes past count repeat the last face; their plans are never read.
    I lane;
    for (int32_t k = 0; k < LANES; ++k) lane[k] = k;
    const I face = min(lane, splat(count - 1)) * 3;
    const uint32_t* face_words = reinterpret_cast<const uint32_t*>(faces);
    I at[3], y[3];
    for (int v = 0; v < 3; ++v) {
        at[v] = gather(face_words, face + v) * 5;
        y[v] = gather(corners, at[v]);
    }

    // Row range; the whole-triangle near test comes with the depths below.
    const I first = max(min(min(y[0], y[1]), y[2]), splat(0));
    const I last = min(max(max(y[0], y[1]), y[2]), splat(LAST_ROW));

    // The edges c-a, b-c, a-b (Edge in raster.cpp), from p to q: side 0 when
    // they run down the screen, side 1 when they run up, neither when flat.
    constexpr int P[3] = {2, 1, 0}, Q[3] = {0, 2, 1};
    I down[3], in[2][3], top[3], bottom[3];
    Divisor rows[3];
    for (int e = 0; e < 3; ++e) {
        const I p = y[P[e]], q = y[Q[e]];
        down[e] = p < q;
        in[0][e] = down[e];
        in[1][e] = ~down[e] & ~(p == q);
        top[e] = min(p, q);
        bottom[e] = min(max(p, q), splat(LAST_ROW));
        rows[e] = divisor((I)((U)q - (U)p));
    }

    // Each side's edges in the order they would be walked last first (Sides
    // in raster.cpp): its first one, and its second where it has two. At a
    // row the side takes its first edge unless it has two and the first does
    // not cover that row.
    Choice first_edge[2], second_edge[2];
    I two[2], first_top[2], first_bottom[2];
    for (int s = 0; s < 2; ++s) {
        first_edge[s] = {in[s][0], ~in[s][0] & in[s][1]};
        second_edge[s] = {I{}, in[s][0] & in[s][1]};
        two[s] = (in[s][0] & in[s][1]) | (in[s][0] & in[s][2]) | (in[s][1] & in[s][2]);
        first_top[s] = pick(first_edge[s], top);
        first_bottom[s] = pick(first_edge[s], bottom);
    }
    const auto side_at = [&](int s, I row, I use_second_where) {
        const I second = use_second_where & ~((first_top[s] <= row) & (row <= first_bottom[s]));
        return Choice{~second & first_edge[s].is0,
                      select(second, second_edge[s].is1, first_edge[s].is1)};
    };

    // The side that changes edge (the one with two: side 0 where it has
    // them, else side 1) and the row it does so at.
    const I changing = ~two[0]; // all bits clear for side 0, set for side 1
    const Choice pair_first = {select(changing, first_edge[1].is0, first_edge[0].is0),
                               select(changing, first_edge[1].is1, first_edge[0].is1)};
    const Choice pair_second = {I{}, select(changing, second_edge[1].is1, second_edge[0].is1)};
    const I pair_two = select(changing, two[1], two[0]);
    const I pair_top = pick(pair_first, top), second_top = pick(pair_second, top);
    const I none = splat(LAST_ROW + 1);
    I change = select(pair_top <= second_top, pick(pair_first, bottom) + 1, pair_top);
    change = select(pair_two & (change > first), min(change, none), none);
    const I pair_second_there =
        pair_two & ~((pair_top <= change) & (change <= pick(pair_first, bottom)));
    const Choice next = {~pair_second_there & pair_first.is0,
                         select(pair_second_there, pair_second.is1, pair_first.is1)};

    const I mid = (I)(((U)first + (U)last) >> 1);
    const Choice at_first[2] = {side_at(0, first, two[0]), side_at(1, first, two[1])};
    const Choice at_mid[2] = {side_at(0, mid, two[0]), side_at(1, mid, two[1])};
    const U below_first[2] = {(U)first - (U)pick(at_first[0], top),
                              (U)first - (U)pick(at_first[1], top)};
    const U below_mid[2] = {(U)mid - (U)pick(at_mid[0], top), (U)mid - (U)pick(at_mid[1], top)};
    const U below_change = (U)change - (U)pick(next, top);

    // Word by word (column, depth, texture column, row): the edges' values
    // and slopes, then each field of the plan. The column comes first: its
    // middle-row width divides the steps of the others.
    U field[FIELDS][4];
    field[STEP][0] = U{};
    Divisor columns = {};
    I width = I{}, all_near = I{};
    for (int j = 0; j < 4; ++j) {
        U k[3];
        for (int v = 0; v < 3; ++v) k[v] = (U)gather(corners, at[v] + 1 + j);
        if (j == 1) {
            const I n = splat(near);
            all_near = ((I)k[0] < n) & ((I)k[1] < n) & ((I)k[2] < n);
        }
        U start[3], slope[3];
        for (int e = 0; e < 3; ++e) {
            start[e] = select(down[e], k[P[e]], k[Q[e]]);
            slope[e] = quotient(k[Q[e]] - k[P[e]], rows[e]);
        }
        for (int s = 0; s < 2; ++s) {
            field[SLOPE0 + s][j] = pick(at_first[s], slope);
            field[START0 + s][j] = pick(at_first[s], start) + field[SLOPE0 + s][j] * below_first[s];
        }
        field[NEXT_SLOPE][j] = pick(next, slope);
        field[NEXT][j] = pick(next, start) + field[NEXT_SLOPE][j] * below_change;
        const U m0 = pick(at_mid[0], start) + pick(at_mid[0], slope) * below_mid[0];
        const U m1 = pick(at_mid[1], start) + pick(at_mid[1], slope) * below_mid[1];
        if (j == 0) {
            width = whole(m1) - whole(m0);
            columns = divisor(width);
        } else {
            field[STEP][j] = select(width == 0, U{}, quotient(m1 - m0, columns));
        }
    }

    store_transposed(field[START0], out->start[0]);
    store_transposed(field[START1], out->start[1]);
    store_transposed(field[SLOPE0], out->slope[0]);
    store_transposed(field[SLOPE1], out->slope[1]);
    store_transposed(field[NEXT], out->next);
    store_transposed(field[NEXT_SLOPE], out->next_slope);
    store_transposed(field[STEP], out->step);
    store(out->first, first);
    store(out->last, select((first < last) & ~all_near, last, splat(-1)));
    store(out->change, change);
    store(out->changing, changing & 1);
}

} // namespace

void plan_textured_avx512(const uint32_t* corners, const Face* faces, int32_t count, int32_t near,
                          LanePlans* out) {
    plan_lanes(corners, faces, count, near, out);
}

} // namespace qor

#endif
