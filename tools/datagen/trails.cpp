// Act 2, the trails: the manga sheet (a character in a night panel at the
// left edge of the light blue page, a speech balloon and a sound effect
// flashed over the duet) and the shade sheet (vertex glow, indicator cells,
// closing emblem). Palette: paper white and ink, a night-indigo panel with
// neon pink and cyan edges on the page's light blue, screentone.
#include "datagen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr uint32_t INK = 0x0A0C14, PAPER = 0xFBF8F0, TONE = 0x26304A;
constexpr uint32_t PANEL_NIGHT = 0x16123C, PANEL_DEEP = 0x0A0822, NEON_PINK = 0xFF5FA8,
                   NEON_CYAN = 0x6FE3FF;
constexpr uint32_t GLOW_PEAK = 0x2C4A60;

void ink_stroke(cairo_t* cr, double width) {
    set_rgb(cr, INK);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Screentone: dots of colour tone on a 45-degree grid of pitch 3.2 pixels
// inside the current path, their radius growing with shade(x, y) in 0..1.
template <class F> void screentone_in(cairo_t* cr, F shade, uint32_t tone) {
    cairo_save(cr);
    cairo_clip(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const double pitch = 3.2;
    for (int j = int(y0 / pitch) - 1; j * pitch < y1 + pitch; ++j)
        for (int i = int(x0 / pitch) - 1; i * pitch < x1 + pitch; ++i) {
            const double x = (i + 0.5 * (j & 1)) * pitch, y = j * pitch;
            const double r = 1.25 * std::sqrt(std::max(0.0, shade(x, y)));
            if (r < 0.2) continue;
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, r, 0, 2 * PI);
        }
    set_rgb(cr, tone);
    cairo_fill(cr);
    cairo_restore(cr);
}
template <class F> void screentone(cairo_t* cr, F shade) {
    screentone_in(cr, shade, TONE);
}

// The current path filled with paper, toned, and outlined in ink.
template <class F> void toned(cairo_t* cr, double ink_width, F shade) {
    cairo_path_t* outline = cairo_copy_path(cr);
    set_rgb(cr, PAPER);
    cairo_fill_preserve(cr);
    screentone(cr, shade);
    cairo_append_path(cr, outline);
    cairo_path_destroy(outline);
    ink_stroke(cr, ink_width);
}

// The current path filled with paper and outlined in ink.
void papered(cairo_t* cr, double ink_width) {
    set_rgb(cr, PAPER);
    cairo_fill_preserve(cr);
    ink_stroke(cr, ink_width);
}

// Adds an ellipse centred on (cx, cy) with radii rx, ry to the path.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
}

void curve(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
    cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
}

// The character of the left strip: a pilot in a jacket, three-quarter view
// facing right, toward the dots. Drawn in a 122 x 204 frame with the hair's
// top spike at row 6; the caller places and scales it.
void draw_character(cairo_t* cr) {
    // Jacket and shoulders, running on below the bottom edge.
    cairo_move_to(cr, 2, 204);
    curve(cr, 4, 162, 14, 138, 40, 130);
    cairo_line_to(cr, 84, 130);
    curve(cr, 104, 136, 116, 158, 119, 204);
    cairo_close_path(cr);
    toned(cr, 2.2,
          [](double x, double y) { return 0.35 + 0.5 * (1 - x / 120) + 0.1 * (y - 140) / 60; });
    cairo_move_to(cr, 24, 160);
    curve(cr, 30, 174, 32, 188, 31, 200);
    ink_stroke(cr, 1.2);
    // Neck, shaded on the far side; its foot goes under the collar.
    cairo_move_to(cr, 50, 100);
    cairo_line_to(cr, 49, 136);
    cairo_line_to(cr, 74, 138);
    cairo_line_to(cr, 75, 104);
    cairo_close_path(cr);
    toned(cr, 1.8,
          [](double x, double y) { return 0.9 * (1 - (x - 48) / 30) * (y < 122 ? 1 : 0.4); });
    // Collar and zip.
    cairo_move_to(cr, 40, 130);
    curve(cr, 46, 144, 56, 154, 62, 158);
    curve(cr, 70, 152, 80, 142, 84, 130);
    cairo_close_path(cr);
    papered(cr, 1.8);
    cairo_move_to(cr, 62, 158);
    cairo_line_to(cr, 63, 200);
    ink_stroke(cr, 1.4);
    // Face: forehead, jaw, chin and the cheek toward the viewer.
    cairo_move_to(cr, 40, 66);
    curve(cr, 38, 88, 44, 104, 60, 114);
    curve(cr, 68, 119, 76, 120, 82, 116);
    curve(cr, 88, 110, 92, 104, 93, 98);
    cairo_line_to(cr, 97, 93);
    curve(cr, 95, 88, 94, 80, 94, 60);
    cairo_close_path(cr);
    papered(cr, 2.0);
    // Ear.
    cairo_move_to(cr, 47, 84);
    curve(cr, 38, 80, 37, 96, 48, 98);
    papered(cr, 1.6);
    // Eye: heavy upper lid, tall iris with two highlights, a lash below.
    ellipse(cr, 77, 86, 5.5, 7.5);
    set_rgb(cr, INK);
    cairo_fill(cr);
    cairo_arc(cr, 75.5, 83, 2.2, 0, 2 * PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 79.5, 90, 1.1, 0, 2 * PI);
    set_rgb(cr, PAPER);
    cairo_fill(cr);
    cairo_move_to(cr, 68, 80);
    curve(cr, 74, 75, 82, 75, 89, 79);
    ink_stroke(cr, 3.0);
    cairo_move_to(cr, 72, 95);
    cairo_line_to(cr, 83, 94);
    ink_stroke(cr, 1.1);
    cairo_move_to(cr, 67, 70);
    curve(cr, 74, 66, 82, 66, 90, 69);
    ink_stroke(cr, 2.4);
    // Nose and a set mouth.
    cairo_move_to(cr, 93, 91);
    cairo_line_to(cr, 96, 97);
    cairo_line_to(cr, 92, 99);
    ink_stroke(cr, 1.3);
    cairo_move_to(cr, 80, 107);
    cairo_line_to(cr, 89, 106);
    ink_stroke(cr, 1.5);
    // Hair: a spiky mass over the top and back of the head, fringe falling
    // over the forehead, with white shine streaks.
    cairo_move_to(cr, 30, 108);
    curve(cr, 22, 96, 18, 80, 22, 64);
    cairo_line_to(cr, 6, 58);
    cairo_line_to(cr, 22, 46);
    cairo_line_to(cr, 12, 28);
    cairo_line_to(cr, 34, 30);
    cairo_line_to(cr, 38, 8);
    cairo_line_to(cr, 54, 24);
    cairo_line_to(cr, 70, 6);
    cairo_line_to(cr, 76, 26);
    cairo_line_to(cr, 100, 16);
    cairo_line_to(cr, 96, 36);
    cairo_line_to(cr, 114, 44);
    cairo_line_to(cr, 100, 54);
    cairo_line_to(cr, 104, 72);
    cairo_line_to(cr, 92, 64);
    cairo_line_to(cr, 86, 76);
    cairo_line_to(cr, 80, 62);
    cairo_line_to(cr, 70, 74);
    cairo_line_to(cr, 66, 60);
    cairo_line_to(cr, 56, 72);
    cairo_line_to(cr, 50, 62);
    curve(cr, 46, 74, 44, 80, 46, 86);
    curve(cr, 40, 96, 40, 104, 44, 110);
    cairo_close_path(cr);
    set_rgb(cr, INK);
    cairo_fill_preserve(cr);
    // A neon cyan rim, so the ink hair stands off the night panel.
    set_rgb(cr, NEON_CYAN);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{{40, 24, 56, 44},
                                                                           {66, 16, 72, 36},
                                                                           {84, 26, 80, 44},
                                                                           {28, 44, 34, 62},
                                                                           {58, 40, 62, 52}}) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
    }
    set_rgb(cr, PAPER);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The right strip (columns 165-319): a speech balloon and a sound effect
// on a burst. The strip is laid over the duet's objects, so everything in it
// is a solid shape the objects pass behind: no loose speed lines, which
// would cross the objects.
void draw_balloon_and_effect(cairo_t* cr) {
    cairo_save(cr);
    cairo_rectangle(cr, 167, 0, 153, 200);
    cairo_clip(cr);
    // The burst behind the sound effect: a jagged star in neon pink.
    Rng rng(61);
    constexpr int spikes = 18;
    for (int i = 0; i < 2 * spikes; ++i) {
        const double a = PI * i / spikes - 0.2;
        const double r = i % 2 ? rng.range(34, 40) : rng.range(50, 60);
        const double x = 246 + r * std::cos(a) * 1.25, y = 148 + r * std::sin(a) * 0.9;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    set_rgb(cr, NEON_PINK);
    cairo_fill_preserve(cr);
    ink_stroke(cr, 2.0);
    // Balloon with its tail toward the character.
    ellipse(cr, 250, 48, 62, 34);
    cairo_move_to(cr, 206, 64);
    cairo_line_to(cr, 176, 96);
    cairo_line_to(cr, 222, 74);
    set_rgb(cr, PAPER);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 250, 48);
    cairo_scale(cr, 62, 34);
    cairo_arc_negative(cr, 0, 0, 1, PI * 0.76, PI * 0.64);
    cairo_restore(cr);
    cairo_line_to(cr, 176, 96);
    cairo_close_path(cr);
    ink_stroke(cr, 2.0);
    const Font talk{"Comic Neue", 700, 14};
    for (int line = 0; line < 2; ++line) {
        const std::string text = line == 0 ? "KEEP UP," : "CHROME BOY!";
        const Box ink = text_ink(cr, talk, text);
        text_path(cr, talk, text, 250 - ink.w / 2, 31 + 19 * line);
        set_rgb(cr, INK);
        cairo_fill(cr);
    }
    // The sound effect: tilted block letters, ink outline, toned inside.
    cairo_save(cr);
    cairo_translate(cr, 246, 148);
    cairo_rotate(cr, -0.2);
    const Font sfx{"League Spartan", 900, 40};
    const Box ink = text_ink(cr, sfx, "ZOOM!", 1);
    text_path(cr, sfx, "ZOOM!", -ink.w / 2, -ink.h / 2, 1);
    cairo_restore(cr);
    cairo_path_t* letters = cairo_copy_path(cr);
    set_rgb(cr, INK);
    cairo_set_line_width(cr, 5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    set_rgb(cr, PAPER);
    cairo_fill(cr);
    cairo_append_path(cr, letters);
    screentone(cr, [](double, double y) { return std::clamp((y - 140) / 24, 0.0, 1.0); });
    cairo_path_destroy(letters);
    cairo_restore(cr);
}

// The night panel behind the character: indigo deepening upward, halftone
// dots of violet, a city skyline of lit windows, an ink frame with a neon
// edge. It starts below the indicator row (rows INDICATOR_ROW_Y to
// INDICATOR_ROW_Y + 40, the whole width), which then passes over the page's
// light blue, and ends at the strip's right edge.
constexpr double PANEL_TOP = qor::INDICATOR_ROW_Y + qor::INDICATOR_LOOK_0.h + 6;
void draw_night_panel(cairo_t* cr) {
    const double x0 = 3, y0 = PANEL_TOP, x1 = qor::MANGA_LEFT_STRIP.w - 4, y1 = 203;
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    add_stop(g, 0, PANEL_DEEP);
    add_stop(g, 1, PANEL_NIGHT);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    // A skyline along the bottom, windows lit in the neon colours.
    Rng rng(67);
    for (double x = x0; x < x1; x += rng.range(9, 16)) {
        const double w = rng.range(8, 14), top = rng.range(118, 150);
        cairo_rectangle(cr, x, top, w, y1 - top);
        set_rgb(cr, 0x0C0A26);
        cairo_fill(cr);
        for (double wy = top + 4; wy < y1 - 4; wy += 6)
            for (double wx = x + 2; wx < x + w - 2; wx += 4)
                if (rng.uniform() < 0.3) {
                    cairo_rectangle(cr, wx, wy, 2, 2);
                    set_rgb(cr, rng.uniform() < 0.5 ? NEON_PINK : NEON_CYAN, 0.7);
                    cairo_fill(cr);
                }
    }
    cairo_restore(cr);
    screentone_in(
        cr, [](double, double y) { return 0.25 * (1 - (y - PANEL_TOP) / 150); }, 0x2A2468);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    ink_stroke(cr, 3);
    cairo_rectangle(cr, x0 + 2.5, y0 + 2.5, x1 - x0 - 5, y1 - y0 - 5);
    set_rgb(cr, NEON_PINK);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

Picture paint_manga02(const Picture& fond_2) {
    Canvas art(320, 200);
    draw_night_panel(art.cr);
    // The character inside the panel, scaled to 0.8 about its frame's
    // top-left corner, its top spike 2 pixels below the panel's top edge.
    cairo_save(art.cr);
    cairo_rectangle(art.cr, 3, PANEL_TOP, qor::MANGA_LEFT_STRIP.w - 7, 200 - PANEL_TOP);
    cairo_clip(art.cr);
    cairo_translate(art.cr, 14, PANEL_TOP + 2 - 6 * 0.8);
    cairo_scale(art.cr, 0.8, 0.8);
    draw_character(art.cr);
    cairo_restore(art.cr);
    draw_balloon_and_effect(art.cr);
    // Edges blend into what each strip is laid on: the panel's light blue
    // on the left, fond_2 on the right.
    Picture matte = fond_2;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 160; ++x) matte.at(x, y) = PANEL_BLUE;
    return key_out(art, matte, 0, 0, KEY_NEAR_BLACK);
}

// Cell looks, 32 x 41 each: look 2 is the row at rest (off), look 0 the cell
// that is changing, look 1 a cell that has changed (lit). They are keyed
// over the light blue panel, cells touching, across the whole width.
void draw_cell(cairo_t* cr, double x0, int look) {
    rounded_rect(cr, x0 + 2.5, 1.5, 27, 38, 6);
    set_rgb(cr, 0x0D1B3A);
    cairo_fill_preserve(cr);
    set_rgb(cr, PAPER);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    rounded_rect(cr, x0 + 7, 7, 18, 27, 3);
    if (look == 2) {
        set_rgb(cr, 0x22406E);
        cairo_fill(cr);
        return;
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 7, 0, 34);
    add_stop(g, 0, look == 1 ? 0xFFFFFF : 0xFFD23A);
    add_stop(g, 1, look == 1 ? 0x7FDBFF : 0xFF6A1A);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    if (look == 0) { // changing: hatched, half done
        cairo_save(cr);
        rounded_rect(cr, x0 + 7, 7, 18, 27, 3);
        cairo_clip(cr);
        for (int i = -4; i < 8; ++i) {
            cairo_move_to(cr, x0 + 7 + i * 5, 34);
            cairo_line_to(cr, x0 + 7 + i * 5 + 14, 7);
        }
        set_rgb(cr, 0x0D1B3A, 0.55);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        cairo_restore(cr);
    } else { // lit: a white core
        rounded_rect(cr, x0 + 11, 10, 4, 21, 2);
        set_rgb(cr, 0xFFFFFF);
        cairo_fill(cr);
    }
}

// The glow added per vertex in the parade: a small bright core with a faint
// halo, on black. The core keeps single vertices distinct; the total light
// of one glow (about 25 times its peak) is low enough that a few hundred of
// them over an object 100 pixels across add up to its shape, not to white.
void paint_glow(Picture& sheet) {
    const Rgb peak = rgb_of(GLOW_PEAK);
    const Region& g = qor::GLOW_SPRITE; // 16 x 16
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const double d2 = (x - 8.0) * (x - 8.0) + (y - 8.0) * (y - 8.0);
            const double halo = d2 >= 56 ? 0 : (1 - d2 / 56) * (1 - d2 / 56);
            const double k = 0.85 * std::exp(-d2 / (2 * 1.5 * 1.5)) + 0.15 * halo;
            sheet.at(g.x + x, g.y + y) = word_of({peak.r * k, peak.g * k, peak.b * k});
        }
}

// The closing emblem, 20 x 20 at (1, 101): a ring with a tail on black.
void draw_emblem(cairo_t* cr) {
    cairo_arc(cr, 11, 110.5, 6.2, 0, 2 * PI);
    set_rgb(cr, 0xFFC46B);
    cairo_set_line_width(cr, 2.6);
    cairo_stroke(cr);
    cairo_move_to(cr, 13.5, 113);
    cairo_line_to(cr, 18, 117.5);
    set_rgb(cr, 0xC2286E);
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

Picture paint_shade2() {
    Picture p(320, 200, 0);
    paint_glow(p);
    Canvas emblem(p);
    draw_emblem(emblem.cr);
    p = flatten(emblem);
    nudge_off_key(p, KEY_NEAR_BLACK);
    // Only the cell looks are blitted with the key.
    Canvas cells(320, 200);
    const Region& cell = qor::INDICATOR_LOOK_0;
    for (int look = 0; look < qor::INDICATOR_LOOKS; ++look)
        draw_cell(cells.cr, cell.x + cell.w * look, look);
    const Picture keyed = key_out(cells, Picture(1, 1, PANEL_BLUE), 0, 0, KEY_NEAR_BLACK);
    for (int y = cell.y; y < cell.y + cell.h; ++y)
        for (int x = cell.x; x < cell.x + cell.w * qor::INDICATOR_LOOKS; ++x)
            p.at(x, y) = keyed.at(x, y);
    return p;
}

} // namespace

std::vector<Artwork> paint_trails(const Picture& fond_2) {
    std::vector<Artwork> out;
    out.push_back({"sprite/manga02.tga",
                   paint_manga02(fond_2),
                   {qor::MANGA_LEFT_STRIP, qor::MANGA_RIGHT_STRIP}});
    std::vector<Region> shade2 = {qor::GLOW_SPRITE};
    for (int look = 0; look < qor::INDICATOR_LOOKS; ++look) {
        Region cell = qor::INDICATOR_LOOK_0;
        cell.x += cell.w * look;
        shade2.push_back(cell);
    }
    shade2.push_back(qor::EMBLEM_PATCH);
    out.push_back({"sprite/shade2.tga", paint_shade2(), shade2});
    return out;
}

} // namespace datagen
