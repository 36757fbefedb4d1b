// The program's icons, the brand word on a dusk tile, as RGBA PNGs:
// qor-icon.png (256x256) for desktop menus and the Windows executable, and
// for the web app's manifest qor-icon-192.png and qor-icon-512.png (the
// same tile) and qor-icon-maskable.png (512x512, full bleed, for launchers
// that cut their own shape). Every size is painted from the same 256-unit
// design, scaled.
#include "datagen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace datagen {

namespace {

constexpr double DESIGN = 256; // the design's units across
constexpr double OUTLINE = 7;  // the word's outline, design units wide

void fill_dusk(cairo_t* cr) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 8, 0, DESIGN - 8);
    add_stop(sky, 0.0, BRAND_INK);
    add_stop(sky, 0.62, 0x3A0E34);
    add_stop(sky, 1.0, MAGENTA_DUSK);
    cairo_set_source(cr, sky);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
}

// A low sun behind the word, as on the loading picture, and the word 196
// units wide in the middle; returns the word's ink box in design units.
Box sun_and_word(cairo_t* cr) {
    cairo_pattern_t* sun = cairo_pattern_create_radial(128, 178, 0, 128, 178, 84);
    add_stop(sun, 0.0, GOLD, 0.9);
    add_stop(sun, 0.5, EMBER, 0.45);
    add_stop(sun, 1.0, EMBER, 0.0);
    cairo_set_source(cr, sun);
    cairo_arc(cr, 128, 178, 84, 0, 6.283185307179586);
    cairo_fill(cr);
    cairo_pattern_destroy(sun);

    const Font probe{"League Spartan", 900, 100};
    const Box ink = text_ink(cr, probe, "QOR", probe.px * 0.04);
    const double px = probe.px * 196.0 / ink.w;
    return brand_word(cr, px, DESIGN / 2.0, (DESIGN - ink.h * px / probe.px) / 2.0, OUTLINE);
}

// The box with the outline around it, from design units to the canvas's pixels.
Box in_pixels(cairo_t* cr, Box b) {
    double x0 = b.x - OUTLINE / 2, y0 = b.y - OUTLINE / 2;
    double x1 = b.x + b.w + OUTLINE / 2, y1 = b.y + b.h + OUTLINE / 2;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

Box paint_icon(Canvas& c, IconShape shape) {
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_scale(cr, c.width / DESIGN, c.height / DESIGN);
    Box word{};
    if (shape == IconShape::Tile) {
        rounded_rect(cr, 8, 8, DESIGN - 16, DESIGN - 16, 44);
        fill_dusk(cr);
        set_rgb(cr, GOLD, 0.85);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        word = in_pixels(cr, sun_and_word(cr));
    } else {
        cairo_rectangle(cr, 0, 0, DESIGN, DESIGN);
        fill_dusk(cr);
        cairo_new_path(cr);
        // The sun and the word made smaller about the centre until the
        // word's corners lie a little inside the safe circle. The word's
        // size is the tile's, whatever the font measures.
        Canvas probe{int(DESIGN), int(DESIGN)};
        const Box tile_word = sun_and_word(probe.cr);
        const double half_diagonal = std::hypot(tile_word.w + OUTLINE, tile_word.h + OUTLINE) / 2;
        const double k = std::min(1.0, 0.95 * ICON_SAFE_RADIUS * DESIGN / half_diagonal);
        cairo_translate(cr, DESIGN / 2, DESIGN / 2);
        cairo_scale(cr, k, k);
        cairo_translate(cr, -DESIGN / 2, -DESIGN / 2);
        word = in_pixels(cr, sun_and_word(cr));
    }
    cairo_restore(cr);
    cairo_surface_flush(c.surface);
    return word;
}

void write_icons(const std::filesystem::path& dir) {
    struct Icon {
        const char* name;
        int size;
        IconShape shape;
    };
    const Icon icons[] = {
        {"qor-icon.png", 256, IconShape::Tile},
        {"qor-icon-192.png", 192, IconShape::Tile},
        {"qor-icon-512.png", 512, IconShape::Tile},
        {"qor-icon-maskable.png", 512, IconShape::Maskable},
    };
    for (const Icon& icon : icons) {
        Canvas c(icon.size, icon.size);
        paint_icon(c, icon.shape);
        const std::string png = (dir / icon.name).string();
        if (cairo_surface_write_to_png(c.surface, png.c_str()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cannot write " + png);
    }
}

} // namespace datagen
