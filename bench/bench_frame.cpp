// The per-frame costs of the demo's building blocks, to compare against one
// another in one run (copy_screen is the floor: one block move of a frame).
//
//   build/bench/bench_frame --benchmark_min_time=0.2
#include "qor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<uint32_t> noise_screen(uint32_t seed) {
    std::vector<uint32_t> s(qor::SCREEN_WORDS);
    for (uint32_t& w : s) w = (seed = seed * 1664525u + 1013904223u) >> 8;
    return s;
}

// A torus of 32 x 16 vertices, radii 600 and 250, outward wound.
struct Torus {
    std::vector<qor::Point3> v, n;
    std::vector<qor::Face> f;
    qor::Mesh mesh() {
        return {int32_t(v.size()), int32_t(f.size()), v.data(), f.data(), n.data()};
    }
};

Torus torus() {
    Torus t;
    auto& v = t.v;
    auto& f = t.f;
    const int32_t rings = 32, sides = 16;
    for (int32_t i = 0; i < rings; ++i)
        for (int32_t j = 0; j < sides; ++j) {
            const double a = 2 * M_PI * i / rings, b = 2 * M_PI * j / sides;
            v.push_back({float((600 + 250 * std::cos(b)) * std::cos(a)),
                         float((600 + 250 * std::cos(b)) * std::sin(a)), float(250 * std::sin(b))});
        }
    for (int32_t i = 0; i < rings; ++i)
        for (int32_t j = 0; j < sides; ++j) {
            const int32_t p = i * sides + j, q = ((i + 1) % rings) * sides + j;
            const int32_t p1 = i * sides + (j + 1) % sides,
                          q1 = ((i + 1) % rings) * sides + (j + 1) % sides;
            f.push_back({p, q, q1});
            f.push_back({p, q1, p1});
        }
    t.n.resize(v.size());
    qor::compute_vertex_normals(t.mesh());
    return t;
}

void BM_copy_screen(benchmark::State& state) {
    std::vector<uint32_t> src = noise_screen(1), dst(qor::SCREEN_WORDS);
    for (auto _ : state) {
        qor::copy_screen(dst.data(), src.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_copy_screen);

void BM_fade_toward(benchmark::State& state) {
    std::vector<uint32_t> target = noise_screen(1), dst = noise_screen(2);
    for (auto _ : state) {
        qor::fade_toward(dst.data(), target.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_fade_toward);

void BM_blur_screen(benchmark::State& state) {
    std::vector<uint32_t> a = noise_screen(1), b = noise_screen(2);
    for (auto _ : state) {
        qor::blur_screen(b.data(), a.data());
        std::swap(a, b);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_blur_screen);

void BM_crossfade_screen(benchmark::State& state) {
    std::vector<uint32_t> over = noise_screen(1), back = noise_screen(2), dst(qor::SCREEN_WORDS);
    for (auto _ : state) {
        qor::crossfade_weight = 0.75f;
        qor::crossfade_screen(dst.data(), over.data(), back.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_crossfade_screen);

// The duet's frame: an environment-mapped torus filling a good part of the screen.
void BM_render_mesh_env(benchmark::State& state) {
    Torus t = torus();
    const qor::Mesh m = t.mesh();
    std::vector<uint32_t> screen(qor::SCREEN_WORDS), texture = noise_screen(3);
    texture.resize(qor::TEXTURE_WORDS);
    std::vector<int32_t> depth(qor::SCREEN_WORDS);
    float angle = 0;
    for (auto _ : state) {
        qor::fill_screen(0x7FFFFFFF, reinterpret_cast<uint32_t*>(depth.data()));
        qor::render_mesh(m, screen.data(), depth.data(), texture.data(), qor::POINTS_NONE,
                         qor::FILL_ENV, 0, 0, 4000, angle, angle / 3, angle / 4);
        angle += 0.02f;
        benchmark::DoNotOptimize(screen.data());
    }
    state.counters["pixels"] = double(
        std::count_if(depth.begin(), depth.end(), [](int32_t d) { return d != 0x7FFFFFFF; }));
}
BENCHMARK(BM_render_mesh_env);

// The parade's frame: one additive 16x16 glow per vertex.
void BM_render_mesh_sprites(benchmark::State& state) {
    Torus t = torus();
    const qor::Mesh m = t.mesh();
    std::vector<uint32_t> screen(qor::SCREEN_WORDS), sheet = noise_screen(4);
    float angle = 0;
    for (auto _ : state) {
        qor::render_mesh(m, screen.data(), nullptr, sheet.data(), qor::POINTS_SPRITES,
                         qor::FILL_NONE, 0, 0, 4000, angle, angle / 3, angle / 4);
        angle += 0.02f;
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(BM_render_mesh_sprites);

} // namespace

BENCHMARK_MAIN();
