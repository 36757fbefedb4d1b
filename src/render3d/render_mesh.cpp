// The mesh pipeline: rotation, vertex pass (camera space, projection, dots,
// turned normals), face pass (back-face test, light level, environment
// coordinates, one filler call per face) and sprite pass.
//
// Formulas run in double from float inputs; every value stored as a float is
// rounded to float there, as the work arrays hold it.
#include "render3d/render3d.h"

#include "core/artwork.h"
#include "core/numeric.h"
#include "imaging/imaging.h"
#include "imaging/rows.h"
#include "render3d/vecmath.h"
#include "render3d/vertex_loops.h"

#include <algorithm>
#include <cmath>

namespace qor {

float work_x[MESH_MAX_VERTICES];
float work_y[MESH_MAX_VERTICES];
float work_z[MESH_MAX_VERTICES];
int32_t proj_x[MESH_MAX_VERTICES];
int32_t proj_y[MESH_MAX_VERTICES];
Point3 rotated_normals[MESH_MAX_VERTICES];

int32_t near_depth = 0x01F40000; // 500.0
Point3 light_dir = {0.0f, 0.0f, 1.0f};
bool render_mesh_reference = false;

namespace {

// Per vertex, for the face pass: whole camera-space depth, and (FILL_ENV)
// the environment map column and row of the turned normal.
int32_t whole_z[MESH_MAX_VERTICES];
int32_t env_u[MESH_MAX_VERTICES];
int32_t env_v[MESH_MAX_VERTICES];
// FILL_ENV: each vertex as the environment-mapped faces hand it to the
// filler (projection, whole depth, map column and row, as 16.16 words).
TexturedCorner env_corners[MESH_MAX_VERTICES];
// Scratch of the vertex loops (FILL_ENV): the normals unpacked, then turned.
float normal_x[MESH_MAX_VERTICES];
float normal_y[MESH_MAX_VERTICES];
float normal_z[MESH_MAX_VERTICES];

constexpr uint32_t DOT_COLOUR = 0xFFFFFF;
constexpr int32_t SPRITE_SIZE = GLOW_SPRITE.w;    // a square
constexpr int32_t SPRITE_SHEET_X = GLOW_SPRITE.x; // top-left corner of the square in the sheet
constexpr int32_t SPRITE_SHEET_Y = GLOW_SPRITE.y;

// The fixed texture triangle of fill modes 4, 5 and 7: A bottom left, B top
// left, C top right.
constexpr int32_t TEX_UA = 0, TEX_VA = 255, TEX_UB = 0, TEX_VB = 0, TEX_UC = 255, TEX_VC = 0;

// Rows: camera x, y, z; columns: times object x, y, z.
struct Rotation {
    float m[3][3];
};

// Step 1: the nine coefficients of the turns about x, then z, then y.
Rotation rotation(float angle_x, float angle_y, float angle_z) {
    // Sines and cosines in double, then rounded: the float functions differ
    // from that in the last bit for some angles, and that moves pixels.
    const float c1 = float(std::cos(double(angle_x))), s1 = float(std::sin(double(angle_x)));
    const float c2 = float(std::cos(double(angle_y))), s2 = float(std::sin(double(angle_y)));
    const float c3 = float(std::cos(double(angle_z))), s3 = float(std::sin(double(angle_z)));
    const double C1 = c1, S1 = s1, C2 = c2, S2 = s2, C3 = c3, S3 = s3;
    return {{{float(C2 * C3), float(C1 * C2 * S3 - S1 * S2), float(S1 * C2 * S3 + C1 * S2)},
             {float(-S3), float(C1 * C3), float(S1 * C3)},
             {float(-S2 * C3), float(-C1 * S2 * S3 - S1 * C2), float(C1 * C2 - S1 * S2 * S3)}}};
}

// Row r of the rotation times p, plus offset, rounded to float.
float turn(const Rotation& rot, int r, Point3 p, float offset) {
    return float(double(p.x) * rot.m[r][0] + double(p.y) * rot.m[r][1] + double(p.z) * rot.m[r][2] +
                 offset);
}

// truncate(q * 200 / z + centre). A quotient beyond the int32 range (z = 0,
// or a point very near the eye plane) becomes INT32_MAX or INT32_MIN by its
// sign, and 0 / 0 becomes 0: the fillers and the point marks take any int32,
// so these stay far off the screen without undefined conversions.
int32_t project(float q, float z, double centre) {
    return trunc_to_int32(double(q) * FOCAL_LENGTH / double(z) + centre);
}

int32_t env_coordinate(float n) {
    return trunc_to_int32(double(n) * ENV_SCALE + ENV_CENTRE);
}

// Step 2, reference form: one vertex at a time, every value of it in turn.
void vertex_pass_per_vertex(Mesh mesh, const Rotation& rot, uint32_t* target, PointMode point_mode,
                            FillMode fill_mode, float pos_x, float pos_y, float pos_z) {
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        const Point3 p = mesh.vertices[i];
        work_x[i] = turn(rot, 0, p, pos_x);
        work_y[i] = turn(rot, 1, p, pos_y);
        work_z[i] = turn(rot, 2, p, pos_z);
        proj_x[i] = project(work_x[i], work_z[i], CENTRE_COLUMN);
        proj_y[i] = project(work_y[i], work_z[i], CENTRE_ROW);
        if (fill_mode != FillMode::None) whole_z[i] = trunc_to_int32(work_z[i]);
        // Dots off the screen are dropped rather than wrapped into another row.
        if (point_mode == PointMode::Dots && proj_x[i] >= 0 && proj_x[i] < screen_width &&
            proj_y[i] >= 0 && proj_y[i] < screen_height)
            put_pixel(proj_x[i], proj_y[i], DOT_COLOUR, target);
        if (fill_mode == FillMode::Env) {
            const Point3 n = mesh.normals[i];
            rotated_normals[i] = {turn(rot, 0, n, 0.0f), turn(rot, 1, n, 0.0f),
                                  turn(rot, 2, n, 0.0f)};
            env_u[i] = env_coordinate(rotated_normals[i].x);
            env_v[i] = env_coordinate(rotated_normals[i].y);
        }
    }
}

namespace baseline {
#include "render3d/vertex_loops.inc"
} // namespace baseline

// Step 2: camera space, projection, dots, whole depths for the faces and
// (FILL_ENV) turned normals with their environment map coordinates, through
// the loops of vertex_loops.h on the widest vectors simd_level allows.
void vertex_pass(Mesh mesh, const Rotation& rot, uint32_t* target, PointMode point_mode,
                 FillMode fill_mode, float pos_x, float pos_y, float pos_z) {
    VertexJob job = {mesh.vertex_count,
                     mesh.vertices,
                     mesh.normals,
                     {},
                     {pos_x, pos_y, pos_z},
                     INT32_RANGE,
                     fill_mode != FillMode::None,
                     fill_mode == FillMode::Env,
                     work_x,
                     work_y,
                     work_z,
                     proj_x,
                     proj_y,
                     whole_z,
                     rotated_normals,
                     normal_x,
                     normal_y,
                     normal_z,
                     env_u,
                     env_v};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) job.m[r][c] = rot.m[r][c];
#if QOR_SIMD && defined(__x86_64__)
    static const int32_t supported = simd_supported();
    const int32_t level = std::min(simd_level, supported);
    if (level >= SIMD_AVX512)
        vertex_loops_avx512(job);
    else if (level >= SIMD_AVX2)
        vertex_loops_avx2(job);
    else
        baseline::vertex_loops(job);
#else
    baseline::vertex_loops(job);
#endif
    // Dots off the screen are dropped rather than wrapped into another row.
    if (point_mode == PointMode::Dots)
        for (int32_t i = 0; i < mesh.vertex_count; ++i)
            if (proj_x[i] >= 0 && proj_x[i] < screen_width && proj_y[i] >= 0 &&
                proj_y[i] < screen_height)
                put_pixel(proj_x[i], proj_y[i], DOT_COLOUR, target);
}

// Twice the signed screen area, exact: > 0 when the corners run clockwise on
// the screen (a back face). Projections span the whole int32 range, so the
// products need more than 64 bits.
bool faces_away(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc) {
    using Wide = __int128;
    const Wide cz =
        Wide(int64_t(xa) - xb) * (int64_t(ya) - yc) - Wide(int64_t(ya) - yb) * (int64_t(xa) - xc);
    return cz > 0;
}

// The same test in 64 bits, exact when every projection lies in -2^30 ..
// 2^30 - 1: differences below 2^31, so each product below 2^62.
bool faces_away_narrow(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc) {
    return (int64_t(xa) - xb) * (int64_t(ya) - yc) > (int64_t(ya) - yb) * (int64_t(xa) - xc);
}

// True when every projection of the mesh lies in -2^30 .. 2^30 - 1.
bool projections_narrow(int32_t vertex_count) {
    uint32_t high = 0;
    for (int32_t i = 0; i < vertex_count; ++i)
        high |= (uint32_t(proj_x[i]) + 0x40000000u) | (uint32_t(proj_y[i]) + 0x40000000u);
    return high < 0x80000000u;
}

// True when some projection lies above row 0 or below row 199.
bool rows_beyond_screen(int32_t vertex_count) {
    bool beyond = false;
    for (int32_t i = 0; i < vertex_count; ++i) beyond |= uint32_t(proj_y[i]) > 199u;
    return beyond;
}

// Whether the rows of a triangle with corners on rows ya, yb, yc, clamped to
// 0..199, hold any to draw (the fillers' row range).
bool has_rows(int32_t ya, int32_t yb, int32_t yc) {
    return std::max(std::min({ya, yb, yc}), 0) < std::min(std::max({ya, yb, yc}), 199);
}

Point3 camera_point(int32_t i) {
    return {work_x[i], work_y[i], work_z[i]};
}

// Grey pixel word of the face's light level 0..100. A face of zero area in
// camera space has a zero normal (vec_normalize keeps it zero), so level 0.
uint32_t light_colour(int32_t a, int32_t b, int32_t c) {
    const Point3 pa = camera_point(a);
    const Point3 n = vec_cross_unit(vec_sub(pa, camera_point(b)), vec_sub(pa, camera_point(c)));
    const int32_t level = std::max(trunc_to_int32(vec_dot(light_dir, n) * -100.0), 0);
    return uint32_t(level) * 0x010101u;
}

// Each vertex's values for the environment-mapped faces, converted once.
void env_corner_pass(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        env_corners[i] = textured_corner(proj_x[i], proj_y[i], whole_z[i], env_u[i], env_v[i]);
}

// Step 3, FILL_ENV: the visible faces gathered a run at a time and handed to
// fill_textured_z_faces together, which sets them up many at once.
void env_face_pass(Mesh mesh, uint32_t* target, int32_t* depth, const uint32_t* source) {
    constexpr int32_t RUN = 256;
    Face visible[RUN];
    const bool narrow = projections_narrow(mesh.vertex_count);
    // A mesh reaching above or below the screen (the logo flying in, the
    // stars' spiral) leaves out the faces with no row to draw as well, each
    // a whole lane set-up otherwise; on a mesh inside the rows the test
    // costs more than the few faces whose corners share a row save.
    const bool beyond = rows_beyond_screen(mesh.vertex_count);
    for (int32_t begin = 0; begin < mesh.face_count; begin += RUN) {
        const int32_t end = std::min(mesh.face_count, begin + RUN);
        int32_t n = 0;
        for (int32_t i = begin; i < end; ++i) {
            const Face f = mesh.faces[i];
            visible[n] = f;
            const int32_t xa = proj_x[f.a], ya = proj_y[f.a];
            const int32_t xb = proj_x[f.b], yb = proj_y[f.b];
            const int32_t xc = proj_x[f.c], yc = proj_y[f.c];
            const bool facing = !(narrow ? faces_away_narrow(xa, ya, xb, yb, xc, yc)
                                         : faces_away(xa, ya, xb, yb, xc, yc));
            n += beyond ? facing && has_rows(ya, yb, yc) : facing;
        }
        if (n > 0) fill_textured_z_faces(target, depth, env_corners, visible, n, source);
    }
}

// Step 3: every visible face to the filler of fill_mode, in file order.
void face_pass(Mesh mesh, uint32_t* target, int32_t* depth, const uint32_t* source,
               FillMode fill_mode) {
    if (fill_mode == FillMode::Env && !render_mesh_reference) {
        env_face_pass(mesh, target, depth, source);
        return;
    }
    const bool narrow = !render_mesh_reference && projections_narrow(mesh.vertex_count);
    for (int32_t i = 0; i < mesh.face_count; ++i) {
        const Face f = mesh.faces[i];
        const int32_t xa = proj_x[f.a], ya = proj_y[f.a];
        const int32_t xb = proj_x[f.b], yb = proj_y[f.b];
        const int32_t xc = proj_x[f.c], yc = proj_y[f.c];
        if (fill_mode != FillMode::Blend && (narrow ? faces_away_narrow(xa, ya, xb, yb, xc, yc)
                                                    : faces_away(xa, ya, xb, yb, xc, yc)))
            continue;
        const int32_t za = whole_z[f.a], zb = whole_z[f.b], zc = whole_z[f.c];
        const uint32_t face_colour = uint32_t(i) * 128u;
        switch (fill_mode) {
        case FillMode::Flat:
            fill_flat(target, xa, ya, xb, yb, xc, yc, face_colour);
            break;
        case FillMode::FlatZ:
            fill_flat_z(target, depth, xa, ya, za, xb, yb, zb, xc, yc, zc, face_colour);
            break;
        case FillMode::Blend:
            fill_blend(target, xa, ya, xb, yb, xc, yc, face_colour);
            break;
        case FillMode::Textured:
            fill_textured_z(target, depth, xa, ya, za, TEX_UA, TEX_VA, xb, yb, zb, TEX_UB, TEX_VB,
                            xc, yc, zc, TEX_UC, TEX_VC, source);
            break;
        case FillMode::TexturedKeyed:
            fill_textured_keyed_z(target, depth, xa, ya, za, TEX_UA, TEX_VA, xb, yb, zb, TEX_UB,
                                  TEX_VB, xc, yc, zc, TEX_UC, TEX_VC, source);
            break;
        case FillMode::Lit:
            fill_flat_z(target, depth, xa, ya, za, xb, yb, zb, xc, yc, zc,
                        light_colour(f.a, f.b, f.c));
            break;
        case FillMode::TexturedLit:
            fill_textured_lit_z(target, depth, xa, ya, za, TEX_UA, TEX_VA, xb, yb, zb, TEX_UB,
                                TEX_VB, xc, yc, zc, TEX_UC, TEX_VC, source,
                                light_colour(f.a, f.b, f.c));
            break;
        case FillMode::Env:
            fill_textured_z(target, depth, env_corners[f.a], env_corners[f.b], env_corners[f.c],
                            source);
            break;
        default: // FillMode::None never gets here; other values draw nothing
            return;
        }
    }
}

// The part of the sprite square centred on (x, y) that lies on the screen:
// a cloud drifting off an edge fades out instead of wrapping rows. Screen
// rectangle and the sheet's corner of it; w or h <= 0 when nothing is left.
struct SpriteClip {
    int32_t left, top, w, h, sheet_x, sheet_y;
};

SpriteClip clip_sprite(int32_t x, int32_t y) {
    const int64_t x0 = int64_t(x) - SPRITE_SIZE / 2, y0 = int64_t(y) - SPRITE_SIZE / 2;
    const int64_t left = std::max<int64_t>(x0, 0),
                  right = std::min<int64_t>(x0 + SPRITE_SIZE, screen_width);
    const int64_t top = std::max<int64_t>(y0, 0),
                  bottom = std::min<int64_t>(y0 + SPRITE_SIZE, screen_height);
    if (left >= right || top >= bottom) return {0, 0, 0, 0, 0, 0};
    return {int32_t(left),
            int32_t(top),
            int32_t(right - left),
            int32_t(bottom - top),
            int32_t(SPRITE_SHEET_X + (left - x0)),
            int32_t(SPRITE_SHEET_Y + (top - y0))};
}

// Step 4: one additive mark per vertex, in vertex order. With the sheet in
// another buffer each mark goes straight to the rectangle kernel, as
// blit_add sends a rectangle inside both buffers; the reference form and a
// sheet that is the target itself go through blit_add.
void sprite_pass(int32_t vertex_count, uint32_t* target, const uint32_t* sheet) {
    const bool direct = !render_mesh_reference && target != sheet;
    const RowOps& ops = rows();
    for (int32_t i = 0; i < vertex_count; ++i) {
        const SpriteClip c = clip_sprite(proj_x[i], proj_y[i]);
        if (c.w <= 0 || c.h <= 0) continue;
        if (direct)
            ops.add_rect(target + c.top * screen_width + c.left,
                         sheet + c.sheet_y * screen_width + c.sheet_x, c.w, c.h);
        else
            blit_add(target, c.left, c.top, c.w, c.h, sheet, c.sheet_x, c.sheet_y);
    }
}

} // namespace

void render_mesh(Mesh mesh, uint32_t* target, int32_t* depth, const uint32_t* source,
                 int32_t point_mode, int32_t fill_mode, float pos_x, float pos_y, float pos_z,
                 float angle_x, float angle_y, float angle_z) {
    // The work arrays hold MESH_MAX_VERTICES; the loader refuses larger meshes,
    // and one built by hand is not drawn at all.
    if (mesh.vertex_count > MESH_MAX_VERTICES) return;
    const Rotation rot = rotation(angle_x, angle_y, angle_z);
    // Any 32-bit number converts; one outside the modes matches none.
    const PointMode points = PointMode(point_mode);
    const FillMode fill = FillMode(fill_mode);
    if (render_mesh_reference)
        vertex_pass_per_vertex(mesh, rot, target, points, fill, pos_x, pos_y, pos_z);
    else
        vertex_pass(mesh, rot, target, points, fill, pos_x, pos_y, pos_z);
    if (fill == FillMode::Env) env_corner_pass(mesh.vertex_count);
    if (fill != FillMode::None) face_pass(mesh, target, depth, source, fill);
    if (points == PointMode::Sprites) sprite_pass(mesh.vertex_count, target, source);
}

} // namespace qor
