// Act 1: fade in, the strobe, the title, and the logo flying in.
#include "assets/assets.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"

#include <cmath>

namespace qor {

namespace {

// The strobe's slowing rhythm: after each of its first frames the program
// pauses 400 - 20 * counter ms.
void strobe_pause() {
    ++anim_counter;
    if (anim_counter < 10) scene_host.pause_ms(uint32_t(400 - 20 * anim_counter));
}

} // namespace

void scene_00() {
    fade_toward(screen_buffers[page], screen_buffers[2]);
    scene_host.present(screen_buffers[page]);
}

void scene_01() {
    copy_screen(screen_buffers[page], screen_buffers[2]);
    if (anim_counter == 2 || anim_counter == 6 || anim_counter == 8)
        blit_keyed(screen_buffers[page], 0, 0, 320, 200, screen_buffers[3], 0, 0, KEY_NEAR_BLACK);
    scene_host.present(screen_buffers[page]);
    flip_pages();
    strobe_pause();
}

void scene_02() {
    fill_screen(0, screen_buffers[1]);
    blit_keyed(screen_buffers[1], 0, 0, 320, 200, screen_buffers[3], 0, 0, KEY_MAGENTA);
    fade_toward(screen_buffers[0], screen_buffers[1]);
    scene_host.present(screen_buffers[0]);
    strobe_pause();
}

void scene_03() {
    load_texture_tga(scene_texture, "data\\envmap\\water.tga");
    load_tga(screen_buffers[5], "data\\back\\fond_5.tga");
    fill_screen(LIGHT_BLUE, screen_buffers[4]);
    load_tga(screen_buffers[3], "data\\sprite\\manga02.tga");
    const PictureRect& strip = MANGA_LEFT_STRIP;
    blit_keyed(screen_buffers[4], strip.x, strip.y, strip.w, strip.h, screen_buffers[3], strip.x,
               strip.y, KEY_NEAR_BLACK);
    reload_scene_mesh("data\\obj3d\\logo4.qor", 1.3f);
}

void scene_04() {
    fade_toward(screen_buffers[0], screen_buffers[5]);
    scene_host.present(screen_buffers[0]);
}

void scene_05() {
    copy_screen(screen_buffers[0], screen_buffers[5]);
    clear_depth();
    const double a = phase_a, b = phase_b, c = phase_c, d = drift;
    // The logo starts beyond the upper left corner; the offsets shrink as
    // drift grows, and it settles into a slow wobble about the centre.
    render_mesh(scene_mesh, screen_buffers[0], depth_buffer, scene_texture, POINTS_NONE, FILL_ENV,
                float(std::sin(b) * std::cos(a) * 500 - 3800 / d),
                float(std::sin(-b) * std::sin(c) * 500 - 2000 / d), float(3000 - d),
                float(std::cos(a) / 1.5 + 3.141592), float(std::cos(b) / 2), 0.0f);
    scene_host.present(screen_buffers[0]);
    add_to_drift(0.03);
    advance_phases();
}

void scene_06() {
    fade_toward(screen_buffers[0], screen_buffers[4]);
    scene_host.present(screen_buffers[0]);
}

} // namespace qor
