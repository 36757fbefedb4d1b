// cairo and pango on pictures: canvases, keyed conversion, lettering.
#include "datagen.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace datagen {

// Members are initialised in the order the class declares them, not the order of this list, so
// surface must be declared before cr, which is created from it.
Canvas::Canvas(int w, int h)
    : width(w), height(h), surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
      cr(cairo_create(surface)) {}

// Copies the picture in as fully opaque pixels. At alpha 255 premultiplied and plain colour are
// equal, so no channel needs scaling.
Canvas::Canvas(const Picture& p) : Canvas(p.width, p.height) {
    // Direct pixel access has to sit between a flush, which finishes pending drawing, and
    // mark_dirty, which tells cairo that its memory changed behind its back.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | p.at(x, y);
    }
    cairo_surface_mark_dirty(surface);
}

Canvas::~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Returns the premultiplied pixel straight from memory, without flushing. Callers flush once
// beforehand, as flatten and key_out do, and keep x and y inside the canvas.
uint32_t Canvas::argb(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
}

Picture flatten(const Canvas& c) {
    cairo_surface_flush(c.surface);
    Picture p(c.width, c.height);
    // Premultiplied colour over black is the colour channels themselves.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) p.at(x, y) = c.argb(x, y) & 0xFFFFFF;
    return p;
}

namespace {

// Coverage below this (out of 255) counts as see-through: such faint fringes
// would only show the matte colour, which is what lies beneath anyway.
constexpr uint32_t MIN_OPAQUE_ALPHA = 24;

// Moves each channel one level toward the middle, so no channel can wrap and the result always
// differs from the key: 0xFF00FF becomes 0xFE01FE.
uint32_t step_toward_grey(uint32_t key) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (key >> shift) & 0xFF;
        out |= (c < 128 ? c + 1 : c - 1) << shift;
    }
    return out;
}

uint32_t nudge(uint32_t rgb, uint32_t key) {
    if (rgb != key) return rgb;
    return key == KEY_NEAR_BLACK ? 0x000000 : step_toward_grey(key);
}

} // namespace

// Meant for a key the picture does not use as its see-through colour, as in paint_intro2. Run with
// the key that key_out wrote, it would turn the see-through pixels into visible ones.
void nudge_off_key(Picture& p, uint32_t key) {
    for (uint32_t& w : p.pixels) w = nudge(w, key);
}

void black_top_row(Picture& p) {
    for (int x = 0; x < p.width; ++x) p.at(x, 0) = 0;
}

// Works in two passes: mark the faint pixels, then write either the key or the art blended over
// the matte. The result has no alpha, so soft edges are fixed against the matte given here.
Picture key_out(const Canvas& art, const Picture& matte, int matte_x, int matte_y, uint32_t key) {
    cairo_surface_flush(art.surface);
    const int w = art.width, h = art.height;
    // See-through: faint coverage, unless every neighbour is covered (a
    // pinhole between strokes would show as a stray background dot).
    std::vector<bool> clear(size_t(w) * h);
    // The mask must be complete before the second pass, because the neighbour test also looks at
    // pixels to the right and below.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            clear[size_t(y) * w + x] = (art.argb(x, y) >> 24) < MIN_OPAQUE_ALPHA;
    Picture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool see_through = clear[size_t(y) * w + x];
            // Border pixels lack a full ring of eight neighbours, so a faint one there stays
            // see-through. Inside, one faint neighbour is enough to keep a pixel see-through, so
            // only single-pixel holes are closed.
            if (see_through && x > 0 && y > 0 && x < w - 1 && y < h - 1) {
                bool enclosed = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && clear[size_t(y + dy) * w + x + dx]) enclosed = false;
                see_through = !enclosed;
            }
            if (see_through) {
                out.at(x, y) = key;
                continue;
            }
            const uint32_t p = art.argb(x, y), a = p >> 24;
            // Clamping repeats the matte's edge pixels outward, which lets a 1 x 1 picture serve
            // as a solid colour.
            const uint32_t m = matte.at(std::clamp(matte_x + x, 0, matte.width - 1),
                                        std::clamp(matte_y + y, 0, matte.height - 1));
            uint32_t rgb = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t c = (p >> shift) & 0xFF, b = (m >> shift) & 0xFF;
                // The art channel c is already multiplied by alpha, so only the matte is scaled,
                // with 127 added for rounding. With a = 128, c = 100 and b = 50 this gives 100 +
                // 25 = 125. The cap keeps a channel from spilling into the next.
                rgb |= std::min<uint32_t>(255, c + (b * (255 - a) + 127) / 255) << shift;
            }
            // A covered pixel that happens to blend to exactly the key would otherwise vanish when
            // the picture is drawn keyed.
            out.at(x, y) = nudge(rgb, key);
        }
    return out;
}

namespace {

struct LayoutUnref {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutUnref>;

// Unhinted outlines and metrics, so lettering does not depend on the
// machine's fontconfig hinting settings.
Layout make_layout(cairo_t* cr, const Font& f, const std::string& text, double spacing) {
    Layout layout(pango_cairo_create_layout(cr));
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), opts);
    cairo_font_options_destroy(opts);
    // The layout must be told that its context's options changed, or it may keep using what it
    // worked out before.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, f.family);
    pango_font_description_set_weight(d, PangoWeight(f.weight));
    // An absolute size is in device units rather than points, so the screen resolution setting
    // does not affect it.
    pango_font_description_set_absolute_size(d, f.px * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), d);
    pango_font_description_free(d);
    if (spacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        // The list takes ownership of the attribute, which by default covers the whole text. The
        // layout keeps its own reference to the list, hence the unref below.
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(int(spacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout.get(), attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    return layout;
}

Box ink_of(PangoLayout* layout) {
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    return {double(ink.x) / PANGO_SCALE, double(ink.y) / PANGO_SCALE,
            double(ink.width) / PANGO_SCALE, double(ink.height) / PANGO_SCALE};
}

} // namespace

// Pango substitutes another font for a missing one instead of failing, so each family is loaded
// and the name of what came back is compared, ignoring case. The first mismatch throws.
void require_fonts() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    for (const char* family :
         {"League Spartan", "Bebas Neue", "Comic Neue", "DejaVu Sans", "DejaVu Sans Mono"}) {
        PangoFontDescription* want = pango_font_description_from_string(family);
        PangoFont* font = pango_font_map_load_font(map, context, want);
        PangoFontDescription* got = font ? pango_font_describe(font) : nullptr;
        // Copied into a string because the family name belongs to the description freed on the
        // next line.
        const std::string found = got ? pango_font_description_get_family(got) : "";
        if (got) pango_font_description_free(got);
        if (font) g_object_unref(font);
        pango_font_description_free(want);
        if (g_ascii_strcasecmp(found.c_str(), family) != 0) {
            g_object_unref(context);
            throw std::runtime_error(std::string("font \"") + family +
                                     "\" is not installed (found \"" + found +
                                     "\" instead); run scripts/setup.sh");
        }
    }
    g_object_unref(context);
}

Box text_ink(cairo_t* cr, const Font& f, const std::string& text, double spacing) {
    return ink_of(make_layout(cr, f, text, spacing).get());
}

// Here x and y place the layout's corner, not the ink's, so characters drawn at the same offset in
// their cells share a baseline.
void text_at(cairo_t* cr, const Font& f, const std::string& text, double x, double y) {
    const Layout layout = make_layout(cr, f, text, 0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
}

// Subtracting the ink offset puts the visible top left corner at (x, y). The outline is only added
// to the path; the caller strokes or fills it.
Box text_path(cairo_t* cr, const Font& f, const std::string& text, double x, double y,
              double spacing) {
    const Layout layout = make_layout(cr, f, text, spacing);
    const Box ink = ink_of(layout.get());
    cairo_move_to(cr, x - ink.x, y - ink.y);
    pango_cairo_layout_path(cr, layout.get());
    return {x, y, ink.w, ink.h};
}

// Only ever shrinks. Letter spacing stays fixed while the glyphs scale, so one step may not fit
// and the text is measured again, up to six times. Ink twice too wide gives s = 0.5 and a size
// factor of 0.4975.
Font fit_font(cairo_t* cr, Font f, const std::string& text, double w, double h, double spacing) {
    for (int i = 0; i < 6; ++i) {
        const Box ink = text_ink(cr, f, text, spacing);
        const double s = std::min(w / ink.w, h / ink.h);
        if (s >= 1) break;
        f.px *= s * 0.995;
    }
    return f;
}

// The surface borrows the picture's pixels without copying. Restoring the context drops it as the
// source, so cr does not go on referring to memory owned by p.
void paint_picture(cairo_t* cr, const Picture& p, double x, double y) {
    // A picture's words already have the RGB24 layout cairo expects.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(p.pixels.data())),
        CAIRO_FORMAT_RGB24, p.width, p.height, p.width * 4);
    cairo_save(cr);
    cairo_set_source_surface(cr, s, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void set_rgb(cairo_t* cr, uint32_t rgb, double alpha) {
    const Rgb c = rgb_of(rgb);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void add_stop(cairo_pattern_t* p, double offset, uint32_t rgb, double alpha) {
    const Rgb c = rgb_of(rgb);
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

// Adds four corner arcs, clockwise from the top right, and cairo joins them with straight edges.
// The new sub-path prevents a line from any earlier point. Keep r within half the shorter side.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double q = 1.5707963267948966;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -q, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, q);
    cairo_arc(cr, x + r, y + h - r, r, q, 2 * q);
    cairo_arc(cr, x + r, y + r, r, 2 * q, 3 * q);
    cairo_close_path(cr);
}

// The fill goes over the stroke and hides its inner half, so an outline of 3 shows as 1.5 pixels
// around the letters. The returned box is the ink alone, without that margin.
Box brand_word(cairo_t* cr, double px, double cx, double top, double outline) {
    const Font f{"League Spartan", 900, px};
    const Box ink = text_ink(cr, f, "QOR", px * 0.04);
    const Box at = text_path(cr, f, "QOR", cx - ink.w / 2, top, px * 0.04);
    set_rgb(cr, BRAND_INK);
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, top + at.h);
    add_stop(g, 0.0, CREAM);
    add_stop(g, 0.45, PEACH);
    add_stop(g, 0.7, EMBER);
    add_stop(g, 1.0, MAGENTA_DUSK);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return at;
}

} // namespace datagen
