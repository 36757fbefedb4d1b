// Act 2, the duet: the background behind the torus and the knot, the torus's
// blue metal map and the knot's chrome map. Palette: night indigo and
// violet with a pale lilac core, manga speed lines and halftone.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;

// A speed-line burst from the middle of the screen: indigo wedges, a pale
// lilac core, halftone dots thickening toward the corners. Red stays near
// green throughout, so the white trails and the paper of the page before
// it fade into it through lavender and grey, not through pink.
Picture paint_fond2() {
    Picture p(320, 200);
    Rng rng(23);
    std::vector<double> ray_width(96);
    for (double& w : ray_width) w = rng.range(0.1, 0.9);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double dx = (x + 0.5 - 160) / 160, dy = (y + 0.5 - 100) / 100;
            const double d = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0);
            const double a = std::atan2(dy, dx) / (2 * PI) * 96 + 96;
            const int ray = int(a) % 96;
            const double in_ray = std::fabs(a - std::floor(a) - 0.5) * 2 < ray_width[size_t(ray)];
            Rgb c = ramp({{0, 0xE4DCFF}, {0.18, 0x8A78F0}, {0.5, 0x3A30A0}, {1, 0x14104A}}, d);
            c = mix(c, rgb_of(0x14104A), in_ray ? 0.32 * smoothstep(0.1, 0.5, d) : 0);
            // Halftone on a 45-degree grid of pitch 5.
            const double gx = (x + y) / 5.0 / std::sqrt(2.0), gy = (x - y) / 5.0 / std::sqrt(2.0);
            const double fx = gx - std::floor(gx) - 0.5, fy = gy - std::floor(gy) - 0.5;
            const double dot_r = 0.5 * smoothstep(0.45, 1.0, d);
            const double cover =
                smoothstep(dot_r + 0.06, dot_r - 0.06, std::sqrt(fx * fx + fy * fy));
            c = mix(c, rgb_of(0x0A0828), 0.8 * cover * (dot_r > 0.01));
            p.at(x, y) = word_of(c);
        }
    return p;
}

// Blue metal: a blue studio reflected in brushed metal, light above and
// navy below a soft horizon band, with a white highlight from the upper left.
Rgb bluetex_shade(Vec3 n, Vec3 r) {
    const double up = -r.y;
    Rgb c = up > 0 ? ramp({{0, 0xA8D4FF}, {0.25, 0x3C86E8}, {1, 0x0E3384}}, up)
                   : ramp({{0, 0x2456B0}, {0.35, 0x0A2260}, {1, 0x030B26}}, -up);
    const double brushed = fbm(n.x * 3, n.y * 60, 3, 71) - 0.5;
    c = mix(c, rgb_of(0xBFE0FF), std::max(0.0, brushed) * 0.3);
    c = mix(c, rgb_of(0x020818), std::max(0.0, -brushed) * 0.3);
    const Vec3 light = normalized(Vec3{-0.5, -0.6, -0.62});
    const Vec3 half = normalized(light + Vec3{0, 0, -1});
    const double specular = std::pow(std::max(0.0, dot(n, half)), 60);
    return mix(c, Rgb{1, 1, 1}, specular);
}

// Chrome: polished metal reads through a few large, clean shapes: a bright
// sky fading from white at the horizon to deep blue overhead, a sharp dark
// horizon, and a steel ground below, lightening away from the horizon; no clouds or floor lines,
// which at the knot's size of a few pixels per texel would only speckle.
Rgb chrome_shade(Vec3, Vec3 r) {
    if (r.y < 0) {
        const double up = -r.y;
        const Rgb c = ramp({{0, 0xFFFFFF}, {0.1, 0xC8E4FF}, {0.45, 0x6CA0E8}, {1, 0x3060C0}}, up);
        const Vec3 sun = normalized(Vec3{0.35, -0.7, -0.6});
        const double s = std::max(0.0, dot(r, sun));
        return mix(c, Rgb{1, 1, 1}, std::pow(s, 120) + 0.2 * std::pow(s, 12));
    }
    return ramp({{0, 0x101020}, {0.12, 0x3A3E52}, {1, 0x6A7088}}, r.y);
}

} // namespace

std::vector<Artwork> paint_duet() {
    std::vector<Artwork> out;
    out.push_back({"back/fond_2.tga", paint_fond2(), {}});
    out.push_back({"envmap/bluetex.tga", env_map(bluetex_shade), {}});
    out.push_back({"envmap/chrome.tga", env_map(chrome_shade), {}});
    return out;
}

} // namespace datagen
