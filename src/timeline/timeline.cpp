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

const char* const timeline_names[TIMELINE_LENGTH] = {
    "opening / fade in",          "opening / strobe",         "opening / title",
    "opening / set-up",           "opening / fade to the sky", "opening / the logo",
    "opening / fade to the panel", "trails / set-up",         "trails / dots",
    "trails / indicator row",     "trails / blur away",       "duet / set-up",
    "duet / fade in",             "duet",                     "duet / recedes",
    "star flight / set-up",       "star flight / fade in",    "star flight",
    "parade: object 1 / set-up",  "parade: object 1 / fade in", "parade: object 1",
    "parade: object 2 / set-up",  "parade: object 2",         "parade: object 3 / set-up",
    "parade: object 3",           "parade: object 4 / set-up", "parade: object 4",
    "parade: object 5 / set-up",  "parade: object 5",         "parade: object 6 / set-up",
    "parade: object 6",           "parade: object 7 / set-up", "parade: object 7",
    "parade: object 8 / set-up",  "parade: object 8",         "finale / set-up",
    "finale / converge",          "finale / cross-fade",      "finale / close",
};
// clang-format on

std::string chapter_name(int32_t e) {
    if (uint32_t(e) >= uint32_t(TIMELINE_LENGTH)) return "";
    const std::string name = timeline_names[e];
    return name.substr(0, name.find(" / "));
}

std::vector<Chapter> chapters_from(const std::vector<int64_t>& entry_start_ms) {
    std::vector<Chapter> chapters;
    bool pending = false; // a new chapter waits for its first picture
    for (int32_t e = 0; e < TIMELINE_LENGTH; ++e) {
        const std::string name = chapter_name(e);
        if (e == 0 || name != chapter_name(e - 1)) {
            chapters.push_back({name, 0});
            pending = true;
        }
        const int64_t start = size_t(e) < entry_start_ms.size() ? entry_start_ms[size_t(e)] : -1;
        if (pending && start >= 0) {
            chapters.back().start_ms = chapters.size() == 1 ? 0 : start;
            pending = false;
        }
    }
    return chapters;
}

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
