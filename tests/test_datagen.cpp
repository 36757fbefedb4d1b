// The data generator: TGA files the engine reads back unchanged, colour-key
// hygiene, closed outward meshes within their screen budgets, and the same
// bytes on every run.
#include "datagen.h"
#include "qor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace datagen;

fs::path scratch_dir(const std::string& name) {
    // The process id keeps builds that test at the same time apart.
    const fs::path dir =
        fs::temp_directory_path() / ("qor_datagen_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string read_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The generated set, made once for the whole program; the meshes alone are
// much quicker to make.
const DataSet& data() {
    static const DataSet set = generate();
    return set;
}
const std::vector<NamedMesh>& meshes() {
    static const std::vector<NamedMesh> all = build_meshes();
    return all;
}

const Artwork& art(const std::string& path) {
    for (const Artwork& a : data().pictures)
        if (a.path == path) return a;
    throw std::runtime_error("no " + path);
}

const MeshData& mesh(const std::string& path) {
    for (const NamedMesh& m : meshes())
        if (m.path == path) return m.mesh;
    throw std::runtime_error("no " + path);
}

TEST(DatagenTga, WriterIsTheInverseOfBothReaders) {
    struct Case {
        int size_w, size_h;
        size_t bytes;
        void (*load)(uint32_t*, const char*);
    };
    const fs::path dir = scratch_dir("tga");
    for (const Case& c :
         {Case{320, 200, 192018, qor::load_tga}, Case{256, 256, 196626, qor::load_texture_tga}}) {
        Picture p(c.size_w, c.size_h);
        for (int y = 0; y < c.size_h; ++y)
            for (int x = 0; x < c.size_w; ++x)
                p.at(x, y) = uint32_t((x * 7 + y) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 |
                             uint32_t((x ^ y) & 0xFF);
        p.at(0, 0) = 0xFF8001; // top-left, bytes above 0x7F
        p.at(c.size_w - 1, c.size_h - 1) = 0x0102FE;
        const std::string bytes = encode_tga(p);
        ASSERT_EQ(bytes.size(), c.bytes);
        EXPECT_EQ(bytes[2], 2);
        EXPECT_EQ(bytes[16], 24);
        EXPECT_EQ(bytes[17], 0); // bottom-left origin
        // Bottom row first, blue first.
        EXPECT_EQ(uint8_t(bytes[18]), p.at(0, c.size_h - 1) & 0xFF);
        const fs::path file = dir / "p.tga";
        write_file(file, bytes);
        std::vector<uint32_t> back(p.pixels.size(), 0xDEADBEEF);
        c.load(back.data(), file.string().c_str());
        EXPECT_EQ(back, p.pixels) << c.size_w << "x" << c.size_h;
    }
    fs::remove_all(dir);
}

TEST(DatagenKey, KeyOutLeavesOnlyUncoveredPixelsOnTheKey) {
    Canvas art(4, 1);
    cairo_rectangle(art.cr, 1, 0, 1, 1); // opaque (1, 1, 1): must not turn see-through
    set_rgb(art.cr, 0x010101);
    cairo_fill(art.cr);
    cairo_rectangle(art.cr, 2, 0, 1, 1); // half covered: blends into the matte
    set_rgb(art.cr, 0xFFFFFF, 0.5);
    cairo_fill(art.cr);
    cairo_rectangle(art.cr, 3, 0, 1, 1); // opaque magenta keyed on magenta
    set_rgb(art.cr, 0xFF00FF);
    cairo_fill(art.cr);
    const Picture near_black = key_out(art, Picture(1, 1, 0x000000), 0, 0, KEY_NEAR_BLACK);
    EXPECT_EQ(near_black.at(0, 0), KEY_NEAR_BLACK);
    EXPECT_EQ(near_black.at(1, 0), 0x000000u);
    EXPECT_EQ(near_black.at(2, 0), 0x808080u);
    const Picture magenta = key_out(art, Picture(1, 1, 0x000000), 0, 0, KEY_MAGENTA);
    EXPECT_EQ(magenta.at(0, 0), KEY_MAGENTA);
    EXPECT_NE(magenta.at(3, 0), KEY_MAGENTA);
}

const std::vector<std::string> PICTURES_320 = {
    "back/loading.tga",   "back/parent1.tga",  "back/intro2.tga",    "back/fond_2.tga",
    "back/fond_3.tga",    "back/fond_4.tga",   "back/fond_5.tga",    "back/QORlogo.tga",
    "sprite/manga02.tga", "sprite/shade2.tga", "sprite/sprite1.tga", "sprite/gr1.tga",
    "sprite/gr2.tga",     "sprite/gr3.tga",    "sprite/gr4.tga",     "sprite/gr5.tga",
    "sprite/gr6.tga",     "sprite/gr7.tga",    "sprite/feat.tga",    "font/overlay.tga"};
const std::vector<std::string> MAPS_256 = {"envmap/bluetex.tga", "envmap/chrome.tga",
                                           "envmap/water.tga", "envmap/blueplas.tga"};
const std::vector<std::string> MESHES = {"obj3d/tore02.qor",   "obj3d/m_01.qor", "obj3d/logo4.qor",
                                         "obj3d/etoile2.qor",  "obj3d/pabo.qor", "obj3d/tore.qor",
                                         "obj3d/capsule3.qor", "obj3d/gemme.qor"};

// Writes the set twice, from two separate runs, and finds exactly the
// demo's files, of the right sizes, byte for byte the same.
TEST(DatagenFiles, EveryFileOfTheDemoSameBytesOnEveryRun) {
    const fs::path a = scratch_dir("run_a"), b = scratch_dir("run_b");
    write_data(a, data());
    write_data(b, generate());
    std::map<std::string, size_t> expected;
    for (const std::string& p : PICTURES_320) expected[p] = 192018;
    for (const std::string& p : MAPS_256) expected[p] = 196626;
    for (const std::string& p : MESHES) expected[p] = 0;
    std::map<std::string, size_t> found;
    for (const auto& e : fs::recursive_directory_iterator(a))
        if (e.is_regular_file()) {
            const std::string rel = fs::relative(e.path(), a).generic_string();
            const std::string bytes = read_bytes(e.path());
            EXPECT_EQ(bytes, read_bytes(b / rel)) << rel << " differs between runs";
            found[rel] = expected.count(rel) && expected[rel] == 0 ? 0 : bytes.size();
        }
    EXPECT_EQ(found, expected);
    fs::remove_all(a);
    fs::remove_all(b);
}

// A key pixel whose eight neighbours are all opaque is a hole punched into
// the art by an unlucky blend.
int holes(const Picture& p, const Region& r, uint32_t key) {
    int n = 0;
    for (int y = r.y + 1; y < r.y + r.h - 1; ++y)
        for (int x = r.x + 1; x < r.x + r.w - 1; ++x) {
            if (p.at(x, y) != key) continue;
            bool enclosed = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && p.at(x + dx, y + dy) == key) enclosed = false;
            n += enclosed;
        }
    return n;
}

int count(const Picture& p, const Region& r, uint32_t key) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += p.at(x, y) == key;
    return n;
}

TEST(DatagenKey, KeyedRegionsHaveSeeThroughBackgroundsAndNoHoles) {
    struct Case {
        std::string path;
        Region region;
    };
    std::vector<Case> cases{{"back/intro2.tga", {0, 0, 320, 200}},
                            {"sprite/manga02.tga", qor::MANGA_LEFT_STRIP},
                            {"sprite/manga02.tga", qor::MANGA_RIGHT_STRIP},
                            {"sprite/sprite1.tga", {0, 0, 320, 200}}};
    for (int look = 0; look < qor::INDICATOR_LOOKS; ++look) {
        Region cell = qor::INDICATOR_LOOK_0;
        cell.x += cell.w * look;
        cases.push_back({"sprite/shade2.tga", cell});
    }
    for (const ParadeTitles& t : PARADE_TITLES) {
        cases.push_back({t.sheet, t.title});
        cases.push_back({t.sheet, t.subtitle});
    }
    for (const Case& c : cases) {
        const Picture& p = art(c.path).picture;
        const int keyed = count(p, c.region, KEY_NEAR_BLACK);
        EXPECT_GT(keyed, c.region.w * c.region.h / 20) << c.path << ": hardly anything see-through";
        EXPECT_LT(keyed, c.region.w * c.region.h) << c.path << ": nothing drawn";
        EXPECT_EQ(holes(p, c.region, KEY_NEAR_BLACK), 0) << c.path;
    }
}

// The title sheets are painted for the rectangles the parade blits; the two
// tables must describe the same places, sheets and objects.
TEST(DatagenKey, TitleSheetsMatchWhatTheParadeBlits) {
    for (int i = 0; i < 7; ++i) {
        const ParadeTitles& t = PARADE_TITLES[i];
        const qor::ParadeFrame& f = qor::PARADE_FRAMES[i];
        SCOPED_TRACE(t.sheet);
        EXPECT_EQ(t.title.x, 0);
        EXPECT_EQ(t.title.y, 0);
        EXPECT_EQ(t.title.w, f.title_w);
        EXPECT_EQ(t.title.h, f.title_h);
        EXPECT_EQ(t.title_x, f.title_x);
        EXPECT_EQ(t.title_y, f.title_y);
        EXPECT_EQ(t.subtitle.x, 0);
        EXPECT_EQ(t.subtitle.y, f.subtitle_source_row);
        EXPECT_EQ(t.subtitle.w, f.subtitle_w);
        EXPECT_EQ(t.subtitle.h, f.subtitle_h);
        EXPECT_EQ(t.subtitle_y, f.subtitle_row);
        if (i == 0) continue; // gr1 and pabo come from the set-up before the parade
        const qor::ParadeSetup& s = qor::PARADE_SETUPS[i - 1];
        EXPECT_EQ(qor::native_path(s.title_sheet), "data/" + std::string(t.sheet));
        EXPECT_EQ(qor::native_path(s.mesh_file), "data/" + std::string(t.mesh));
        EXPECT_FLOAT_EQ(s.scale, float(t.scale));
    }
}

bool inside(const Box& b, const Region& r) {
    return b.x >= r.x && b.y >= r.y && b.x + b.w <= r.x + r.w && b.y + b.h <= r.y + r.h;
}

bool overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Pixels of the sheet within box b that pass the colour test.
int pixels_where(const Picture& p, const Box& b, bool (*test)(Rgb)) {
    int n = 0;
    for (int y = int(b.y); y < int(std::ceil(b.y + b.h)); ++y)
        for (int x = int(b.x); x < int(std::ceil(b.x + b.w)); ++x) n += test(rgb_of(p.at(x, y)));
    return n;
}

// The seven titles read as one series: each stacks its counter above the
// word's left edge, the word and the pink bar under the word, apart from each
// other and whole inside the rectangle the parade blits, whatever the
// rectangle's height (the 25-pixel one of "EFFECTS" once put the counter
// beside the word); and the sheet shows them where the layout says.
TEST(DatagenTitles, EveryTitleHasCounterWordAndBarInsideItsRectangle) {
    Canvas scratch(320, 200);
    for (int i = 0; i < 7; ++i) {
        const ParadeTitles& t = PARADE_TITLES[i];
        SCOPED_TRACE(t.sheet);
        const TitleLayout l = layout_title(scratch.cr, t, i);
        for (const Box* b : {&l.counter, &l.word, &l.bar}) {
            EXPECT_TRUE(inside(*b, t.title))
                << "box at " << b->x << ", " << b->y << " size " << b->w << " x " << b->h;
            EXPECT_GT(b->w, 0);
            EXPECT_GT(b->h, 0);
        }
        EXPECT_FALSE(overlap(l.counter, l.word));
        EXPECT_FALSE(overlap(l.counter, l.bar));
        EXPECT_FALSE(overlap(l.word, l.bar));
        EXPECT_GE(l.word.y, l.counter.y + l.counter.h); // the counter above the word
        EXPECT_NEAR(l.counter.x, l.word.x + 1, 1e-9);
        EXPECT_GE(l.bar.y, l.word.y + l.word.h); // under the word, from its left edge
        EXPECT_NEAR(l.bar.x, l.word.x + TITLE_OUTLINE / 2 + 1, 1e-9);
        EXPECT_EQ(l.bar.h, 3);
        EXPECT_NEAR(l.bar.w, std::min(l.word.w - TITLE_OUTLINE, 60.0), 1e-9);
        // In the 25-pixel rectangle the stack leaves the word 12 pixels.
        EXPECT_GE(l.word.h, t.title.h >= 50 ? 15 : 12) << "word too small to read";
        const Picture& sheet = art(t.sheet).picture;
        // A row that the bar covers whole, without its rounded ends.
        const Box bar_middle{l.bar.x + 2, std::ceil(l.bar.y), l.bar.w - 4, 1};
        EXPECT_EQ(pixels_where(sheet, bar_middle, [](Rgb c) { return c.r > 0.9 && c.g < 0.5; }),
                  int(std::ceil(bar_middle.x + bar_middle.w)) - int(bar_middle.x));
        EXPECT_GE(pixels_where(sheet, l.counter, [](Rgb c) { return c.r > 0.75 && c.g < 0.55; }),
                  10);
        EXPECT_GE(pixels_where(sheet, l.word, [](Rgb c) { return c.b > 0.9; }), 50);
    }
}

// The closing banner is an opaque panel at the left of its rectangle: the
// columns that the last object's sprites can reach are see-through (the
// banner once hid all of the object but its lower rim), and inside the
// panel's rounded frame nothing is.
TEST(DatagenKey, BannerIsOpaqueInsideItsFrameAndClearOfTheObject) {
    const Picture& p = art("sprite/feat.tga").picture;
    const Region banner = qor::BANNER;
    // Leftmost column of any sprite: the largest object the budget allows,
    // projected at the parade's origin, less the sprite's half width.
    const double left = PARADE_SPRITES.x0 - sphere_budget(PARADE_SPRITES);
    const int sprite_col = int(left * 200 / PARADE_SPRITES.z0 + 160) - 8 - qor::BANNER_X;
    ASSERT_GE(sprite_col, BANNER_OBJECT_COLUMN);
    const Region clear{BANNER_OBJECT_COLUMN, 0, banner.w - BANNER_OBJECT_COLUMN, banner.h};
    EXPECT_EQ(count(p, clear, KEY_NEAR_BLACK), clear.w * clear.h);
    const int panel_w = BANNER_OBJECT_COLUMN - 4;
    EXPECT_EQ(count(p, {10, 4, panel_w - 20, 86}, KEY_NEAR_BLACK), 0);
    EXPECT_EQ(count(p, {4, 10, panel_w - 8, 74}, KEY_NEAR_BLACK), 0);
    for (auto [x, y] : {std::pair{0, 0}, {panel_w + 3, 0}, {0, 93}, {panel_w + 3, 93}})
        EXPECT_EQ(p.at(x, y), KEY_NEAR_BLACK) << x << ", " << y;
    EXPECT_EQ(holes(p, banner, KEY_NEAR_BLACK), 0);
    // Dark inside, lettering aside: the panel is a fill, not the background.
    for (auto [x, y] : {std::pair{14, 40}, {panel_w - 14, 40}})
        EXPECT_EQ(p.at(x, y), p.at(x, y) & 0x3F3F3F) << x << ", " << y;
}

// The finale slides two half copies of the end card over the parade's last
// frame and leaves column 0 as it is; the copies' edges and the band where
// they overlap show wherever the card differs from what lies beneath. The
// card is the parade's background away from its lettering and glow: its
// outer columns equal fond_4's exactly.
TEST(DatagenKey, EndCardIsTheParadeStageAtItsSides) {
    const Picture &card = art("back/QORlogo.tga").picture, &stage = art("back/fond_4.tga").picture;
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 30 || x >= 290) differing += card.at(x, y) != stage.at(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(DatagenKey, PicturesShownWholeOrAddedHoldNoKeyColour) {
    for (const char* path :
         {"back/loading.tga", "back/parent1.tga", "back/fond_2.tga", "back/fond_3.tga",
          "back/fond_4.tga", "back/fond_5.tga", "back/QORlogo.tga"})
        EXPECT_EQ(count(art(path).picture, {0, 0, 320, 200}, KEY_NEAR_BLACK), 0) << path;
    // shade2 outside its three cell looks: the glow, the emblem, black.
    const Picture& shade = art("sprite/shade2.tga").picture;
    EXPECT_EQ(count(shade, {0, 0, 320, 200}, KEY_NEAR_BLACK),
              count(shade, {163, 0, 96, 41}, KEY_NEAR_BLACK));
}

// intro2 flashes over parent1 keyed on (1, 1, 1) in the strobe, where any
// magenta pixel of it would show as the key's pure magenta; keyed on magenta
// over black it then makes the title. So it holds no magenta at all.
TEST(DatagenKey, TitleHoldsNoMagenta) {
    EXPECT_EQ(count(art("back/intro2.tga").picture, {0, 0, 320, 200}, KEY_MAGENTA), 0);
}

// The trails draw their row of cells across the whole width at rows
// INDICATOR_ROW_Y to INDICATOR_ROW_Y + 40, over manga02's left strip: the
// strip is see-through there and two rows either side, so the row passes
// over the page's light blue and not through the character.
TEST(DatagenKey, IndicatorRowPassesOverTheSkyOfTheLeftStrip) {
    const Region& strip = qor::MANGA_LEFT_STRIP;
    const Region row{strip.x, qor::INDICATOR_ROW_Y - 2, strip.w, qor::INDICATOR_LOOK_0.h + 4};
    const Picture& p = art("sprite/manga02.tga").picture;
    EXPECT_EQ(count(p, row, KEY_NEAR_BLACK), row.w * row.h);
}

// Installers ask for 192 and 512 pixels, and launchers cut maskable icons
// to their own shape, keeping only the centred circle of 40 % radius.
TEST(DatagenIcon, TilesAtEverySizeAndTheMaskableWordInsideTheSafeCircle) {
    struct IconCase {
        int size;
        IconShape shape;
    };
    const IconCase cases[] = {
        {256, IconShape::Tile},     {192, IconShape::Tile},     {512, IconShape::Tile},
        {512, IconShape::Maskable}, {192, IconShape::Maskable},
    };
    for (const IconCase& c : cases) {
        const bool tile = c.shape == IconShape::Tile;
        SCOPED_TRACE(std::to_string(c.size) + (tile ? " tile" : " maskable"));
        Canvas canvas(c.size, c.size);
        const Box word = paint_icon(canvas, c.shape);
        const double s = c.size;
        int see_through = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) see_through += canvas.argb(x, y) >> 24 < 255;
        if (tile) {
            // The word 196 / 256 of the width, centred; the corners clear.
            EXPECT_NEAR(word.w, s * (196.0 + 7) / 256, s * 0.01);
            EXPECT_NEAR(word.x + word.w / 2, s / 2, 1.0);
            EXPECT_EQ(canvas.argb(0, 0) >> 24, 0u);
            EXPECT_EQ(canvas.argb(c.size - 1, c.size - 1) >> 24, 0u);
            EXPECT_EQ(canvas.argb(c.size / 2, c.size / 2) >> 24, 255u);
            continue;
        }
        EXPECT_EQ(see_through, 0) << "a mask may cut anywhere: every pixel opaque";
        for (const double x : {word.x, word.x + word.w})
            for (const double y : {word.y, word.y + word.h})
                EXPECT_LE(std::hypot(x - s / 2, y - s / 2), ICON_SAFE_RADIUS * s)
                    << "corner (" << x << ", " << y << ")";
        EXPECT_GT(word.w, 0.6 * s) << "the word as large as the safe circle allows";
    }
}

TEST(DatagenMesh, CheckFindsHolesFlippedFacesAndInsideOut) {
    // A tetrahedron wound outward, then broken three ways.
    const MeshData good{{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}},
                        {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
    EXPECT_EQ(check_closed_outward(good), "");
    EXPECT_GT(signed_volume(good), 0);
    MeshData flipped_one = good;
    std::swap(flipped_one.faces[3].b, flipped_one.faces[3].c);
    EXPECT_NE(check_closed_outward(flipped_one).find("inconsistent"), std::string::npos);
    MeshData open = good;
    open.faces.pop_back();
    EXPECT_NE(check_closed_outward(open).find("hole"), std::string::npos);
    MeshData inside_out = good;
    for (qor::Face& f : inside_out.faces) std::swap(f.b, f.c);
    EXPECT_NE(check_closed_outward(inside_out).find("inward"), std::string::npos);
    MeshData stray = good;
    stray.vertices.push_back({5, 5, 5});
    EXPECT_NE(check_closed_outward(stray).find("no face"), std::string::npos);
}

// Every object is closed and outward, within the vertex limit, and its file
// reads back through the engine's loader unchanged.
TEST(DatagenMesh, ObjectsAreClosedOutwardAndLoad) {
    const fs::path dir = scratch_dir("mesh");
    for (const std::string& path : MESHES) {
        const MeshData& m = mesh(path);
        EXPECT_EQ(check_closed_outward(m), "") << path;
        EXPECT_LE(m.vertices.size(), size_t(qor::MESH_MAX_VERTICES)) << path;
        write_file(dir / "m.qor", encode_mesh(m));
        qor::Mesh loaded{};
        qor::load_mesh(&loaded, (dir / "m.qor").string().c_str(), 1.0f);
        ASSERT_EQ(loaded.vertex_count, int32_t(m.vertices.size())) << path;
        ASSERT_EQ(loaded.face_count, int32_t(m.faces.size())) << path;
        for (size_t i = 0; i < m.vertices.size(); ++i)
            ASSERT_EQ(loaded.vertices[i].y, float(m.vertices[i].y)) << path << " vertex " << i;
        for (size_t i = 0; i < m.faces.size(); ++i)
            ASSERT_EQ(loaded.faces[i].c, m.faces[i].c) << path << " face " << i;
        qor::free_mesh(loaded);
    }
    fs::remove_all(dir);
}

TEST(DatagenMesh, RotationFollowsTheRendererTable) {
    const Pose quarter_z{0, 0, 0, 0, 0, 1.5707963267948966};
    const Vec3 x = pose_apply(quarter_z, {1, 0, 0}), y = pose_apply(quarter_z, {0, 1, 0});
    EXPECT_NEAR(x.y, -1, 1e-12); // +x turns up the screen
    EXPECT_NEAR(y.x, 1, 1e-12);
    const Vec3 moved = pose_apply({10, 20, 30, 0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(moved.x, 11);
    EXPECT_EQ(moved.z, 33);
    int col, row;
    project({100, 50, 200}, &col, &row);
    EXPECT_EQ(col, 260);
    EXPECT_EQ(row, 150);
}

// The budgets come from a sphere against the frustum; here the scenes'
// own formulas are run frame by frame on the real vertices instead.
TEST(DatagenMesh, MarksStayOnScreenForEveryFrameOfTheirScenes) {
    struct Case {
        std::string path;
        double scale;
        bool parade; // else the trail dots of entries 8-9
    };
    for (const Case& c : {Case{"obj3d/tore02.qor", 1.4, false}, Case{"obj3d/pabo.qor", 1.3, true},
                          Case{"obj3d/tore.qor", 1.3, true}, Case{"obj3d/capsule3.qor", 1.3, true},
                          Case{"obj3d/gemme.qor", 4.0, true}}) {
        int lo_col = 999, hi_col = -999, lo_row = 999, hi_row = -999;
        for (int k = 0; k < 3000; k += 3) {
            const double a = 0.02 * k, b = 0.022 * k, cc = 0.034 * k;
            const Pose pose = c.parade ? Pose{2700, 1300, 8000, a, b / 3, cc / 4}
                                       : Pose{std::sin(b) * 1000,
                                              std::cos(b) * 700 * std::cos(cc),
                                              std::cos(a) * 1000 + 6000,
                                              a,
                                              b,
                                              cc};
            for (const IPoint& v : mesh(c.path).vertices) {
                int col, row;
                project(pose_apply(pose, Vec3{double(v.x), double(v.y), double(v.z)} * c.scale),
                        &col, &row);
                lo_col = std::min(lo_col, col), hi_col = std::max(hi_col, col);
                lo_row = std::min(lo_row, row), hi_row = std::max(hi_row, row);
            }
        }
        const int margin = c.parade ? 8 : 0;
        EXPECT_GE(lo_col, margin) << c.path;
        EXPECT_LE(hi_col, 319 - (c.parade ? 7 : 0)) << c.path;
        EXPECT_GE(lo_row, margin) << c.path;
        EXPECT_LE(hi_row, 199 - (c.parade ? 7 : 0)) << c.path;
    }
}

TEST(DatagenMesh, BudgetIsTheLargestSphereThatFitsAndOversizeIsRefused) {
    const double r = sphere_budget(TRAIL_DOTS);
    EXPECT_NEAR(r, (0.495 * 5000 - 700) / std::sqrt(1 + 0.495 * 0.495), 1e-6);
    // A sphere of that radius at the nearest, lowest corner touches row 199.
    const Vec3 centre{0, 700, 5000};
    const Vec3 n = normalized({0, 1, -0.495});
    int col, row;
    project(centre + n * r, &col, &row);
    EXPECT_EQ(row, 199);
    project(centre + n * (r * 1.02), &col, &row);
    EXPECT_GT(row, 199);

    MeshData big = mesh("obj3d/tore02.qor");
    for (IPoint& v : big.vertices) v.x = v.x * 3 / 2;
    EXPECT_NO_THROW(require_budget("tore02", mesh("obj3d/tore02.qor"), TRAIL_DOTS, 1.4, "trails"));
    try {
        require_budget("tore02", big, TRAIL_DOTS, 1.4, "the trail dots");
        FAIL() << "an oversized torus passed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("tore02"), std::string::npos);
    }
}

// Entry 5 turns the logo by angle_x near pi: it must then read "QOR" left
// to right, upright: the Q's tail, its lowest point, at the bottom left.
TEST(DatagenMesh, LogoReadsCorrectlyAfterItsTurn) {
    int lo_col = 999, hi_col = -999, tail_col = 0, tail_row = -999, top_row = 999;
    for (const IPoint& v : mesh("obj3d/logo4.qor").vertices) {
        int col, row;
        project(pose_apply({0, 0, 3000, 3.141592, 0, 0},
                           Vec3{double(v.x), double(v.y), double(v.z)} * 1.3),
                &col, &row);
        lo_col = std::min(lo_col, col), hi_col = std::max(hi_col, col);
        top_row = std::min(top_row, row);
        if (row > tail_row) tail_row = row, tail_col = col;
    }
    EXPECT_LT(tail_col, lo_col + (hi_col - lo_col) / 3);
    EXPECT_GT(tail_row, 100);
    EXPECT_LT(top_row, 100);
}

// Background pixels of a picture that are not connected (8-neighbours, so a
// notch that meets the outside at a corner is no hole) to its border: the
// areas of its holes, largest first.
std::vector<int> hole_areas(const std::vector<uint32_t>& p, int w, int h) {
    std::vector<int> mark(p.size(), 0), areas;
    auto fill = [&](int start) {
        std::vector<int> todo{start};
        mark[size_t(start)] = 1;
        int n = 0;
        bool border = false;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            ++n;
            const int x = i % w, y = i / w;
            border |= x == 0 || y == 0 || x == w - 1 || y == h - 1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy, j = ny * w + nx;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || mark[size_t(j)] ||
                        p[size_t(j)] != 0)
                        continue;
                    mark[size_t(j)] = 1;
                    todo.push_back(j);
                }
        }
        if (!border) areas.push_back(n);
    };
    for (int i = 0; i < w * h; ++i)
        if (!mark[size_t(i)] && p[size_t(i)] == 0) fill(i);
    std::sort(areas.rbegin(), areas.rend());
    return areas;
}

// The object as the engine loads it from its file, with its normals.
qor::Mesh load_with_normals(const std::string& path, float scale) {
    const fs::path dir = scratch_dir("load");
    write_file(dir / "m.qor", encode_mesh(mesh(path)));
    qor::Mesh m{};
    qor::load_mesh(&m, (dir / "m.qor").string().c_str(), scale);
    qor::compute_vertex_normals(m);
    fs::remove_all(dir);
    return m;
}

// The object drawn environment-mapped with a white map over black: white
// wherever a face covers a pixel.
std::vector<uint32_t> silhouette(const qor::Mesh& m, float x, float y, float z, float angle_x,
                                 float angle_z) {
    static const std::vector<uint32_t> white(256 * 256, 0xFFFFFF);
    std::vector<uint32_t> frame(320 * 200, 0);
    std::vector<int32_t> depth(320 * 200, 0x7FFFFFFF);
    qor::render_mesh(m, frame.data(), depth.data(), white.data(), qor::POINTS_NONE, qor::FILL_ENV,
                     x, y, z, angle_x, 0, angle_z);
    return frame;
}

// Face-on, as entry 5 shows it once it has flown in, the logo has three
// counters (Q, O, R), and the Q's is the O's: nothing of the Q's tail shows
// inside the letter.
TEST(DatagenMesh, LogoCountersAreClearOfTheTail) {
    // Ten times entry 5's scale and distance: the same size on the screen,
    // with a tenth of the perspective that shows the off-centre letters'
    // inner walls.
    const qor::Mesh logo = load_with_normals("obj3d/logo4.qor", 13.0f);
    const std::vector<int> holes =
        hole_areas(silhouette(logo, 0, 0, 30000, 3.141592f, 0), 320, 200);
    qor::free_mesh(logo);
    ASSERT_EQ(holes.size(), 3u);
    // Placed on other pixels, the two counters differ by about 3 %; a tail
    // reaching 60 file units into the Q took 11 % off its counter.
    EXPECT_NEAR(holes[1], holes[0], holes[0] * 0.05) << "the Q's and the O's counters";
}

// The star flight's stars as entry 17 flies them, every frame from far away
// to 1000 units in front of the eye: no pixel inside a star is left open to
// the night behind it (one open pixel between two faces showed as a black
// pinhole on a near star).
TEST(DatagenMesh, StarsHaveNoPinholes) {
    const qor::Mesh star = load_with_normals("obj3d/etoile2.qor", 0.5f);
    std::string open;
    for (int i = 0; i < 10; ++i)
        for (int k = 1; open.empty(); ++k) {
            const int d = 20000 + 2000 * i - 70 * (k - 1);
            if (d < 1000) break;
            const double a = (d - 100.0 * (k - 1)) / 1000;
            const std::vector<uint32_t> frame =
                silhouette(star, float(std::cos(a) * 300 + 600), float(std::sin(a) * 300 - 238),
                           float(d), 0, float((100 * i + d) / 1000.0));
            if (!hole_areas(frame, 320, 200).empty())
                open = "star " + std::to_string(i) + " frame " + std::to_string(k);
        }
    qor::free_mesh(star);
    EXPECT_EQ(open, "");
}

// The stars spin about the view axis only, which turns their normals' map
// coordinates about the map's centre; the star map looks the same turned by
// a quarter, so a spinning star keeps its colours from frame to frame (a
// map of sines across it made distant stars shimmer).
TEST(DatagenEnvMap, StarMapLooksTheSameTurnedAboutItsCentre) {
    const Picture& p = art("envmap/blueplas.tga").picture;
    int differing = 0;
    for (int v = 0; v < 254; ++v)
        for (int u = 0; u < 254; ++u) {
            // Texel centres sit half a texel off the sampled centre 127.
            const uint32_t a = p.at(u, v), b = p.at(253 - v, u);
            for (int shift = 0; shift < 24; shift += 8)
                differing += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1;
        }
    EXPECT_EQ(differing, 0);
}

// The chrome map shows sky above its horizon and ground below: rows count
// down the screen, as normals' y does.
TEST(DatagenEnvMap, ChromeHasSkyAboveAndGroundBelow) {
    const Picture& p = art("envmap/chrome.tga").picture;
    const Rgb sky = rgb_of(p.at(127, 40)), ground = rgb_of(p.at(127, 214));
    EXPECT_GT(sky.b, ground.b + 0.2);
    EXPECT_GT(sky.b, sky.r);
}

} // namespace
