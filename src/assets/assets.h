// Readers for the demo's pictures and meshes. Both throw DataError, naming the
// file and the fault, for a file that is missing or malformed.
#pragma once

#include "core/types.h"

namespace qor {

// --- tga.cpp
// File layout: an 18-byte TGA header, the image ID it announces, then W x H
// pixels of 3 bytes (blue, green, red) or 4 (alpha last, dropped), bottom row
// first unless the header says top first, each row left to right. Only
// uncompressed true colour of the slot's size is read; a header of 18 zero
// bytes means 24 bits, bottom row first. Other kinds, short files and files
// longer than header, ID, pixels and 64 KiB of trailer are refused.
void load_tga(uint32_t* dst, const char* path);         // ScreenBuffer, 320 x 200
void load_texture_tga(uint32_t* dst, const char* path); // TextureMap, 256 x 256

// --- mesh.cpp
// File layout: whitespace-separated decimal integers: vertex_count,
// face_count, then x y z per vertex, then a b c per face. Whatever follows the
// last face is ignored. Coordinates are multiplied by scale into floats.
// On success all five fields of *mesh are overwritten (old arrays are not
// released); on a DataError *mesh is left as it was.
void load_mesh(Mesh* mesh, const char* path, float scale);
// Normal of each vertex = unit sum of the unit normals of its faces.
// A vertex in no face (or whose face normals cancel) gets (0, 0, 0).
void compute_vertex_normals(Mesh mesh);
// Releases normals, faces, vertices.
void free_mesh(Mesh mesh);

} // namespace qor
