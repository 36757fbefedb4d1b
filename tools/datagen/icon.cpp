// qor-icon.png: the program's 256x256 icon for desktop menus and the Windows
// executable, the brand word on a dusk tile. RGBA PNG, transparent corners.
#include "datagen.h"

#include <stdexcept>

namespace datagen {

void write_icon(const std::filesystem::path& png) {
    constexpr int SIZE = 256;
    Canvas c(SIZE, SIZE);
    cairo_t* cr = c.cr;
    rounded_rect(cr, 8, 8, SIZE - 16, SIZE - 16, 44);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 8, 0, SIZE - 8);
    add_stop(sky, 0.0, BRAND_INK);
    add_stop(sky, 0.62, 0x3A0E34);
    add_stop(sky, 1.0, MAGENTA_DUSK);
    cairo_set_source(cr, sky);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    set_rgb(cr, GOLD, 0.85);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);

    // A low sun behind the word, as on the loading picture.
    cairo_pattern_t* sun = cairo_pattern_create_radial(128, 178, 0, 128, 178, 84);
    add_stop(sun, 0.0, GOLD, 0.9);
    add_stop(sun, 0.5, EMBER, 0.45);
    add_stop(sun, 1.0, EMBER, 0.0);
    cairo_set_source(cr, sun);
    cairo_arc(cr, 128, 178, 84, 0, 6.283185307179586);
    cairo_fill(cr);

    const Font probe{"League Spartan", 900, 100};
    const Box ink = text_ink(cr, probe, "QOR", probe.px * 0.04);
    const double px = probe.px * 196.0 / ink.w;
    brand_word(cr, px, SIZE / 2.0, (SIZE - ink.h * px / probe.px) / 2.0, 7);

    cairo_surface_flush(c.surface);
    if (cairo_surface_write_to_png(c.surface, png.string().c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + png.string());
}

} // namespace datagen
