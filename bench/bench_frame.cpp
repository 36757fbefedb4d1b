// The per-frame costs of the demo's building blocks, measured against one
// another in one run: the yardsticks (memcpy of one ScreenBuffer, an OR of
// two into a third, pixman's SRC and ADD on the same rectangles), every
// screen operation, each triangle filler, render_mesh per object and mode on
// the demo's own meshes, one frame of every timeline entry that shows
// something and the whole demo.
//
// Each row sets bytes_per_second to the buffer bytes it reads plus writes, so
// scripts/bench.sh can put every row beside memcpy per byte touched. Run it
// in the build folder (the demo's rows load data/ from there):
//
//   bash scripts/bench.sh          or   (cd build && bench/bench_frame)
#include "qor.h"
#include "shell/headless.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int64_t FRAME_BYTES = qor::SCREEN_WORDS * 4; // 256000

// Words from the start of a 64-byte cache line, as the demo allocates its
// ScreenBuffers and textures (the 512-bit kernels run at full speed only on
// inputs at their output's offset in a line).
template <class T> struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <class U> LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const LineAligned&) const = default;
};
using Words = std::vector<uint32_t, LineAligned<uint32_t>>;

Words noise(uint32_t seed, size_t words = qor::SCREEN_WORDS) {
    Words s(words);
    for (uint32_t& w : s) w = (seed = seed * 1664525u + 1013904223u) >> 8;
    return s;
}

// Runs body once per iteration and counts `bytes` read plus written each time.
template <class Body> void measure(benchmark::State& state, int64_t bytes, Body body) {
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// --- yardsticks

void BM_memcpy(benchmark::State& state) {
    Words src = noise(1), dst(qor::SCREEN_WORDS);
    measure(state, 2 * FRAME_BYTES,
            [&] { std::memcpy(dst.data(), src.data(), size_t(FRAME_BYTES)); });
}
BENCHMARK(BM_memcpy);

// The floor of a copy blit of w x h words: one memcpy a row, rows 320 words
// apart, the least a rectangle that is not whole rows can do.
void BM_memcpy_rows(benchmark::State& state, int32_t w, int32_t h) {
    Words src = noise(1), dst(qor::SCREEN_WORDS);
    measure(state, 2 * int64_t(w) * h * 4, [&] {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(dst.data() + y * 320, src.data() + y * 320, size_t(w) * 4);
    });
}
BENCHMARK_CAPTURE(BM_memcpy_rows, 280x94, 280, 94);

// The traffic of an effect that reads two ScreenBuffers and writes a third,
// with next to no arithmetic: what three buffers cost on this machine.
void BM_or_three_buffers(benchmark::State& state) {
    Words a = noise(1), b = noise(2), dst(qor::SCREEN_WORDS);
    measure(state, 3 * FRAME_BYTES, [&] {
        for (size_t i = 0; i < dst.size(); ++i) dst[i] = a[i] | b[i];
    });
}
BENCHMARK(BM_or_three_buffers);

// --- frame hashes: one FNV-1a chain per frame, and eight frames side by side
// (frame_hashes); bytes are those hashed, per frame.

void BM_frame_hash(benchmark::State& state) {
    const Words frame = noise(3);
    uint64_t hash = 0;
    measure(state, FRAME_BYTES, [&] { hash ^= qor::frame_hash(frame.data()); });
    benchmark::DoNotOptimize(hash);
}
BENCHMARK(BM_frame_hash);

void BM_frame_hashes_side_by_side(benchmark::State& state) {
    std::vector<Words> frames;
    std::vector<const uint32_t*> pointers;
    for (int32_t k = 0; k < qor::FRAME_HASH_LANES; ++k) frames.push_back(noise(uint32_t(10 + k)));
    for (const auto& frame : frames) pointers.push_back(frame.data());
    uint64_t hashes[qor::FRAME_HASH_LANES] = {};
    measure(state, qor::FRAME_HASH_LANES * FRAME_BYTES,
            [&] { qor::frame_hashes(pointers.data(), qor::FRAME_HASH_LANES, hashes); });
    benchmark::DoNotOptimize(hashes);
}
BENCHMARK(BM_frame_hashes_side_by_side);

// pixman on x8r8g8b8 images of the screen's layout; w x h at the top left.
void pixman_row(benchmark::State& state, pixman_op_t op, int32_t w, int32_t h) {
    Words src = noise(1), dst = noise(2);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, 320, 200, src.data(), 320 * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, 320, 200, dst.data(), 320 * 4);
    const int64_t words = int64_t(w) * h;
    measure(state, (op == PIXMAN_OP_SRC ? 2 : 3) * words * 4,
            [&] { pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h); });
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK_CAPTURE(pixman_row, src_320x200, PIXMAN_OP_SRC, 320, 200);
BENCHMARK_CAPTURE(pixman_row, add_320x200, PIXMAN_OP_ADD, 320, 200);
BENCHMARK_CAPTURE(pixman_row, src_280x94, PIXMAN_OP_SRC, 280, 94);
BENCHMARK_CAPTURE(pixman_row, add_16x16, PIXMAN_OP_ADD, 16, 16);

// --- screen operations, each at every SIMD level (register_level_rows)

void BM_fill_screen(benchmark::State& state) {
    Words dst(qor::SCREEN_WORDS);
    measure(state, FRAME_BYTES, [&] { qor::fill_screen(0x48ABF8, dst.data()); });
}

void BM_copy_screen(benchmark::State& state) {
    Words src = noise(1), dst(qor::SCREEN_WORDS);
    measure(state, 2 * FRAME_BYTES, [&] { qor::copy_screen(dst.data(), src.data()); });
}

void BM_fade_toward(benchmark::State& state) {
    Words target = noise(1), dst = noise(2);
    measure(state, 3 * FRAME_BYTES, [&] { qor::fade_toward(dst.data(), target.data()); });
}

void BM_blur_screen(benchmark::State& state) {
    Words a = noise(1), b = noise(2);
    measure(state, 2 * FRAME_BYTES, [&] {
        qor::blur_screen(b.data(), a.data());
        std::swap(a, b);
    });
}

// The offset halfway through the overlay's slide: 159 column pairs per row.
void BM_converge_overlay(benchmark::State& state) {
    Words over = noise(1), src = noise(2), dst(qor::SCREEN_WORDS);
    measure(state, 3 * FRAME_BYTES, [&] {
        qor::converge_offset = 160;
        qor::converge_overlay(dst.data(), over.data(), src.data());
    });
}

void BM_crossfade_screen(benchmark::State& state) {
    Words over = noise(1), back = noise(2), dst(qor::SCREEN_WORDS);
    measure(state, 3 * FRAME_BYTES, [&] {
        qor::crossfade_weight = 0.75f;
        qor::crossfade_screen(dst.data(), over.data(), back.data());
    });
}

enum BlitKind { COPY, KEYED, ADD };

// Source words equal to the key one time in four, as in the demo's pictures.
void blit_row(benchmark::State& state, BlitKind kind, int32_t w, int32_t h) {
    Words src = noise(1), dst = noise(2);
    for (size_t i = 0; i < src.size(); i += 4) src[i] = qor::KEY_NEAR_BLACK;
    const int64_t words = int64_t(w) * h;
    measure(state, (kind == COPY ? 2 : 3) * words * 4, [&] {
        if (kind == COPY) qor::blit_copy(dst.data(), 0, 0, w, h, src.data(), 0, 0);
        if (kind == KEYED)
            qor::blit_keyed(dst.data(), 0, 0, w, h, src.data(), 0, 0, qor::KEY_NEAR_BLACK);
        if (kind == ADD) qor::blit_add(dst.data(), 0, 0, w, h, src.data(), 0, 0);
    });
}

// name/LEVEL for every SIMD level this build and processor run, each run at
// that level.
template <class Body> void register_levels(const std::string& name, Body body) {
    for (int32_t level = qor::SIMD_PLAIN; level <= qor::simd_supported(); ++level)
        benchmark::RegisterBenchmark((name + "/" + qor::SIMD_NAMES[level]).c_str(),
                                     [level, body](benchmark::State& state) {
                                         qor::simd_level = level;
                                         body(state);
                                         qor::simd_level = qor::simd_supported();
                                     });
}

void register_level_rows() {
    register_levels("fill_screen", BM_fill_screen);
    register_levels("copy_screen", BM_copy_screen);
    register_levels("fade_toward", BM_fade_toward);
    register_levels("blur_screen", BM_blur_screen);
    register_levels("converge_overlay", BM_converge_overlay);
    register_levels("crossfade_screen", BM_crossfade_screen);
    const struct {
        const char* name;
        BlitKind kind;
        int32_t w, h;
    } blits[] = {{"copy_320x200", COPY, 320, 200}, {"keyed_320x200", KEYED, 320, 200},
                 {"add_320x200", ADD, 320, 200},   {"copy_280x94", COPY, 280, 94},
                 {"keyed_280x94", KEYED, 280, 94}, {"add_16x16", ADD, 16, 16}};
    for (const auto& b : blits)
        register_levels(std::string("blit_row/") + b.name,
                        [b](benchmark::State& state) { blit_row(state, b.kind, b.w, b.h); });
}

// --- triangle fillers: a 320 x 200 sheet of triangles with legs of `size`
// pixels, both halves of every square, texture coordinates over the whole map.

enum FillerKind { FLAT, BLEND, FLAT_Z, TEXTURED, TEXTURED_KEYED, TEXTURED_LIT };

void filler_row(benchmark::State& state, FillerKind kind, int32_t size) {
    Words screen(qor::SCREEN_WORDS), texture = noise(3, qor::TEXTURE_WORDS);
    std::vector<int32_t> depth(qor::SCREEN_WORDS);
    uint32_t* s = screen.data();
    int32_t* d = depth.data();
    const uint32_t* t = texture.data();
    int64_t triangles = 0;
    for (auto _ : state) {
        std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
        for (int32_t y = 0; y + size <= 200; y += size)
            for (int32_t x = 0; x + size <= 320; x += size) {
                const int32_t x1 = x + size, y1 = y + size, z = 1000 + x + y;
                const int32_t u0 = x * 255 / 320, v0 = y * 255 / 200, u1 = u0 + 20, v1 = v0 + 20;
                for (int half = 0; half < 2; ++half) {
                    const int32_t xb = half ? x1 : x, yb = half ? y1 : y;
                    switch (kind) {
                    case FLAT:
                        qor::fill_flat(s, x, y1, xb, yb, x1, y, 0x808080);
                        break;
                    case BLEND:
                        qor::fill_blend(s, x, y1, xb, yb, x1, y, 0x808080);
                        break;
                    case FLAT_Z:
                        qor::fill_flat_z(s, d, x, y1, z, xb, yb, z, x1, y, z + 9, 0x808080);
                        break;
                    case TEXTURED:
                        qor::fill_textured_z(s, d, x, y1, z, u0, v1, xb, yb, z, u0, v0, x1, y,
                                             z + 9, u1, v0, t);
                        break;
                    case TEXTURED_KEYED:
                        qor::fill_textured_keyed_z(s, d, x, y1, z, u0, v1, xb, yb, z, u0, v0, x1, y,
                                                   z + 9, u1, v0, t);
                        break;
                    case TEXTURED_LIT:
                        qor::fill_textured_lit_z(s, d, x, y1, z, u0, v1, xb, yb, z, u0, v0, x1, y,
                                                 z + 9, u1, v0, t, 0x202020);
                        break;
                    }
                    ++triangles;
                }
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(triangles);
}
// The same triangles through the reference scan (edges walked into tables).
void filler_row_tables(benchmark::State& state, FillerKind kind, int32_t size) {
    qor::scan_by_tables = true;
    filler_row(state, kind, size);
    qor::scan_by_tables = false;
}

void register_filler_rows() {
    const std::pair<const char*, FillerKind> kinds[] = {{"FLAT", FLAT},
                                                        {"BLEND", BLEND},
                                                        {"FLAT_Z", FLAT_Z},
                                                        {"TEXTURED", TEXTURED},
                                                        {"TEXTURED_KEYED", TEXTURED_KEYED},
                                                        {"TEXTURED_LIT", TEXTURED_LIT}};
    for (const auto& [name, kind] : kinds)
        for (const int32_t size : {5, 40})
            benchmark::RegisterBenchmark(
                (std::string("filler_row/") + name + "_" + std::to_string(size) + "px").c_str(),
                filler_row, kind, size);
    for (const int32_t size : {5, 40})
        benchmark::RegisterBenchmark(
            ("filler_row_tables/TEXTURED_" + std::to_string(size) + "px").c_str(),
            filler_row_tables, TEXTURED, size);
}

// --- render_mesh on the demo's meshes, at the load scales of their scenes, in
// the point and fill modes the scenes draw them with.

struct DemoMesh {
    const char* name;
    float scale;
};
constexpr DemoMesh DEMO_MESHES[] = {{"logo4", 1.3f},    {"tore02", 1.4f}, {"m_01", 1.0f},
                                    {"etoile2", 0.5f},  {"pabo", 1.3f},   {"tore", 1.0f},
                                    {"capsule3", 1.0f}, {"gemme", 1.0f}};

// Where the meshes are drawn: in the middle at depth 1400, or where the
// logo's entry (5) starts it, far above and left of the screen with most of
// its faces off it.
struct MeshPlace {
    float x, y, z;
};
constexpr MeshPlace CENTRE = {0, 0, 1400}, LOGO_ENTERING = {-3800, -2000, 2999};

void mesh_row(benchmark::State& state, DemoMesh m, int32_t points, int32_t fill, MeshPlace at,
              bool reference) {
    qor::Mesh mesh = {};
    const std::string path = std::string("data\\obj3d\\") + m.name + ".qor";
    try {
        qor::load_mesh(&mesh, path.c_str(), m.scale);
    } catch (...) {
        state.SkipWithError("run in the build folder: data/obj3d not found");
        return;
    }
    qor::compute_vertex_normals(mesh);
    Words screen(qor::SCREEN_WORDS), source = noise(3, qor::TEXTURE_WORDS);
    std::vector<int32_t> depth(qor::SCREEN_WORDS);
    float angle = 0;
    for (auto _ : state) {
        // Only the face pass reads depths: the points rows time render_mesh alone.
        if (fill != qor::FILL_NONE) std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
        qor::render_mesh_reference = reference;
        qor::render_mesh(mesh, screen.data(), depth.data(), source.data(), points, fill, at.x, at.y,
                         at.z, angle, angle / 3, angle / 4);
        qor::render_mesh_reference = false;
        angle += 0.02f;
        benchmark::ClobberMemory();
    }
    qor::free_mesh(mesh);
}

void register_mesh_rows() {
    for (const DemoMesh& m : DEMO_MESHES) {
        const std::string base = std::string("render_mesh/") + m.name;
        benchmark::RegisterBenchmark((base + "/env").c_str(), mesh_row, m, qor::POINTS_NONE,
                                     qor::FILL_ENV, CENTRE, false);
        benchmark::RegisterBenchmark((base + "/sprites").c_str(), mesh_row, m, qor::POINTS_SPRITES,
                                     qor::FILL_NONE, CENTRE, false);
        benchmark::RegisterBenchmark((base + "/dots").c_str(), mesh_row, m, qor::POINTS_DOTS,
                                     qor::FILL_NONE, CENTRE, false);
    }
    // The logo in the middle and entering (where the faces with no row to
    // draw are left out), against the reference form.
    const struct {
        const char* name;
        MeshPlace at;
        bool reference;
    } logo_rows[] = {{"render_mesh/logo4/env/reference", CENTRE, true},
                     {"render_mesh/logo4/env_entering", LOGO_ENTERING, false},
                     {"render_mesh/logo4/env_entering/reference", LOGO_ENTERING, true}};
    for (const auto& r : logo_rows)
        benchmark::RegisterBenchmark(r.name, mesh_row, DEMO_MESHES[0], qor::POINTS_NONE,
                                     qor::FILL_ENV, r.at, r.reference);
}

// --- the demo itself, headless. The timeline rows play the demo once, in
// order: each advances the timeline to its entry, then draws that entry's
// frame again and again from the same progress.

bool demo_running = false;

void start_demo() {
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.fps = 60;
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    qor::demo_start(qor::open_display(nullptr, 1), nullptr);
    demo_running = true;
}

void stop_demo() {
    if (demo_running) qor::demo_stop();
    demo_running = false;
}

// Start-up: display, buffers, every picture, texture and mesh of the first
// entries loaded (the headless clock makes the two-second pause free).
void BM_start_up(benchmark::State& state) {
    for (auto _ : state) {
        stop_demo();
        try {
            start_demo();
        } catch (...) {
            state.SkipWithError("run in the build folder: the demo's data/ not found");
            return;
        }
    }
    stop_demo();
    state.SetItemsProcessed(state.iterations());
}

// What a frame moves on besides the pictures.
struct Progress {
    int32_t page, other_page, anim_counter, converge_offset, close_row, crossfade_frames;
    float phase_a, phase_b, phase_c, drift, crossfade_weight;
    uint32_t rand_state;
    int32_t star_depths[10];
    static Progress now() {
        Progress p = {qor::page,
                      qor::other_page,
                      qor::anim_counter,
                      qor::converge_offset,
                      qor::close_row,
                      qor::crossfade_frames,
                      qor::phase_a,
                      qor::phase_b,
                      qor::phase_c,
                      qor::drift,
                      qor::crossfade_weight,
                      qor::rand_state,
                      {}};
        std::memcpy(p.star_depths, qor::star_depths, sizeof p.star_depths);
        return p;
    }
    void restore() const {
        qor::page = page, qor::other_page = other_page, qor::anim_counter = anim_counter;
        qor::converge_offset = converge_offset, qor::close_row = close_row;
        qor::crossfade_frames = crossfade_frames;
        qor::phase_a = phase_a, qor::phase_b = phase_b, qor::phase_c = phase_c, qor::drift = drift;
        qor::crossfade_weight = crossfade_weight, qor::rand_state = rand_state;
        std::memcpy(qor::star_depths, star_depths, sizeof star_depths);
    }
};

void entry_row(benchmark::State& state, int32_t entry) {
    try {
        if (!demo_running || qor::scene_index > entry) {
            stop_demo();
            start_demo();
        }
        while (qor::scene_index < entry) qor::run_frame();
    } catch (...) {
        state.SkipWithError("run in the build folder: the demo's data/ not found");
        stop_demo();
        return;
    }
    const Progress before = Progress::now();
    for (auto _ : state) {
        before.restore();
        qor::timeline[entry].handler();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void register_entry_rows() {
    for (int32_t i = 0; i < qor::TIMELINE_LENGTH; ++i) {
        const bool setup =
            qor::timeline[i].mode == qor::TIMING_FRAMES && qor::timeline[i].duration == 0;
        if (setup) continue;
        char name[32];
        std::snprintf(name, sizeof name, "entry/%02d", i);
        benchmark::RegisterBenchmark(name, entry_row, i);
    }
}

// --- the textured set-up in lanes against one triangle at a time: runs of
// faces through fill_textured_z_faces at every level (plain and sse2 set up
// each triangle alone, avx2 8 at a time, avx512 16), on the duet's own
// triangles and on sheets of 5- and 40-pixel triangles.

struct FaceRun {
    std::vector<qor::TexturedCorner> corners;
    std::vector<qor::Face> faces;
};

int32_t whole(double v) {
    return v != v ? 0 : v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
}

// The visible faces of the mesh as render_mesh just projected it (FILL_ENV's
// corners from the public work arrays), added to run.
void add_projected(FaceRun& run, const qor::Mesh& mesh) {
    const int32_t base = int32_t(run.corners.size());
    for (int32_t i = 0; i < mesh.vertex_count; ++i)
        run.corners.push_back(
            qor::textured_corner(qor::proj_x[i], qor::proj_y[i], whole(qor::work_z[i]),
                                 whole(double(qor::rotated_normals[i].x) * 120.0 + 127.0),
                                 whole(double(qor::rotated_normals[i].y) * 120.0 + 127.0)));
    for (int32_t f = 0; f < mesh.face_count; ++f) {
        const qor::Face t = mesh.faces[f];
        const __int128 ax = qor::proj_x[t.a], ay = qor::proj_y[t.a], bx = qor::proj_x[t.b],
                       by = qor::proj_y[t.b], cx = qor::proj_x[t.c], cy = qor::proj_y[t.c];
        if ((ax - bx) * (ay - cy) - (ay - by) * (ax - cx) > 0) continue; // faces away
        run.faces.push_back({base + t.a, base + t.b, base + t.c});
    }
}

// The duet's two meshes placed as entry 13 places them, at eight moments
// spread over the entry.
FaceRun duet_faces() {
    FaceRun run;
    stop_demo();
    start_demo();
    while (qor::scene_index < 13) qor::run_frame();
    Words scratch(qor::SCREEN_WORDS);
    std::vector<int32_t> depth(qor::SCREEN_WORDS);
    for (int moment = 0; moment < 8; ++moment) {
        for (int frame = 0; frame < 100 && qor::scene_index == 13; ++frame) qor::run_frame();
        const double a = qor::phase_a, b = qor::phase_b, c = qor::phase_c, d = qor::drift;
        const float z = float(8000 - d);
        qor::render_mesh(qor::scene_mesh, scratch.data(), depth.data(), qor::scene_texture,
                         qor::POINTS_NONE, qor::FILL_NONE,
                         float(std::sin(b) * std::cos(a) * 500 - 3800 / d),
                         float(std::sin(-b) * std::sin(c) * 500 - 2000 / d), z, qor::phase_a,
                         float(b / 3), float(c / 4));
        add_projected(run, qor::scene_mesh);
        qor::render_mesh(qor::second_mesh, scratch.data(), depth.data(), qor::chrome_texture,
                         qor::POINTS_NONE, qor::FILL_NONE,
                         float(std::sin(-a) * std::cos(3 * b) * 900 + 2300 / d),
                         float(std::cos(2 * c) * std::sin(b) * 500 + 1100 / d), z, qor::phase_b,
                         float(-a), float(c + 0.6));
        add_projected(run, qor::second_mesh);
    }
    stop_demo();
    return run;
}

// Both halves of every size x size square of the screen, as filler_row draws them.
FaceRun sheet_faces(int32_t size) {
    FaceRun run;
    for (int32_t y = 0; y + size <= 200; y += size)
        for (int32_t x = 0; x + size <= 320; x += size) {
            const int32_t x1 = x + size, y1 = y + size, z = 1000 + x + y;
            const int32_t u0 = x * 255 / 320, v0 = y * 255 / 200, u1 = u0 + 20, v1 = v0 + 20;
            for (int half = 0; half < 2; ++half) {
                const int32_t n = int32_t(run.corners.size());
                run.corners.push_back(qor::textured_corner(x, y1, z, u0, v1));
                run.corners.push_back(
                    qor::textured_corner(half ? x1 : x, half ? y1 : y, z, u0, v0));
                run.corners.push_back(qor::textured_corner(x1, y, z + 9, u1, v0));
                run.faces.push_back({n, n + 1, n + 2});
            }
        }
    return run;
}

void faces_row(benchmark::State& state, const FaceRun& run) {
    if (run.faces.empty()) {
        state.SkipWithError("run in the build folder: the demo's data/ not found");
        return;
    }
    Words screen(qor::SCREEN_WORDS), texture = noise(3, qor::TEXTURE_WORDS);
    std::vector<int32_t> depth(qor::SCREEN_WORDS);
    for (auto _ : state) {
        std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
        qor::fill_textured_z_faces(screen.data(), depth.data(), run.corners.data(),
                                   run.faces.data(), int32_t(run.faces.size()), texture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(run.faces.size()));
}

void register_face_rows() {
    static FaceRun duet, sheet5 = sheet_faces(5), sheet40 = sheet_faces(40);
    try {
        duet = duet_faces();
    } catch (...) {
        stop_demo(); // the row says so when it runs
    }
    register_levels("faces/duet", [](benchmark::State& state) { faces_row(state, duet); });
    register_levels("faces/5px", [](benchmark::State& state) { faces_row(state, sheet5); });
    register_levels("faces/40px", [](benchmark::State& state) { faces_row(state, sheet40); });
}

// The whole demo at 60 fps, every frame presented to a sink that ignores it,
// and again with each presented frame hashed.
void whole_demo(benchmark::State& state, bool hash_frames) {
    stop_demo();
    int64_t frames = 0;
    uint64_t hash = 0;
    for (auto _ : state) {
        qor::reset_program_state();
        qor::HeadlessConfig config;
        config.fps = 60;
        config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
            ++frames;
            if (hash_frames) hash ^= qor::frame_hash(pixels);
        };
        qor::headless_configure(config);
        qor::platform = &qor::headless_platform;
        if (qor::run_program(nullptr, 1) != 0) {
            state.SkipWithError("run in the build folder: the demo's data/ not found");
            return;
        }
    }
    benchmark::DoNotOptimize(hash);
    state.SetItemsProcessed(frames);
}

// --- the demo state and seeking, on the demo clock

qor::Platform demo_clock_table = qor::headless_platform;
std::vector<uint32_t> clock_picture(qor::SCREEN_WORDS);
void clock_present(qor::DeviceContext, int32_t, int32_t, int32_t, int32_t, const uint32_t* pixels,
                   const qor::BitmapInfo*) {
    ++qor::demo_clock.presents;
    clock_picture.assign(pixels, pixels + qor::SCREEN_WORDS);
}

// The demo started on the demo clock, as the players run it; false without data.
bool start_on_demo_clock() {
    stop_demo();
    demo_clock_table.stretch_to_surface = clock_present;
    demo_clock_table.sleep_ms = qor::demo_clock_sleep;
    demo_clock_table.read_clock = qor::demo_clock_read;
    qor::reset_program_state();
    qor::demo_clock = {};
    qor::headless_configure({});
    qor::platform = &demo_clock_table;
    try {
        qor::demo_start(qor::open_display(nullptr, 1), nullptr);
    } catch (...) {
        qor::platform = &qor::headless_platform;
        return false;
    }
    demo_running = true;
    return true;
}

void run_to_picture(int64_t presents) {
    while (qor::demo_clock.presents < presents) qor::run_frame();
}

// Saving and restoring in the duet (entry 13), where the composition buffer
// and the depth buffer change every frame: the state saved one frame before
// shares the other buffers. Label: the bytes a state copies there.
void state_row(benchmark::State& state, bool restore) {
    if (!start_on_demo_clock()) {
        state.SkipWithError("run in the build folder: the demo's data/ not found");
        return;
    }
    while (qor::scene_index < 13 || qor::scene_counter < 5000) qor::run_frame();
    const qor::SavedState before = qor::save_demo_state(nullptr, nullptr);
    run_to_picture(qor::demo_clock.presents + 1);
    qor::SavedState saved = qor::save_demo_state(&before, nullptr);
    for (auto _ : state) {
        if (restore)
            qor::restore_demo_state(saved);
        else
            saved = qor::save_demo_state(&before, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(saved.own_bytes) + " bytes/state");
    stop_demo();
    qor::platform = &qor::headless_platform;
}
BENCHMARK_CAPTURE(state_row, save_duet, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(state_row, restore_duet, true)->Unit(benchmark::kMicrosecond);

// The tape of the whole demo, as a player records it at start-up. Label:
// its states and their bytes.
void BM_record_tape(benchmark::State& state) {
    if (!start_on_demo_clock()) {
        state.SkipWithError("run in the build folder: the demo's data/ not found");
        return;
    }
    const std::vector<uint32_t> loading = clock_picture;
    qor::DemoTape tape;
    for (auto _ : state) tape = qor::record_tape({loading.data(), 1000, -1});
    state.SetLabel(std::to_string(tape.states.size()) + " states " + std::to_string(tape.bytes) +
                   " bytes " + std::to_string(tape.bytes / tape.states.size()) + " bytes/state");
    stop_demo();
    qor::platform = &qor::headless_platform;
}
BENCHMARK(BM_record_tape)->Unit(benchmark::kMillisecond)->Iterations(3);

// The slowest seek on the tape: to the picture just before each state, the
// longest run on from the state before; the worst of them, timed once each,
// is the row's target.
void BM_seek_worst(benchmark::State& state) {
    if (!start_on_demo_clock()) {
        state.SkipWithError("run in the build folder: the demo's data/ not found");
        return;
    }
    const std::vector<uint32_t> loading = clock_picture;
    const qor::DemoTape tape = qor::record_tape({loading.data(), 1000, -1});
    int64_t worst = 0, worst_ns = -1;
    for (size_t i = 1; i <= tape.states.size(); ++i) {
        const int64_t p = i < tape.states.size()
                              ? tape.states[i].clock.presents - 2
                              : tape.first_picture + int64_t(tape.picture_units.size()) - 1;
        qor::seek_to_picture(tape, tape.first_picture);
        const auto t0 = std::chrono::steady_clock::now();
        qor::seek_to_picture(tape, p);
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - t0)
                               .count();
        if (ns > worst_ns) worst = p, worst_ns = ns;
    }
    for (auto _ : state) {
        state.PauseTiming();
        qor::seek_to_picture(tape, tape.first_picture); // from the other end
        state.ResumeTiming();
        benchmark::DoNotOptimize(qor::seek_to_picture(tape, worst));
    }
    state.SetLabel("to picture " + std::to_string(worst));
    stop_demo();
    qor::platform = &qor::headless_platform;
}
BENCHMARK(BM_seek_worst)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    register_level_rows();
    register_filler_rows();
    register_face_rows();
    register_mesh_rows();
    benchmark::RegisterBenchmark("BM_start_up", BM_start_up)->Unit(benchmark::kMillisecond);
    register_entry_rows();
    benchmark::RegisterBenchmark("whole_demo/frames", whole_demo, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("whole_demo/frames_hashed", whole_demo, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    stop_demo();
    benchmark::Shutdown();
    return 0;
}
