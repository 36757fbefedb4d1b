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

// Night sky: the dusk ramp over rows 0..horizon with drifting cloud haze,
// deepening toward the side edges, away from the sun in the middle.
//
// The fades step each channel by one level a frame, so a colour's channels
// arrive one after another: from black a colour is grey until its smallest
// channel is reached, and toward black its largest channel stays longest.
// The sky keeps green low (at most 28) and red near blue, so a fade in
// passes through lilac instead of grey and olive, and a fade out ends in
// plum, not red.
constexpr uint32_t ORCHID = 0xA8188C, ROSE = 0xDC1CB4;
// The sun, its glow and its glints on the water: warm, but with blue at or
// above green. The glows add no green at all: in a fade in, every channel is
// the fade's level until the picture's own value is reached, so a patch of
// more green than the sky around it would show as grey among lilac, which
// reads green.
constexpr uint32_t SUN = 0xFFD2E6, HALO = 0xDC00B4, SUN_GLOW = 0xFF00C8, GLINT = 0xFFA8D2;
Picture dusk_sky(int horizon, uint32_t seed) {
    Picture p(320, 200);
    const std::vector<Stop> sky{{0, NIGHT}, {0.45, PLUM}, {0.8, ORCHID}, {1.0, ROSE}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double side = (x - 159.5) / 160;
            const double t = std::min(1.0, double(y) / horizon) * (1 - 0.6 * side * side);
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
    // The top rows stay quiet: the web page writes its start prompt there.
    const Box word = brand_word(c.cr, 78, 160, 46, 3);
    centred_text(c.cr, Font{"Bebas Neue", 700, 15}, "GET READY", 160, word.y + word.h + 20, GOLD,
                 5);
    // Ten segments, all lit from gold to magenta: the picture stands for
    // "loaded, about to start" on the desktop and under the page's prompt
    // alike, so it shows no progress that could look stalled.
    for (int i = 0; i < 10; ++i) {
        rounded_rect(c.cr, 82 + i * 16, 150, 12, 6, 2);
        set_rgb(c.cr, word_of(mix(rgb_of(GOLD), rgb_of(ROSE), i / 9.0)));
        cairo_fill(c.cr);
    }
    centred_text(c.cr, Font{"DejaVu Sans", 700, 9},
                 "320 x 200  ·  32-bit  ·  every pixel in software", 160, 176, CREAM);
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
    add_light(sky, 160, 146, 70, rgb_of(HALO), 0.55);
    add_light(sky, 160, 146, 30, rgb_of(SUN_GLOW), 0.6);
    Canvas c(sky);
    cairo_arc(c.cr, 160, 146, 22, 0, 2 * 3.14159265358979);
    set_rgb(c.cr, SUN);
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
// strobe, then keyed on magenta over black. It holds no magenta at all: the
// strobe would show every such pixel as it is, in the key's pure magenta.
Picture paint_intro2() {
    Canvas art(320, 200);
    const Box word = brand_word(art.cr, 112, 160, 52, 4);
    centred_text(art.cr, Font{"League Spartan", 400, 11}, "a  3 2 0  x  2 0 0  d e m o", 160,
                 word.y + word.h + 14, CREAM);
    Picture p = key_out(art, Picture(1, 1, 0x000000), 0, 0, KEY_NEAR_BLACK);
    nudge_off_key(p, KEY_MAGENTA);
    return p;
}

// Dusk over the sea: sky, low sun, and rippled reflections below row 118.
Picture paint_fond5() {
    constexpr int horizon = 118;
    Picture p = dusk_sky(horizon, 41);
    Rng rng(9);
    add_stars(p, rng, 60, 0, 50, rgb_of(0xD8C8FF));
    add_light(p, 160, horizon, 80, rgb_of(HALO), 0.5);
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
            c = mix(c, rgb_of(GLINT), path * glint * 0.8);
            p.at(x, y) = word_of(c);
        }
    }
    Canvas c(p);
    cairo_arc(c.cr, 160, horizon, 18, 3.14159265358979, 2 * 3.14159265358979);
    set_rgb(c.cr, SUN);
    cairo_fill(c.cr);
    return flatten(c);
}

// Water for the flying logo, read as bright chrome: the sunset sky and the
// sea reflected in a rippled surface, light everywhere, with a sharp white
// horizon line and the low sun behind the viewer's left shoulder. The logo
// tilts up and down by up to 0.67 radians, so its faces reflect the zenith
// and the sea below as much as the horizon: neither is darker than a mid
// lilac, and the dark seal of a letter comes only from the narrow rim.
Rgb water_shade(Vec3 n, Vec3 r) {
    const double ripple =
        std::sin(n.x * 21 + 3 * std::sin(n.y * 13)) * std::sin(n.y * 17 + 2 * std::sin(n.x * 11));
    r = normalized(r + Vec3{0.05 * ripple, 0.04 * ripple, 0});
    const double up = 0.12 - r.y;
    Rgb c;
    if (up > 0) { // sky: pale gold at the horizon through rose to a light lilac zenith
        c = ramp(
            {{0, 0xFFF0D8}, {0.12, 0xFFC49A}, {0.35, 0xF47AB4}, {0.7, 0xC49CF4}, {1.2, 0xE8E0FF}},
            up);
    } else { // the sea: the sky mirrored in violet, with teal ripples
        c = ramp({{0, 0xB04C9C}, {0.3, 0x7C44B0}, {1.2, 0x9A86E0}}, -up);
        c = mix(c, rgb_of(0x8FF0F0), 0.35 * smoothstep(0.2, 1.0, ripple));
    }
    c = mix(c, Rgb{1, 1, 1}, 0.85 * std::exp(-std::pow(up / 0.035, 2)));
    const Vec3 sun = normalized(Vec3{-0.45, -0.5, -0.75});
    const double s = std::max(0.0, dot(r, sun));
    c = mix(c, rgb_of(0xFFF8EC), std::pow(s, 60) + 0.3 * std::pow(s, 8));
    // The rim of the map, where the normal turns edge-on: a dark seal that
    // outlines each letter against the sky.
    const double rim = smoothstep(0.9, 0.995, std::sqrt(n.x * n.x + n.y * n.y));
    return mix(c, rgb_of(0x2A0E3E), 0.8 * rim);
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
