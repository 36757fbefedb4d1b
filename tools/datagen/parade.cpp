// Act 4, the object parade: the dark background the sprite clouds glow on,
// the seven title sheets and the closing banner. Palette: night indigo,
// cyan to violet lettering, a pink accent.
#include "datagen.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace datagen {

// clang-format off
const ParadeTitles PARADE_TITLES[7] = {
    at_parade_frame(0, {"sprite/gr1.tga", {"QOR", "a 320 x 200", "software-rendered demo"},
                        "obj3d/pabo.qor", 1.3}),
    at_parade_frame(1, {"sprite/gr2.tga", {"CODE", "16.16 fixed point,", "one pixel at a time"},
                        "obj3d/tore.qor", 1.3}),
    at_parade_frame(2, {"sprite/gr3.tga", {"GRAPHICS", "painted", "at build time"},
                        "obj3d/capsule3.qor", 1.3}),
    at_parade_frame(3, {"sprite/gr4.tga", {"MUSIC", "synthesized,", "no samples"},
                        "obj3d/gemme.qor", 4.0}),
    at_parade_frame(4, {"sprite/gr5.tga", {"OBJECTS", "one light", "per vertex"},
                        "obj3d/pabo.qor", 1.3}),
    at_parade_frame(5, {"sprite/gr6.tga", {"EFFECTS", "fades, blurs", "and glows"},
                        "obj3d/tore.qor", 1.3}),
    at_parade_frame(6, {"sprite/gr7.tga", {"THANKS", "to everyone who", "still watches demos"},
                        "obj3d/capsule3.qor", 1.3}),
};
// clang-format on

namespace {

constexpr uint32_t NIGHT = 0x07051A, OUTLINE = 0x05040F, CYAN = 0x6FE3FF, VIOLET = 0x8A6CFF,
                   PINK = 0xFF5FA8, LAVENDER = 0xD4CFFF;

// Dark enough that hundreds of additive glows stay below white: no channel
// above about 60.
Picture paint_fond4() {
    Picture p(320, 200);
    constexpr double horizon = 118;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            Rgb c = ramp({{0, NIGHT}, {0.59, 0x0D0A2C}, {1, 0x030210}}, y / 199.0);
            c = mix(c, rgb_of(0x120E36), 0.5 * fbm(x / 60.0, y / 40.0, 4, 101));
            p.at(x, y) = word_of(c);
        }
    Rng rng(103);
    add_stars(p, rng, 50, 0, 100, rgb_of(0x8070C0));
    add_light(p, 227, 132, 80, rgb_of(0x1C1248), 0.7);
    Canvas c(p);
    // A floor grid fading into the distance.
    for (int k = -12; k <= 12; ++k) {
        cairo_move_to(c.cr, 160 + k * 4, horizon);
        cairo_line_to(c.cr, 160 + k * 60, 200);
    }
    for (int i = 1; i < 12; ++i) {
        const double y = horizon + 82.0 / (1 + (12 - i) * 0.6);
        cairo_move_to(c.cr, 0, y);
        cairo_line_to(c.cr, 320, y);
    }
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, horizon, 0, 200);
    add_stop(fade, 0, 0x2A3270, 0);
    add_stop(fade, 1, 0x2A3270, 0.8);
    cairo_set_source(c.cr, fade);
    cairo_set_line_width(c.cr, 0.8);
    cairo_stroke(c.cr);
    cairo_pattern_destroy(fade);
    Picture out = flatten(c);
    black_top_row(out);
    return out;
}

std::string title_counter(int index) {
    char counter[32];
    std::snprintf(counter, sizeof counter, "%02d / 07", index + 1);
    return counter;
}

Box grown(Box b, double by) {
    return {b.x - by, b.y - by, b.w + 2 * by, b.h + 2 * by};
}

} // namespace

TitleLayout layout_title(cairo_t* cr, const ParadeTitles& t, int index) {
    const Region r = t.title;
    const double outside = TITLE_OUTLINE / 2;
    const Box counter = text_ink(cr, TITLE_COUNTER_FONT, title_counter(index), 1.5);
    TitleLayout l{};
    const double word_x = r.x + 3, word_w = r.w - 6;
    double word_y, word_h, bar_gap;
    if (r.h >= 50) {
        l.counter_font = TITLE_COUNTER_FONT;
        l.counter = grown({r.x + 4.0, r.y + 2.0, counter.w, counter.h}, outside);
        word_y = r.y + 14, word_h = r.h - 24, bar_gap = 4;
    } else {
        // The same stack, packed: a smaller counter at the top edge, the
        // word under it and the bar under the word, as tight as the
        // outlines allow.
        l.counter_font = TITLE_COUNTER_FONT_LOW;
        const Box small = text_ink(cr, l.counter_font, title_counter(index), 1.5);
        l.counter = grown({r.x + 4.0, r.y + outside + 0.2, small.w, small.h}, outside);
        word_y = l.counter.y + l.counter.h + outside + 0.3, bar_gap = outside + 0.3;
        word_h = r.y + r.h - 0.2 - 3 - bar_gap - word_y;
    }
    l.word_font = fit_font(cr, Font{"Bebas Neue", 700, 200}, t.words[0], word_w, word_h, 2);
    const Box ink = text_ink(cr, l.word_font, t.words[0], 2);
    l.word = grown({word_x, word_y, ink.w, ink.h}, outside);
    l.bar = {word_x + 1, word_y + ink.h + bar_gap, std::min(ink.w, 60.0), 3};
    return l;
}

namespace {

// A word with a dark outline and the act's cyan-to-violet fill.
void gradient_word(cairo_t* cr, const Font& f, const std::string& text, double x, double y,
                   double spacing, double outline) {
    const Box at = text_path(cr, f, text, x, y, spacing);
    set_rgb(cr, OUTLINE);
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, at.y, 0, at.y + at.h);
    add_stop(g, 0, 0xFFFFFF);
    add_stop(g, 0.45, CYAN);
    add_stop(g, 1, VIOLET);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void filled_text(cairo_t* cr, const Font& f, const std::string& text, double x, double y,
                 uint32_t rgb, double spacing = 0) {
    text_path(cr, f, text, x, y, spacing);
    set_rgb(cr, OUTLINE);
    cairo_set_line_width(cr, TITLE_OUTLINE);
    cairo_stroke_preserve(cr);
    set_rgb(cr, rgb);
    cairo_fill(cr);
}

// The title in its rectangle: the counter above the word's left edge, the
// word, and a pink bar under the word. A rectangle lower than 50 pixels packs
// the same stack with a smaller counter and the word as high as what is left.
void draw_title(cairo_t* cr, const ParadeTitles& t, int index) {
    const TitleLayout l = layout_title(cr, t, index);
    const double outside = TITLE_OUTLINE / 2;
    gradient_word(cr, l.word_font, t.words[0], l.word.x + outside, l.word.y + outside, 2,
                  TITLE_OUTLINE);
    filled_text(cr, l.counter_font, title_counter(index), l.counter.x + outside,
                l.counter.y + outside, PINK, 1.5);
    rounded_rect(cr, l.bar.x, l.bar.y, l.bar.w, l.bar.h, 1.5);
    set_rgb(cr, PINK);
    cairo_fill(cr);
}

// Two subtitle lines, kept in the left half so the object stays clear.
void draw_subtitle(cairo_t* cr, const ParadeTitles& t) {
    const Region r = t.subtitle;
    const Font f = fit_font(cr, Font{"League Spartan", 700, 15}, t.words[2], 150, 16);
    cairo_rectangle(cr, r.x + 3, r.y + 5, 2.5, 34);
    set_rgb(cr, PINK);
    cairo_fill(cr);
    filled_text(cr, f, t.words[1], r.x + 11, r.y + 6, 0xFFFFFF);
    filled_text(cr, f, t.words[2], r.x + 11, r.y + 25, LAVENDER);
}

void copy_region(Picture& dst, const Picture& src, const Region& r) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) dst.at(x, y) = src.at(x, y);
}

// Title and subtitle are keyed at different places over fond_4, so each is
// matted against the part of fond_4 it lands on (the subtitle at its mean
// jitter of 2, 2).
Picture paint_title_sheet(const ParadeTitles& t, int index, const Picture& fond_4) {
    Canvas title(320, 200), subtitle(320, 200);
    draw_title(title.cr, t, index);
    draw_subtitle(subtitle.cr, t);
    Picture sheet(320, 200, KEY_NEAR_BLACK);
    copy_region(
        sheet, key_out(title, fond_4, t.title_x - t.title.x, t.title_y - t.title.y, KEY_NEAR_BLACK),
        t.title);
    copy_region(sheet,
                key_out(subtitle, fond_4, qor::PARADE_SUBTITLE_X + 2 - t.subtitle.x,
                        t.subtitle_y + 2 - t.subtitle.y, KEY_NEAR_BLACK),
                t.subtitle);
    return sheet;
}

// The closing banner (qor::BANNER), blinking beside the last object: an
// opaque night panel in a double frame at the left of the banner's
// rectangle, with a cyan glow of its own along the frame, inside and out.
// Every column from BANNER_OBJECT_COLUMN on is see-through: the object's
// sprites never reach further left, so it shows whole while the banner is
// up, and the finale's slide then passes over one panel, not over a banner
// across the object.
Picture paint_feat(const Picture& fond_4) {
    Canvas art(320, 200);
    cairo_t* cr = art.cr;
    constexpr double x = 4, y = 4, h = 86, radius = 10;
    constexpr double w = BANNER_OBJECT_COLUMN - 4 - 2 * x;
    // Nested strokes, each a little wider and as faint: the glow fades
    // outward over the 4 pixels between the frame and the banner's edge.
    for (double width = 8; width > 3; width -= 1) {
        rounded_rect(cr, x, y, w, h, radius);
        set_rgb(cr, CYAN, 0.09);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
    rounded_rect(cr, x, y, w, h, radius);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
    add_stop(fill, 0, 0x0D0A2C);
    add_stop(fill, 1, NIGHT);
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    // The inner glow, the same way, clipped to the panel.
    cairo_save(cr);
    cairo_clip_preserve(cr);
    for (double width = 14; width > 3; width -= 2) {
        set_rgb(cr, CYAN, 0.06);
        cairo_set_line_width(cr, width);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    rounded_rect(cr, x, y, w, h, radius);
    set_rgb(cr, OUTLINE);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    set_rgb(cr, CYAN);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    rounded_rect(cr, x + 5, y + 5, w - 10, h - 10, radius - 3);
    set_rgb(cr, OUTLINE);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    set_rgb(cr, PINK);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double cx = x + w / 2;
    const Font big = fit_font(cr, Font{"Bebas Neue", 700, 60}, "THE END", w - 30, 40, 4);
    const Box ink = text_ink(cr, big, "THE END", 4);
    gradient_word(cr, big, "THE END", cx - ink.w / 2, 16, 4, 3);
    const std::string lines[2] = {"QOR 1.0", "THANK YOU FOR WATCHING"};
    const Font small = fit_font(cr, Font{"League Spartan", 700, 9}, lines[1], w - 24, 9, 1);
    for (int i = 0; i < 2; ++i) {
        const Box li = text_ink(cr, small, lines[i], 1);
        filled_text(cr, small, lines[i], cx - li.w / 2, 16 + ink.h + 8 + 12 * i, LAVENDER, 1);
    }
    Picture keyed = key_out(art, fond_4, qor::BANNER_X - qor::BANNER.x,
                            qor::BANNER_Y - qor::BANNER.y, KEY_NEAR_BLACK);
    Picture sheet(320, 200, KEY_NEAR_BLACK);
    copy_region(sheet, keyed, {qor::BANNER.x, qor::BANNER.y, BANNER_OBJECT_COLUMN, qor::BANNER.h});
    return sheet;
}

} // namespace

std::vector<Artwork> paint_parade() {
    std::vector<Artwork> out;
    const Picture fond_4 = paint_fond4();
    out.push_back({"back/fond_4.tga", fond_4, {}});
    for (int i = 0; i < 7; ++i) {
        const ParadeTitles& t = PARADE_TITLES[i];
        Picture sheet = paint_title_sheet(t, i, fond_4);
        out.push_back({t.sheet, std::move(sheet), {t.title, t.subtitle}});
    }
    Picture feat = paint_feat(fond_4);
    out.push_back({"sprite/feat.tga", std::move(feat), {qor::BANNER}});
    return out;
}

} // namespace datagen
