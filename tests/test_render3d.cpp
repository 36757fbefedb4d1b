#include "qor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

TEST(VecMath, CrossUnitNormalizeAndDot) {
    const qor::Point3 x{1, 0, 0}, y{0, 1, 0};
    const qor::Point3 z = qor::vec_cross_unit(x, y), nz = qor::vec_cross_unit(y, x);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(nz.z, -1.0f);
    EXPECT_EQ(z.x, 0.0f);
    qor::Point3 v{3, 0, 4};
    qor::vec_normalize(&v);
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.z, 0.8f);
    qor::Point3 zero{0, 0, 0};
    qor::vec_normalize(&zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    // The dot product stays in double: 0.1f * 0.1f rounded to float differs.
    const qor::Point3 t{0.1f, 0, 0};
    EXPECT_EQ(qor::vec_dot(t, t), double(0.1f) * double(0.1f));
}

// ---------------------------------------------------------------- fixtures

constexpr size_t GUARD_WORDS = 64;
constexpr uint32_t GUARD = 0xA5C3E1F7u;
constexpr int32_t FAR = 0x7FFFFFFF;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}
int32_t fixed(int32_t whole) {
    return int32_t(uint32_t(whole) << 16);
}

// n words between guard words that no drawing may touch.
template <class T> class Guarded {
  public:
    Guarded(size_t n, T fill) : words_(n + 2 * GUARD_WORDS, T(GUARD)), n_(n) { set(fill); }
    void set(T fill) { std::fill_n(data(), n_, fill); }
    T* data() { return words_.data() + GUARD_WORDS; }
    T& operator[](size_t i) { return data()[i]; }
    T& at(int32_t x, int32_t y) { return data()[size_t(y) * 320 + size_t(x)]; }
    std::vector<T> contents() { return std::vector<T>(data(), data() + n_); }
    bool guards_intact() const {
        for (size_t i = 0; i < words_.size(); ++i)
            if ((i < GUARD_WORDS || i >= GUARD_WORDS + n_) && words_[i] != T(GUARD)) return false;
        return true;
    }

  private:
    std::vector<T> words_;
    size_t n_;
};

class Raster : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_near_ = qor::near_depth;
        saved_light_ = qor::light_dir;
        qor::near_depth = 0x01F40000;
        qor::light_dir = {0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        qor::near_depth = saved_near_;
        qor::light_dir = saved_light_;
        EXPECT_TRUE(target.guards_intact());
        EXPECT_TRUE(depth.guards_intact());
        EXPECT_TRUE(texture.guards_intact());
        EXPECT_TRUE(sheet.guards_intact());
    }
    void clear(uint32_t background = 0) {
        target.set(background);
        depth.set(FAR);
    }
    // Texel (u, v) holds its own index v * 256 + u.
    void identity_texture() {
        for (uint32_t i = 0; i < uint32_t(qor::TEXTURE_WORDS); ++i) texture[i] = i;
    }
    int32_t drawn_count(uint32_t background = 0) {
        return int32_t(std::count_if(target.data(), target.data() + qor::SCREEN_WORDS,
                                     [&](uint32_t p) { return p != background; }));
    }

    Guarded<uint32_t> target{qor::SCREEN_WORDS, 0};
    Guarded<int32_t> depth{qor::SCREEN_WORDS, FAR};
    Guarded<uint32_t> texture{qor::TEXTURE_WORDS, 0x00C0FFEE};
    Guarded<uint32_t> sheet{qor::SCREEN_WORDS, 0};

  private:
    int32_t saved_near_ = 0;
    qor::Point3 saved_light_{};
};

// --------------------------------------------- scan conversion, every filler

struct V {
    int32_t x, y;
};
using Tri = std::array<V, 3>;

// Each filler drawing a non-zero pixel over a black target: depth 1000 and a
// non-zero texture, so that the drawn pixels are exactly its spans.
struct Filler {
    const char* name;
    void (*draw)(uint32_t* target, int32_t* depth, const uint32_t* texture, const Tri& t);
};
const Filler FILLERS[] = {
    {"fill_flat",
     [](uint32_t* t, int32_t*, const uint32_t*, const Tri& v) {
         qor::fill_flat(t, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, 0xFFFFFF);
     }},
    {"fill_blend",
     [](uint32_t* t, int32_t*, const uint32_t*, const Tri& v) {
         qor::fill_blend(t, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, 0xFFFFFF);
     }},
    {"fill_flat_z",
     [](uint32_t* t, int32_t* d, const uint32_t*, const Tri& v) {
         qor::fill_flat_z(t, d, v[0].x, v[0].y, 1000, v[1].x, v[1].y, 1000, v[2].x, v[2].y, 1000,
                          0xFFFFFF);
     }},
    {"fill_textured_z",
     [](uint32_t* t, int32_t* d, const uint32_t* tex, const Tri& v) {
         qor::fill_textured_z(t, d, v[0].x, v[0].y, 1000, 0, 0, v[1].x, v[1].y, 1000, 0, 0, v[2].x,
                              v[2].y, 1000, 0, 0, tex);
     }},
    {"fill_textured_keyed_z",
     [](uint32_t* t, int32_t* d, const uint32_t* tex, const Tri& v) {
         qor::fill_textured_keyed_z(t, d, v[0].x, v[0].y, 1000, 0, 0, v[1].x, v[1].y, 1000, 0, 0,
                                    v[2].x, v[2].y, 1000, 0, 0, tex);
     }},
    {"fill_textured_lit_z",
     [](uint32_t* t, int32_t* d, const uint32_t* tex, const Tri& v) {
         qor::fill_textured_lit_z(t, d, v[0].x, v[0].y, 1000, 0, 0, v[1].x, v[1].y, 1000, 0, 0,
                                  v[2].x, v[2].y, 1000, 0, 0, tex, 0);
     }},
};

// Row -> [first column, one past the last) of the drawn pixels; a row whose
// pixels are not one run maps to (-1, -1).
using Spans = std::map<int32_t, std::pair<int32_t, int32_t>>;

class Scan : public Raster {
  protected:
    Spans draw(const Filler& f, const Tri& t) {
        clear();
        f.draw(target.data(), depth.data(), texture.data(), t);
        Spans spans;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                if (target.at(x, y) == 0) continue;
                auto it = spans.find(y);
                if (it == spans.end())
                    spans[y] = {x, x + 1};
                else if (it->second.second == x)
                    it->second.second = x + 1;
                else
                    it->second = {-1, -1};
            }
        return spans;
    }
};

TEST_F(Scan, WorkedTrianglesInEveryVertexOrderAndEveryFiller) {
    struct Case {
        Tri tri;
        Spans spans;
    };
    Case cases[2] = {{{{{10, 10}, {10, 20}, {20, 20}}}, {}}, {{{{0, 0}, {10, 0}, {0, 10}}}, {}}};
    // The apex row 10 is empty; rows 11..20 grow by one pixel, right end excluded.
    for (int32_t y = 11; y <= 20; ++y) cases[0].spans[y] = {10, y};
    // Row 0 holds columns 0..9, row 9 column 0 alone, row 10 nothing.
    for (int32_t y = 0; y <= 9; ++y) cases[1].spans[y] = {0, 10 - y};
    for (const Case& c : cases) {
        std::array<int, 3> order = {0, 1, 2};
        do {
            const Tri t = {c.tri[order[0]], c.tri[order[1]], c.tri[order[2]]};
            for (const Filler& f : FILLERS)
                EXPECT_EQ(draw(f, t), c.spans)
                    << f.name << " order " << order[0] << order[1] << order[2];
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(Scan, MiddleVertexRowTakesTheEdgeWalkedLast) {
    // Edge a->b reaches row 10 at column 2 (10 * 19660 / 65536), b->c starts
    // there exactly at 3; whichever is walked later owns row 10.
    const Tri b_then_c = {{{0, 0}, {3, 10}, {20, 20}}};
    const Tri c_last = {{{0, 0}, {20, 20}, {3, 10}}};
    for (const Filler& f : FILLERS) {
        EXPECT_EQ(draw(f, b_then_c)[10], std::make_pair(3, 10)) << f.name;
        EXPECT_EQ(draw(f, c_last)[10], std::make_pair(2, 10)) << f.name;
    }
}

TEST_F(Scan, EmptyAndOffScreenRowRangesDrawNothing) {
    const Tri cases[] = {
        {{{5, 50}, {100, 50}, {200, 50}}},    // one row
        {{{5, 199}, {100, 250}, {200, 220}}}, // only row 199 visible
        {{{5, -20}, {100, 0}, {200, -5}}},    // only row 0 visible
        {{{5, 200}, {100, 300}, {200, 260}}}, // below the screen
        {{{5, -90}, {100, -1}, {200, -30}}},  // above the screen
        {{{50, 40}, {50, 90}, {50, 140}}},    // zero width: one column, every row empty
    };
    for (const Tri& t : cases)
        for (const Filler& f : FILLERS) {
            EXPECT_TRUE(draw(f, t).empty()) << f.name << " y " << t[0].y << ".." << t[1].y;
            EXPECT_TRUE(std::all_of(depth.data(), depth.data() + qor::SCREEN_WORDS, [](int32_t d) {
                return d == FAR;
            })) << f.name;
        }
}

TEST_F(Scan, EdgesFromAboveRowZeroAdvanceByWholeSlopes) {
    // Rows 0..30 of a triangle starting at row -10 equal rows 10..40 of the
    // same triangle moved down by 10 rows, which needs no advance.
    const Tri above = {{{7, -10}, {33, 30}, {251, 12}}};
    const Tri moved = {{{7, 0}, {33, 40}, {251, 22}}};
    for (const Filler& f : FILLERS) {
        const Spans clipped = draw(f, above), whole = draw(f, moved);
        ASSERT_FALSE(clipped.empty());
        for (int32_t y = 0; y <= 30; ++y) {
            const auto c = clipped.find(y), w = whole.find(y + 10);
            ASSERT_EQ(c == clipped.end(), w == whole.end()) << f.name << " row " << y;
            if (c != clipped.end()) {
                EXPECT_EQ(c->second, w->second) << f.name << " row " << y;
            }
        }
    }
}

TEST_F(Scan, SpansLeavingTheColumnsStayInTheirRow) {
    // fill_textured_z stops at column 318; the others clip to 0..319.
    struct Case {
        Tri tri;
        std::pair<int32_t, int32_t> row10, row10_textured;
    };
    const Case cases[] = {
        {{{{310, 0}, {310, 10}, {400, 10}}}, {310, 320}, {310, 319}},
        {{{{-10, 0}, {-10, 10}, {20, 10}}}, {0, 20}, {0, 20}},
        {{{{319, 0}, {319, 10}, {400, 10}}}, {319, 320}, {-2, -2}}, // textured: nothing
        {{{{-400, 0}, {-400, 10}, {-1, 10}}}, {-2, -2}, {-2, -2}},  // all left of column 0
    };
    for (const Case& c : cases)
        for (const Filler& f : FILLERS) {
            const Spans spans = draw(f, c.tri);
            const auto expected =
                std::string(f.name) == "fill_textured_z" ? c.row10_textured : c.row10;
            if (expected.first == -2) {
                EXPECT_EQ(spans.count(10), 0u) << f.name << " from " << c.tri[0].x;
            } else {
                EXPECT_EQ(spans.at(10), expected) << f.name << " from " << c.tri[0].x;
            }
            for (const auto& [row, span] : spans) EXPECT_LE(row, 10) << f.name;
        }
}

TEST_F(Scan, AnyCoordinatesStayInsideTheBuffers) {
    // Wrapping slopes and columns, huge rows, and the two divisions that
    // would be INT32_MIN / -1: an edge of 32768 columns over one row up, and
    // a middle row of width -1 whose depth difference is 0x80000000.
    for (const Filler& f : FILLERS) draw(f, {{{0, 10}, {32768, 9}, {5, 40}}});
    qor::fill_flat_z(target.data(), depth.data(), 5, 0, 0, 6, 2, 32768, 3, 2, 32768, 0xFFFFFF);
    std::mt19937 rng(12345);
    const int32_t ranges[] = {400, 40000, 2000000, INT32_MAX};
    for (int i = 0; i < 3000; ++i) {
        const int32_t range = ranges[i % 4];
        std::uniform_int_distribution<int32_t> any(-range, range), value(INT32_MIN, INT32_MAX);
        Tri t;
        for (V& v : t) v = {int32_t(uint32_t(any(rng)) + 160u), int32_t(uint32_t(any(rng)) + 100u)};
        int32_t k[9];
        for (int32_t& x : k) x = i % 2 ? value(rng) : any(rng);
        FILLERS[i % 6].draw(target.data(), depth.data(), texture.data(), t);
        qor::fill_textured_z(target.data(), depth.data(), t[0].x, t[0].y, k[0], k[1], k[2], t[1].x,
                             t[1].y, k[3], k[4], k[5], t[2].x, t[2].y, k[6], k[7], k[8],
                             texture.data());
        qor::fill_textured_lit_z(target.data(), depth.data(), t[0].x, t[0].y, k[0], k[1], k[2],
                                 t[1].x, t[1].y, k[3], k[4], k[5], t[2].x, t[2].y, k[6], k[7], k[8],
                                 texture.data(), 0xFFFFFFFF);
    }
}

// ------------------------------------------- the row form against the tables

// One corner with every value a filler takes.
struct Corner5 {
    int32_t x, y, z, u, v;
};
using Tri5 = std::array<Corner5, 3>;

// z - n, wrapping like the fillers' own arithmetic.
int32_t nearer(int32_t z, uint32_t n) {
    return int32_t(uint32_t(z) - n);
}

// Draws t with all six fillers, one after another, into one target and depth
// buffer, over a noisy start (the same every time) so that depth tests pass
// and fail, in the given scan form; returns target then depth words.
std::pair<std::vector<uint32_t>, std::vector<int32_t>> draw_all(const Tri5& t, bool tables) {
    static const auto start = [] {
        std::mt19937 rng(77);
        std::vector<uint32_t> target(qor::SCREEN_WORDS), texture(qor::TEXTURE_WORDS);
        std::vector<int32_t> depth(qor::SCREEN_WORDS);
        for (uint32_t& w : target) w = rng() & 0xFFFFFF;
        for (uint32_t& w : texture) w = rng() % 4 == 0 ? 0 : rng() & 0xFFFFFF;
        for (int32_t& d : depth) d = int32_t(rng() % 3000u) << 16;
        return std::tuple{target, depth, texture};
    }();
    std::vector<uint32_t> target = std::get<0>(start);
    std::vector<int32_t> depth = std::get<1>(start);
    const std::vector<uint32_t>& texture = std::get<2>(start);
    const bool saved = qor::scan_by_tables;
    qor::scan_by_tables = tables;
    uint32_t* s = target.data();
    int32_t* d = depth.data();
    const Corner5 &a = t[0], &b = t[1], &c = t[2];
    qor::fill_flat(s, a.x, a.y, b.x, b.y, c.x, c.y, 0x123456);
    qor::fill_blend(s, a.x, a.y, b.x, b.y, c.x, c.y, 0x80FF01);
    qor::fill_flat_z(s, d, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, 0x654321);
    qor::fill_textured_z(s, d, a.x, a.y, a.z, a.u, a.v, b.x, b.y, b.z, b.u, b.v, c.x, c.y, c.z, c.u,
                         c.v, texture.data());
    qor::fill_textured_keyed_z(s, d, a.x, a.y, nearer(a.z, 7), a.u, a.v, b.x, b.y, nearer(b.z, 7),
                               b.u, b.v, c.x, c.y, nearer(c.z, 7), c.u, c.v, texture.data());
    qor::fill_textured_lit_z(s, d, a.x, a.y, nearer(a.z, 9), a.v, a.u, b.x, b.y, nearer(b.z, 9),
                             b.v, b.u, c.x, c.y, nearer(c.z, 9), c.v, c.u, texture.data(),
                             0x402010);
    qor::scan_by_tables = saved;
    return {target, depth};
}

TEST_F(Raster, RowFormDrawsExactlyWhatTheEdgeTablesDraw) {
    constexpr int32_t MIN = INT32_MIN, MAX = INT32_MAX;
    std::vector<Tri5> cases = {
        {{{10, 10, 1000, 0, 0}, {14, 12, 1100, 9, 3}, {11, 14, 900, 4, 250}}}, // small
        {{{5, 5, 1000, 0, 0}, {9, 5, 1000, 255, 0}, {5, 9, 1000, 0, 255}}},    // flat top
        {{{5, 9, 1000, 0, 0}, {9, 9, 1000, 255, 0}, {7, 5, 1000, 0, 255}}},    // flat bottom
        {{{0, 0, 1000, 0, 0}, {319, 199, 2000, 255, 255}, {0, 199, 500, 0, 255}}},
        {{{-50, -80, 1000, 0, 0}, {400, 100, 3000, 255, 9}, {100, 300, 700, 30, 255}}},
        {{{10, 10, 1000, 0, 0}, {20, 20, 1000, 5, 5}, {30, 30, 1000, 9, 9}}}, // collinear
        {{{10, 10, 1000, 0, 0}, {60, 10, 1000, 5, 5}, {30, 10, 1000, 9, 9}}}, // one row
        {{{10, 10, 1000, 0, 0}, {10, 10, 1000, 0, 0}, {10, 10, 1000, 0, 0}}}, // one point
        {{{10, 195, 1000, 0, 0}, {300, 250, 1000, 99, 0}, {20, 240, 1000, 0, 99}}},
        {{{-10, -30, 1000, 0, 0}, {-5, 80, 1000, 9, 0}, {-40, 60, 1000, 0, 9}}}, // left of 0
        {{{300, 10, 1000, 0, 0}, {330, 80, 1000, 9, 0}, {318, 60, 1000, 0, 9}}}, // 319 edge
        {{{50, 20, 499, 0, 0}, {90, 60, 501, 255, 0}, {30, 70, 500, 0, 255}}},   // near plane
        {{{50, 20, 400, 0, 0}, {90, 60, 450, 255, 0}, {30, 70, 499, 0, 255}}},   // all nearer
        {{{50, 20, -40000, 0, 0}, {90, 60, 40000, 9, 0}, {30, 70, 1000, 0, 9}}}, // wrapping z
        {{{MIN, MIN, 1000, 0, 0}, {MAX, MAX, 2000, 255, 255}, {0, MAX, 1000, 0, 255}}},
        {{{MAX, MIN, MAX, MIN, MAX}, {MIN, 50, MIN, MAX, MIN}, {160, MAX, 0, 0, 0}}},
        {{{160, -2000000000, 1000, 0, 0}, {170, 2000000000, 1000, 255, 0}, {0, 100, 9, 0, 255}}},
        {{{100, 0, 1000, -70000, 300}, {200, 199, 1000, 70000, -300}, {10, 150, 800, 0, 0}}},
    };
    std::mt19937 rng(1313);
    auto in = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    for (int i = 0; i < 400; ++i) {
        // Mostly the meshes' few-pixel triangles, some large, some anywhere.
        const int32_t reach = i % 4 == 0 ? 400 : i % 4 == 1 ? MAX : 5;
        const int32_t cx = in(-20, 340), cy = in(-20, 220);
        Tri5 t;
        for (Corner5& k : t) {
            const auto near = [&](int32_t c) {
                return reach == MAX ? in(MIN, MAX) : int32_t(int64_t(c) + in(-reach, reach));
            };
            k = {near(cx), near(cy), in(300, 3000), in(-300, 600), in(-300, 600)};
        }
        cases.push_back(t);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto rows = draw_all(cases[i], false);
        const auto tables = draw_all(cases[i], true);
        ASSERT_EQ(rows.first, tables.first) << "case " << i;
        ASSERT_EQ(rows.second, tables.second) << "case " << i;
    }
}

// ------------------------------------- the lane set-up against each triangle

// fill_textured_z_faces at every level this machine runs (AVX2 and AVX-512
// set triangles up in lanes) against fill_textured_z called face by face,
// over the same noisy buffers, on runs of hostile triangles: corners of any
// words, rows at the int32 limits, slopes and steps that are whole
// quotients near the int32 range (where a reciprocal rounding down would
// lose one), flat and one-row triangles, triangles wholly or partly nearer
// than near_depth, and runs that do not fill the last set of lanes.
class LaneSetUp : public Raster {
  protected:
    void TearDown() override {
        qor::simd_level = qor::simd_supported();
        Raster::TearDown();
    }
    void draw(const std::vector<qor::TexturedCorner>& corners, const std::vector<qor::Face>& faces,
              bool face_by_face) {
        std::mt19937 rng(5);
        for (size_t i = 0; i < qor::SCREEN_WORDS; ++i) {
            target[i] = rng() & 0xFFFFFF;
            depth[i] = int32_t(rng() % 4000u) << 16;
        }
        if (face_by_face)
            for (const qor::Face& f : faces)
                qor::fill_textured_z(target.data(), depth.data(), corners[size_t(f.a)],
                                     corners[size_t(f.b)], corners[size_t(f.c)], texture.data());
        else
            qor::fill_textured_z_faces(target.data(), depth.data(), corners.data(), faces.data(),
                                       int32_t(faces.size()), texture.data());
    }
};

TEST_F(LaneSetUp, EveryLevelDrawsWhatEachTriangleDrawsAlone) {
    constexpr int32_t MIN = INT32_MIN, MAX = INT32_MAX;
    std::mt19937 rng(2828);
    for (size_t i = 0; i < qor::TEXTURE_WORDS; ++i) texture[i] = rng() & 0xFFFFFF;
    const auto in = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    const auto word = [&] { return uint32_t(rng()); };
    const int32_t extremes[] = {MIN, MIN + 1, -65536, -1, 0, 1, 199, 200, 65535, MAX - 1, MAX};
    // A triangle of three corners by kind; each corner is row, then the 16.16
    // words of column, depth, texture column and row.
    const auto triangle = [&](int kind) {
        std::array<qor::TexturedCorner, 3> t;
        const int32_t cx = in(-40, 360), cy = in(-30, 230);
        for (qor::TexturedCorner& k : t) {
            switch (kind) {
            case 0: // the meshes' few-pixel triangles, depths around the near plane
                k = qor::textured_corner(cx + in(-4, 4), cy + in(-4, 4), in(480, 520), in(0, 255),
                                         in(0, 255));
                break;
            case 1: // larger ones reaching off the screen
                k = qor::textured_corner(cx + in(-300, 300), cy + in(-200, 200), in(-40000, 40000),
                                         in(-300, 600), in(-300, 600));
                break;
            case 2: // any words at all
                k = {int32_t(word()), word(), word(), word(), word()};
                break;
            default: // rows and words from the extremes
                k = {extremes[rng() % std::size(extremes)],
                     uint32_t(extremes[rng() % std::size(extremes)]), word(),
                     uint32_t(extremes[rng() % std::size(extremes)]), word()};
                break;
            }
        }
        if (kind == 0 && rng() % 4 == 0) t[2].y = t[rng() % 2].y; // a flat edge
        if (rng() % 3 == 0) {
            // Whole quotients: each value of b and c differs from a's by a
            // multiple of the rows between them, about as large as 32 bits allow.
            // Rows wrap as the fillers' own arithmetic does.
            const int32_t rows_b = in(1, 7) * (rng() % 2 ? 1 : -1), rows_c = in(-7, 7);
            t[1].y = int32_t(uint32_t(t[0].y) + uint32_t(rows_b));
            t[2].y = int32_t(uint32_t(t[0].y) + uint32_t(rows_c));
            for (int c = 1; c < 3; ++c) {
                const int32_t rows = c == 1 ? rows_b : rows_c;
                if (rows == 0) continue;
                const auto multiple = [&](uint32_t from) {
                    return from + uint32_t(in(MIN / 8, MAX / 8)) * uint32_t(rows);
                };
                t[size_t(c)].x = multiple(t[0].x);
                t[size_t(c)].z = multiple(t[0].z);
                t[size_t(c)].u = multiple(t[0].u);
                t[size_t(c)].v = multiple(t[0].v);
            }
        }
        return t;
    };
    // Quotients that a plain reciprocal gets wrong: n * (1.0 / d) in double
    // lies below m for n = m * d with d 49 or 98 and m a power of two (or 3
    // times one). Rows 98 on two edges and a middle row 49 columns wide give
    // slopes and steps of m words exactly.
    std::vector<qor::TexturedCorner> whole_quotients;
    for (const uint32_t m : {2u, 1024u, 1u << 24, 3u << 20, 1u << 25})
        for (const int32_t x : {10, -60, 250}) {
            const uint32_t far = 98 * m;
            whole_quotients.push_back({10, uint32_t(x) << 16, 0, 0, 0});
            whole_quotients.push_back({108, uint32_t(x) << 16, 0, 0, 0});
            whole_quotients.push_back({108, uint32_t(x + 98) << 16, far, far, far});
        }
    for (int round = 0; round < 48; ++round) {
        qor::near_depth = round % 6 == 5 ? int32_t(word()) : round % 6 == 4 ? MIN : 0x01F40000;
        const int kind = round % 4;
        std::vector<qor::TexturedCorner> corners;
        std::vector<qor::Face> faces;
        if (round < 4) {
            corners = whole_quotients;
            for (int32_t n = 0; n < int32_t(corners.size()); n += 3)
                faces.push_back(round % 2 ? qor::Face{n, n + 1, n + 2}
                                          : qor::Face{n + 2, n + 1, n});
        }
        // Runs of 1 to 70 faces: partial sets of 8 and 16 lanes, and faces
        // that share corners, as a mesh's do.
        const int32_t count = round < 8 ? round + 1 : in(1, 70);
        for (int32_t f = 0; f < count; ++f) {
            for (const qor::TexturedCorner& k : triangle(kind)) corners.push_back(k);
            const int32_t n = int32_t(corners.size());
            faces.push_back({n - 3, n - 2, n - 1});
            if (f % 5 == 4) faces.push_back({n - 1, int32_t(rng() % uint32_t(n)), n - 3});
        }
        qor::simd_level = qor::SIMD_PLAIN;
        draw(corners, faces, true);
        const std::vector<uint32_t> want_target = target.contents();
        const std::vector<int32_t> want_depth = depth.contents();
        for (int32_t level = qor::SIMD_PLAIN; level <= qor::simd_supported(); ++level) {
            qor::simd_level = level;
            draw(corners, faces, false);
            ASSERT_EQ(target.contents(), want_target) << "round " << round << ", level " << level;
            ASSERT_EQ(depth.contents(), want_depth) << "round " << round << ", level " << level;
        }
    }
}

// -------------------------------------------------- depth and texture values

class Fill : public Raster {};

TEST_F(Fill, MiddleRowStepsCarryDepthAndTextureAcrossEverySpan) {
    // a = (0, 0, z 1000, u 0, v 0), b = (0, 100, z 2000, u 0, v 255),
    // c = (100, 100, z 1000, u 255, v 255). Row r spans columns 0..r-1 from
    // side 0 (edge a->b). Middle row 50: z step -10 per column, u step
    // 255 * 65536 / 100 = 167116 (truncated), v step 0.
    identity_texture();
    clear();
    qor::fill_textured_z(target.data(), depth.data(), 0, 0, 1000, 0, 0, 0, 100, 2000, 0, 255, 100,
                         100, 1000, 255, 255, texture.data());
    EXPECT_EQ(depth.at(0, 50), fixed(1500));
    EXPECT_EQ(depth.at(49, 50), fixed(1500 - 490));
    EXPECT_EQ(depth.at(10, 80), fixed(1700));
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            if (y < 1 || y > 100 || x >= y) {
                ASSERT_EQ(depth.at(x, y), FAR) << x << "," << y;
                continue;
            }
            const uint32_t z = (1000u << 16) + uint32_t(y) * 655360u - uint32_t(x) * 655360u;
            const uint32_t u = uint32_t(x) * 167116u, v = uint32_t(y) * 167116u;
            ASSERT_EQ(depth.at(x, y), int32_t(z)) << x << "," << y;
            ASSERT_EQ(target.at(x, y), ((v & 0xFF0000u) << 8 | u) >> 16) << x << "," << y;
        }
}

TEST_F(Fill, StepsComeFromTheMiddleOfTheVisibleRows) {
    // a = (0, -100, z 1000), b = (0, 100, z 1000), c = (30, 100, z 3000).
    // Visible rows 0..100, middle row 50: side 1 (edge c->a, advanced 100 rows
    // to row 0: x 983000 + 9830 per row, z 2000 + 10 per row) lies at column
    // 22 there, 1500 deeper than side 0, so the z step is 1500 * 65536 / 22 =
    // 4468363 on every row. Row 100 (29 columns) or row 0 (14 columns) would
    // give another step.
    for (const Filler& f : FILLERS) {
        if (std::string(f.name) == "fill_flat" || std::string(f.name) == "fill_blend") continue;
        clear();
        const int32_t x[3] = {0, 0, 30}, y[3] = {-100, 100, 100}, z[3] = {1000, 1000, 3000};
        if (std::string(f.name) == "fill_flat_z")
            qor::fill_flat_z(target.data(), depth.data(), x[0], y[0], z[0], x[1], y[1], z[1], x[2],
                             y[2], z[2], 1);
        else if (std::string(f.name) == "fill_textured_z")
            qor::fill_textured_z(target.data(), depth.data(), x[0], y[0], z[0], 0, 0, x[1], y[1],
                                 z[1], 0, 0, x[2], y[2], z[2], 0, 0, texture.data());
        else if (std::string(f.name) == "fill_textured_keyed_z")
            qor::fill_textured_keyed_z(target.data(), depth.data(), x[0], y[0], z[0], 0, 0, x[1],
                                       y[1], z[1], 0, 0, x[2], y[2], z[2], 0, 0, texture.data());
        else
            qor::fill_textured_lit_z(target.data(), depth.data(), x[0], y[0], z[0], 0, 0, x[1],
                                     y[1], z[1], 0, 0, x[2], y[2], z[2], 0, 0, texture.data(), 0);
        for (int32_t row = 0; row <= 100; ++row) {
            const int32_t right = (983000 + 9830 * row) / 65536;
            for (int32_t col = 0; col < 320; ++col)
                ASSERT_EQ(depth.at(col, row), col < right ? fixed(1000) + col * 4468363 : FAR)
                    << f.name << " " << col << "," << row;
        }
    }
}

TEST_F(Fill, ZeroWidthMiddleRowGivesZeroSteps) {
    // a = (0, 0), b = (2, 20), c = (-2, 20): both sides truncate toward zero
    // to column 0 in middle row 10, so every step is 0, although rows 11..20
    // span columns -1..0. Column 0 then takes side 1's depth unchanged,
    // (1000 + 100 * row) along c->a; a step measured elsewhere would add to it.
    for (const bool textured : {false, true}) {
        clear();
        if (textured)
            qor::fill_textured_z(target.data(), depth.data(), 0, 0, 1000, 0, 0, 2, 20, 1000, 0, 0,
                                 -2, 20, 3000, 0, 0, texture.data());
        else
            qor::fill_flat_z(target.data(), depth.data(), 0, 0, 1000, 2, 20, 1000, -2, 20, 3000, 1);
        for (int32_t y = 11; y <= 20; ++y) EXPECT_EQ(depth.at(0, y), fixed(1000 + 100 * y)) << y;
        EXPECT_EQ(drawn_count(), 10) << textured;
    }
}

TEST_F(Fill, DepthTiesGoToTheLaterFace) {
    clear();
    qor::fill_flat_z(target.data(), depth.data(), 10, 10, 1000, 10, 60, 1000, 60, 60, 1000, 1);
    qor::fill_flat_z(target.data(), depth.data(), 10, 10, 1000, 10, 60, 1000, 60, 60, 1000, 2);
    qor::fill_flat_z(target.data(), depth.data(), 10, 10, 1001, 10, 60, 1001, 60, 60, 1001, 3);
    EXPECT_EQ(target.at(20, 50), 2u);
    EXPECT_EQ(depth.at(20, 50), fixed(1000));
    // Signed comparison: a stored negative depth hides a positive one.
    depth.at(20, 50) = -5;
    qor::fill_flat_z(target.data(), depth.data(), 10, 10, 1, 10, 60, 1, 60, 60, 1, 4);
    EXPECT_EQ(target.at(20, 50), 2u);
    EXPECT_EQ(target.at(21, 50), 4u);
}

TEST_F(Fill, TexturedNearPlaneAgainstTheSameDepthsUntested) {
    // fill_flat_z interpolates the same depths without near tests: the textured
    // filler draws exactly where that depth, unsigned, is at least near_depth,
    // unless all three vertex depths lie below it (signed).
    struct Case {
        int32_t za, zb, zc;
        bool dropped, draws, draws_negative;
    };
    const Case cases[] = {
        {499, 499, 499, true, false, false},
        {499, 499, 500, false, false, false}, // walked, but no pixel reaches 500
        {400, 400, 700, false, true, false},
        {100, 2000, 300, false, true, false},
        {1000, 40000, 1000, false, true, true},    // wraps negative near b: drawn
        {40000, 40000, 40000, true, false, false}, // all negative in 16.16
        {499, 499, 40000, true, false, false},     // dropped whole, though c's pixels would pass
        {32000, 33000, 32000, false, true, true},
    };
    const Tri t = {{{20, 10}, {30, 150}, {250, 120}}};
    for (const Case& c : cases) {
        clear();
        qor::fill_flat_z(target.data(), depth.data(), t[0].x, t[0].y, c.za, t[1].x, t[1].y, c.zb,
                         t[2].x, t[2].y, c.zc, 1);
        const std::vector<int32_t> reference = depth.contents();
        clear();
        qor::fill_textured_z(target.data(), depth.data(), t[0].x, t[0].y, c.za, 0, 0, t[1].x,
                             t[1].y, c.zb, 0, 0, t[2].x, t[2].y, c.zc, 0, 0, texture.data());
        int32_t drawn = 0, negative = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            const bool expect = !c.dropped && reference[i] != FAR &&
                                uint32_t(reference[i]) >= uint32_t(qor::near_depth);
            ASSERT_EQ(depth[i], expect ? reference[i] : FAR) << c.za << " " << c.zb << " " << i;
            drawn += expect;
            negative += expect && reference[i] < 0;
        }
        EXPECT_EQ(drawn > 0, c.draws) << c.za << " " << c.zb << " " << c.zc;
        EXPECT_EQ(negative > 0, c.draws_negative) << c.za << " " << c.zb << " " << c.zc;
    }
}

TEST_F(Fill, TexturedClipAdvancesValuesToColumnZero) {
    // Row 10 spans -10..20 with u from 0 and a step of 8.5 (measured on row 5,
    // 15 columns wide): column 0 starts ten steps in, at u = 85.
    identity_texture();
    clear();
    qor::fill_textured_z(target.data(), depth.data(), -10, 0, 1000, 0, 0, -10, 10, 1000, 0, 0, 20,
                         10, 1000, 255, 0, texture.data());
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(target.at(x, 10), uint32_t(85 + 17 * x / 2)) << x;
    EXPECT_EQ(target.at(20, 10), 0u);
}

TEST_F(Fill, TexelIndexOrsTheColumnsHighBitsIntoTheRow) {
    struct Case {
        int32_t u, v;
        uint32_t index;
    };
    const Case cases[] = {
        {5, 300, 44 * 256 + 5}, // the row wraps every 256
        {-1, 77, 0xFFFF},       // u's high bits fill the row byte
        {256, 2, 768},          // u's bit 24 is OR-ed into row 2: row 3, column 0
        {255, 255, 0xFFFF},
    };
    identity_texture();
    for (const Case& c : cases)
        for (int filler = 0; filler < 3; ++filler) {
            clear();
            const int32_t u = c.u, v = c.v;
            if (filler == 0)
                qor::fill_textured_z(target.data(), depth.data(), 10, 10, 1000, u, v, 10, 40, 1000,
                                     u, v, 40, 40, 1000, u, v, texture.data());
            else if (filler == 1)
                qor::fill_textured_keyed_z(target.data(), depth.data(), 10, 10, 1000, u, v, 10, 40,
                                           1000, u, v, 40, 40, 1000, u, v, texture.data());
            else
                qor::fill_textured_lit_z(target.data(), depth.data(), 10, 10, 1000, u, v, 10, 40,
                                         1000, u, v, 40, 40, 1000, u, v, texture.data(), 0);
            EXPECT_EQ(target.at(10, 39), c.index) << c.u << "," << c.v << " filler " << filler;
            EXPECT_EQ(target.at(30, 39), c.index) << c.u << "," << c.v << " filler " << filler;
        }
}

TEST_F(Fill, TexelsAreWrittenWholeKeyedSkipsZeroLitSaturates) {
    const auto draw = [&](int filler, uint32_t texel, uint32_t light, int32_t z) {
        texture.set(texel);
        if (filler == 0)
            qor::fill_textured_z(target.data(), depth.data(), 10, 10, z, 0, 0, 10, 40, z, 0, 0, 40,
                                 40, z, 0, 0, texture.data());
        else if (filler == 1)
            qor::fill_textured_keyed_z(target.data(), depth.data(), 10, 10, z, 0, 0, 10, 40, z, 0,
                                       0, 40, 40, z, 0, 0, texture.data());
        else
            qor::fill_textured_lit_z(target.data(), depth.data(), 10, 10, z, 0, 0, 10, 40, z, 0, 0,
                                     40, 40, z, 0, 0, texture.data(), light);
        return target.at(20, 35);
    };
    clear(0x123456);
    EXPECT_EQ(draw(0, 0xAB654321, 0, 1000), 0xAB654321u);
    clear(0x123456);
    EXPECT_EQ(draw(1, 0xAB654321, 0, 1000), 0xAB654321u);

    // A see-through texel keeps the pixel but still takes the depth, and so
    // hides a farther face drawn later.
    clear(0x123456);
    EXPECT_EQ(draw(1, 0, 0, 1000), 0x123456u);
    EXPECT_EQ(depth.at(20, 35), fixed(1000));
    EXPECT_EQ(draw(1, 0x777777, 0, 1001), 0x123456u);

    struct Lit {
        uint32_t texel, light, pixel;
    };
    const Lit lit[] = {
        {rgb(240, 240, 240), rgb(32, 32, 32), rgb(255, 255, 255)},
        {rgb(16, 32, 48), rgb(100, 100, 100), rgb(116, 132, 148)},
        {0xAB000000, 0, 0},
        {rgb(255, 0, 1), rgb(1, 0, 255), rgb(255, 0, 255)}, // no carry between channels
    };
    for (const Lit& l : lit) {
        clear(0x123456);
        EXPECT_EQ(draw(2, l.texel, l.light, 1000), l.pixel) << std::hex << l.texel;
    }
}

TEST_F(Fill, BlendChannelRulesAndTopBytes) {
    struct Case {
        uint32_t colour, under, pixel;
    };
    const Case cases[] = {
        {rgb(100, 50, 0), rgb(200, 0, 30), rgb(150, 50, 0)},
        {rgb(1, 1, 1), rgb(2, 2, 2), rgb(1, 1, 1)},
        {rgb(255, 255, 255), rgb(254, 254, 254), rgb(254, 254, 254)},
        {0, rgb(12, 34, 56), 0},
        {rgb(171, 205, 239), 0, rgb(171, 205, 239)},
        {0xFF123456, 0xFF000000, 0x00123456},
    };
    for (const Case& c : cases) {
        clear(c.under);
        qor::fill_blend(target.data(), 10, 10, 10, 40, 40, 40, c.colour);
        EXPECT_EQ(target.at(20, 35), c.pixel) << std::hex << c.colour << " over " << c.under;
    }
    // Again over its own result: halfway toward the colour once more.
    clear(rgb(0, 0, 200));
    qor::fill_blend(target.data(), 10, 10, 10, 40, 40, 40, rgb(0, 0, 100));
    qor::fill_blend(target.data(), 10, 10, 10, 40, 40, 40, rgb(0, 0, 100));
    EXPECT_EQ(target.at(20, 35), rgb(0, 0, 125));

    clear();
    qor::fill_flat(target.data(), 10, 10, 10, 40, 40, 40, 0xFF123456);
    EXPECT_EQ(target.at(20, 35), 0xFF123456u);
}

// ------------------------------------------------------------- render_mesh

// A mesh held in vectors; mesh() views it.
struct MeshData {
    std::vector<qor::Point3> vertices, normals;
    std::vector<qor::Face> faces;
    qor::Mesh mesh() {
        normals.resize(vertices.size(), qor::Point3{0, 0, -1});
        return {int32_t(vertices.size()), int32_t(faces.size()), vertices.data(), faces.data(),
                normals.data()};
    }
};

class Pipeline : public Raster {
  protected:
    void render(MeshData& m, int32_t point_mode, int32_t fill_mode, float pos_z = 1000.0f,
                float ax = 0, float ay = 0, float az = 0) {
        qor::render_mesh(m.mesh(), target.data(), depth.data(), texture.data(), point_mode,
                         fill_mode, 0.0f, 0.0f, pos_z, ax, ay, az);
    }
};

TEST_F(Pipeline, ProjectionTruncatesTowardZero) {
    MeshData m;
    m.vertices = {{0, 0, 0}, {100, 50, 0}, {-0.1f, 0, 0}, {-160.5f, 0, 0}};
    render(m, qor::POINTS_NONE, qor::FILL_NONE, 200.0f);
    const int32_t columns[] = {160, 260, 159, 0}, rows[] = {100, 150, 100, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qor::proj_x[i], columns[i]) << i;
        EXPECT_EQ(qor::proj_y[i], rows[i]) << i;
        EXPECT_EQ(qor::work_z[i], 200.0f);
    }
    EXPECT_EQ(drawn_count(), 0);

    // In the eye plane: a quotient beyond int32 clamps by its sign, 0 / 0 is 0.
    m.vertices = {{0, 0, 0}, {10, -10, 0}};
    render(m, qor::POINTS_NONE, qor::FILL_NONE, 0.0f);
    EXPECT_EQ(qor::proj_x[0], 0);
    EXPECT_EQ(qor::proj_y[0], 0);
    EXPECT_EQ(qor::proj_x[1], INT32_MAX);
    EXPECT_EQ(qor::proj_y[1], INT32_MIN);
}

TEST_F(Pipeline, EachAxisTurnsWithItsOwnSigns) {
    // One angle at a time, the rotation is that turn alone, float for float:
    // x turn y' = y c + z s, z' = -y s + z c; z turn x' = x c + y s,
    // y' = -x s + y c; y turn x' = x c + z s, z' = -x s + z c.
    const float a = 0.7f;
    const float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    const double x = 1, y = 2, z = 3;
    MeshData m;
    m.vertices = {{1, 2, 3}};
    struct Case {
        float ax, ay, az;
        double ex, ey, ez;
    };
    const Case cases[] = {
        {a, 0, 0, x, y * c + z * s, -y * s + z * c},
        {0, 0, a, x * c + y * s, -x * s + y * c, z},
        {0, a, 0, x * c + z * s, y, -x * s + z * c},
    };
    for (const Case& k : cases) {
        qor::render_mesh(m.mesh(), target.data(), depth.data(), texture.data(), qor::POINTS_NONE,
                         qor::FILL_NONE, 0.0f, 0.0f, 0.0f, k.ax, k.ay, k.az);
        EXPECT_EQ(qor::work_x[0], float(k.ex)) << k.ax << k.ay << k.az;
        EXPECT_EQ(qor::work_y[0], float(k.ey)) << k.ax << k.ay << k.az;
        EXPECT_EQ(qor::work_z[0], float(k.ez)) << k.ax << k.ay << k.az;
    }

    // All three: first about x, then z, then y.
    const float ax = 0.3f, ay = -1.1f, az = 2.0f;
    qor::render_mesh(m.mesh(), target.data(), depth.data(), texture.data(), qor::POINTS_NONE,
                     qor::FILL_NONE, 10.0f, 20.0f, 30.0f, ax, ay, az);
    const double y1 = y * std::cos(double(ax)) + z * std::sin(double(ax)),
                 z1 = -y * std::sin(double(ax)) + z * std::cos(double(ax));
    const double x2 = x * std::cos(double(az)) + y1 * std::sin(double(az)),
                 y2 = -x * std::sin(double(az)) + y1 * std::cos(double(az));
    const double x3 = x2 * std::cos(double(ay)) + z1 * std::sin(double(ay)),
                 z3 = -x2 * std::sin(double(ay)) + z1 * std::cos(double(ay));
    EXPECT_NEAR(qor::work_x[0], x3 + 10, 1e-5);
    EXPECT_NEAR(qor::work_y[0], y2 + 20, 1e-5);
    EXPECT_NEAR(qor::work_z[0], z3 + 30, 1e-5);

    // angle_z = pi / 2: the object's +x turns up the screen, +y to the right.
    m.vertices = {{10, 0, 0}, {0, 10, 0}};
    render(m, qor::POINTS_NONE, qor::FILL_NONE, 100.0f, 0, 0, float(std::numbers::pi / 2));
    EXPECT_EQ(qor::work_y[0], -10.0f);
    EXPECT_NEAR(qor::work_x[0], 0.0f, 1e-6);
    EXPECT_EQ(qor::proj_y[0], 80);
    EXPECT_EQ(qor::work_x[1], 10.0f);
    EXPECT_EQ(qor::proj_x[1], 180);
}

// Object coordinates of a face at pos_z 1000 that lands on screen at
// A (110, 50), B (110, 150), C (210, 150), counter-clockwise: visible.
const qor::Point3 FACE_A{-250, -250, 0}, FACE_B{-250, 250, 0}, FACE_C{250, 250, 0};

TEST_F(Pipeline, EachFillModeHandsTheFaceToItsFiller) {
    // The same face drawn by render_mesh and by the filler called directly
    // with the arguments of its mode; mode 8's normals give u, v = 247, 7, 127.
    MeshData m;
    m.vertices = {FACE_A, FACE_B, FACE_C};
    m.normals = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}};
    m.faces = {{0, 1, 2}};
    identity_texture();
    texture[0] = 0;                      // keyed: a see-through texel at B's corner (0, 0)
    qor::light_dir = {0.6f, 0.0f, 0.8f}; // against the face normal (0, 0, -1): level 80
    const uint32_t light = 80 * 0x010101u;
    uint32_t* t = target.data();
    const uint32_t* tex = texture.data();
    for (int32_t mode = qor::FILL_FLAT; mode <= qor::FILL_ENV; ++mode) {
        clear(0x00333333);
        int32_t* d = depth.data();
        switch (mode) {
        case qor::FILL_FLAT:
            qor::fill_flat(t, 110, 50, 110, 150, 210, 150, 0);
            break;
        case qor::FILL_FLAT_Z:
            qor::fill_flat_z(t, d, 110, 50, 1000, 110, 150, 1000, 210, 150, 1000, 0);
            break;
        case qor::FILL_BLEND:
            qor::fill_blend(t, 110, 50, 110, 150, 210, 150, 0);
            break;
        case qor::FILL_TEXTURED:
            qor::fill_textured_z(t, d, 110, 50, 1000, 0, 255, 110, 150, 1000, 0, 0, 210, 150, 1000,
                                 255, 0, tex);
            break;
        case qor::FILL_TEXTURED_KEYED:
            qor::fill_textured_keyed_z(t, d, 110, 50, 1000, 0, 255, 110, 150, 1000, 0, 0, 210, 150,
                                       1000, 255, 0, tex);
            break;
        case qor::FILL_LIT:
            qor::fill_flat_z(t, d, 110, 50, 1000, 110, 150, 1000, 210, 150, 1000, light);
            break;
        case qor::FILL_TEXTURED_LIT:
            qor::fill_textured_lit_z(t, d, 110, 50, 1000, 0, 255, 110, 150, 1000, 0, 0, 210, 150,
                                     1000, 255, 0, tex, light);
            break;
        case qor::FILL_ENV:
            qor::fill_textured_z(t, d, 110, 50, 1000, 247, 127, 110, 150, 1000, 7, 127, 210, 150,
                                 1000, 127, 127, tex);
            break;
        }
        const std::vector<uint32_t> expected = target.contents();
        const std::vector<int32_t> expected_depth = depth.contents();
        ASSERT_GT(drawn_count(0x00333333), 4000) << mode;
        clear(0x00333333);
        render(m, qor::POINTS_NONE, mode);
        EXPECT_TRUE(target.contents() == expected) << "mode " << mode;
        EXPECT_TRUE(depth.contents() == expected_depth) << "mode " << mode;
    }
}

TEST_F(Pipeline, BackFacesOnlyInBlendModeAndUnknownModesDrawNothing) {
    MeshData m;
    m.vertices = {FACE_A, FACE_B, FACE_C};
    m.faces = {{0, 2, 1}}; // clockwise on the screen
    for (int32_t mode = -1; mode <= 9; ++mode) {
        clear(0x00333333);
        render(m, qor::POINTS_NONE, mode);
        EXPECT_EQ(drawn_count(0x00333333) > 0, mode == qor::FILL_BLEND) << mode;
    }
    m.faces = {{0, 1, 2}};
    for (const int32_t mode : {-1, 0, 9, 100}) {
        clear(0x00333333);
        render(m, qor::POINTS_NONE, mode);
        EXPECT_EQ(drawn_count(0x00333333), 0) << mode;
    }
}

TEST_F(Pipeline, FaceWithCornersOnOneLineCountsAsVisible) {
    // Screen (100, 50), (103, 60), (106, 70): zero area, yet row 60 gets a
    // one-pixel span, because edge b->c starts exactly at column 103 where
    // edges a->b and c->a reach only 102.
    MeshData m;
    m.vertices = {{-60, -50, 0}, {-57, -40, 0}, {-54, -30, 0}};
    m.faces = {{0, 1, 2}};
    clear(0x00333333);
    render(m, qor::POINTS_NONE, qor::FILL_FLAT, 200.0f);
    EXPECT_EQ(target.at(102, 60), 0u);
}

TEST_F(Pipeline, FaceColoursFollowFileOrderWithoutDepthAndDepthWith) {
    // Face i is coloured i * 128. Face 2 lies behind face 1 (twice as far,
    // twice as large: the same screen triangle).
    MeshData m;
    const auto far = [](qor::Point3 p) { return qor::Point3{2 * p.x, 2 * p.y, 1000}; };
    m.vertices = {{-700, -400, 0}, {-700, -300, 0}, {-600, -300, 0}, FACE_A,     FACE_B,
                  FACE_C,          far(FACE_A),     far(FACE_B),     far(FACE_C)};
    m.faces = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    clear(0x00333333);
    render(m, qor::POINTS_NONE, qor::FILL_FLAT);
    EXPECT_EQ(target.at(25, 38), 0u); // face 0 at (20, 20)..(40, 40)
    EXPECT_EQ(target.at(150, 140), 0x000100u);
    clear(0x00333333);
    render(m, qor::POINTS_NONE, qor::FILL_FLAT_Z);
    EXPECT_EQ(target.at(150, 140), 0x000080u);
    EXPECT_EQ(depth.at(150, 140), fixed(1000));
    // Blend: face 2 (0x000100) over face 1 (0x000080) over grey.
    clear(0x00333333);
    render(m, qor::POINTS_NONE, qor::FILL_BLEND);
    EXPECT_EQ(target.at(150, 140), 0x000100u); // face 1 cleared red and green, then blue
    clear(rgb(0, 0x10, 0x40));
    render(m, qor::POINTS_NONE, qor::FILL_BLEND);
    EXPECT_EQ(target.at(150, 140), rgb(0, 1, 0)); // (0x80 + 0x40) / 2 = 0x60, then cleared
}

TEST_F(Pipeline, LightLevelFromTheFaceNormal) {
    MeshData m;
    m.vertices = {FACE_A, FACE_B, FACE_C};
    m.faces = {{0, 1, 2}};
    struct Case {
        qor::Point3 light;
        uint32_t pixel;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0x646464},       // straight against the face: level 100
        {{0, 0, -1}, 0},             // from behind: black, but drawn
        {{0.6f, 0, 0.8f}, 0x505050}, // 80
        {{1, 0, 0}, 0},              // edge-on
    };
    for (const Case& c : cases) {
        qor::light_dir = c.light;
        clear(0x00333333);
        render(m, qor::POINTS_NONE, qor::FILL_LIT);
        EXPECT_EQ(target.at(150, 140), c.pixel) << c.light.x << "," << c.light.z;
        EXPECT_EQ(depth.at(150, 140), fixed(1000));
    }
}

TEST_F(Pipeline, DotsComeBeforeFacesAndOffScreenDotsAreDropped) {
    MeshData m;
    // At pos_z 200 a vertex (x, y, 0) lands on column x + 160, row y + 100.
    m.vertices = {{-50, -50, 0}, {-50, 50, 0}, {50, 50, 0}, {0, 30, 0},   {100, 0, 0},
                  {-161, 0, 0},  {160, 0, 0},  {0, 100, 0}, {0, -101, 0}, {-160, -100, 0}};
    m.faces = {{0, 1, 2}};
    clear(0x00333333);
    render(m, qor::POINTS_DOTS, qor::FILL_FLAT, 200.0f);
    std::vector<uint32_t> expected(qor::SCREEN_WORDS, 0x00333333);
    // Face 0 (black) covers the dots at (160, 130) and (110, 150); those on
    // its empty apex row and excluded right end stay, as do (260, 100) and
    // (0, 0); columns -1 and 320, rows 200 and -1 draw nothing.
    for (int32_t y = 50; y <= 150; ++y)
        for (int32_t x = 110; x < 110 + (y - 50); ++x) expected[size_t(y) * 320 + x] = 0;
    expected[100 * 320 + 260] = 0xFFFFFF;
    expected[0] = 0xFFFFFF;
    expected[50 * 320 + 110] = 0xFFFFFF;
    expected[150 * 320 + 210] = 0xFFFFFF;
    EXPECT_TRUE(target.contents() == expected);
}

TEST_F(Pipeline, SpritesAddAfterTheFacesClippedToTheScreen) {
    // The sheet's square at (80, 0) holds distinct pixels; all else is white,
    // so a wrong source rectangle shows.
    sheet.set(0xFFFFFF);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) sheet.at(80 + x, y) = rgb(uint32_t(x * 8), uint32_t(y), 1);
    MeshData m;
    m.vertices = {{-60, 0, 0},  {-60, 40, 0}, {-20, 40, 0}, {-157, -50, 0},
                  {155, 97, 0}, {-200, 0, 0}, {0, -120, 0}};
    m.faces = {{0, 1, 2}};
    clear(rgb(0, 0x10, 0xFF));
    qor::render_mesh(m.mesh(), target.data(), depth.data(), sheet.data(), qor::POINTS_SPRITES,
                     qor::FILL_FLAT, 0.0f, 0.0f, 200.0f, 0.0f, 0.0f, 0.0f);
    // Expected: the face (colour 0), then each square added where on screen.
    std::vector<uint32_t> expected(qor::SCREEN_WORDS, rgb(0, 0x10, 0xFF));
    for (int32_t y = 100; y <= 140; ++y)
        for (int32_t x = 100; x < 100 + (y - 100); ++x) expected[size_t(y) * 320 + x] = 0;
    for (const qor::Point3& v : m.vertices) {
        const int32_t cx = int32_t(v.x) + 160, cy = int32_t(v.y) + 100;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t sx = cx - 8 + x, sy = cy - 8 + y;
                if (sx < 0 || sx >= 320 || sy < 0 || sy >= 200) continue;
                uint32_t& p = expected[size_t(sy) * 320 + sx];
                const uint32_t s = sheet.at(80 + x, y);
                p = std::min((p & 0xFF0000u) + (s & 0xFF0000u), 0xFF0000u) |
                    std::min((p & 0xFF00u) + (s & 0xFF00u), 0xFF00u) |
                    std::min((p & 0xFFu) + (s & 0xFFu), 0xFFu);
            }
    }
    EXPECT_TRUE(target.contents() == expected);
    EXPECT_EQ(target.at(100, 139), sheet.at(88, 7));  // sprite over the black face
    EXPECT_EQ(target.at(0, 50), rgb(40, 0x18, 0xFF)); // column 5 of the square centred on column 3
}

// ------------------------------------- render_mesh: fast forms, reference

// Everything a render_mesh call leaves behind: the work arrays as bits, all
// MESH_MAX_VERTICES entries of each (a fast form writing past the mesh
// shows too), and the three buffers. A NaN counts as one value: which NaN a
// sum of NaNs gives depends on the operand order the compiler picks, and
// every reader of the work arrays treats all NaNs alike.
struct Outcome {
    std::vector<uint32_t> work;
    std::vector<uint32_t> target;
    std::vector<int32_t> depth;
    bool operator==(const Outcome&) const = default;
};

void append_words(std::vector<uint32_t>& out, const int32_t* a, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(uint32_t(a[i]));
}
void append_words(std::vector<uint32_t>& out, const float* a, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out.push_back(std::isnan(a[i]) ? 0x7FC00000u : std::bit_cast<uint32_t>(a[i]));
}

struct Placement {
    float pos[3], angle[3];
};

class FastForms : public Pipeline {
  protected:
    void TearDown() override {
        qor::render_mesh_reference = false;
        qor::simd_level = qor::simd_supported();
        Pipeline::TearDown();
    }
    // One call in the plain or the fast form, from the same scribbled
    // buffers and work arrays.
    Outcome run(bool reference, qor::Mesh mesh, int32_t points, int32_t fill, const Placement& p,
                const uint32_t* source) {
        clear(0x00403020);
        for (size_t i = 0; i < qor::SCREEN_WORDS; ++i) target[i] = uint32_t(i * 2654435761u) >> 9;
        const float scribble = std::bit_cast<float>(0x7FC01234u);
        std::fill_n(qor::work_x, qor::MESH_MAX_VERTICES, scribble);
        std::fill_n(qor::work_y, qor::MESH_MAX_VERTICES, scribble);
        std::fill_n(qor::work_z, qor::MESH_MAX_VERTICES, scribble);
        std::fill_n(qor::proj_x, qor::MESH_MAX_VERTICES, 0x5A5A5A5A);
        std::fill_n(qor::proj_y, qor::MESH_MAX_VERTICES, 0x5A5A5A5A);
        std::fill_n(qor::rotated_normals, qor::MESH_MAX_VERTICES,
                    qor::Point3{scribble, scribble, scribble});
        qor::render_mesh_reference = reference;
        qor::render_mesh(mesh, target.data(), depth.data(), source, points, fill, p.pos[0],
                         p.pos[1], p.pos[2], p.angle[0], p.angle[1], p.angle[2]);
        qor::render_mesh_reference = false;
        Outcome o;
        const size_t n = qor::MESH_MAX_VERTICES;
        append_words(o.work, qor::work_x, n);
        append_words(o.work, qor::work_y, n);
        append_words(o.work, qor::work_z, n);
        append_words(o.work, qor::proj_x, n);
        append_words(o.work, qor::proj_y, n);
        append_words(o.work, &qor::rotated_normals[0].x, 3 * n);
        o.target = target.contents();
        o.depth = depth.contents();
        return o;
    }
    // The fast form at every vector level this processor runs against the
    // reference; returns the number of mismatches (each one reported).
    int32_t compare(const std::string& what, qor::Mesh mesh, int32_t points, int32_t fill,
                    const Placement& p, const uint32_t* source) {
        const Outcome expected = run(true, mesh, points, fill, p, source);
        int32_t mismatches = 0;
        for (int32_t level = qor::SIMD_PLAIN; level <= qor::simd_supported(); ++level) {
            qor::simd_level = level;
            const Outcome got = run(false, mesh, points, fill, p, source);
            if (got == expected) continue;
            ++mismatches;
            ADD_FAILURE() << what << ": points " << points << " fill " << fill << " level " << level
                          << " pos " << p.pos[0] << "," << p.pos[1] << "," << p.pos[2] << " angles "
                          << p.angle[0] << "," << p.angle[1] << "," << p.angle[2]
                          << (got.work != expected.work ? " work arrays differ" : "")
                          << (got.target != expected.target ? " pixels differ" : "")
                          << (got.depth != expected.depth ? " depths differ" : "");
        }
        qor::simd_level = qor::simd_supported();
        return mismatches;
    }
    void noise_texture() {
        uint32_t seed = 12345;
        for (size_t i = 0; i < qor::TEXTURE_WORDS; ++i)
            texture[i] = (seed = seed * 1664525u + 1013904223u) >> 8;
    }
};

// Point and fill modes as the scenes draw them, and the filler modes whose
// arguments differ (depth, light level, environment coordinates).
constexpr std::pair<int32_t, int32_t> MODES[] = {
    {qor::POINTS_DOTS, qor::FILL_NONE},    {qor::POINTS_SPRITES, qor::FILL_NONE},
    {qor::POINTS_NONE, qor::FILL_ENV},     {qor::POINTS_SPRITES, qor::FILL_FLAT_Z},
    {qor::POINTS_DOTS, qor::FILL_LIT},     {qor::POINTS_NONE, qor::FILL_BLEND},
    {qor::POINTS_NONE, qor::FILL_TEXTURED}};

TEST_F(FastForms, DemoMeshesGiveTheReferenceValuesAndPixels) {
    // In view, close enough that faces reach past the screen's edges, across
    // the top and the bottom row (faces wholly above or below the screen, as
    // the logo flies in), and around the eye (vertices behind it and in its
    // plane: huge projections).
    const Placement placements[] = {
        {{0, 0, 1400}, {0.3f, -1.1f, 2.0f}},       {{40, -30, 700}, {2.5f, 0.9f, -0.4f}},
        {{-300, -700, 1400}, {0.7f, 0.2f, -1.3f}}, {{250, 700, 1400}, {-1.9f, 0.6f, 0.8f}},
        {{0, 0, 0}, {1.0f, 2.0f, 3.0f}},           {{-5, 7, 90}, {-0.6f, 4.0f, 0.25f}}};
    const std::pair<const char*, float> meshes[] = {
        {"logo4", 1.3f}, {"tore02", 1.4f}, {"m_01", 1.0f},     {"etoile2", 0.5f},
        {"pabo", 1.3f},  {"tore", 1.0f},   {"capsule3", 1.0f}, {"gemme", 1.0f}};
    noise_texture();
    for (const auto& [name, scale] : meshes) {
        qor::Mesh mesh = {};
        qor::load_mesh(&mesh, (std::string("data/obj3d/") + name + ".qor").c_str(), scale);
        qor::compute_vertex_normals(mesh);
        for (const Placement& p : placements)
            for (const auto& [points, fill] : MODES)
                compare(name, mesh, points, fill, p, texture.data());
        qor::free_mesh(mesh);
    }
}

TEST_F(FastForms, HostileInputsGiveTheReferenceValuesAndPixels) {
    // Coordinates, normals and angles from the special values (NaN, the
    // infinities, signed zeros, subnormals, float extremes, projections at
    // the int32 limits) mixed at random, and a mesh in the eye plane.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {0.0f,   -0.0f, 1.0f,   -1.0f,      1e-40f,        -1e-40f,
                             1e-30f, 1e30f, -1e30f, 3.4e38f,    -3.4e38f,      inf,
                             -inf,   nan,   160.5f, -160.5f,    2147483520.0f, -2147483648.0f,
                             1e9f,   -1e9f, 200.0f, 0.70710677f};
    std::mt19937 rng(4242);
    const auto pick = [&] { return special[rng() % std::size(special)]; };
    std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f);
    const auto value = [&] { return rng() % 3 ? coord(rng) : pick(); };
    noise_texture();
    for (int round = 0; round < 40; ++round) {
        MeshData m;
        for (int i = 0; i < 48; ++i) {
            m.vertices.push_back({value(), value(), round % 4 == 0 ? 0.0f : value()});
            m.normals.push_back({rng() % 2 ? pick() : -0.0f, pick(), rng() % 2 ? pick() : 0.5f});
        }
        for (int i = 0; i < 64; ++i)
            m.faces.push_back({int32_t(rng() % 48), int32_t(rng() % 48), int32_t(rng() % 48)});
        Placement p = {
            {value(), value(), round % 4 == 0 ? 0.0f : value()},
            {round % 5 ? coord(rng) : pick(), coord(rng), round % 7 ? coord(rng) : pick()}};
        const auto& [points, fill] = MODES[size_t(round) % std::size(MODES)];
        compare("hostile", m.mesh(), points, fill, p, texture.data());
        // The sheet being the target itself: the marks read what they add.
        if (round % 8 == 0)
            compare("sprites onto their own sheet", m.mesh(), qor::POINTS_SPRITES, qor::FILL_NONE,
                    p, target.data());
    }
    // A visible face with corners near (2e9, INT32_MAX), (250, -1e9), (-1e9,
    // 250): one product of its doubled area is about 9.4e18, beyond 64 bits.
    MeshData wide;
    wide.vertices = {{2e9f - 160, 3e9f, 0}, {90, -1e9f - 100, 0}, {-1e9f - 160, 150, 0}};
    wide.faces = {{0, 1, 2}, {0, 2, 1}};
    for (const int32_t fill : {qor::FILL_FLAT, qor::FILL_TEXTURED})
        compare("beyond 64-bit areas", wide.mesh(), qor::POINTS_NONE, fill,
                {{0, 0, 200}, {0, 0, 0}}, texture.data());
    // Zero normals with negative zeros: the turn's + 0.0 makes them +0.0.
    MeshData m;
    m.vertices = {FACE_A, FACE_B, FACE_C};
    m.normals = {{-0.0f, -0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f}, {0.0f, -0.0f, 0.0f}};
    m.faces = {{0, 1, 2}};
    compare("negative zeros", m.mesh(), qor::POINTS_NONE, qor::FILL_ENV, {{0, 0, 1000}, {0, 0, 0}},
            texture.data());
}

TEST_F(Pipeline, OversizedMeshIsNotDrawn) {
    MeshData m;
    m.vertices.assign(qor::MESH_MAX_VERTICES + 1, qor::Point3{0, 0, 0});
    m.faces = {{0, 1, 2}};
    clear();
    render(m, qor::POINTS_DOTS, qor::FILL_FLAT, 200.0f);
    EXPECT_EQ(drawn_count(), 0);
}

TEST_F(Pipeline, AnyMeshStaysInsideTheBuffers) {
    // Vertices around and behind the eye, some in its plane, huge ones, in
    // every fill and point mode; the guards and the sanitizers watch.
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f), unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    for (int round = 0; round < 60; ++round) {
        MeshData m;
        for (int i = 0; i < 40; ++i) {
            const float scale = i % 7 == 0 ? 1e7f : 1.0f;
            m.vertices.push_back({coord(rng) * scale, coord(rng) * scale, i % 5 ? coord(rng) : 0});
            qor::Point3 n{unit(rng), unit(rng), unit(rng)};
            qor::vec_normalize(&n);
            m.normals.push_back(n);
        }
        for (int i = 0; i < 60; ++i)
            m.faces.push_back({int32_t(rng() % 40), int32_t(rng() % 40), int32_t(rng() % 40)});
        clear();
        qor::render_mesh(m.mesh(), target.data(), depth.data(), texture.data(), round % 3,
                         round % 9, coord(rng), coord(rng), coord(rng) / 3, angle(rng), angle(rng),
                         angle(rng));
    }
}

} // namespace
