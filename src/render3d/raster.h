// The interface between the mesh pipeline (render_mesh.cpp) and scan
// conversion (raster.cpp): fill and point modes, the two globals the stages
// share, and the six triangle fillers.
//
// Every filler takes its triangle as vertices a, b, c in face order. Screen
// columns x and rows y are whole pixels (row 0 at the top); depths z are whole
// camera-space units (larger is farther); texture columns u and rows v are
// whole texels. Inside the fillers depth and texture coordinates run as
// signed 16.16 fixed point (the whole value shifted left by 16) in 32-bit
// arithmetic that wraps modulo 2^32, and the depth buffer holds those 16.16
// depths. Colours are pixel words 0x00RRGGBB.
//
// Rows are limited to 0..199. Each row's span runs from the smaller of the two
// edge columns up to the larger one minus one. fill_textured_z clips spans to
// columns 0..318 (it never draws column 319); the other fillers clip them to
// columns 0..319, which changes nothing for spans within columns 0..320.
//
// The fillers share static edge tables: not re-entrant.
#pragma once

#include "core/types.h"

#include <cstdint>

namespace qor {

// render_mesh point modes: marks drawn at each projected vertex.
enum class PointMode : int32_t {
    None = 0,
    Dots = 1,    // one white pixel, before the faces
    Sprites = 2, // additive 16 x 16 square, after the faces
};

// render_mesh fill modes: which filler draws each visible face.
enum class FillMode : int32_t {
    None = 0,          // no face pass
    Flat = 1,          // fill_flat, face index x 128
    FlatZ = 2,         // fill_flat_z, face index x 128
    Blend = 3,         // fill_blend, back faces too
    Textured = 4,      // fill_textured_z, fixed texture triangle
    TexturedKeyed = 5, // fill_textured_keyed_z, fixed texture triangle
    Lit = 6,           // fill_flat_z, grey light level
    TexturedLit = 7,   // fill_textured_lit_z, texture plus light level
    Env = 8,           // fill_textured_z, coordinates from vertex normals
};

// render_mesh takes both modes as their 32-bit numbers, the values above (a
// number outside them draws nothing), under these names.
constexpr int32_t POINTS_NONE = int32_t(PointMode::None);
constexpr int32_t POINTS_DOTS = int32_t(PointMode::Dots);
constexpr int32_t POINTS_SPRITES = int32_t(PointMode::Sprites);
constexpr int32_t FILL_NONE = int32_t(FillMode::None);
constexpr int32_t FILL_FLAT = int32_t(FillMode::Flat);
constexpr int32_t FILL_FLAT_Z = int32_t(FillMode::FlatZ);
constexpr int32_t FILL_BLEND = int32_t(FillMode::Blend);
constexpr int32_t FILL_TEXTURED = int32_t(FillMode::Textured);
constexpr int32_t FILL_TEXTURED_KEYED = int32_t(FillMode::TexturedKeyed);
constexpr int32_t FILL_LIT = int32_t(FillMode::Lit);
constexpr int32_t FILL_TEXTURED_LIT = int32_t(FillMode::TexturedLit);
constexpr int32_t FILL_ENV = int32_t(FillMode::Env);

// Near plane of fill_textured_z, 16.16 (start-up sets 0x01F40000, 500.0).
extern int32_t near_depth;
// Direction in which the light travels, unit vector in camera space.
extern Point3 light_dir;
// False (the default): each row takes its span ends straight from the edges.
// True: the edges are walked into per-row tables first, the reference form
// the tests hold the other to. Both draw the same words.
extern bool scan_by_tables;

// Writes colour (all 32 bits) over every pixel of the triangle.
void fill_flat(uint32_t* target, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
               int32_t yc, uint32_t colour);
// Per channel of colour c over target d: 0 if c is 0, else c if d is 0, else
// (c + d) / 2 truncated. The top byte becomes 0.
void fill_blend(uint32_t* target, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                int32_t yc, uint32_t colour);
// Where z is not greater than the stored depth (signed): depth = z, pixel = colour.
void fill_flat_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za, int32_t xb,
                 int32_t yb, int32_t zb, int32_t xc, int32_t yc, int32_t zc, uint32_t colour);
// texture: 256 x 256 texels, (u, v) at v * 256 + u. The texel of 16.16 u, v is
// ((v & 0x00FF0000) << 8 | u) >> 16 (unsigned): rows wrap every 256, a u
// outside 0..255 spills its high bits into the row.
//
// Draws nothing when all three depths (16.16) are below near_depth (signed).
// Per pixel: skipped when z is greater than the stored depth (signed) or below
// near_depth (unsigned: negative depths pass); otherwise depth = z and
// pixel = texel, written whole.
void fill_textured_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za,
                     int32_t ua, int32_t va, int32_t xb, int32_t yb, int32_t zb, int32_t ub,
                     int32_t vb, int32_t xc, int32_t yc, int32_t zc, int32_t uc, int32_t vc,
                     const uint32_t* texture);
// A corner of fill_textured_z as it carries it: row y, then column x, depth z,
// texture column u and row v as 16.16 words (the whole value shifted left by
// 16, wrapping).
struct TexturedCorner {
    int32_t y;
    uint32_t x, z, u, v;
};
// The corner of whole column, row, depth and texture column and row.
inline TexturedCorner textured_corner(int32_t x, int32_t y, int32_t z, int32_t u, int32_t v) {
    return {y, uint32_t(x) << 16, uint32_t(z) << 16, uint32_t(u) << 16, uint32_t(v) << 16};
}
// fill_textured_z of corners already in that form: render_mesh converts each
// vertex once instead of each face's three corners.
void fill_textured_z(uint32_t* target, int32_t* depth, const TexturedCorner& a,
                     const TexturedCorner& b, const TexturedCorner& c, const uint32_t* texture);
// fill_textured_z of corners[f.a], corners[f.b], corners[f.c] for each of
// the count faces f in turn: the same words. On processors with AVX-512 the
// triangles are set up 16 at a time in vector lanes and then drawn one after
// another; simd_level below SIMD_AVX512, or scan_by_tables, sets up each on
// its own. The faces' indices must lie
// within corners.
void fill_textured_z_faces(uint32_t* target, int32_t* depth, const TexturedCorner* corners,
                           const Face* faces, int32_t count, const uint32_t* texture);
// No near tests. Where z passes the depth test: depth = z; pixel = texel
// unless the texel is 0 (a see-through texel still writes its depth).
void fill_textured_keyed_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za,
                           int32_t ua, int32_t va, int32_t xb, int32_t yb, int32_t zb, int32_t ub,
                           int32_t vb, int32_t xc, int32_t yc, int32_t zc, int32_t uc, int32_t vc,
                           const uint32_t* texture);
// No near tests. Where z passes the depth test: depth = z; pixel = texel plus
// light per channel, saturating at 255, top byte 0.
void fill_textured_lit_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za,
                         int32_t ua, int32_t va, int32_t xb, int32_t yb, int32_t zb, int32_t ub,
                         int32_t vb, int32_t xc, int32_t yc, int32_t zc, int32_t uc, int32_t vc,
                         const uint32_t* texture, uint32_t light);

} // namespace qor
