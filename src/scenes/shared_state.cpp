// The buffers, meshes and animation state every scene shares, and their
// creation and release.
#include "scenes/shared_state.h"

#include "assets/assets.h"
#include "imaging/imaging.h"

#include <cstddef>
#include <initializer_list>

namespace qor {

// Null pointers and empty meshes before creation let release_shared_state run at any point, since
// delete[] on null does nothing.
uint32_t* screen_buffers[6] = {};
int32_t* depth_buffer = nullptr;
uint32_t* scene_texture = nullptr;
uint32_t* chrome_texture = nullptr;
Mesh scene_mesh = {};
Mesh second_mesh = {};

// Start values come from AnimationState's member defaults, so a changed default reaches these
// variables too.
int32_t page = AnimationState{}.page;
int32_t other_page = AnimationState{}.other_page;
int32_t anim_counter = AnimationState{}.anim_counter;
float phase_a = AnimationState{}.phase_a;
float phase_b = AnimationState{}.phase_b;
float phase_c = AnimationState{}.phase_c;
float drift = AnimationState{}.drift;

namespace {

constexpr std::size_t SCREEN_BYTES = std::size_t(screen_width) * screen_height * (screen_bpp / 8);
constexpr std::size_t TEXTURE_BYTES = std::size_t(TEXTURE_WORDS) * sizeof(uint32_t); // 0x40000

// Takes bytes but allocates whole 32-bit words; the trailing () zeroes them.
uint32_t* allocate_words(std::size_t bytes) {
    return new uint32_t[bytes / sizeof(uint32_t)]();
}

// Taking the pointer by reference clears the caller's variable, so a repeated release deletes
// null.
template <class T> void release(T*& p) {
    delete[] p;
    p = nullptr;
}

void load_mesh_with_normals(Mesh* mesh, const char* path, float scale) {
    load_mesh(mesh, path, scale);
    compute_vertex_normals(*mesh);
}

} // namespace

void create_shared_state() {
    load_mesh_with_normals(&scene_mesh, "data\\obj3d\\tore02.qor", 1.4f);
    load_mesh_with_normals(&second_mesh, "data\\obj3d\\m_01.qor", 0.5f);

    for (uint32_t*& buffer : screen_buffers) buffer = allocate_words(SCREEN_BYTES);
    // One 32-bit depth per pixel, hence the screen's size. The zeros are not clear_depth's
    // 0x7FFFFFFF, so depth-tested scenes call that before drawing.
    depth_buffer = reinterpret_cast<int32_t*>(allocate_words(SCREEN_BYTES));
    scene_texture = allocate_words(TEXTURE_BYTES);
    chrome_texture = allocate_words(TEXTURE_BYTES);

    load_texture_tga(scene_texture, "data\\envmap\\bluetex.tga");
    load_texture_tga(chrome_texture, "data\\envmap\\chrome.tga");
    fill_screen(0, screen_buffers[0]);
    fill_screen(0, screen_buffers[1]);
    // Buffers 4 and 5 keep their zeros here; scene_03 fills them.
    load_tga(screen_buffers[2], "data\\back\\parent1.tga");
    load_tga(screen_buffers[3], "data\\back\\intro2.tga");
}

void release_shared_state() {
    release(scene_texture);
    release(chrome_texture);
    release(depth_buffer);
    for (int i : {5, 4, 3, 2, 0, 1}) release(screen_buffers[i]);
    free_mesh(scene_mesh);
    free_mesh(second_mesh);
    // Emptying both meshes leaves no stale array pointers for a second release to free.
    scene_mesh = {};
    second_mesh = {};
}

} // namespace qor
