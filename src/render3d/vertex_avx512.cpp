// The vertex pass's loops (vertex_loops.inc) on 512-bit AVX-512 vectors:
// eight vertices at a time. Only this file is compiled for AVX-512 (its
// flags come from src/CMakeLists.txt), and render_mesh calls it only on a
// processor that has it (simd_level, imaging.h).
#include "render3d/vertex_loops.h"

#if QOR_SIMD && defined(__x86_64__)

namespace qor {
namespace avx512_vertex {
#include "render3d/vertex_loops.inc"
} // namespace avx512_vertex

void vertex_loops_avx512(const VertexJob& job) {
    avx512_vertex::vertex_loops(job);
}

} // namespace qor

#endif
