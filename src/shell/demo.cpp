// Start-up and shutdown, and the buffers, meshes and animation state that
// every scene shares. Everything here is created once by demo_start and
// released once by demo_stop.
#include "assets/assets.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "render3d/vecmath.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

#include <memory>

namespace qor {

BitmapInfo bitmap_info = {};
DeviceContext window_dc = nullptr;
MusicPlayer music_player = nullptr;

uint32_t* screen_buffers[6] = {};
int32_t* depth_buffer = nullptr;
uint32_t* scene_texture = nullptr;
uint32_t* chrome_texture = nullptr;
Mesh scene_mesh = {};
Mesh second_mesh = {};

int32_t page = AnimationState{}.page;
int32_t other_page = AnimationState{}.other_page;
int32_t anim_counter = AnimationState{}.anim_counter;
float phase_a = AnimationState{}.phase_a;
float phase_b = AnimationState{}.phase_b;
float phase_c = AnimationState{}.phase_c;
float drift = AnimationState{}.drift;

namespace {

// For 320 x 200 pixels of 32 bits this is 256000 bytes, or 64000 words.
constexpr size_t SCREEN_BYTES = size_t(screen_width) * screen_height * (screen_bpp / 8);
constexpr size_t TEXTURE_BYTES = size_t(TEXTURE_WORDS) * sizeof(uint32_t); // 0x40000

// The trailing () zeroes the words, so a new buffer starts black. The byte count is divided down
// to whole words.
uint32_t* allocate_words(size_t bytes) {
    return new uint32_t[bytes / sizeof(uint32_t)]();
}

// Takes the pointer by reference so that the global itself becomes null; a second release then
// deletes null, which does nothing.
template <class T> void release(T*& p) {
    delete[] p;
    p = nullptr;
}

void load_mesh_with_normals(Mesh* mesh, const char* path, float scale) {
    load_mesh(mesh, path, scale);
    compute_vertex_normals(*mesh);
}

} // namespace

void demo_start(WindowHandle window, void* instance) {
    window_dc = platform->window_surface(window);
    // present_screen passes this record and window_dc on, so both must be set before the loading
    // picture is shown.
    bitmap_info = {40, screen_width, -screen_height, 1, uint16_t(screen_bpp), 0, 0, 15, 15, 0, 0};

    {
        // screen_buffers are not allocated yet, so the picture gets a buffer of its own, freed at
        // the end of the block even if load_tga throws.
        const std::unique_ptr<uint32_t[]> loading(allocate_words(SCREEN_BYTES));
        load_tga(loading.get(), "data\\back\\loading.tga");
        present_screen(loading.get());
    }

    platform->player_new(&music_player, instance);
    platform->control_message_send(music_player, PLAYER_OPEN_FILE, SOUNDTRACK_PATH);

    load_mesh_with_normals(&scene_mesh, "data\\obj3d\\tore02.qor", 1.4f);
    load_mesh_with_normals(&second_mesh, "data\\obj3d\\m_01.qor", 0.5f);

    // Each result goes straight into its global, so if a later allocation or load throws,
    // demo_stop still finds and releases what already exists.
    for (uint32_t*& buffer : screen_buffers) buffer = allocate_words(SCREEN_BYTES);
    // One 32-bit depth per pixel, hence the same size as a screen.
    depth_buffer = reinterpret_cast<int32_t*>(allocate_words(SCREEN_BYTES));
    scene_texture = allocate_words(TEXTURE_BYTES);
    chrome_texture = allocate_words(TEXTURE_BYTES);

    load_texture_tga(scene_texture, "data\\envmap\\bluetex.tga");
    load_texture_tga(chrome_texture, "data\\envmap\\chrome.tga");
    fill_screen(0, screen_buffers[0]);
    fill_screen(0, screen_buffers[1]);
    // The timeline opens with a fade, not a set-up entry, so its pictures must be in place before
    // the first frame.
    load_tga(screen_buffers[2], "data\\back\\parent1.tga");
    load_tga(screen_buffers[3], "data\\back\\intro2.tga");

    // The length is about 122.5, so the unit vector is roughly (0.41, 0.41, 0.82).
    light_dir = {50.0f, 50.0f, 100.0f};
    vec_normalize(&light_dir);

    // The loading picture stays two more seconds; then music and clock start
    // together, and the first frame is measured from here.
    platform->sleep_ms(2000);
    platform->control_message_send(music_player, PLAYER_PLAY, nullptr);
    near_depth = 0x01F40000; // 500.0 in 16.16
    clock_prev_ms = read_clock_ms();
}

// Can run after a partial start or a second time: the player is tested for null, and whatever is
// released is set back to null or empty.
void demo_stop() {
    if (music_player) {
        platform->control_message_send(music_player, PLAYER_STOP, nullptr);
        platform->player_delete(music_player);
        music_player = nullptr;
    }
    release(scene_texture);
    release(chrome_texture);
    release(depth_buffer);
    for (int i : {5, 4, 3, 2, 0, 1}) release(screen_buffers[i]);
    free_mesh(scene_mesh);
    free_mesh(second_mesh);
    scene_mesh = {};
    second_mesh = {};
    platform->change_display_mode(nullptr, 0);
}

// Shutdown has to come first: end_process throws, which skips the demo_stop at the end of WinMain,
// and run_program only returns the code.
void demo_finish() {
    demo_stop();
    end_process(0);
}

} // namespace qor
