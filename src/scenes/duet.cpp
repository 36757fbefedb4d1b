// Act 3: two environment-mapped objects on looping paths, then a flight of
// ten stars spiralling toward the viewer, then the set-up of the parade.
#include "assets/assets.h"
#include "core/numeric.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"

#include <cmath>

namespace qor {

namespace {
constexpr StarFlight STAR_FLIGHT_START;
} // namespace
int32_t star_depths[10] = {
    STAR_FLIGHT_START.star_depths[0], STAR_FLIGHT_START.star_depths[1],
    STAR_FLIGHT_START.star_depths[2], STAR_FLIGHT_START.star_depths[3],
    STAR_FLIGHT_START.star_depths[4], STAR_FLIGHT_START.star_depths[5],
    STAR_FLIGHT_START.star_depths[6], STAR_FLIGHT_START.star_depths[7],
    STAR_FLIGHT_START.star_depths[8], STAR_FLIGHT_START.star_depths[9],
};

namespace {

void fade_to_background() {
    fade_toward(screen_buffers[0], screen_buffers[2]);
    scene_host.present(screen_buffers[0]);
}

void reset_animation() {
    page = 0;
    other_page = 1;
    phase_a = phase_b = phase_c = 0.0f;
    anim_counter = 1;
}

// The torus and m_01 over the background at depth pos_z. The offsets divided
// by drift bring them in from opposite sides.
void draw_duet(float pos_z) {
    const double a = phase_a, b = phase_b, c = phase_c, d = drift;
    copy_screen(screen_buffers[0], screen_buffers[2]);
    clear_depth();
    render_mesh(scene_mesh, screen_buffers[0], depth_buffer, scene_texture, POINTS_NONE, FILL_ENV,
                float(std::sin(b) * std::cos(a) * 500 - 3800 / d),
                float(std::sin(-b) * std::sin(c) * 500 - 2000 / d), pos_z, phase_a, float(b / 3),
                float(c / 4));
    render_mesh(second_mesh, screen_buffers[0], depth_buffer, chrome_texture, POINTS_NONE, FILL_ENV,
                float(std::sin(-a) * std::cos(3 * b) * 900 + 2300 / d),
                float(std::cos(2 * c) * std::sin(b) * 500 + 1100 / d), pos_z, phase_b, float(-a),
                float(c + 0.6));
}

} // namespace

void scene_11() {
    load_tga(screen_buffers[2], "data\\back\\fond_2.tga");
    load_tga(screen_buffers[4], "data\\sprite\\manga02.tga");
    load_texture_tga(scene_texture, "data\\envmap\\bluetex.tga");
    reset_animation();
}

void scene_12() {
    fade_to_background();
}

void scene_13() {
    draw_duet(float(8000 - double(drift)));
    // The right part of the manga picture shows while drift's integer part
    // is a multiple of 5.
    if (trunc_to_int32(drift) % 5 == 0)
        blit_keyed(screen_buffers[0], MANGA_RIGHT_STRIP.x, MANGA_RIGHT_STRIP.y, MANGA_RIGHT_STRIP.w,
                   MANGA_RIGHT_STRIP.h, screen_buffers[4], MANGA_RIGHT_STRIP.x, MANGA_RIGHT_STRIP.y,
                   KEY_NEAR_BLACK);
    scene_host.present(screen_buffers[0]);
    add_to_drift(0.03);
    advance_phases();
}

void scene_14() {
    draw_duet(float(anim_counter + 8000));
    scene_host.present(screen_buffers[0]);
    anim_counter += 200;
    add_to_drift(0.03);
    advance_phases();
}

void scene_15() {
    load_tga(screen_buffers[2], "data\\back\\fond_3.tga");
    reset_animation();
    drift = 0.0f;
    load_texture_tga(scene_texture, "data\\envmap\\blueplas.tga");
    load_tga(screen_buffers[4], "data\\sprite\\sprite1.tga");
    reload_scene_mesh("data\\obj3d\\etoile2.qor", 0.5f);
}

void scene_16() {
    fade_to_background();
}

void scene_17() {
    copy_screen(screen_buffers[0], screen_buffers[2]);
    clear_depth();
    // Star i spirals on a circle of radius 300 about (600, -238) toward the
    // viewer, turning about its own axis as it comes.
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t d = star_depths[i];
        const double angle = (d + double(drift)) / 1000;
        render_mesh(scene_mesh, screen_buffers[0], depth_buffer, scene_texture, POINTS_NONE,
                    FILL_ENV, float(std::cos(angle) * 300 + 600),
                    float(std::sin(angle) * 300 - 238), float(d), 0.0f, 0.0f,
                    float((100 * i + d) / 1000.0));
    }
    for (int32_t& d : star_depths) d -= 70;
    if (anim_counter > 556)
        blit_keyed(screen_buffers[0], 0, 0, 320, 200, screen_buffers[4], 0, 0, KEY_NEAR_BLACK);
    scene_host.present(screen_buffers[0]);
    ++anim_counter;
    add_to_drift(-100);
    advance_phases();
}

void scene_18() {
    load_tga(screen_buffers[4], "data\\sprite\\gr1.tga");
    load_tga(screen_buffers[3], "data\\sprite\\shade2.tga");
    load_tga(screen_buffers[2], "data\\back\\fond_4.tga");
    reset_animation();
    drift = 0.0f;
    reload_scene_mesh("data\\obj3d\\pabo.qor", 1.3f);
}

void scene_19() {
    fade_to_background();
}

} // namespace qor
