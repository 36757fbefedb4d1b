// The scene handlers, one per timeline entry, and the state of their own.
//
// A handler draws one frame into the shared buffers and presents it once; a
// set-up handler (duration 0 frames) loads pictures and meshes and resets the
// shared animation state instead, and presents nothing.
#pragma once

#include "core/artwork.h"
#include "imaging/imaging.h"

#include <cstdint>

namespace qor {

// --- common.cpp: steps several acts share
void flip_pages();     // page = 1 - page, other_page = 1 - other_page
void advance_phases(); // phase_a += 0.02, phase_b += 0.022, phase_c += 0.034
void add_to_drift(double amount);
void clear_depth(); // every depth_buffer word becomes 0x7FFFFFFF, "nothing drawn"
// Releases scene_mesh's arrays, loads path at scale and computes its normals.
void reload_scene_mesh(const char* path, float scale);

// --- opening.cpp: entries 0-6
void scene_00();
void scene_01();
void scene_02();
void scene_03();
void scene_04();
void scene_05();
void scene_06();

// --- trails.cpp: entries 7-10
void scene_07();
void scene_08();
void scene_09();
void scene_10();

// --- duet.cpp: entries 11-19, the mesh duet and the star flight
// The stars' depths, at program start: 20000 + 2000 * i, -70 per
// star-flight frame.
struct StarFlight {
    int32_t star_depths[10] = {20000, 22000, 24000, 26000, 28000,
                               30000, 32000, 34000, 36000, 38000};
};
extern int32_t star_depths[10];
void scene_11();
void scene_12();
void scene_13();
void scene_14();
void scene_15();
void scene_16();
void scene_17();
void scene_18();
void scene_19();

// --- parade.cpp: entries 20-35
// The subtitle's offset, 0..4 each way, drawn anew every fourth frame; 0 at
// program start.
struct ParadeJitter {
    int32_t title_jitter_x = 0, title_jitter_y = 0;
};
extern int32_t title_jitter_x;
extern int32_t title_jitter_y;
struct ParadeSetup {
    const char* title_sheet;
    const char* mesh_file;
    float scale;
};
// The set-ups 21, 23, ... 33 before the next object; the frames of entries
// 20, 22, ... 32 are PARADE_FRAMES (core/artwork.h).
extern const ParadeSetup PARADE_SETUPS[7];
void parade_frame(const ParadeFrame& frame);
void parade_setup(const ParadeSetup& setup);
void scene_20();
void scene_21();
void scene_22();
void scene_23();
void scene_24();
void scene_25();
void scene_26();
void scene_27();
void scene_28();
void scene_29();
void scene_30();
void scene_31();
void scene_32();
void scene_33();
void scene_34();
void scene_35();

// --- finale.cpp: entries 36-38
// The finale's progress, and its values at program start: the closing
// effects' own words (ClosingProgress, imaging/imaging.h, which steps them)
// and the count of cross-fade frames, which scene_37 keeps.
struct FinaleProgress {
    int32_t converge_offset = ClosingProgress{}.converge_offset;
    float crossfade_weight = ClosingProgress{}.crossfade_weight;
    int32_t close_row = ClosingProgress{}.close_row;
    int32_t crossfade_frames = 0; // frames of the cross-fade entry so far
};
extern int32_t crossfade_frames;
void scene_36();
void scene_37();
void scene_38();

} // namespace qor
