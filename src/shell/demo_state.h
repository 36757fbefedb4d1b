// The running demo as one value: everything that decides the frames after a
// frame boundary (between two run_frame calls), saved and put back whole.
//
// A SavedState holds
//   - `globals`: DemoState (shell.h): display_scale, rand_state, the shared
//     animation state, the timeline position with its clock stamps, the
//     stars' depths, the parade's jitter and the finale's progress;
//   - light_dir and near_depth;
//   - `clock`: the demo clock (below), from which every later reading of
//     the timeline's clock follows;
//   - the words of screen_buffers[0..5] (ScreenBuffers), depth_buffer
//     (16.16 depths), scene_texture and chrome_texture (TextureMaps), and
//     copies of scene_mesh and second_mesh;
//   - `shown`: the picture the last presentation showed.
// Buffer words and meshes are immutable shared copies: one that equals the
// copy in the state saved before it shares that copy, so a series of states
// costs only what changed between them. What is not in it: the platform's
// handles (window, surface, player), which a state never replaces, and the
// renderer's per-call scratch (work_x, proj_x, ...), which every call
// overwrites before reading.
#pragma once

#include "core/types.h"
#include "render3d/raster.h"
#include "shell/frame_pacer.h"
#include "shell/shell.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

// The demo's own clock: a virtual clock on which every presentation takes
// 1 / fps s and every sleep its milliseconds. Time is counted exactly in
// units of 1 / (1000 * fps) s: presents * 1000 + slept_ms * fps. The
// timeline reads floor(presents * 1000 / fps) + slept_ms ms, exactly what the
// headless platform's clock reads after as many presentations and sleeps.
struct DemoClock {
    int32_t fps = DEMO_FPS;
    int64_t presents = 0; // pictures presented, the loading picture first
    int64_t slept_ms = 0; // milliseconds the demo slept
    int64_t units() const { return presents * 1000 + slept_ms * fps; }
    int64_t reading_ms() const { return presents * 1000 / fps + slept_ms; }
};
extern DemoClock demo_clock; // advanced by the platforms that run on it (shell/seek.h)

using SavedWords = std::shared_ptr<const std::vector<uint32_t>>;

struct SavedMesh {
    int32_t vertex_count = 0, face_count = 0;
    std::vector<Point3> vertices, normals;
    std::vector<Face> faces;
};

struct SavedState {
    DemoState globals;
    Point3 light_dir{};
    int32_t near_depth = 0;
    DemoClock clock;
    SavedWords screens[6], depth, scene_texture, chrome_texture;
    std::shared_ptr<const SavedMesh> scene_mesh, second_mesh;
    SavedWords shown;     // the last picture presented; null before the first
    size_t own_bytes = 0; // bytes of copies not shared with the state saved before
};

// The demo state now. `before`, if not null, is the state saved before it,
// whose copies are shared where the words are unchanged. `shown` is the last
// presented picture (null: none), shared with a buffer copy when it is one
// of the screen buffers.
SavedState save_demo_state(const SavedState* before, const uint32_t* shown);
// Puts every global, buffer, mesh and the demo clock back as `state` holds
// them. The buffers must exist (after demo_start); meshes are reallocated.
void restore_demo_state(const SavedState& state);

} // namespace qor
