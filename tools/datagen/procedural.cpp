// Seeded noise and colour arithmetic for the procedural parts of the art.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

// Random draws come from a generator whose state advances with each call, while the noise
// functions keep no state and return the same value for the same coordinates and seed. fbm stacks
// value_noise, ramp turns a number into a colour, and word_of packs colours into pixels. Lights
// are added to pixels already painted, so a background has to be drawn before them.
uint32_t Rng::next() {
    // The state must not be zero: shifts and xors would keep it zero and each draw would return 0.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return uint32_t((state * 0x2545F4914F6CDD1Dull) >> 32);
}

double Rng::uniform() {
    return next() / 4294967296.0;
}

namespace {

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double lattice(int32_t x, int32_t y, uint32_t seed) {
    // Dividing by 2^32 - 1 lets the result reach both 0 and 1, whereas uniform() stays below 1.
    return hash3(x, y, seed) / 4294967295.0;
}

} // namespace

double value_noise(double x, double y, uint32_t seed) {
    // floor, not truncation, keeps cells aligned below zero: x = -0.25 gives cell -1 and tx =
    // 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * value_noise(x, y, seed + uint32_t(i) * 101u);
        norm += amp;
        // Rotate a little between octaves so lattice rows do not line up.
        const double nx = (x * 0.8 - y * 0.6) * 2.03, ny = (x * 0.6 + y * 0.8) * 2.03;
        // The offset moves the origin, which scaling and rotation alone would leave on a lattice
        // corner in every octave.
        x = nx + 17.3, y = ny - 9.1;
        amp *= 0.5;
    }
    // Dividing by the summed weights keeps the result in 0..1; four octaves sum to 0.9375. At
    // least one octave is required, or this is 0 / 0.
    return sum / norm;
}

Rgb rgb_of(uint32_t w) {
    return {((w >> 16) & 0xFF) / 255.0, ((w >> 8) & 0xFF) / 255.0, (w & 0xFF) / 255.0};
}

uint32_t word_of(Rgb c) {
    auto ch = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Stops must be non-empty and ascending in t; values beyond the ends take the end colours. Between
// stops at 0.42 and 0.56, t = 0.49 mixes them half and half.
Rgb ramp(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().t) return rgb_of(stops.front().rgb);
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].t) {
            const double u = (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t);
            return mix(rgb_of(stops[i - 1].rgb), rgb_of(stops[i].rgb), u);
        }
    return rgb_of(stops.back().rgb);
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void add_light(Picture& p, double cx, double cy, double radius, Rgb colour, double strength) {
    // The reach is 3.2 sigma, where the Gaussian has fallen to about 0.006, so the cut edge barely
    // shows.
    const double sigma = radius / 2, reach = radius * 1.6;
    const int x0 = std::max(0, int(std::floor(cx - reach))),
              x1 = std::min(p.width - 1, int(cx + reach));
    const int y0 = std::max(0, int(std::floor(cy - reach))),
              y1 = std::min(p.height - 1, int(cy + reach));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double k = strength * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
            Rgb c = rgb_of(p.at(x, y));
            c = {c.r + colour.r * k, c.g + colour.g * k, c.b + colour.b * k};
            p.at(x, y) = word_of(c);
        }
}

void add_stars(Picture& p, Rng& rng, int count, int y0, int y1, Rgb tint) {
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(0, p.width), y = rng.range(y0, y1);
        // Cubing makes most stars faint: a draw of 0.5 gives b = 0.125, hence radius 1.1 and
        // strength about 0.36.
        const double b = std::pow(rng.uniform(), 3.0);
        const Rgb c = mix(tint, Rgb{1, 1, 1}, rng.uniform());
        add_light(p, x, y, 0.9 + 1.6 * b, c, 0.25 + 0.9 * b);
    }
}

Picture env_map(Rgb (*shade)(Vec3 normal, Vec3 reflected)) {
    // 3 x 3 samples per texel, so sharp features (a horizon) come out smooth.
    Picture p(256, 256);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    double nx = (u + (sx + 0.5) / 3 - 127) / 120;
                    double ny = (v + (sy + 0.5) / 3 - 127) / 120;
                    const double r2 = nx * nx + ny * ny;
                    // Samples outside the disc are pulled back to its rim, so the corners repeat
                    // the edge shading and n.z stays near -0.01.
                    if (r2 > 0.9999) {
                        const double s = std::sqrt(0.9999 / r2);
                        nx *= s, ny *= s;
                    }
                    const Vec3 n{nx, ny, -std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny))};
                    // The view ray (0, 0, 1) reflected: d - 2 (d . n) n.
                    const Rgb c = shade(n, Vec3{0, 0, 1} - n * (2 * n.z));
                    sum = {sum.r + c.r / 9, sum.g + c.g / 9, sum.b + c.b / 9};
                }
            p.at(u, v) = word_of(sum);
        }
    return p;
}

} // namespace datagen
