// Act 2, the duet: the background behind the torus and the knot, the torus's
// blue metal map and the knot's chrome map. Palette: the trails' light blue
// deepened to navy, manga speed lines and halftone.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;

// A speed-line burst from the middle of the screen: deep blue wedges, a
// light core, halftone dots thickening toward the corners.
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
            Rgb c = ramp({{0, 0x9ED8FF}, {0.18, 0x48ABF8}, {0.5, 0x1A5BB0}, {1, 0x0A2352}}, d);
            c = mix(c, rgb_of(0x0A2352), in_ray ? 0.32 * smoothstep(0.1, 0.5, d) : 0);
            // Halftone on a 45-degree grid of pitch 5.
            const double gx = (x + y) / 5.0 / std::sqrt(2.0), gy = (x - y) / 5.0 / std::sqrt(2.0);
            const double fx = gx - std::floor(gx) - 0.5, fy = gy - std::floor(gy) - 0.5;
            const double dot_r = 0.5 * smoothstep(0.45, 1.0, d);
            const double cover =
                smoothstep(dot_r + 0.06, dot_r - 0.06, std::sqrt(fx * fx + fy * fy));
            c = mix(c, rgb_of(0x06183A), 0.8 * cover * (dot_r > 0.01));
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

// Chrome: sky above and ground below a sharp horizon, seen reflected.
Rgb chrome_shade(Vec3, Vec3 r) {
    if (r.y < 0) {
        const double up = -r.y;
        Rgb c = ramp({{0, 0xF2F8FF}, {0.12, 0xA9D4F5}, {0.5, 0x3F82D0}, {1, 0x173A80}}, up);
        const double cloud = fbm(r.x / (up + 0.25) * 1.5, r.z / (up + 0.25) * 1.5, 4, 81);
        c = mix(c, Rgb{1, 1, 1}, 0.6 * smoothstep(0.55, 0.8, cloud) * smoothstep(0.02, 0.2, up));
        const Vec3 sun = normalized(Vec3{0.35, -0.7, -0.6});
        const double s = std::max(0.0, dot(r, sun));
        return mix(c, Rgb{1, 1, 0.92}, std::pow(s, 120) + 0.2 * std::pow(s, 12));
    }
    const double down = r.y;
    Rgb c = ramp({{0, 0x6E6253}, {0.2, 0x3A3129}, {1, 0x141110}}, down);
    // A tiled floor: lines where the ground plane's coordinates cross integers.
    const double gx = r.x / (down + 0.02) * 1.2, gz = r.z / (down + 0.02) * 1.2;
    const double line = std::max(std::fabs(gx - std::round(gx)), std::fabs(gz - std::round(gz)));
    const double fade = smoothstep(0.0, 0.25, down);
    return mix(c, rgb_of(0xCFC3B0), fade * 0.4 * smoothstep(0.44, 0.5, line));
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
