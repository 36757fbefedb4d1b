#include "timeline/timeline.h"

#include "scenes/scenes.h"

namespace qor {

// clang-format off
const SceneEntry timeline[TIMELINE_LENGTH] = {
    {scene_00, TIMING_FRAMES, 500},        // fade from black into parent1
    {scene_01, TIMING_MILLISECONDS, 2500}, // strobe: intro2 flashes over parent1
    {scene_02, TIMING_FRAMES, 350},        // fade to the title
    {scene_03, TIMING_FRAMES, 0},          // set-up: water, fond_5, the panel, logo4
    {scene_04, TIMING_FRAMES, 300},        // fade to fond_5
    {scene_05, TIMING_MILLISECONDS, 8000}, // logo flies in
    {scene_06, TIMING_FRAMES, 300},        // fade to the panel
    {scene_07, TIMING_FRAMES, 0},          // set-up: blue trail buffers, sprites, tore02
    {scene_08, TIMING_MILLISECONDS, 10000},// dots with rising trails
    {scene_09, TIMING_MILLISECONDS, 5000}, // the same with the indicator row
    {scene_10, TIMING_MILLISECONDS, 1500}, // trails blur away
    {scene_11, TIMING_FRAMES, 0},          // set-up: fond_2, manga02, bluetex
    {scene_12, TIMING_FRAMES, 300},        // fade to fond_2
    {scene_13, TIMING_MILLISECONDS, 15000},// the duet
    {scene_14, TIMING_MILLISECONDS, 2500}, // the duet recedes
    {scene_15, TIMING_FRAMES, 0},          // set-up: fond_3, blueplas, sprite1, etoile2
    {scene_16, TIMING_FRAMES, 100},        // fade to fond_3
    {scene_17, TIMING_MILLISECONDS, 15000},// star flight
    {scene_18, TIMING_FRAMES, 0},          // set-up: gr1, shade2, fond_4, pabo
    {scene_19, TIMING_FRAMES, 150},        // fade to fond_4
    {scene_20, TIMING_MILLISECONDS, 2000}, // parade: pabo
    {scene_21, TIMING_FRAMES, 0},          // parade set-up: gr2, tore
    {scene_22, TIMING_MILLISECONDS, 2000},
    {scene_23, TIMING_FRAMES, 0},          // gr3, capsule3
    {scene_24, TIMING_MILLISECONDS, 2000},
    {scene_25, TIMING_FRAMES, 0},          // gr4, gemme
    {scene_26, TIMING_MILLISECONDS, 2000},
    {scene_27, TIMING_FRAMES, 0},          // gr5, pabo
    {scene_28, TIMING_MILLISECONDS, 2000},
    {scene_29, TIMING_FRAMES, 0},          // gr6, tore
    {scene_30, TIMING_MILLISECONDS, 2000},
    {scene_31, TIMING_FRAMES, 0},          // gr7, capsule3
    {scene_32, TIMING_MILLISECONDS, 2000},
    {scene_33, TIMING_FRAMES, 0},          // feat, capsule3
    {scene_34, TIMING_MILLISECONDS, 3000}, // parade with the blinking banner
    {scene_35, TIMING_FRAMES, 0},          // set-up for the finale
    {scene_36, TIMING_FRAMES, 79},         // overlay copies slide in
    {scene_37, TIMING_MILLISECONDS, 4000}, // cross-fade
    {scene_38, TIMING_MILLISECONDS, 2000}, // black rows close in
};
// clang-format on

int32_t scene_index = TimelinePosition{}.scene_index;
int32_t scene_counter = TimelinePosition{}.scene_counter;
uint32_t clock_ms = TimelinePosition{}.clock_ms;
uint32_t clock_prev_ms = TimelinePosition{}.clock_prev_ms;
int32_t frame_ms = TimelinePosition{}.frame_ms;

bool draw_timeline_frame() {
    if (uint32_t(scene_index) >= uint32_t(TIMELINE_LENGTH)) return false;
    timeline[scene_index].handler();
    return true;
}

void count_timeline_frame(uint32_t now_ms) {
    clock_ms = now_ms;
    frame_ms = int32_t(clock_ms - clock_prev_ms);
    clock_prev_ms = clock_ms;
    if (uint32_t(scene_index) >= uint32_t(TIMELINE_LENGTH)) return;

    const SceneEntry& entry = timeline[scene_index];
    const int32_t step = TimingMode(entry.mode) == TimingMode::Milliseconds ? frame_ms : 1;
    scene_counter = int32_t(uint32_t(scene_counter) + uint32_t(step));
    if (scene_counter > entry.duration) {
        ++scene_index;
        scene_counter = 0;
    }
}

} // namespace qor
