// The players' overlay lettering (core/artwork.h, OVERLAY_GLYPH): DejaVu
// Sans Mono at 24 px, white on black, one character a cell.
#include "datagen.h"

namespace datagen {

std::vector<Artwork> paint_overlay_font() {
    Canvas c(320, 200);
    set_rgb(c.cr, 0x000000);
    cairo_paint(c.cr);
    set_rgb(c.cr, 0xFFFFFF);
    const Font mono{"DejaVu Sans Mono", 400, 24};
    const qor::PictureRect cell = qor::OVERLAY_GLYPH;
    for (int ch = 32; ch < 127; ++ch) {
        const int i = ch - 32;
        const int x = (i % qor::OVERLAY_GLYPHS_PER_ROW) * cell.w;
        const int y = (i / qor::OVERLAY_GLYPHS_PER_ROW) * cell.h;
        text_at(c.cr, mono, std::string(1, char(ch)), x + 1, y + 5);
    }
    return {{"font/overlay.tga", flatten(c), {}}};
}

} // namespace datagen
