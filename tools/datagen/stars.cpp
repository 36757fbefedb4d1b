// Act 3, the star flight: deep space behind the stars, the cockpit window
// laid over it once they have passed, and the stars' plasma map. Palette:
// black-blue space, violet and blue nebula, cold white stars.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;

// Nebula of domain-warped noise across the frame, and stars, some flaring.
Picture paint_fond3() {
    Picture p(320, 200);
    const std::vector<Stop> gas{{0, 0x02030A},    {0.42, 0x0B0A26}, {0.56, 0x261A5E},
                                {0.68, 0x3C3596}, {0.8, 0x2F78B8},  {0.92, 0xB08AE8}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double q = fbm(x / 90.0, y / 90.0, 4, 91);
            const double n = fbm(x / 70.0 + 2.2 * q, y / 70.0 - 1.7 * q, 5, 92);
            // Strongest along a band from lower left to upper right.
            const double band = std::exp(-std::pow((y - 150 + x * 0.45) / 70.0, 2));
            p.at(x, y) = word_of(ramp(gas, n * (0.55 + 0.5 * band)));
        }
    Rng rng(93);
    add_stars(p, rng, 260, 0, 200, rgb_of(0xA8C4FF));
    for (int i = 0; i < 7; ++i) {
        const double x = rng.range(10, 310), y = rng.range(10, 190), r = rng.range(1.2, 2.2);
        const Rgb c = mix(rgb_of(0xBFD4FF), Rgb{1, 1, 1}, rng.uniform());
        add_light(p, x, y, r * 3, c, 0.35);
        add_light(p, x, y, r, Rgb{1, 1, 1}, 1.0);
        for (int k = 3; k < 14; ++k) { // a four-pointed flare
            const double f = 0.5 * (1 - k / 14.0);
            add_light(p, x + k, y, 0.8, c, f);
            add_light(p, x - k, y, 0.8, c, f);
            add_light(p, x, y + k, 0.8, c, f);
            add_light(p, x, y - k, 0.8, c, f);
        }
    }
    return p;
}

// The cockpit: a bevelled metal frame around a rounded window, a console
// along the bottom with gauges, lamps and the caption.
void draw_cockpit(cairo_t* cr) {
    constexpr double wx = 14, wy = 12, ww = 292, wh = 144, wr = 24;
    cairo_rectangle(cr, 0, 0, 320, 200);
    rounded_rect(cr, wx, wy, ww, wh, wr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, 0, 0, 200);
    add_stop(metal, 0, 0x39425A);
    add_stop(metal, 0.5, 0x1B2030);
    add_stop(metal, 1, 0x2C3348);
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Window bevel: a light lip and a dark inner seal.
    rounded_rect(cr, wx - 1.5, wy - 1.5, ww + 3, wh + 3, wr + 1.5);
    set_rgb(cr, 0x9AA6C4);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    rounded_rect(cr, wx + 0.5, wy + 0.5, ww - 1, wh - 1, wr - 0.5);
    set_rgb(cr, 0x05070C);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // Bolts round the window.
    for (int i = 0; i < 12; ++i) {
        const double x = wx + 18 + i * (ww - 36) / 11.0;
        for (double y : {5.5, 162.0}) {
            cairo_arc(cr, x, y, 1.6, 0, 2 * PI);
            set_rgb(cr, 0x6B7794);
            cairo_fill(cr);
        }
    }
    // Console.
    rounded_rect(cr, 8, 168, 304, 28, 5);
    set_rgb(cr, 0x0C1019);
    cairo_fill_preserve(cr);
    set_rgb(cr, 0x4A5676);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int i = 0; i < 2; ++i) { // gauges
        const double cx = 26 + i * 28, cy = 182;
        cairo_arc(cr, cx, cy, 9, 0, 2 * PI);
        set_rgb(cr, 0x1A2336);
        cairo_fill_preserve(cr);
        set_rgb(cr, 0x7FA8D8);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        const double a = i == 0 ? -0.7 : 0.9;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 7 * std::sin(a), cy - 7 * std::cos(a));
        set_rgb(cr, 0xFFB347);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 5; ++i) { // lamps
        cairo_arc(cr, 252 + i * 11, 182, 3, 0, 2 * PI);
        set_rgb(cr, i < 4 ? 0x6CFFB0 : 0xFFB347);
        cairo_fill(cr);
    }
    const Font caption{"League Spartan", 700, 11};
    const std::string text = "ALL TEN STARS PASSED";
    const Box ink = text_ink(cr, caption, text, 2);
    text_path(cr, caption, text, 160 - ink.w / 2, 182 - ink.h / 2, 2);
    set_rgb(cr, 0xBFEFFF);
    cairo_fill(cr);
}

Picture paint_sprite1(const Picture& fond_3) {
    Canvas art(320, 200);
    draw_cockpit(art.cr);
    return key_out(art, fond_3, 0, 0, KEY_NEAR_BLACK);
}

// Blue plasma in rings: white-blue where a face looks at the viewer, through
// cyan and blue to a violet band and a dark indigo rim, darker toward the
// silhouette so each star keeps its volume. The stars spin only about the
// view axis (their angle_x and angle_y are 0), which turns their normals'
// map coordinates about the map's centre: a map that depends on the
// distance from the centre alone gives a spinning star the same colours on
// every frame, so a distant star a few pixels across does not shimmer.
Rgb blueplas_shade(Vec3 n, Vec3) {
    const double d = std::sqrt(n.x * n.x + n.y * n.y);
    const Rgb c = ramp({{0, 0xF0F6FF},
                        {0.22, 0x9FD0FF},
                        {0.45, 0x3F6FE0},
                        {0.62, 0x6A4FE0},
                        {0.78, 0x9A7CF4},
                        {1, 0x1A1260}},
                       d);
    const double facing = -n.z;
    return {c.r * (0.55 + 0.45 * facing), c.g * (0.55 + 0.45 * facing),
            c.b * (0.55 + 0.45 * facing)};
}

} // namespace

std::vector<Artwork> paint_stars() {
    std::vector<Artwork> out;
    const Picture fond_3 = paint_fond3();
    out.push_back({"back/fond_3.tga", fond_3, {}});
    out.push_back({"sprite/sprite1.tga", paint_sprite1(fond_3), {}});
    out.push_back({"envmap/blueplas.tga", env_map(blueplas_shade), {}});
    return out;
}

} // namespace datagen
