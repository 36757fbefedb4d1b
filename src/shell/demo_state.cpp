// Saving and restoring the demo state (demo_state.h): the globals copied
// by name, the buffers as shared copies compared word for word with the
// state saved before.
#include "shell/demo_state.h"

#include "assets/assets.h"
#include "core/random.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qor {

DemoClock demo_clock;

namespace {

constexpr size_t TEXTURE_WORDS_SIZE = size_t(TEXTURE_WORDS);

DemoState current_globals() {
    DemoState s;
    s.display_scale = display_scale;
    s.rand_state = rand_state;
    // These brace lists fill the members by position, so their order has to follow the
    // declarations behind DemoState.
    s.animation = {page, other_page, anim_counter, phase_a, phase_b, phase_c, drift};
    s.timeline = {scene_index, scene_counter, clock_ms, clock_prev_ms, frame_ms};
    std::copy(std::begin(star_depths), std::end(star_depths), s.star_flight.star_depths);
    s.parade = {title_jitter_x, title_jitter_y};
    s.finale = {converge_offset, crossfade_weight, close_row, crossfade_frames};
    return s;
}

// `words` as a shared copy: `before`'s own when it holds the same words.
SavedWords keep_words(const uint32_t* words, size_t count, const SavedWords& before,
                      size_t* own_bytes) {
    // The size test comes first so that memcmp never reads past the end of the earlier copy.
    // Returning `before` hands out another reference to the same words and adds nothing to
    // *own_bytes.
    if (before && before->size() == count &&
        std::memcmp(before->data(), words, count * sizeof(uint32_t)) == 0)
        return before;
    *own_bytes += count * sizeof(uint32_t);
    return std::make_shared<const std::vector<uint32_t>>(words, words + count);
}

// Compares raw bytes, so two values that are numerically equal but stored differently count as a
// change, which costs a copy and loses nothing. The counts are tested before the arrays, and an
// array of zero length is not touched, so its pointer may be null.
bool same_mesh(const SavedMesh& a, const Mesh& m) {
    const size_t v = size_t(std::max(0, m.vertex_count)), f = size_t(std::max(0, m.face_count));
    return a.vertex_count == m.vertex_count && a.face_count == m.face_count &&
           (v == 0 || (std::memcmp(a.vertices.data(), m.vertices, v * sizeof(Point3)) == 0 &&
                       std::memcmp(a.normals.data(), m.normals, v * sizeof(Point3)) == 0)) &&
           (f == 0 || std::memcmp(a.faces.data(), m.faces, f * sizeof(Face)) == 0);
}

std::shared_ptr<const SavedMesh>
keep_mesh(const Mesh& m, const std::shared_ptr<const SavedMesh>& before, size_t* own_bytes) {
    if (before && same_mesh(*before, m)) return before;
    auto copy = std::make_shared<SavedMesh>();
    // The counts are kept as they are, even a negative one; only the array sizes below are clamped
    // to zero. That way same_mesh still matches the copy against the mesh it came from.
    copy->vertex_count = m.vertex_count;
    copy->face_count = m.face_count;
    const size_t v = size_t(std::max(0, m.vertex_count)), f = size_t(std::max(0, m.face_count));
    if (v && m.vertices) copy->vertices.assign(m.vertices, m.vertices + v);
    if (v && m.normals) copy->normals.assign(m.normals, m.normals + v);
    if (f && m.faces) copy->faces.assign(m.faces, m.faces + f);
    *own_bytes += v * 2 * sizeof(Point3) + f * sizeof(Face);
    return copy;
}

// A fresh mesh owning copies of the saved arrays, as load_mesh leaves one.
Mesh rebuild_mesh(const SavedMesh& s) {
    Mesh m = {s.vertex_count, s.face_count, nullptr, nullptr, nullptr};
    if (!s.vertices.empty()) {
        m.vertices = new Point3[s.vertices.size()];
        std::copy(s.vertices.begin(), s.vertices.end(), m.vertices);
        // Sized by the vertices and zeroed first, so a vertex without a saved normal gets a zero
        // one instead of an indeterminate value.
        m.normals = new Point3[s.vertices.size()]();
        std::copy(s.normals.begin(), s.normals.end(), m.normals);
    }
    if (!s.faces.empty()) {
        m.faces = new Face[s.faces.size()];
        std::copy(s.faces.begin(), s.faces.end(), m.faces);
    }
    return m;
}

void put_words(uint32_t* dst, const SavedWords& words) {
    // A null on either side leaves `dst` as it is, which covers a buffer that did not exist when
    // the state was saved. Otherwise `dst` must have room for all the saved words.
    if (dst && words) std::copy(words->begin(), words->end(), dst);
}

} // namespace

SavedState save_demo_state(const SavedState* before, const uint32_t* shown) {
    // An empty state stands in when there is no earlier one: its null pointers make keep_words and
    // keep_mesh copy everything.
    const SavedState none;
    const SavedState& b = before ? *before : none;
    SavedState s;
    s.globals = current_globals();
    s.light_dir = light_dir;
    s.near_depth = near_depth;
    s.clock = demo_clock;
    size_t own = 0;
    // Each buffer is compared with the earlier copy at the same index only, so equal words that
    // moved to another index are copied again. A null buffer leaves a null entry.
    for (int i = 0; i < 6; ++i)
        if (screen_buffers[i])
            s.screens[i] = keep_words(screen_buffers[i], SCREEN_WORDS, b.screens[i], &own);
    if (depth_buffer)
        s.depth = keep_words(reinterpret_cast<const uint32_t*>(depth_buffer), SCREEN_WORDS, b.depth,
                             &own);
    if (scene_texture)
        s.scene_texture = keep_words(scene_texture, TEXTURE_WORDS_SIZE, b.scene_texture, &own);
    if (chrome_texture)
        s.chrome_texture = keep_words(chrome_texture, TEXTURE_WORDS_SIZE, b.chrome_texture, &own);
    s.scene_mesh = keep_mesh(scene_mesh, b.scene_mesh, &own);
    s.second_mesh = keep_mesh(second_mesh, b.second_mesh, &own);
    if (shown) {
        // This has to run after the screens are saved, because it matches the picture by address
        // and then shares that buffer's new copy at no cost in bytes. A picture held elsewhere is
        // compared with the one shown in the earlier state.
        for (int i = 0; i < 6 && !s.shown; ++i)
            if (shown == screen_buffers[i]) s.shown = s.screens[i];
        if (!s.shown) s.shown = keep_words(shown, SCREEN_WORDS, b.shown, &own);
    }
    s.own_bytes = own;
    return s;
}

void restore_demo_state(const SavedState& s) {
    set_demo_state(s.globals);
    light_dir = s.light_dir;
    near_depth = s.near_depth;
    demo_clock = s.clock;
    // The words go into the existing buffers, so pointers to them stay valid.
    for (int i = 0; i < 6; ++i) put_words(screen_buffers[i], s.screens[i]);
    put_words(reinterpret_cast<uint32_t*>(depth_buffer), s.depth);
    put_words(scene_texture, s.scene_texture);
    put_words(chrome_texture, s.chrome_texture);
    // Only a mesh that differs is replaced: most restores keep both.
    if (s.scene_mesh && !same_mesh(*s.scene_mesh, scene_mesh)) {
        // The new mesh is complete before the old one is freed, so an allocation that throws
        // leaves scene_mesh intact.
        const Mesh fresh = rebuild_mesh(*s.scene_mesh);
        free_mesh(scene_mesh);
        scene_mesh = fresh;
    }
    if (s.second_mesh && !same_mesh(*s.second_mesh, second_mesh)) {
        const Mesh fresh = rebuild_mesh(*s.second_mesh);
        free_mesh(second_mesh);
        second_mesh = fresh;
    }
}

} // namespace qor
