// Shared records and constants of the engine.
//
// ScreenBuffer: 320 x 200 words, word index y * 320 + x, row 0 at the top,
//   pixel 0x00RRGGBB (little-endian bytes: blue, green, red, 0). 256000 bytes.
// TextureMap: 256 x 256 words, texel (u, v) at v * 256 + u, row 0 at the top,
//   pixel 0x00RRGGBB. 262144 bytes.
// Depth buffer: 320 x 200 signed 16.16 depths indexed like a ScreenBuffer;
//   smaller is nearer, 0x7FFFFFFF is "nothing drawn yet".
// All three are passed around as a pointer to their first 32-bit word.
#pragma once

#include <cstdint>

namespace qor {

struct Point3 {
    float x, y, z;
};

// Vertex indices of one triangle, 0-based. Outward direction is
// (P[b] - P[a]) x (P[c] - P[a]).
struct Face {
    int32_t a, b, c;
};

// A triangle mesh; the three arrays are owned by the record (see free_mesh).
struct Mesh {
    int32_t vertex_count;
    int32_t face_count;
    Point3* vertices; // vertex_count positions, file units times the load scale
    Face* faces;      // face_count triangles
    Point3* normals;  // vertex_count unit normals (compute_vertex_normals)
};

constexpr int32_t MESH_MAX_VERTICES = 2000;

constexpr int32_t screen_width = 320;
constexpr int32_t screen_height = 200;
constexpr int32_t screen_bpp = 32;
constexpr int32_t SCREEN_WORDS = screen_width * screen_height; // 64000
constexpr int32_t TEXTURE_SIZE = 256;
constexpr int32_t TEXTURE_WORDS = TEXTURE_SIZE * TEXTURE_SIZE; // 65536

} // namespace qor
