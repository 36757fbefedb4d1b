// The vertex pass as loops over all vertices, one loop per result, so that
// the compiler runs each on several vertices at once (vertex_loops.inc):
// compiled for the baseline instruction set in render_mesh.cpp, for AVX2
// in vertex_avx2.cpp and for AVX-512 in vertex_avx512.cpp, both giving the values of the per-vertex
// reference form in render_mesh.cpp, bit for bit.
#pragma once

#include "core/types.h"

#include <cstdint>

namespace qor {

constexpr double FOCAL_LENGTH = 200.0; // pixels
constexpr double CENTRE_COLUMN = 160.0;
constexpr double CENTRE_ROW = 100.0;

// Environment map coordinate of a normal component: -1..1 maps to 7..247.
constexpr double ENV_SCALE = 120.0;
constexpr double ENV_CENTRE = 127.0;

// The clamp of trunc_to_int32 as doubles: NaN becomes zero, a value at or
// beyond low or high becomes that bound. The loops take them from the job:
// given as constants, GCC moves the clamp's selects past the conversion into
// 32-bit lanes, which costs shuffles of the masks on every vector (the loops
// ran 15-20% slower).
struct ClampRange {
    double zero, low, high;
};
constexpr ClampRange INT32_RANGE = {0.0, -2147483648.0, 2147483647.0};

// One vertex pass: the inputs, and arrays of count entries for the results.
struct VertexJob {
    int32_t count;
    const Point3* vertices;
    const Point3* normals; // read when env
    double m[3][3];        // the rotation's float coefficients
    double offset[3];      // pos_x, pos_y, pos_z
    ClampRange range;      // INT32_RANGE
    bool depths;           // whole_z wanted (a face pass follows)
    bool env;              // turned normals and env_u, env_v wanted
    float *x, *y, *z;      // camera space
    int32_t *proj_x, *proj_y;
    int32_t* whole_z;
    Point3* turned_normals;
    float *normal_x, *normal_y; // scratch for the turned normals
    float* normal_z;
    int32_t *env_u, *env_v;
};

#if QOR_SIMD && defined(__x86_64__)
void vertex_loops_avx2(const VertexJob& job);
void vertex_loops_avx512(const VertexJob& job);
#endif

} // namespace qor
