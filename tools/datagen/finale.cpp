// The finale's logo picture: the title lettering again, over the dusk sea of
// the opening, with its reflection, so the demo ends where it began.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr int HORIZON = 132;

Picture dusk_sea() {
    Picture p(320, 200);
    const std::vector<Stop> sky{{0, 0x05030F}, {0.5, 0x2A0E45}, {0.85, 0x8A1F5C}, {1, EMBER}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            Rgb c;
            if (y < HORIZON) {
                c = ramp(sky, double(y) / HORIZON + 0.06 * (fbm(x / 80.0, y / 16.0, 4, 111) - 0.5));
            } else {
                const double depth = double(y - HORIZON) / (200 - HORIZON);
                c = mix(ramp(sky, 1 - depth * 0.8), rgb_of(0x0A0618), 0.45 + 0.5 * depth);
                const double glint = smoothstep(0.6, 0.85, fbm(x / 7.0, y / 1.6, 3, 112));
                c = mix(c, rgb_of(GOLD), glint * 0.5 * std::exp(-std::pow((x - 160) / 60.0, 2)));
            }
            p.at(x, y) = word_of(c);
        }
    Rng rng(113);
    add_stars(p, rng, 80, 0, 80, rgb_of(0xD8C8FF));
    add_light(p, 160, HORIZON, 90, rgb_of(EMBER), 0.45);
    return p;
}

Picture paint_qorlogo() {
    Canvas c(dusk_sea());
    cairo_t* cr = c.cr;
    // The reflection first: the word mirrored about the horizon, faded.
    cairo_push_group(cr);
    cairo_translate(cr, 0, 2 * HORIZON);
    cairo_scale(cr, 1, -1);
    brand_word(cr, 120, 160, HORIZON - 100, 4);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.28);
    brand_word(cr, 120, 160, HORIZON - 100, 4);
    const Font tag{"League Spartan", 400, 10};
    const std::string line = "painted, modelled and composed in code";
    const Box ink = text_ink(cr, tag, line, 1.5);
    text_path(cr, tag, line, 160 - ink.w / 2, HORIZON - 100 - 16, 1.5);
    set_rgb(cr, CREAM, 0.85);
    cairo_fill(cr);
    Picture p = flatten(c);
    black_top_row(p);
    return p;
}

} // namespace

std::vector<Artwork> paint_finale() {
    return {{"back/QORlogo.tga", paint_qorlogo(), {}}};
}

} // namespace datagen
