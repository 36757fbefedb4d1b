// Act 2: a torus drawn as white dots whose blurred trails rise like smoke,
// with a row of indicator cells, then the trails blur away.
//
// screen_buffers[1 + page] is this frame's picture, blurred from
// screen_buffers[1 + other_page], last frame's.
#include "assets/assets.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"

#include <cmath>

namespace qor {

namespace {

uint32_t* trail_now() {
    return screen_buffers[1 + page];
}
uint32_t* trail_before() {
    return screen_buffers[1 + other_page];
}

void draw_dots() {
    const double a = phase_a, b = phase_b, c = phase_c;
    render_mesh(scene_mesh, trail_now(), depth_buffer, scene_texture, POINTS_DOTS, FILL_NONE,
                float(std::sin(b) * 1000), float(std::cos(b) * 700 * std::cos(c)),
                float(std::cos(a) * 1000 + 6000), phase_a, phase_b, phase_c);
}

// The blurred trails with the manga sprite at the left edge, into buffer 0.
void compose_trails() {
    copy_screen(screen_buffers[0], trail_now());
    const PictureRect& strip = MANGA_LEFT_STRIP;
    blit_keyed(screen_buffers[0], strip.x, strip.y, strip.w, strip.h, screen_buffers[4], strip.x,
               strip.y, KEY_NEAR_BLACK);
}

// Cell i shows look 2, then look 0 from counter 30 * (11 - i), then look 1
// from 30 * (12 - i); the looks stand side by side in the sprite sheet from
// INDICATOR_LOOK_0 on.
void draw_indicator_row() {
    const int32_t k = anim_counter / 30;
    for (int32_t i = 0; i < 10; ++i) {
        int32_t look = 2;
        if (k > 10 - i) look = 0;
        if (k - 1 > 10 - i) look = 1;
        const PictureRect& cell = INDICATOR_LOOK_0;
        blit_keyed(screen_buffers[0], cell.w * i, INDICATOR_ROW_Y, cell.w, cell.h,
                   screen_buffers[3], cell.x + cell.w * look, cell.y, KEY_NEAR_BLACK);
    }
}

} // namespace

void scene_07() {
    fill_screen(LIGHT_BLUE, screen_buffers[page]);
    fill_screen(LIGHT_BLUE, screen_buffers[other_page]);
    fill_screen(LIGHT_BLUE, screen_buffers[2]);
    load_tga(screen_buffers[3], "data\\sprite\\shade2.tga");
    load_tga(screen_buffers[4], "data\\sprite\\manga02.tga");
    anim_counter = 30;
    reload_scene_mesh("data\\obj3d\\tore02.qor", 1.4f);
    drift = 1.0f;
    phase_a = phase_b = phase_c = 0.0f;
}

void scene_08() {
    blur_screen(trail_now(), trail_before());
    draw_dots();
    compose_trails();
    scene_host.present(screen_buffers[0]);
    flip_pages();
    advance_phases();
}

void scene_09() {
    blur_screen(trail_now(), trail_before());
    draw_dots();
    compose_trails();
    draw_indicator_row();
    scene_host.present(screen_buffers[0]);
    flip_pages();
    ++anim_counter;
    advance_phases();
}

void scene_10() {
    blur_screen(trail_now(), trail_before());
    compose_trails();
    scene_host.present(screen_buffers[0]);
    flip_pages();
    advance_phases();
}

} // namespace qor
