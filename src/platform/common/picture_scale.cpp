/*
 * Scales a picture in two passes driven by lookup tables. scaler_prepare must run first: it turns
 * the plan into one ScaleAxis for columns and one for rows, and sizes the buffer between the
 * passes. scale_to_box then fills that buffer with source rows scaled across, and builds the
 * output rows from it. scale_to_box_plain reads the same tables but computes each pixel directly,
 * with the same blends in the same order, so both give equal words.
 */
#include "platform/common/picture_scale.h"

#include <algorithm>
#include <cstring>

namespace qor {

namespace {

// a + (b - a) * w / 256 per channel of 0x00RRGGBB words, w from 0 to 255:
// red and blue share one multiply (their lanes cannot carry into each
// other), green takes another.
uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    // The weights sum to 256, so the largest sum is 0xFF00FF00 and still fits 32 bits. The shift
    // comes before the mask, which drops the fraction bits; results round down, so 0 and 255 at
    // weight 128 give 127.
    const uint32_t rb = ((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
    const uint32_t g = ((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8 & 0x00FF00u;
    return rb | g;
}

// One axis: `out` output pixels starting at picture coordinate `first`
// over a picture of `length` pixels, from `source` source pixels.
ScaleAxis axis(ScaleMethod method, int32_t first, int32_t out, int32_t length, int32_t source,
               int32_t intermediate) {
    ScaleAxis a;
    a.index.resize(size_t(out));
    a.weight.resize(size_t(out));
    // Sharp samples an enlargement that is never stored: n is its length and k the number of
    // enlarged pixels per source pixel. The intermediate must be a whole multiple of the source.
    const int64_t n = method == ScaleMethod::Sharp ? intermediate : source;
    const int64_t k = method == ScaleMethod::Sharp ? intermediate / source : 1;
    for (int32_t i = 0; i < out; ++i) {
        const int64_t p = int64_t(first) + i;
        int32_t index = -1;
        uint32_t weight = 0;
        // Positions beyond the picture stay at -1, as when the picture is smaller than the box.
        if (p >= 0 && p < length) {
            if (method == ScaleMethod::Nearest) {
                // Takes the pixel under the centre p + 1/2: from 320 to 1440, p = 3 gives 7 * 320
                // / 2880 = 0 and p = 4 gives 1.
                index = int32_t((2 * p + 1) * source / (2 * int64_t(length)));
            } else {
                // The centre in enlarged pixels, 24.8, less half a pixel.
                const int64_t u = std::max<int64_t>(0, (2 * p + 1) * n * 128 / length - 128);
                // Clamping next at the last pixel leaves the weight 0 there, so a nonzero weight
                // guarantees that index + 1 exists. sample and the row blends rely on this to stay
                // inside the source.
                const int64_t at = std::min(u >> 8, n - 1), next = std::min(at + 1, n - 1);
                index = int32_t(at / k);
                // Two enlarged pixels from one source pixel are equal and need no blend. For 320
                // through 1600 to 1440, p = 4 gives u = 1152, so at = 4 and next = 5 straddle
                // source pixels 0 and 1 with weight 128; p = 3 stays within pixel 0.
                if (next / k != at / k) weight = uint32_t(u & 255);
            }
        }
        a.index[size_t(i)] = index;
        a.weight[size_t(i)] = weight;
    }
    return a;
}

uint32_t sample(const uint32_t* row, const ScaleAxis& columns, size_t x) {
    const int32_t i = columns.index[x];
    if (i < 0) return 0;
    const uint32_t w = columns.weight[x];
    return w ? blend(row[i], row[i + 1], w) : row[i];
}

} // namespace

void scaler_prepare(PictureScaler* s, const PresentPlan& plan, Size source) {
    const PresentPlan& p = s->plan;
    // Compares everything the tables and the buffer depend on, before the plan is overwritten
    // through s; the empty check makes a new scaler build its tables.
    if (s->source == source && p.box == plan.box && p.picture == plan.picture &&
        p.method == plan.method && p.intermediate == plan.intermediate && !s->columns.index.empty())
        return;
    s->plan = plan;
    s->source = source;
    s->columns = axis(plan.method, plan.box.x - plan.picture.x, plan.box.w, plan.picture.w,
                      source.w, plan.intermediate.w);
    s->rows = axis(plan.method, plan.box.y - plan.picture.y, plan.box.h, plan.picture.h, source.h,
                   plan.intermediate.h);
    s->across.assign(size_t(source.h) * size_t(plan.box.w), 0);
}

void scale_to_box(PictureScaler* s, const uint32_t* src, uint32_t* dst, int32_t pitch) {
    const size_t w = size_t(s->plan.box.w);
    // Scaling every source row across once lets several output rows share the work. src rows are
    // source.w words apart, without padding; pitch applies to dst alone.
    for (int32_t y = 0; y < s->source.h; ++y) {
        const uint32_t* row = src + size_t(y) * size_t(s->source.w);
        uint32_t* out = s->across.data() + size_t(y) * w;
        for (size_t x = 0; x < w; ++x) out[x] = sample(row, s->columns, x);
    }
    for (size_t y = 0; y < s->rows.index.size(); ++y) {
        uint32_t* out = dst + y * size_t(pitch);
        const int32_t i = s->rows.index[y];
        const uint32_t weight = s->rows.weight[y];
        if (i < 0) {
            std::fill(out, out + w, 0u);
            continue;
        }
        const uint32_t* a = s->across.data() + size_t(i) * w;
        if (!weight) {
            std::memcpy(out, a, w * sizeof(uint32_t));
            continue;
        }
        // The next source row, read only for a nonzero weight, for which the table guarantees that
        // it exists.
        const uint32_t* b = a + w;
        for (size_t x = 0; x < w; ++x) out[x] = blend(a[x], b[x], weight);
    }
}

// Leaves the across buffer alone, so the scaler can be const, at the cost of sampling source rows
// again for each output row.
void scale_to_box_plain(const PictureScaler& s, const uint32_t* src, uint32_t* dst, int32_t pitch) {
    for (size_t y = 0; y < s.rows.index.size(); ++y)
        for (size_t x = 0; x < s.columns.index.size(); ++x) {
            uint32_t& out = dst[y * size_t(pitch) + x];
            const int32_t i = s.rows.index[y];
            if (i < 0) {
                out = 0;
                continue;
            }
            const uint32_t* row = src + size_t(i) * size_t(s.source.w);
            const uint32_t top = sample(row, s.columns, x);
            const uint32_t weight = s.rows.weight[y];
            out = weight ? blend(top, sample(row + s.source.w, s.columns, x), weight) : top;
        }
}

} // namespace qor
