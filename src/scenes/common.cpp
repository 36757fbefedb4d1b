// Steps several acts share: page flips, phases, drift, the depth clear and
// the scene mesh's reload.
#include "assets/assets.h"
#include "imaging/imaging.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"

namespace qor {

void flip_pages() {
    page = 1 - page;
    other_page = 1 - other_page;
}

// Each sum is formed in double and stored back as a float.
void advance_phases() {
    phase_a = float(double(phase_a) + 0.02);
    phase_b = float(double(phase_b) + 0.022);
    phase_c = float(double(phase_c) + 0.034);
}

void add_to_drift(double amount) {
    drift = float(double(drift) + amount);
}

void clear_depth() {
    fill_screen(0x7FFFFFFF, reinterpret_cast<uint32_t*>(depth_buffer));
}

void reload_scene_mesh(const char* path, float scale) {
    // Load first: a file that fails to load leaves the old mesh in place and
    // nothing leaks.
    Mesh fresh = {};
    load_mesh(&fresh, path, scale);
    free_mesh(scene_mesh);
    scene_mesh = fresh;
    compute_vertex_normals(scene_mesh);
}

} // namespace qor
