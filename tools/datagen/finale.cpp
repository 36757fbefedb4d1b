// The finale's end card: the title lettering standing on the parade's stage
// (fond_4's night and floor grid), reflected in the floor, with a dusk glow
// behind it.
//
// The finale slides two half-transparent copies of this card over the
// parade's last frame from both sides and then cross-fades to it. Where the
// card equals the frame beneath, a copy changes nothing, so the card shares
// fond_4 everywhere but the lettering, its reflection and the glow: the
// slide shows the word arriving from both sides and merging, with no
// brighter band where the copies overlap and no seam at their edges or at
// column 0, which the slide leaves as it is.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr int HORIZON = 118; // fond_4's, where its floor grid begins

Picture paint_qorlogo(const Picture& fond_4) {
    Picture stage = fond_4;
    add_light(stage, 160, HORIZON, 70, rgb_of(0x8A1F7C), 0.55);
    Canvas c(stage);
    cairo_t* cr = c.cr;
    // The reflection first: the word mirrored about the floor line, fading
    // out within 50 rows, so the two sliding copies carry little of it.
    cairo_push_group(cr);
    cairo_save(cr);
    cairo_translate(cr, 0, 2 * HORIZON);
    cairo_scale(cr, 1, -1);
    const Box word = brand_word(cr, 112, 160, HORIZON - 84, 4);
    cairo_restore(cr);
    cairo_pop_group_to_source(cr);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, HORIZON, 0, HORIZON + 50);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0.3);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    brand_word(cr, 112, 160, HORIZON - 84, 4);
    const Font tag{"League Spartan", 400, 10};
    const std::string line = "painted, modelled and composed in code";
    const Box ink = text_ink(cr, tag, line, 1.5);
    text_path(cr, tag, line, 160 - ink.w / 2, word.y - 18, 1.5);
    set_rgb(cr, CREAM, 0.85);
    cairo_fill(cr);
    Picture p = flatten(c);
    black_top_row(p);
    return p;
}

} // namespace

std::vector<Artwork> paint_finale(const Picture& fond_4) {
    return {{"back/QORlogo.tga", paint_qorlogo(fond_4), {}}};
}

} // namespace datagen
