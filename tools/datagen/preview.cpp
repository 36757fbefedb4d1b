// data-preview.png: every picture at 1:1 with its label and the regions the
// scenes read outlined, then frames composed the way the scenes compose
// them (keyed blits, vertex dots, additive vertex sprites).
#include "datagen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace datagen {

namespace {

// Draws a contact sheet of a data set and saves it as a PNG. The source pictures come first, with
// labels and outlined regions, followed by sample frames built from those pictures and the meshes.
// The frames are composed in memory as 320 by 200 pictures using keyed copies, saturating adds and
// projected vertices, before the sheet canvas is created. A picture or mesh missing from the set
// therefore stops the run with an exception before anything is written. Cells are 256 high so that
// taller square pictures fit as well.
constexpr int CELL_W = 320, CELL_H = 256, LABEL_H = 16, GAP = 10, COLUMNS = 4;

// Returns the first match by reference into the set, so the set must outlive the result. An
// unknown path throws, naming the path.
const Picture& picture(const DataSet& set, const std::string& path) {
    for (const Artwork& a : set.pictures)
        if (a.path == path) return a.picture;
    throw std::runtime_error("preview: no picture " + path);
}

const MeshData& mesh(const DataSet& set, const std::string& path) {
    for (const NamedMesh& m : set.meshes)
        if (m.path == path) return m.mesh;
    throw std::runtime_error("preview: no mesh " + path);
}

// Nothing is clipped here: both rectangles must lie inside their pictures. The comparison is
// exact, so a colour one step away from the key is copied.
void blit_keyed(Picture& dst, int dx, int dy, int w, int h, const Picture& src, int sx, int sy,
                uint32_t key) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t s = src.at(sx + x, sy + y);
            if (s != key) dst.at(dx + x, dy + y) = s;
        }
}

// Region r of src, keyed, with its top-left corner at (dx, dy).
void blit_keyed(Picture& dst, int dx, int dy, const Picture& src, const Region& r) {
    blit_keyed(dst, dx, dy, r.w, r.h, src, r.x, r.y, KEY_NEAR_BLACK);
}

// Adds channel by channel and stops at 255, so 200 + 100 gives 255 without spilling into the next
// channel. Black adds nothing, which is why no key is needed.
void blit_add(Picture& dst, int dx, int dy, int w, int h, const Picture& src, int sx, int sy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Glows are centred on vertices and may hang over an edge, so the destination is
            // clipped pixel by pixel. The source rectangle must still lie inside src.
            if (dx + x < 0 || dx + x >= dst.width || dy + y < 0 || dy + y >= dst.height) continue;
            uint32_t& d = dst.at(dx + x, dy + y);
            const uint32_t s = src.at(sx + x, sy + y);
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::min<uint32_t>(255, ((d >> shift) & 0xFF) + ((s >> shift) & 0xFF))
                       << shift;
            d = out;
        }
}

// The glow square of the sprite sheet centred on (c, r), as the parade adds it.
void add_glow(Picture& dst, const Picture& sheet, int c, int r) {
    const Region& g = qor::GLOW_SPRITE;
    blit_add(dst, c - g.w / 2, r - g.h / 2, g.w, g.h, sheet, g.x, g.y);
}

// Each vertex turned, moved and projected as the renderer does; visit gets
// the column and row.
template <class F> void each_projected(const MeshData& m, double scale, const Pose& pose, F visit) {
    // The scale is applied to the vertex before the pose, so it changes the object's size and
    // leaves the pose's own offsets alone.
    for (const IPoint& v : m.vertices) {
        int col, row;
        project(pose_apply(pose, Vec3{double(v.x), double(v.y), double(v.z)} * scale), &col, &row);
        visit(col, row);
    }
}

// Phases after k frames of running (0.02, 0.022, 0.034 radians a frame).
Pose phases_pose(double x, double y, double z, int k) {
    // For k = 60 the three phases are 1.2, 0.44 and 0.51 radians.
    return {x, y, z, 0.02 * k, 0.022 * k / 3, 0.034 * k / 4};
}

struct Frame {
    std::string label;
    Picture picture;
};

// Frames come out in the order they are shown. Each starts from a copy or a blank picture, so the
// set's pictures stay unchanged.
std::vector<Frame> composed_frames(const DataSet& set) {
    std::vector<Frame> out;
    const Picture& parent1 = picture(set, "back/parent1.tga");
    const Picture& intro2 = picture(set, "back/intro2.tga");
    const Picture& manga = picture(set, "sprite/manga02.tga");
    const Picture& shade = picture(set, "sprite/shade2.tga");

    Picture strobe = parent1;
    blit_keyed(strobe, 0, 0, 320, 200, intro2, 0, 0, KEY_NEAR_BLACK);
    out.push_back({"entry 1: intro2 flashed over parent1", strobe});
    Picture title(320, 200, 0);
    // The same picture as in the strobe, read with the other key: here the magenta pixels drop out
    // and leave black, while the near-black ones are copied.
    blit_keyed(title, 0, 0, 320, 200, intro2, 0, 0, KEY_MAGENTA);
    out.push_back({"entry 2: the title", title});

    // Entry 8's feedback: each frame blurs the previous one (the pixel and
    // the three below it, averaged) and adds the dots on top.
    Picture trails(320, 200, PANEL_BLUE), previous = trails;
    // Two buffers alternate, so each blur reads a finished frame and never pixels already blurred
    // in the same pass.
    for (int f = 0; f < 90; ++f) {
        // 63360 is 198 rows of 320. The furthest read, i + 321, is then 63680, inside the 64000
        // pixels; the two bottom rows are not blurred. At the left and right edges the neighbours
        // wrap around to an adjacent position in memory.
        for (int i = 0; i < 63360; ++i) {
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t sum = 0;
                for (int j : {i, i + 319, i + 320, i + 321})
                    sum += (previous.pixels[size_t(j)] >> shift) & 0xFF;
                // The division rounds down, so trails die out: a lone 255 on black leaves 63 in
                // the next frame, then 15, 3 and 0 along the same column.
                out |= (sum / 4) << shift;
            }
            trails.pixels[size_t(i)] = out;
        }
        const Pose p{std::sin(0.022 * f) * 1000,
                     std::cos(0.022 * f) * 700 * std::cos(0.034 * f),
                     std::cos(0.02 * f) * 1000 + 6000,
                     0.02 * f,
                     0.022 * f,
                     0.034 * f};
        each_projected(mesh(set, "obj3d/tore02.qor"), 1.4, p,
                       [&](int c, int r) { trails.at(c, r) = 0xFFFFFF; });
        // The frame just drawn becomes the input of the next one.
        std::swap(trails, previous);
    }
    // The last swap in the loop left the newest frame in previous; this brings it back to trails
    // for the overlays.
    std::swap(trails, previous);
    blit_keyed(trails, qor::MANGA_LEFT_STRIP.x, qor::MANGA_LEFT_STRIP.y, manga,
               qor::MANGA_LEFT_STRIP);
    for (int i = 0; i < 10; ++i) {
        // Cells 0 to 5 use look 2, cell 6 uses look 0 and cells 7 to 9 use look 1. The looks lie
        // side by side in the sheet, so a look is chosen by moving the region right by whole cell
        // widths.
        const int look = i < 6 ? 2 : i == 6 ? 0 : 1;
        Region cell = qor::INDICATOR_LOOK_0;
        cell.x += cell.w * look;
        blit_keyed(trails, cell.w * i, 10, shade, cell);
    }
    out.push_back({"entries 8-9: dots, manga02 left, indicator row", trails});

    Picture duet = picture(set, "back/fond_2.tga");
    blit_keyed(duet, qor::MANGA_RIGHT_STRIP.x, qor::MANGA_RIGHT_STRIP.y, manga,
               qor::MANGA_RIGHT_STRIP);
    out.push_back({"entry 13: manga02 right over fond_2", duet});

    Picture stars = picture(set, "back/fond_3.tga");
    blit_keyed(stars, 0, 0, 320, 200, picture(set, "sprite/sprite1.tga"), 0, 0, KEY_NEAR_BLACK);
    out.push_back({"entry 17: sprite1 over fond_3", stars});

    const Picture& fond_4 = picture(set, "back/fond_4.tga");
    // The rotation runs on from title to title: k is 60 for the first, 780 for the seventh and 900
    // for the banner, so repeated meshes appear at different angles.
    int k = 60;
    for (const ParadeTitles& t : PARADE_TITLES) {
        // A fresh copy for each title, since the glows add up and would otherwise carry over into
        // the next frame.
        Picture f = fond_4;
        each_projected(mesh(set, t.mesh), t.scale, phases_pose(2700, 1300, 8000, k),
                       [&](int c, int r) { add_glow(f, shade, c, r); });
        const Picture& sheet = picture(set, t.sheet);
        blit_keyed(f, t.title_x, t.title_y, sheet, t.title);
        // The 2, 2 offset matches the position the subtitle was matted for, so its soft edges
        // blend with the background beneath.
        blit_keyed(f, qor::PARADE_SUBTITLE_X + 2, t.subtitle_y + 2, sheet, t.subtitle);
        out.push_back({std::string("parade: ") + t.mesh + " with " + t.sheet, f});
        k += 120;
    }
    Picture banner = fond_4;
    each_projected(mesh(set, "obj3d/capsule3.qor"), 1.3, phases_pose(2700, 1300, 8000, k),
                   [&](int c, int r) { add_glow(banner, shade, c, r); });
    blit_keyed(banner, qor::BANNER_X, qor::BANNER_Y, picture(set, "sprite/feat.tga"), qor::BANNER);
    out.push_back({"entry 34: feat over capsule3", banner});

    Picture closing(320, 200, 0);
    // A plain copy of 20 by 20 pixels from (1, 101) to (150, 90), with no key test, so
    // key-coloured pixels would show as they are.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) closing.at(150 + x, 90 + y) = shade.at(1 + x, 101 + y);
    out.push_back({"entry 38: the shade2 patch on black", closing});
    return out;
}

// y is the top of the label strip. text_path places the top of the ink 3 pixels below it, and the
// fill uses up the path.
void label(cairo_t* cr, const std::string& text, double x, double y) {
    text_path(cr, Font{"DejaVu Sans", 400, 10}, text, x, y + 3);
    set_rgb(cr, 0xDDDDDD);
    cairo_fill(cr);
}

void outline_regions(cairo_t* cr, const Artwork& a, double x, double y) {
    cairo_set_line_width(cr, 1);
    set_rgb(cr, 0x00FF66, 0.9);
    for (const Region& r : a.regions) {
        // Half-pixel offsets centre the one-pixel line on pixels and keep it sharp. The size is
        // reduced by one so that the line covers the region's own edge pixels: a width of 10 at 0
        // runs from 0.5 to 9.5.
        cairo_rectangle(cr, x + r.x + 0.5, y + r.y + 0.5, r.w - 1, r.h - 1);
        cairo_stroke(cr);
    }
    // Pictures 256 wide also get a circle of radius 120 about their centre, 127.5 being midway
    // between pixels 0 and 255.
    if (a.picture.width == 256) {
        cairo_arc(cr, x + 127.5, y + 127.5, 120, 0, 2 * 3.14159265358979);
        cairo_stroke(cr);
    }
}

} // namespace

void write_preview(const std::filesystem::path& png, const DataSet& set) {
    const std::vector<Frame> frames = composed_frames(set);
    const int cells = int(set.pictures.size() + frames.size()) + 1;
    const int rows = (cells + COLUMNS - 1) / COLUMNS;
    const int width = COLUMNS * (CELL_W + GAP) + GAP,
              height = rows * (CELL_H + LABEL_H + GAP) + GAP;
    Canvas sheet(width, height);
    cairo_t* cr = sheet.cr;
    set_rgb(cr, 0x202024);
    cairo_paint(cr);
    int cell = 0;
    // Gives the top-left corner of the next cell and moves on, so it is called once per item. Cell
    // 5 is column 1, row 1: x = 10 + 330 = 340, y = 10 + 282 = 292.
    auto place = [&](double* x, double* y) {
        *x = GAP + (cell % COLUMNS) * (CELL_W + GAP);
        *y = GAP + (cell / COLUMNS) * (CELL_H + LABEL_H + GAP);
        ++cell;
    };
    for (const Artwork& a : set.pictures) {
        double x, y;
        place(&x, &y);
        label(cr, a.path, x, y);
        paint_picture(cr, a.picture, x, y + LABEL_H);
        outline_regions(cr, a, x, y + LABEL_H);
    }
    // Rounds up to a multiple of COLUMNS: 5 becomes 8, while 8 stays 8 and leaves no empty row.
    cell = (cell + COLUMNS - 1) / COLUMNS * COLUMNS; // composed frames start a new row
    for (const Frame& f : frames) {
        double x, y;
        place(&x, &y);
        label(cr, f.label, x, y);
        paint_picture(cr, f.picture, x, y + LABEL_H);
    }
    cairo_surface_flush(sheet.surface);
    // Cairo reports a failed write through its status and does not throw, so the status is turned
    // into an exception here.
    if (cairo_surface_write_to_png(sheet.surface, png.string().c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + png.string());
}

} // namespace datagen
