// Act 1, the opening: loading screen, opening card, title, the background of
// the logo fly-in and the water map of the logo. Palette: dusk, from night
// purple through magenta to orange and gold.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr uint32_t NIGHT = 0x0B0620, PLUM = 0x3A1357;

void centred_text(cairo_t* cr, const Font& f, const std::string& text, double cx, double top,
                  uint32_t rgb, double spacing = 0) {
    const Box ink = text_ink(cr, f, text, spacing);
    text_path(cr, f, text, cx - ink.w / 2, top, spacing);
    set_rgb(cr, rgb);
    cairo_fill(cr);
}

// Night sky: the dusk ramp over rows 0..horizon with drifting cloud haze.
Picture dusk_sky(int horizon, uint32_t seed) {
    Picture p(320, 200);
    const std::vector<Stop> sky{{0, NIGHT}, {0.45, PLUM}, {0.8, MAGENTA_DUSK}, {1.0, EMBER}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double t = std::min(1.0, double(y) / horizon);
            const double cloud = fbm(x / 70.0, y / 14.0, 5, seed);
            const double band = smoothstep(0.25, 0.7, t) * (1 - smoothstep(0.85, 1.0, t));
            Rgb c = ramp(sky, t + 0.08 * (cloud - 0.5));
            c = mix(c, rgb_of(PLUM), 0.45 * band * smoothstep(0.5, 0.8, cloud));
            p.at(x, y) = word_of(c);
        }
    return p;
}

Picture paint_loading() {
    Picture bg(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double haze = fbm(x / 90.0, y / 50.0, 4, 11);
            Rgb c = mix(rgb_of(NIGHT), rgb_of(0x1C0B36), y / 199.0);
            bg.at(x, y) = word_of(mix(c, rgb_of(PLUM), 0.5 * haze * haze));
        }
    Rng rng(5);
    add_stars(bg, rng, 70, 0, 200, rgb_of(0xB9A4FF));
    Canvas c(bg);
    const Box word = brand_word(c.cr, 78, 160, 46, 3);
    centred_text(c.cr, Font{"Bebas Neue", 700, 15}, "LOADING", 160, word.y + word.h + 20, GOLD, 5);
    // Ten segments, six of them lit: the indicator row of the trails, at rest.
    for (int i = 0; i < 10; ++i) {
        rounded_rect(c.cr, 82 + i * 16, 150, 12, 6, 2);
        set_rgb(c.cr, i < 6 ? GOLD : 0x3A2456);
        cairo_fill(c.cr);
    }
    centred_text(c.cr, Font{"DejaVu Sans", 400, 8},
                 "320 x 200  ·  32-bit  ·  every pixel in software", 160, 184, 0x8C7AA8);
    return flatten(c);
}

// Mountain ridges: a filled silhouette below base - amp * noise(x).
void ridge(cairo_t* cr, double base, double amp, double scale, uint32_t seed, uint32_t rgb) {
    cairo_move_to(cr, 0, 200);
    for (int x = 0; x <= 320; x += 2)
        cairo_line_to(cr, x, base - amp * fbm(x / scale, 0.5, 4, seed));
    cairo_line_to(cr, 320, 200);
    cairo_close_path(cr);
    set_rgb(cr, rgb);
    cairo_fill(cr);
}

Picture paint_parent1() {
    Picture sky = dusk_sky(150, 21);
    Rng rng(7);
    add_stars(sky, rng, 90, 0, 70, rgb_of(0xD8C8FF));
    add_light(sky, 160, 146, 70, rgb_of(EMBER), 0.55);
    add_light(sky, 160, 146, 30, rgb_of(GOLD), 0.6);
    Canvas c(sky);
    cairo_arc(c.cr, 160, 146, 22, 0, 2 * 3.14159265358979);
    set_rgb(c.cr, 0xFFE3A8);
    cairo_fill(c.cr);
    ridge(c.cr, 150, 46, 46, 31, 0x5A1E5E);
    ridge(c.cr, 168, 40, 34, 32, 0x2E1242);
    ridge(c.cr, 190, 30, 26, 33, 0x12081F);

    // Kept above the title, which flashes over this card in the strobe.
    centred_text(c.cr, Font{"Bebas Neue", 700, 24}, "QOR", 160, 12, CREAM, 12);
    centred_text(c.cr, Font{"League Spartan", 300, 10}, "presents", 160, 34, GOLD, 4);
    return flatten(c);
}

// The title over (1, 1, 1): flashed over parent1 keyed on (1, 1, 1) in the
// strobe, then keyed on magenta over black. The magenta accents are laid
// pixel-exact after the anti-aliased lettering, so no blend of magenta is
// left to survive the second key.
Picture paint_intro2() {
    Canvas art(320, 200);
    const Box word = brand_word(art.cr, 112, 160, 52, 4);
    centred_text(art.cr, Font{"League Spartan", 400, 11}, "a  3 2 0  x  2 0 0  d e m o", 160,
                 word.y + word.h + 14, CREAM);
    Picture p = key_out(art, Picture(1, 1, 0x000000), 0, 0, KEY_NEAR_BLACK);
    nudge_off_key(p, KEY_MAGENTA);
    auto accent = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (p.at(x, y) == KEY_NEAR_BLACK) p.at(x, y) = KEY_MAGENTA;
    };
    const int mid = int(word.y + word.h / 2), left = int(word.x) - 12,
              right = int(word.x + word.w) + 12;
    accent(0, mid - 2, left, 4);
    accent(right, mid - 2, 320 - right, 4);
    accent(0, mid - 8, left - 20, 1);
    accent(right + 20, mid + 7, 320 - right - 20, 1);
    for (int i = 0; i < 9; ++i) accent(int(word.x + i * word.w / 8) - 2, 176, 4, 4);
    for (int cx : {6, 304})
        for (int cy : {6, 184}) {
            accent(cx, cy == 6 ? cy : cy + 8, 10, 2);
            accent(cx == 6 ? cx : cx + 8, cy, 2, 10);
        }
    return p;
}

// Dusk over the sea: sky, low sun, and rippled reflections below row 118.
Picture paint_fond5() {
    constexpr int horizon = 118;
    Picture p = dusk_sky(horizon, 41);
    Rng rng(9);
    add_stars(p, rng, 60, 0, 50, rgb_of(0xD8C8FF));
    add_light(p, 160, horizon, 80, rgb_of(EMBER), 0.5);
    for (int y = horizon; y < 200; ++y) {
        const double depth = double(y - horizon) / (200 - horizon);
        for (int x = 0; x < 320; ++x) {
            const double wave = fbm(x / 40.0, y * y / 900.0, 4, 43) - 0.5;
            const int my = std::clamp(2 * horizon - y + int(wave * 30 * depth), 0, horizon - 1);
            Rgb c = mix(rgb_of(p.at(std::clamp(x + int(wave * 12), 0, 319), my)), rgb_of(0x120A2A),
                        0.35 + 0.45 * depth);
            // The sun's path on the water: streaks near the middle column.
            const double path = std::exp(-std::pow((x - 160) / (18 + 40 * depth), 2));
            const double glint = smoothstep(0.55, 0.8, fbm(x / 6.0, y / 1.5, 3, 44));
            c = mix(c, rgb_of(GOLD), path * glint * 0.8);
            p.at(x, y) = word_of(c);
        }
    }
    Canvas c(p);
    cairo_arc(c.cr, 160, horizon, 18, 3.14159265358979, 2 * 3.14159265358979);
    set_rgb(c.cr, 0xFFE3A8);
    cairo_fill(c.cr);
    return flatten(c);
}

// Water for the flying logo: the dusk sky and the sea reflected in a rippled
// surface, with the low sun behind the viewer's left shoulder. The horizon
// sits below the map's centre, so faces turned to the viewer show the glow
// of the sunset and tilt into night sky or sea.
Rgb water_shade(Vec3 n, Vec3 r) {
    const double ripple =
        std::sin(n.x * 21 + 3 * std::sin(n.y * 13)) * std::sin(n.y * 17 + 2 * std::sin(n.x * 11));
    r = normalized(r + Vec3{0.06 * ripple, 0.05 * ripple, 0});
    const double up = 0.22 - r.y;
    const std::vector<Stop> sky{
        {0, GOLD}, {0.1, EMBER}, {0.3, MAGENTA_DUSK}, {0.65, PLUM}, {1.2, 0x140A2E}};
    Rgb c = ramp(sky, std::fabs(up) * (up > 0 ? 1 : 1.6));
    if (up < 0) { // the sea: the sky mirrored, darker, with teal ripples
        c = mix(c, rgb_of(0x0E1C44), 0.35);
        c = mix(c, rgb_of(0x7FD6D8), 0.3 * smoothstep(0.3, 1.0, ripple));
    }
    const Vec3 sun = normalized(Vec3{-0.45, -0.5, -0.75});
    const double s = std::max(0.0, dot(r, sun));
    return mix(c, rgb_of(0xFFF4DA), std::pow(s, 60) + 0.3 * std::pow(s, 8));
}

} // namespace

std::vector<Artwork> paint_opening() {
    std::vector<Artwork> out;
    out.push_back({"back/loading.tga", paint_loading(), {}});
    out.push_back({"back/parent1.tga", paint_parent1(), {}});
    out.push_back({"back/intro2.tga", paint_intro2(), {}});
    out.push_back({"back/fond_5.tga", paint_fond5(), {}});
    out.push_back({"envmap/water.tga", env_map(water_shade), {}});
    return out;
}

} // namespace datagen
