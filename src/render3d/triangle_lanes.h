// The set-up of fill_textured_z for many triangles at once, one triangle in
// each vector lane: 16 on AVX-512 (triangle_lanes_avx512.cpp). Each lane
// gives the plan of rows that the per-triangle set-up in raster.cpp gives for
// its triangle, word for word; raster.cpp then draws the plans one triangle
// after another, in order. Only that file is compiled for AVX-512, and
// raster.cpp calls it only on a processor that has it.
//
// An AVX2 form of 8 lanes measured slower than the per-triangle set-up on
// the duet's triangles (876 against 815 us for 18 000 of them, one core of
// an AMD EPYC with AVX-512; gathers and the split double vectors cost more
// than the branches they save), so AVX2 processors set up one at a time.
//
// This header holds records and declarations only (no inline code), so that
// nothing compiled for a wider instruction set can stand in for the
// baseline's own copy.
#pragma once

#include "core/types.h"

#include <cstdint>

namespace qor {

constexpr int32_t MAX_LANES = 16;

// The plans of up to MAX_LANES triangles, as RowPlan<4> in raster.cpp holds
// one: rows first..last (nothing to draw unless first < last), the row
// `change` (200 when the side keeps its edge) where side `changing` (0 or 1)
// takes `next` and `next_slope`. Fields of four words hold column, depth,
// texture column and row as 16.16 words (step: 0, then the three per-column
// steps), and keep triangle k at slot (k % 4) * 4 + k / 4, the
// order a transpose of 4 x 4 words within each 128-bit lane leaves them in.
struct LanePlans {
    alignas(64) int32_t first[MAX_LANES];
    alignas(64) int32_t last[MAX_LANES];
    alignas(64) int32_t change[MAX_LANES];
    alignas(64) int32_t changing[MAX_LANES];
    alignas(64) uint32_t start[2][MAX_LANES][4]; // each side's values at row first
    alignas(64) uint32_t slope[2][MAX_LANES][4]; // and their steps down a row
    alignas(64) uint32_t next[MAX_LANES][4];
    alignas(64) uint32_t next_slope[MAX_LANES][4];
    alignas(64) uint32_t step[MAX_LANES][4];
};

// Plans for faces[0] .. faces[count - 1] (1 <= count <= 16). corners: the
// TexturedCorner records the faces index, five words each (row, then 16.16
// column, depth, texture column and row). near: near_depth; a triangle whose
// three depths are all below it (signed) gets nothing to draw.
#if QOR_SIMD && defined(__x86_64__)
void plan_textured_avx512(const uint32_t* corners, const Face* faces, int32_t count, int32_t near,
                          LanePlans* out); // 16 lanes
#endif

} // namespace qor
