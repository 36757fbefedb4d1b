// Start-up and shutdown: the loading picture, the music, the scenes' shared
// buffers and meshes (created once by demo_start, released once by
// demo_stop), and the first clock reading.
#include "assets/assets.h"
#include "render3d/render3d.h"
#include "render3d/vecmath.h"
#include "scenes/shared_state.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

#include <memory>

namespace qor {

BitmapInfo bitmap_info = {};
DeviceContext window_dc = nullptr;
MusicPlayer music_player = nullptr;

void demo_start(WindowHandle window, void* instance) {
    window_dc = platform->window_surface(window);
    bitmap_info = {40, screen_width, -screen_height, 1, uint16_t(screen_bpp), 0, 0, 15, 15, 0, 0};

    {
        const std::unique_ptr<uint32_t[]> loading(new uint32_t[SCREEN_WORDS]());
        load_tga(loading.get(), "data\\back\\loading.tga");
        present_screen(loading.get());
    }

    platform->player_new(&music_player, instance);
    platform->control_message_send(music_player, PLAYER_OPEN_FILE, SOUNDTRACK_PATH);

    create_shared_state();

    light_dir = {50.0f, 50.0f, 100.0f};
    vec_normalize(&light_dir);

    // The loading picture stays two more seconds; then music and clock start
    // together, and the first frame is measured from here.
    platform->sleep_ms(2000);
    platform->control_message_send(music_player, PLAYER_PLAY, nullptr);
    near_depth = 0x01F40000; // 500.0 in 16.16
    clock_prev_ms = read_clock_ms();
}

void demo_stop() {
    if (music_player) {
        platform->control_message_send(music_player, PLAYER_STOP, nullptr);
        platform->player_delete(music_player);
        music_player = nullptr;
    }
    release_shared_state();
    platform->change_display_mode(nullptr, 0);
}

// Shutdown has to come first: end_process throws, which skips the demo_stop at the end of WinMain,
// and run_program only returns the code.
void demo_finish() {
    demo_stop();
    end_process(0);
}

} // namespace qor
