// qor_datagen: paints every picture and builds every mesh of the demo's data
// folder, deterministically (fixed seeds, no clock), at build time.
//
// Pictures are held as Picture: width x height words 0x00RRGGBB, row 0 at the
// top, like the engine's ScreenBuffer and TextureMap. Meshes are MeshData:
// integer vertices in file units and faces whose outward direction is
// (P[b] - P[a]) x (P[c] - P[a]), with +y pointing down the screen.
#pragma once

#include "core/artwork.h"
#include "core/types.h"

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datagen {

// Colour keys and the panel colour are the scenes' (core/artwork.h).
using qor::KEY_MAGENTA;
using qor::KEY_NEAR_BLACK;
constexpr uint32_t PANEL_BLUE = qor::LIGHT_BLUE;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, y * width + x, row 0 at the top
    Picture() = default;
    Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A rectangle that a scene reads out of a picture, for the preview.
using Region = qor::PictureRect;

// One file of data/: path relative to data/ ("back/loading.tga").
struct Artwork {
    std::string path;
    Picture picture;
    std::vector<Region> regions; // empty: the scenes use the whole picture
};

struct Vec3 {
    double x, y, z;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalized(Vec3 v);

struct IPoint {
    int32_t x, y, z;
};

struct MeshData {
    std::vector<IPoint> vertices;
    std::vector<qor::Face> faces;
};

struct NamedMesh {
    std::string path; // relative to data/ ("obj3d/tore02.qor")
    MeshData mesh;
};

// --- tga_writer.cpp
// Layout: 18-byte header of an uncompressed 24-bit true-colour picture with
// bottom-left origin, then rows bottom first, each row left to right, each
// pixel 3 bytes blue, green, red.
std::string encode_tga(const Picture& p);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// --- paint.cpp: cairo drawing onto pictures
// A cairo ARGB32 surface (premultiplied alpha) with its context. A fresh
// canvas is fully transparent; one made from a picture is opaque.
struct Canvas {
    int width, height;
    cairo_surface_t* surface;
    cairo_t* cr;
    Canvas(int w, int h);
    explicit Canvas(const Picture& p);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // Premultiplied 0xAARRGGBB word of pixel (x, y).
    uint32_t argb(int x, int y) const;
};

// The canvas composited over black: every pixel opaque.
Picture flatten(const Canvas& c);
// A picture for a keyed blit: pixels whose coverage is below a small
// threshold become key; every other pixel is the canvas composited over the
// matte (the picture it will be blitted onto, seen from the same offset, or a
// one-colour stand-in), and nudged off the key if it lands on it.
Picture key_out(const Canvas& art, const Picture& matte, int matte_x, int matte_y, uint32_t key);
// Opaque pixels equal to key become the nearest other grey/colour.
void nudge_off_key(Picture& p, uint32_t key);
// Row 0 black. The closing rows blacken every row of the finale's last
// cross-fade (the logo picture mixed with the parade's last frame, whose
// background is fond_4) but row 0, which keeps that mix; both pictures end
// the demo on a black screen through this.
void black_top_row(Picture& p);

struct Font {
    const char* family; // a Debian font family: "Bebas Neue", "League Spartan", ...
    int weight;         // PangoWeight value: 400 regular, 700 bold, 900 black
    double px;          // em size in pixels
};
struct Box {
    double x, y, w, h;
};
// Ink box of text laid out at the origin.
Box text_ink(cairo_t* cr, const Font& f, const std::string& text, double spacing = 0);
// Adds the outline of text to the current path with the ink box's
// top-left corner at (x, y). Returns the ink box placed there.
// Draws text in the current source colour with its layout's top-left
// corner (logical, not ink) at (x, y).
void text_at(cairo_t* cr, const Font& f, const std::string& text, double x, double y);
Box text_path(cairo_t* cr, const Font& f, const std::string& text, double x, double y,
              double spacing = 0);
// Largest em size (at most f.px) at which text's ink fits w x h.
Font fit_font(cairo_t* cr, Font f, const std::string& text, double w, double h, double spacing = 0);

// Paints p onto the canvas with its top-left corner at (x, y), opaque.
void paint_picture(cairo_t* cr, const Picture& p, double x, double y);
void set_rgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
// Throws std::runtime_error naming the first font family of the lettering
// that fontconfig does not have (it would silently substitute another one,
// and the pictures would differ from machine to machine).
void require_fonts();

// The demo's dusk colours, shared by the opening and the finale. CREAM has
// blue equal to green: lettering in it that fades into the night sky (green
// the lowest there) passes through greyish rose instead of khaki.
constexpr uint32_t MAGENTA_DUSK = 0xC2286E, EMBER = 0xF26B3A, GOLD = 0xFFC46B, CREAM = 0xFFECEC,
                   BRAND_INK = 0x1A0718, PEACH = 0xFFBEA0;
// "QOR" in the demo's lettering (League Spartan Black, cream through peach
// and ember to magenta, dark outline; peach rather than gold, so that the
// title fading into the night sky passes through dusty rose, not khaki), em size px, centred on
// column cx with its ink top at row top. Returns its ink box.
Box brand_word(cairo_t* cr, double px, double cx, double top, double outline);
void add_stop(cairo_pattern_t* p, double offset, uint32_t rgb, double alpha = 1.0);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);

// --- procedural.cpp: seeded noise and colour arithmetic
// Deterministic 32-bit generator (xorshift*), never seeded from the clock.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next();
    double uniform(); // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
};
// Smooth value noise in [0, 1], period-free, and its fractal sum.
double value_noise(double x, double y, uint32_t seed);
double fbm(double x, double y, int octaves, uint32_t seed);

struct Rgb {
    double r, g, b; // 0..1
};
Rgb rgb_of(uint32_t word);
uint32_t word_of(Rgb c);
Rgb mix(Rgb a, Rgb b, double t);
// Piecewise-linear ramp through (position, colour) stops sorted by position.
struct Stop {
    double t;
    uint32_t rgb;
};
Rgb ramp(const std::vector<Stop>& stops, double t);
double smoothstep(double e0, double e1, double x);

// Adds a soft round light (Gaussian, sigma = radius / 2) of colour times
// strength, saturating each channel.
void add_light(Picture& p, double cx, double cy, double radius, Rgb colour, double strength);
// Sprinkles count stars of random brightness over the rows y0..y1.
void add_stars(Picture& p, Rng& rng, int count, int y0, int y1, Rgb tint);

// A 256 x 256 environment map: texel (u, v) stands for the unit normal with
// x = (u - 127) / 120, y = (v - 127) / 120 (y down the screen) and z toward
// the viewer (negative); texels beyond the circle of radius 120 take the rim
// normal. shade gets the normal and the view ray reflected about it.
Picture env_map(Rgb (*shade)(Vec3 normal, Vec3 reflected));

// --- one file per act: the pictures of that act
std::vector<Artwork> paint_opening(); // loading, parent1, intro2, fond_5, water
std::vector<Artwork> paint_duet();    // fond_2, bluetex, chrome
// manga02's right strip is flashed over the duet: fond_2 is its matte.
std::vector<Artwork> paint_trails(const Picture& fond_2); // manga02, shade2
std::vector<Artwork> paint_stars();                       // fond_3, sprite1, blueplas
std::vector<Artwork> paint_parade();                      // fond_4, gr1..gr7, feat
// How each parade frame entry (20, 22, ... 32) lays its title sheet over
// the frame: the sheet's title and subtitle rectangles and where the scene
// puts them (the subtitle jitters 0-4 pixels right and down of its place).
struct ParadeTitles {
    const char* sheet;    // "sprite/gr1.tga"
    const char* words[3]; // title, then the two subtitle lines
    const char* mesh;     // object shown with it, and its load scale
    double scale;
    // Where the parade blits the sheet (qor::PARADE_FRAMES): the title
    // rectangle of the sheet is drawn at (title_x, title_y), the subtitle at
    // (qor::PARADE_SUBTITLE_X, subtitle_y), both plus the jitter 0..4.
    Region title = {};
    int title_x = 0, title_y = 0;
    Region subtitle = {};
    int subtitle_y = 0;
};
// The titles of entries 20, 22, ... 32, placed where qor::PARADE_FRAMES[i]
// says.
constexpr ParadeTitles at_parade_frame(int i, ParadeTitles t) {
    const qor::ParadeFrame& f = qor::PARADE_FRAMES[i];
    t.title = {0, 0, f.title_w, f.title_h};
    t.title_x = f.title_x;
    t.title_y = f.title_y;
    t.subtitle = {0, f.subtitle_source_row, f.subtitle_w, f.subtitle_h};
    t.subtitle_y = f.subtitle_row;
    return t;
}
extern const ParadeTitles PARADE_TITLES[7];
// Where the parts of a parade title lie in its sheet: ink boxes in pixels,
// the lettering's dark outline included. Every title stacks the counter
// ("06 / 07" for index 5) above the word's left edge, the word, and a pink
// bar 3 pixels high under the word, as wide as the word up to 60 pixels, all
// inside the title rectangle. The counter is in TITLE_COUNTER_FONT, or in
// TITLE_COUNTER_FONT_LOW in a rectangle lower than 50 pixels.
constexpr double TITLE_OUTLINE = 2.5; // stroke width of the lettering's outline
constexpr Font TITLE_COUNTER_FONT{"League Spartan", 700, 9};
constexpr Font TITLE_COUNTER_FONT_LOW{"League Spartan", 700, 7};
struct TitleLayout {
    Font counter_font, word_font;
    Box counter, word, bar;
};
TitleLayout layout_title(cairo_t* cr, const ParadeTitles& t, int index);
// The closing banner's panel ends before this column of feat.tga: from it on
// the sheet is see-through, where the last object's sprites can reach (the
// parade's sprite budget: origin column 227 less 54 pixels of radius and the
// sprite's half width of 8, minus BANNER_X).
constexpr int BANNER_OBJECT_COLUMN = 145;
// The end card is laid over the parade's last frame (whose background is
// fond_4) by the finale's slide and cross-fade.
std::vector<Artwork> paint_finale(const Picture& fond_4); // QORlogo

// --- overlay_font.cpp
std::vector<Artwork> paint_overlay_font(); // font/overlay.tga

// --- meshes.cpp: the demo's objects, each checked against its budget
// Throws std::runtime_error naming the object when a check fails.
std::vector<NamedMesh> build_meshes();
std::string encode_mesh(const MeshData& m);

// --- mesh_check.cpp
// Empty when every index is valid, no face repeats a vertex, every directed
// edge is used once and its reverse once, and the signed volume is positive;
// otherwise what is wrong.
std::string check_closed_outward(const MeshData& m);
double signed_volume(const MeshData& m);
double max_radius(const MeshData& m); // largest |vertex|, file units

// Where a scene may put an object's origin (camera space, a box) and which
// screen columns and rows its projected vertices must stay within.
struct Placement {
    double x0, x1, y0, y1, z0, z1;
    int col0, col1, row0, row1;
};
// Radius (camera units) of the largest sphere that, centred anywhere in the
// placement box, projects (column = X*200/Z + 160, row = Y*200/Z + 100,
// truncated) within the placement's columns and rows.
double sphere_budget(const Placement& p);

// Camera-space position of vertex v after the scene turn by three angles
// and the move to pos (the renderer's rotation table), unscaled input.
struct Pose {
    double pos_x, pos_y, pos_z, angle_x, angle_y, angle_z;
};
Vec3 pose_apply(const Pose& p, Vec3 v);
// Projected column and row (truncated toward zero).
void project(Vec3 c, int* col, int* row);

// The screen budgets of the scenes that mark vertices (their derivation is
// next to the objects in meshes.cpp) and the check each object's builder
// runs: throws std::runtime_error naming the object and the scene when
// max_radius(m) * scale leaves the budget.
extern const Placement TRAIL_DOTS;     // entries 8-9, tore02 at scale 1.4
extern const Placement PARADE_SPRITES; // entries 20-34
void require_budget(const std::string& name, const MeshData& m, const Placement& where,
                    double scale, const char* scene);

// --- generate.cpp
struct DataSet {
    std::vector<Artwork> pictures;
    std::vector<NamedMesh> meshes;
};
DataSet generate();
// Writes every file of the set under data_dir (creating back/, sprite/, ...).
void write_data(const std::filesystem::path& data_dir, const DataSet& set);

// --- preview.cpp
// One PNG sheet: every picture labelled with its regions outlined, and a few
// frames composed the way the scenes compose them.
void write_preview(const std::filesystem::path& png, const DataSet& set);

// --- icon.cpp
// The program's icon, the brand word on a dusk tile, painted onto the whole
// canvas (square). Tile: the rounded tile with a gold rim and transparent
// corners. Maskable: the dusk to every edge and the sun and the word inside
// the safe zone, the centred circle of radius ICON_SAFE_RADIUS times the
// size, which every launcher's mask keeps. Returns the word's box, its
// outline included, in pixels.
enum class IconShape { Tile, Maskable };
constexpr double ICON_SAFE_RADIUS = 0.4;
Box paint_icon(Canvas& c, IconShape shape);
// Writes into dir qor-icon.png (256x256 tile), qor-icon-192.png and
// qor-icon-512.png (tiles) and qor-icon-maskable.png (512x512 maskable).
void write_icons(const std::filesystem::path& dir);

} // namespace datagen
