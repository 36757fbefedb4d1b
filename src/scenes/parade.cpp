// Act 4: eight objects, one after another, each a cloud of additive glow
// sprites (one per vertex) beside its title and subtitle graphics.
//
// The rotation phases and anim_counter run on across the entries, so the
// objects turn without a jump from one to the next.
#include "assets/assets.h"
#include "core/random.h"
#include "imaging/imaging.h"
#include "render3d/render3d.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"

namespace qor {

int32_t title_jitter_x = ParadeJitter{}.title_jitter_x;
int32_t title_jitter_y = ParadeJitter{}.title_jitter_y;

namespace {

// The object, its origin at column 227, row 132, as sprites of the glow
// square GLOW_SPRITE of the sprite sheet in screen_buffers[3].
void draw_sprite_cloud() {
    copy_screen(screen_buffers[0], screen_buffers[2]);
    render_mesh(scene_mesh, screen_buffers[0], depth_buffer, screen_buffers[3], POINTS_SPRITES,
                FILL_NONE, 2700.0f, 1300.0f, 8000.0f, phase_a, float(double(phase_b) / 3),
                float(double(phase_c) / 4));
}

void finish_parade_frame() {
    scene_host.present(screen_buffers[0]);
    ++anim_counter;
    if (anim_counter % 4 == 0) {
        title_jitter_x = int32_t(rand_next() % 5);
        title_jitter_y = int32_t(rand_next() % 5);
    }
    advance_phases();
}

} // namespace

// clang-format off
const ParadeSetup PARADE_SETUPS[7] = {
    {"data\\sprite\\gr2.tga",  "data\\obj3d\\tore.qor",     1.3f}, // entry 21
    {"data\\sprite\\gr3.tga",  "data\\obj3d\\capsule3.qor", 1.3f}, // 23
    {"data\\sprite\\gr4.tga",  "data\\obj3d\\gemme.qor",    4.0f}, // 25
    {"data\\sprite\\gr5.tga",  "data\\obj3d\\pabo.qor",     1.3f}, // 27
    {"data\\sprite\\gr6.tga",  "data\\obj3d\\tore.qor",     1.3f}, // 29
    {"data\\sprite\\gr7.tga",  "data\\obj3d\\capsule3.qor", 1.3f}, // 31
    {"data\\sprite\\feat.tga", "data\\obj3d\\capsule3.qor", 1.3f}, // 33
};
// clang-format on

void parade_frame(const ParadeFrame& f) {
    draw_sprite_cloud();
    blit_keyed(screen_buffers[0], f.title_x, f.title_y, f.title_w, f.title_h, screen_buffers[4], 0,
               0, KEY_NEAR_BLACK);
    blit_keyed(screen_buffers[0], title_jitter_x + PARADE_SUBTITLE_X,
               title_jitter_y + f.subtitle_row, f.subtitle_w, f.subtitle_h, screen_buffers[4], 0,
               f.subtitle_source_row, KEY_NEAR_BLACK);
    finish_parade_frame();
}

void parade_setup(const ParadeSetup& s) {
    load_tga(screen_buffers[4], s.title_sheet);
    reload_scene_mesh(s.mesh_file, s.scale);
}

void scene_20() {
    parade_frame(PARADE_FRAMES[0]);
}
void scene_21() {
    parade_setup(PARADE_SETUPS[0]);
}
void scene_22() {
    parade_frame(PARADE_FRAMES[1]);
}
void scene_23() {
    parade_setup(PARADE_SETUPS[1]);
}
void scene_24() {
    parade_frame(PARADE_FRAMES[2]);
}
void scene_25() {
    parade_setup(PARADE_SETUPS[2]);
}
void scene_26() {
    parade_frame(PARADE_FRAMES[3]);
}
void scene_27() {
    parade_setup(PARADE_SETUPS[3]);
}
void scene_28() {
    parade_frame(PARADE_FRAMES[4]);
}
void scene_29() {
    parade_setup(PARADE_SETUPS[4]);
}
void scene_30() {
    parade_frame(PARADE_FRAMES[5]);
}
void scene_31() {
    parade_setup(PARADE_SETUPS[5]);
}
void scene_32() {
    parade_frame(PARADE_FRAMES[6]);
}
void scene_33() {
    parade_setup(PARADE_SETUPS[6]);
}

// The last object carries a banner that is absent 20 frames out of 100.
void scene_34() {
    draw_sprite_cloud();
    if ((anim_counter / 20) % 5 != 0)
        blit_keyed(screen_buffers[0], BANNER_X, BANNER_Y, BANNER.w, BANNER.h, screen_buffers[4],
                   BANNER.x, BANNER.y, KEY_NEAR_BLACK);
    finish_parade_frame();
}

void scene_35() {
    load_tga(screen_buffers[5], "data\\back\\QORlogo.tga");
    load_tga(screen_buffers[4], "data\\sprite\\shade2.tga");
}

} // namespace qor
