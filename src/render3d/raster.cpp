// Triangle scan conversion and the six fillers built on it.
//
// One triangle goes through four steps: the row range, the set-up of the
// edges (a, b), (b, c), (c, a) on the two sides, the per-column steps measured
// once on the middle row, and the row loop, which hands every pixel of every
// span to the filler's per-pixel operation. The fillers differ only in the
// values they carry down the edges (the column x; then depth z; then texture
// column u and row v), their column limit and that operation.
//
// An edge's value at a row is its value at its upper end plus the slope times
// the rows below it, so each row takes its two sides' values straight from
// the edges (the row form). The reference form walks the edges into per-row
// tables instead, adding the slope row by row; both give the same words.
// fill_textured_z_faces sets up 16 triangles at once in AVX-512 lanes
// (triangle_lanes.h) into the same plans of rows that the row form's
// per-triangle set-up makes, and draws them with its row loop.
//
// All 16.16 arithmetic runs in uint32_t, so it wraps modulo 2^32; values are
// reinterpreted as int32_t only for signed divisions and comparisons.
#include "render3d/raster.h"

#include "core/numeric.h"
#include "imaging/imaging.h"
#include "render3d/triangle_lanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace qor {

bool scan_by_tables = false;

namespace {

constexpr int32_t LAST_ROW = 199; // the edge tables hold rows 0..199
constexpr int32_t TABLE_ROWS = LAST_ROW + 1;

// [side][row]. Side 0 takes the edges that run down the screen, side 1 those
// that run up. edge_x holds whole columns, the others 16.16 values. Never
// cleared: every triangle writes each row it later reads.
int32_t edge_x[2][TABLE_ROWS];
int32_t edge_z[2][TABLE_ROWS];
int32_t edge_u[2][TABLE_ROWS];
int32_t edge_v[2][TABLE_ROWS];

// The table of carried value j: 0 x, 1 z, 2 u, 3 v.
int32_t (*const EDGE_TABLE[4])[TABLE_ROWS] = {edge_x, edge_z, edge_u, edge_v};

// One vertex: its row y and the N values carried down the edges, whole units,
// in the order x, z, u, v.
template <int N> struct Corner {
    int32_t y;
    std::array<int32_t, N> k;
};

// Running 16.16 values or their steps, as wrapping words.
template <int N> using Fixed = std::array<uint32_t, N>;

uint32_t to_fixed(int32_t whole) {
    return uint32_t(whole) << 16;
}

// Signed division truncated toward zero. The one quotient that does not fit,
// INT32_MIN / -1, wraps to INT32_MIN like every other overflow here. The
// reference form divides integers; the row form divides in double
// (divide_toward_zero), which gives the same quotients faster.
uint32_t divide(uint32_t numerator, int32_t denominator) {
    if (denominator == -1) return 0u - numerator;
    return uint32_t(int32_t(numerator) / denominator);
}

uint32_t divide_fast(uint32_t numerator, int32_t denominator) {
    if (denominator == -1) return 0u - numerator;
    return uint32_t(divide_toward_zero(int32_t(numerator), denominator));
}

// What the row form carries down an edge: the N values as words, or for the
// textured fillers' four (x, z, u, v) one vector of 16.16 words, so that a
// step down an edge is one vector add and the four quotients of a slope come
// from one pair of vector divisions. The fewer values of the other fillers
// run faster as plain words.
typedef uint32_t Values __attribute__((vector_size(16)));
typedef int32_t SignedValues __attribute__((vector_size(16)));
typedef double Quotients __attribute__((vector_size(32)));

template <int N> struct CarryOf { using type = Fixed<N>; };
template <> struct CarryOf<4> { using type = Values; };
template <int N> using Carry = typename CarryOf<N>::type;

template <size_t N> Fixed<N> operator+(Fixed<N> a, const Fixed<N>& b) {
    for (size_t j = 0; j < N; ++j) a[j] += b[j];
    return a;
}
template <size_t N> Fixed<N> operator-(Fixed<N> a, const Fixed<N>& b) {
    for (size_t j = 0; j < N; ++j) a[j] -= b[j];
    return a;
}
template <size_t N> Fixed<N> operator*(Fixed<N> a, uint32_t k) {
    for (size_t j = 0; j < N; ++j) a[j] *= k;
    return a;
}

template <size_t N> Fixed<N> divide_each(Fixed<N> numerators, int32_t denominator) {
    for (size_t j = 0; j < N; ++j) numerators[j] = divide_fast(numerators[j], denominator);
    return numerators;
}
// divide_fast lane by lane; the -1 case never reaches the conversion, whose
// result would not fit.
Values divide_each(Values numerators, int32_t denominator) {
    if (denominator == -1) return Values{} - numerators;
    const Quotients q =
        __builtin_convertvector((SignedValues)numerators, Quotients) / double(denominator);
    return (Values) __builtin_convertvector(q, SignedValues);
}

// First and last row to draw, clamped to 0..199. False when there is none:
// all three vertices on one row, a single visible row, or no visible row.
bool row_range(int32_t ya, int32_t yb, int32_t yc, int32_t* first, int32_t* last) {
    *last = std::min(std::max({ya, yb, yc}), LAST_ROW);
    *first = std::max(std::min({ya, yb, yc}), 0);
    return *first < *last;
}

// Walks the edge from p to q, top to bottom, into the side of its direction;
// rows above 0 are skipped by advancing whole slopes, rows below 199 dropped.
template <int N> void walk_edge(const Corner<N>& p, const Corner<N>& q) {
    if (p.y == q.y) return;
    const int32_t rows = int32_t(uint32_t(q.y) - uint32_t(p.y));
    const int side = p.y < q.y ? 0 : 1;
    const Corner<N>& upper = side == 0 ? p : q;
    const Corner<N>& lower = side == 0 ? q : p;
    Fixed<N> value, slope;
    for (int j = 0; j < N; ++j) {
        slope[j] = divide(to_fixed(q.k[j]) - to_fixed(p.k[j]), rows);
        value[j] = to_fixed(upper.k[j]);
    }
    int32_t row = upper.y;
    const int32_t end = std::min(lower.y, LAST_ROW);
    if (row < 0) {
        for (int j = 0; j < N; ++j) value[j] -= slope[j] * uint32_t(row);
        row = 0;
    }
    for (; row <= end; ++row) {
        edge_x[side][row] = int32_t(value[0]) / 65536;
        for (int j = 1; j < N; ++j) EDGE_TABLE[j][side][row] = int32_t(value[j]);
        for (int j = 0; j < N; ++j) value[j] += slope[j];
    }
}

// Per-column steps of the carried values after x, side 1 minus side 0 over
// the width of the middle row; all 0 when that row has no width.
template <int N> Fixed<N - 1> span_steps(int32_t first, int32_t last) {
    const int32_t mid = (first + last) / 2;
    const int32_t width = edge_x[1][mid] - edge_x[0][mid];
    Fixed<N - 1> step{};
    if (width != 0)
        for (int j = 1; j < N; ++j)
            step[j - 1] =
                divide(uint32_t(EDGE_TABLE[j][1][mid]) - uint32_t(EDGE_TABLE[j][0][mid]), width);
    return step;
}

// One span: pixel(offset + column, values) for columns left..right - 1, the
// values stepping by step after each. Always inlined: a call would pass the
// values through memory, and reading them back whole stalls on every span.
template <size_t M, class Pixel>
[[gnu::always_inline]] inline void draw_span(int32_t offset, int32_t left, int32_t right,
                                             Fixed<M> value, const Fixed<M>& step, Pixel pixel) {
    for (int32_t column = left; column < right; ++column) {
        pixel(offset + column, value);
        for (size_t j = 0; j < M; ++j) value[j] += step[j];
    }
}

// The reference form of scan_triangle: edges walked into the tables.
template <int N, class Pixel>
void scan_through_tables(const Corner<N>& a, const Corner<N>& b, const Corner<N>& c,
                         int32_t column_end, Pixel pixel) {
    int32_t first, last;
    if (!row_range(a.y, b.y, c.y, &first, &last)) return;
    walk_edge(a, b);
    walk_edge(b, c);
    walk_edge(c, a);
    Fixed<N - 1> step{};
    if constexpr (N > 1) step = span_steps<N>(first, last);
    for (int32_t row = first; row <= last; ++row) {
        const int32_t p = edge_x[0][row], q = edge_x[1][row];
        const int side = p < q ? 0 : 1;
        int32_t left = std::min(p, q);
        const int32_t right = std::min(std::max(p, q), column_end);
        Fixed<N - 1> value;
        for (int j = 1; j < N; ++j) value[j - 1] = uint32_t(EDGE_TABLE[j][side][row]);
        if (left < 0) {
            for (int j = 0; j < N - 1; ++j) value[j] -= step[j] * uint32_t(left);
            left = 0;
        }
        draw_span(row * screen_width, left, right, value, step, pixel);
    }
}

// One edge of the row form: rows top..bottom (bottom at most 199) on its
// side, values = start + slope * (row - top) in wrapping 16.16, exactly what
// walk_edge leaves in the tables for those rows.
template <int N> struct Edge {
    int32_t top, bottom;
    Carry<N> start, slope;
    // A row at or just below the top (the usual case: edges start on the
    // screen) takes no multiplication.
    Carry<N> at(int32_t row) const {
        const uint32_t below = uint32_t(row) - uint32_t(top);
        if (below > 1) return start + slope * below;
        return below == 0 ? start : start + slope;
    }
    bool covers(int32_t row) const { return top <= row && row <= bottom; }
};

// Each side's edges in the order they would be walked last first: the first
// one covering a row is the one whose value the tables would hold. A side has
// one or two edges (the three edges' rows sum to zero), and together they
// cover every row of the triangle.
template <int N> struct Sides {
    Edge<N> edge[2][2];
    int count[2] = {0, 0};
    const Edge<N>& at(int side, int32_t row) const {
        return count[side] == 2 && !edge[side][0].covers(row) ? edge[side][1] : edge[side][0];
    }
    // The first row after row where side's edge changes; INT32_MAX if none.
    int32_t change_after(int side, int32_t row) const {
        if (count[side] < 2) return INT32_MAX;
        const Edge<N>&e = edge[side][0], &f = edge[side][1];
        const int32_t change = e.top <= f.top ? e.bottom + 1 : e.top;
        return change > row ? change : INT32_MAX;
    }
};

// A corner as the row form carries it: its row and its values in 16.16.
template <int N> struct CarriedCorner {
    int32_t y;
    Carry<N> k;
};

template <int N> CarriedCorner<N> carried(const Corner<N>& corner) {
    CarriedCorner<N> c{corner.y, {}};
    for (int j = 0; j < N; ++j) c.k[j] = to_fixed(corner.k[j]);
    return c;
}

// The corner the reference form takes: whole values whose 16.16 words are
// the carried ones (only their low 16 bits ever reach the words).
template <int N> Corner<N> uncarried(const CarriedCorner<N>& corner) {
    Corner<N> c{corner.y, {}};
    for (int j = 0; j < N; ++j) c.k[j] = int32_t(corner.k[j]) >> 16;
    return c;
}

// Walked in the order c-a, b-c, a-b so that each side's list starts with
// the edge walked last.
template <int N>
void add_edge(Sides<N>& sides, const CarriedCorner<N>& p, const CarriedCorner<N>& q) {
    if (p.y == q.y) return;
    const int32_t rows = int32_t(uint32_t(q.y) - uint32_t(p.y));
    const bool down = p.y < q.y;
    Edge<N>& e = sides.edge[down ? 0 : 1][sides.count[down ? 0 : 1]++];
    e.top = down ? p.y : q.y;
    e.bottom = std::min(down ? q.y : p.y, LAST_ROW);
    e.start = down ? p.k : q.k;
    e.slope = divide_each(q.k - p.k, rows);
}

// The rows of one triangle as the row form draws them: rows first..last in
// at most two pieces, the second starting at row change (past last when
// there is none), where side `changing` takes next and next_slope; each
// side's values step by its slopes from start at row first.
template <int N> struct RowPlan {
    int32_t first, last, change, changing;
    Carry<N> start[2], slope[2], next, next_slope, step;
};

// The row loop of the row form: every span of the plan, each row's ends
// straight from the two sides' values.
template <int N, class Pixel>
[[gnu::always_inline]] inline void draw_rows(const RowPlan<N>& plan, int32_t column_end,
                                             Pixel pixel) {
    const Carry<N> step = plan.step;
    Carry<N> v0 = plan.start[0], v1 = plan.start[1];
    Carry<N> slope0 = plan.slope[0], slope1 = plan.slope[1];
    int32_t row = plan.first;
    const auto piece = [&](int32_t end) {
        for (; row <= end; ++row) {
            const int32_t p = int32_t(v0[0]) / 65536, q = int32_t(v1[0]) / 65536;
            int32_t left = std::min(p, q);
            const int32_t right = std::min(std::max(p, q), column_end);
            if (left < right) {
                Carry<N> start = p < q ? v0 : v1;
                if (left < 0) {
                    start = start - step * uint32_t(left);
                    left = 0;
                }
                Fixed<N - 1> value, per_column;
                for (int j = 1; j < N; ++j) value[j - 1] = start[j], per_column[j - 1] = step[j];
                draw_span(row * screen_width, left, right, value, per_column, pixel);
            }
            v0 = v0 + slope0;
            v1 = v1 + slope1;
        }
    };
    piece(std::min(plan.last, plan.change - 1));
    if (row > plan.last) return;
    (plan.changing == 0 ? v0 : v1) = plan.next;
    (plan.changing == 0 ? slope0 : slope1) = plan.next_slope;
    piece(plan.last);
}

// The row form of scan_triangle, one triangle at a time: the set-up of its
// plan, then its rows. The second piece of rows starts where the side with
// two edges (there is at most one) changes edge; only that side is set anew.
template <int N, class Pixel>
[[gnu::always_inline]] inline void
scan_by_rows(const CarriedCorner<N>& ka, const CarriedCorner<N>& kb, const CarriedCorner<N>& kc,
             int32_t column_end, Pixel pixel) {
    RowPlan<N> plan;
    if (!row_range(ka.y, kb.y, kc.y, &plan.first, &plan.last)) return;
    const int32_t first = plan.first, last = plan.last;
    Sides<N> sides;
    add_edge(sides, kc, ka);
    add_edge(sides, kb, kc);
    add_edge(sides, ka, kb);
    plan.step = Carry<N>{};
    if constexpr (N > 1) {
        const int32_t mid = (first + last) / 2;
        const Carry<N> v0 = sides.at(0, mid).at(mid), v1 = sides.at(1, mid).at(mid);
        const int32_t width = int32_t(v1[0]) / 65536 - int32_t(v0[0]) / 65536;
        if (width != 0) plan.step = divide_each(v1 - v0, width);
    }
    plan.changing = sides.count[0] == 2 ? 0 : 1;
    for (int side = 0; side < 2; ++side) {
        const Edge<N>& e = sides.at(side, first);
        plan.start[side] = e.at(first);
        plan.slope[side] = e.slope;
    }
    // Past every row when the side keeps its edge.
    plan.change = std::min(sides.change_after(plan.changing, first), LAST_ROW + 1);
    if (plan.change <= last) {
        const Edge<N>& e = sides.at(plan.changing, plan.change);
        plan.next = e.at(plan.change);
        plan.next_slope = e.slope;
    } else {
        plan.next = plan.start[plan.changing];
        plan.next_slope = plan.slope[plan.changing];
    }
    draw_rows(plan, column_end, pixel);
}

// The whole scan conversion of one triangle. Spans are clipped to columns
// 0..column_end - 1, a span starting left of column 0 having its values
// advanced by whole steps first, so every drawn pixel gets exactly the values
// of the unclipped span. pixel(index, values) runs at each column left to
// right, index = row * screen_width + column, values = z, u, v in 16.16.
template <int N, class Pixel>
[[gnu::always_inline]] inline void
scan_triangle(const CarriedCorner<N>& a, const CarriedCorner<N>& b, const CarriedCorner<N>& c,
              int32_t column_end, Pixel pixel) {
    if (scan_by_tables)
        scan_through_tables(uncarried(a), uncarried(b), uncarried(c), column_end, pixel);
    else
        scan_by_rows(a, b, c, column_end, pixel);
}

// Column limits (one past the last column drawn). fill_textured_z keeps its
// spans left of column 319: a span whose left end is 319 or more, or whose
// right end is negative, draws nothing, exactly as with its own clipping.
constexpr int32_t COLUMN_END = screen_width;
constexpr int32_t TEXTURED_COLUMN_END = screen_width - 1;

using Corner1 = Corner<1>;
using Corner2 = Corner<2>;

uint32_t texel(const uint32_t* texture, uint32_t u, uint32_t v) {
    return texture[((v & 0x00FF0000u) << 8 | u) >> 16];
}

// Per channel: min(255, t + l); the top byte becomes 0.
uint32_t add_saturated(uint32_t t, uint32_t l) {
    uint32_t out = 0;
    for (uint32_t m : {0x0000FFu, 0x00FF00u, 0xFF0000u}) out |= std::min((t & m) + (l & m), m);
    return out;
}

// Per channel of colour c over d: c = 0 gives 0, d = 0 gives c, else the
// truncated mean (the mask drops the bit shifted in from the channel above).
uint32_t blend(uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (uint32_t m : {0x0000FFu, 0x00FF00u, 0xFF0000u}) {
        const uint32_t cc = c & m, dc = d & m;
        out |= cc == 0 ? 0 : dc == 0 ? cc : ((cc + dc) >> 1) & m;
    }
    return out;
}

CarriedCorner<4> carried(const TexturedCorner& t) {
    return {t.y, Values{t.x, t.z, t.u, t.v}};
}

// The three textured fillers. A pixel is left alone where z is greater than
// the stored depth (signed) or below near_limit (unsigned; 0 tests nothing);
// otherwise the depth buffer takes z and shade(pixel, texel) gives the pixel.
// Both words are written back either way (with their old values when the
// test fails), so the test selects values instead of branching: the depth
// comparisons of neighbouring meshes are unpredictable.
template <class Shade> struct TexturedPixel {
    uint32_t* target;
    int32_t* depth;
    const uint32_t* texture;
    uint32_t near_limit;
    Shade shade;
    [[gnu::always_inline]] void operator()(int32_t i, const Fixed<3>& k) const {
        const int32_t z = int32_t(k[0]), old_depth = depth[i];
        const uint32_t old_pixel = target[i];
        const bool drawn = !(z > old_depth || k[0] < near_limit);
        const uint32_t pixel = shade(old_pixel, texel(texture, k[1], k[2]));
        depth[i] = drawn ? z : old_depth;
        target[i] = drawn ? pixel : old_pixel;
    }
};

template <class Shade>
[[gnu::always_inline]] inline void
fill_textured(uint32_t* target, int32_t* depth, const CarriedCorner<4>& a,
              const CarriedCorner<4>& b, const CarriedCorner<4>& c, const uint32_t* texture,
              int32_t column_end, uint32_t near_limit, Shade shade) {
    scan_triangle(a, b, c, column_end,
                  TexturedPixel<Shade>{target, depth, texture, near_limit, shade});
}

// fill_textured_z's texel, written whole.
constexpr auto TEXEL = [](uint32_t, uint32_t t) { return t; };

#if QOR_SIMD && defined(__x86_64__)
static_assert(sizeof(TexturedCorner) == 5 * sizeof(uint32_t) && offsetof(TexturedCorner, x) == 4,
              "the lanes read a corner as five words: row, column, depth, u, v");

Values load_values(const uint32_t (&words)[4]) {
    Values v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

// fill_textured_z_faces on 16 lanes: each run's plans from the lane set-up,
// drawn in the faces' order.
void fill_textured_lanes(uint32_t* target, int32_t* depth, const TexturedCorner* corners,
                         const Face* faces, int32_t count, const uint32_t* texture) {
    constexpr int32_t lanes = 16;
    LanePlans p;
    const TexturedPixel<decltype(TEXEL)> pixel{target, depth, texture, uint32_t(near_depth), TEXEL};
    const uint32_t* words = reinterpret_cast<const uint32_t*>(corners);
    for (int32_t i = 0; i < count; i += lanes) {
        const int32_t n = std::min(lanes, count - i);
        plan_textured_avx512(words, faces + i, n, near_depth, &p);
        for (int32_t k = 0; k < n; ++k) {
            if (p.first[k] >= p.last[k]) continue;
            const int32_t slot = (k % 4) * (lanes / 4) + k / 4;
            RowPlan<4> plan;
            plan.first = p.first[k];
            plan.last = p.last[k];
            plan.change = p.change[k];
            plan.changing = p.changing[k];
            for (int side = 0; side < 2; ++side) {
                plan.start[side] = load_values(p.start[side][slot]);
                plan.slope[side] = load_values(p.slope[side][slot]);
            }
            plan.next = load_values(p.next[slot]);
            plan.next_slope = load_values(p.next_slope[slot]);
            plan.step = load_values(p.step[slot]);
            draw_rows(plan, TEXTURED_COLUMN_END, pixel);
        }
    }
}
#endif
} // namespace

void fill_flat(uint32_t* target, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
               int32_t yc, uint32_t colour) {
    scan_triangle(carried(Corner1{ya, {xa}}), carried(Corner1{yb, {xb}}),
                  carried(Corner1{yc, {xc}}), COLUMN_END,
                  [&](int32_t i, const Fixed<0>&) { target[i] = colour; });
}

void fill_blend(uint32_t* target, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                int32_t yc, uint32_t colour) {
    scan_triangle(carried(Corner1{ya, {xa}}), carried(Corner1{yb, {xb}}),
                  carried(Corner1{yc, {xc}}), COLUMN_END,
                  [&](int32_t i, const Fixed<0>&) { target[i] = blend(colour, target[i]); });
}

void fill_flat_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za, int32_t xb,
                 int32_t yb, int32_t zb, int32_t xc, int32_t yc, int32_t zc, uint32_t colour) {
    scan_triangle(carried(Corner2{ya, {xa, za}}), carried(Corner2{yb, {xb, zb}}),
                  carried(Corner2{yc, {xc, zc}}), COLUMN_END, [&](int32_t i, const Fixed<1>& k) {
                      const int32_t z = int32_t(k[0]), old_depth = depth[i];
                      const bool drawn = z <= old_depth;
                      depth[i] = drawn ? z : old_depth;
                      target[i] = drawn ? colour : target[i];
                  });
}

void fill_textured_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za,
                     int32_t ua, int32_t va, int32_t xb, int32_t yb, int32_t zb, int32_t ub,
                     int32_t vb, int32_t xc, int32_t yc, int32_t zc, int32_t uc, int32_t vc,
                     const uint32_t* texture) {
    fill_textured_z(target, depth, textured_corner(xa, ya, za, ua, va),
                    textured_corner(xb, yb, zb, ub, vb), textured_corner(xc, yc, zc, uc, vc),
                    texture);
}

void fill_textured_z(uint32_t* target, int32_t* depth, const TexturedCorner& a,
                     const TexturedCorner& b, const TexturedCorner& c, const uint32_t* texture) {
    if (int32_t(a.z) < near_depth && int32_t(b.z) < near_depth && int32_t(c.z) < near_depth) return;
    fill_textured(target, depth, carried(a), carried(b), carried(c), texture, TEXTURED_COLUMN_END,
                  uint32_t(near_depth), TEXEL);
}

void fill_textured_z_faces(uint32_t* target, int32_t* depth, const TexturedCorner* corners,
                           const Face* faces, int32_t count, const uint32_t* texture) {
#if QOR_SIMD && defined(__x86_64__)
    static const int32_t supported = simd_supported();
    const int32_t level = std::min(simd_level, supported);
    if (!scan_by_tables && level >= SIMD_AVX512) {
        fill_textured_lanes(target, depth, corners, faces, count, texture);
        return;
    }
#endif
    for (int32_t i = 0; i < count; ++i)
        fill_textured_z(target, depth, corners[faces[i].a], corners[faces[i].b],
                        corners[faces[i].c], texture);
}

void fill_textured_keyed_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za,
                           int32_t ua, int32_t va, int32_t xb, int32_t yb, int32_t zb, int32_t ub,
                           int32_t vb, int32_t xc, int32_t yc, int32_t zc, int32_t uc, int32_t vc,
                           const uint32_t* texture) {
    fill_textured(target, depth, carried(textured_corner(xa, ya, za, ua, va)),
                  carried(textured_corner(xb, yb, zb, ub, vb)),
                  carried(textured_corner(xc, yc, zc, uc, vc)), texture, COLUMN_END, 0,
                  [](uint32_t pixel, uint32_t t) { return t != 0 ? t : pixel; });
}

void fill_textured_lit_z(uint32_t* target, int32_t* depth, int32_t xa, int32_t ya, int32_t za,
                         int32_t ua, int32_t va, int32_t xb, int32_t yb, int32_t zb, int32_t ub,
                         int32_t vb, int32_t xc, int32_t yc, int32_t zc, int32_t uc, int32_t vc,
                         const uint32_t* texture, uint32_t light) {
    fill_textured(target, depth, carried(textured_corner(xa, ya, za, ua, va)),
                  carried(textured_corner(xb, yb, zb, ub, vb)),
                  carried(textured_corner(xc, yc, zc, uc, vc)), texture, COLUMN_END, 0,
                  [light](uint32_t, uint32_t t) { return add_saturated(t, light); });
}

} // namespace qor
