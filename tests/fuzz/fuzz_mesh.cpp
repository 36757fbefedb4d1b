// Fuzz target: the mesh reader on the input, then vertex normals and
// render_mesh in every fill mode (each with a point mode) at several scales
// and camera positions, NaN and infinite ones included.
#include "fuzz_input.h"
#include "qor.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

struct Camera {
    float x, y, z, ax, ay, az; // position (camera space) and angles (radians)
};

const float SCALES[] = {1.0f, 0.01f, 1000.0f, INF};
// The first five serve every mesh, the last two only small ones.
const Camera CAMERAS[] = {
    {0, 0, 800, 0.3f, 0.7f, 0.1f},      // in front, as the scenes draw
    {0, 0, -500, 1, 2, 3},              // behind
    {1e30f, -1e30f, 1, 0, 0, 0},        // far off screen
    {NAN_F, 0, 800, 0, NAN_F, 0},       // not a number
    {0, INF, 800, INF, 0, -INF},        // infinite
    {0, 0, 0.5f, 0, 0, 0},              // at the eye
    {-160, 100, 1e-30f, 100, -1e6f, 0}, // projects to huge columns
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The source serves as TextureMap (65536 words) and as 320-wide sprite
    // sheet, so it is as large as the larger of the two.
    static std::vector<uint32_t> target(64000), source(65536, 0x00808080);
    static std::vector<int32_t> depth(64000);
    const fuzz::MemoryFile file(data, size);
    qor::near_depth = 0x01F40000;
    qor::light_dir = {0.4f, 0.4f, 0.8f};
    for (int32_t s = 0; s < int32_t(std::size(SCALES)); ++s) {
        qor::Mesh mesh{};
        try {
            qor::load_mesh(&mesh, file.path.c_str(), SCALES[s]);
        } catch (const qor::DataError&) {
            return 0;
        }
        qor::compute_vertex_normals(mesh);
        for (int32_t fill = qor::FILL_NONE; fill <= qor::FILL_ENV; ++fill) {
            // Cameras at the eye turn every face into a screen-filling
            // triangle; large meshes take the others, so that an input stays
            // well within the time limit.
            const size_t cameras = mesh.face_count <= 64 ? std::size(CAMERAS) : 5;
            const Camera& c = CAMERAS[size_t(fill + s) % cameras];
            const int32_t points = fill % 3;
            std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
            qor::render_mesh(mesh, target.data(), depth.data(), source.data(), points, fill, c.x,
                             c.y, c.z, c.ax, c.ay, c.az);
        }
        qor::free_mesh(mesh);
    }
    return 0;
}
