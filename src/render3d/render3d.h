// The 3D renderer: render_mesh draws one mesh into a ScreenBuffer, using the
// fillers and modes of raster.h.
//
// Camera space as in vecmath.h; a camera-space point (X, Y, Z) lands at
// column truncate(X * 200 / Z + 160), row truncate(Y * 200 / Z + 100).
#pragma once

#include "core/types.h"
#include "render3d/raster.h"

#include <cstdint>

namespace qor {

// Per-vertex scratch of the last render_mesh call; nothing else reads them.
extern float work_x[MESH_MAX_VERTICES]; // camera-space position
extern float work_y[MESH_MAX_VERTICES];
extern float work_z[MESH_MAX_VERTICES];
extern int32_t proj_x[MESH_MAX_VERTICES];         // screen column
extern int32_t proj_y[MESH_MAX_VERTICES];         // screen row
extern Point3 rotated_normals[MESH_MAX_VERTICES]; // camera space, FILL_ENV only

// True: render_mesh runs its plain forms (one vertex at a time, the 128-bit
// back-face test, each sprite through blit_add), the reference that the fast
// forms are tested against: both leave the same values, bit for bit.
extern bool render_mesh_reference;

// Turns the mesh by angle_x, angle_y, angle_z (radians), moves it by
// (pos_x, pos_y, pos_z) into camera space, projects every vertex, marks the
// vertices as point_mode says and fills each face facing the viewer (every
// face in FILL_BLEND), in file order, as fill_mode says.
//
// target: ScreenBuffer. depth: 16.16 depth buffer, read and written by fill
// modes 2 and 4-8; the caller clears it. source: TextureMap of fill modes 4,
// 5, 7 and 8, or the 320-wide sprite sheet of POINTS_SPRITES (the 16 x 16
// square at column 80, row 0). Dots and sprites are clipped to the screen.
// A mesh of more than MESH_MAX_VERTICES vertices is not drawn.
void render_mesh(Mesh mesh, uint32_t* target, int32_t* depth, const uint32_t* source,
                 int32_t point_mode, int32_t fill_mode, float pos_x, float pos_y, float pos_z,
                 float angle_x, float angle_y, float angle_z);

} // namespace qor
