// The vertex pass's loops (vertex_loops.inc) on 256-bit AVX2 vectors: four
// vertices at a time. Only this file is compiled for AVX2 (its flags come
// from src/CMakeLists.txt), and render_mesh calls it only on a processor
// that has it (simd_level, imaging.h).
#include "render3d/vertex_loops.h"

#if QOR_SIMD && defined(__x86_64__)

namespace qor {
namespace avx2_vertex {
#include "render3d/vertex_loops.inc"
} // namespace avx2_vertex

void vertex_loops_avx2(const VertexJob& job) {
    avx2_vertex::vertex_loops(job);
}

} // namespace qor

#endif
