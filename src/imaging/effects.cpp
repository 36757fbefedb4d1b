// The closing effects and the colour helpers beneath them.
//
// Each effect steps its word of the closing progress (ClosingProgress,
// imaging.h), which starts at a fixed value and is never reset during a run,
// so each runs through its sequence once.
#include "core/artwork.h"
#include "core/numeric.h"
#include "core/random.h"
#include "core/types.h"
#include "imaging/imaging.h"
#include "imaging/rows.h"
#include "imaging/words.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qor {

int32_t converge_offset = ClosingProgress{}.converge_offset;
float crossfade_weight = ClosingProgress{}.crossfade_weight;
int32_t close_row = ClosingProgress{}.close_row;

uint32_t pack_rgb(int32_t red, int32_t green, int32_t blue) {
    return (uint32_t(red) * 256u + uint32_t(green)) * 256u + uint32_t(blue);
}

namespace {

// Weights out of 256 of the second pixel (t) and the first (1 - t), formed
// from the float t in double precision and truncated.
struct MixWeights {
    int32_t second, first;
};
MixWeights mix_weights(float t) {
    return {trunc_to_int32(double(t) * 256.0), trunc_to_int32((1.0 - double(t)) * 256.0)};
}

} // namespace

uint32_t mix_colour(uint32_t first, uint32_t second, float t) {
    const MixWeights w = mix_weights(t);
    return mix_word(first, second, w.second, w.first);
}

void converge_overlay(uint32_t* dst, const uint32_t* overlay, const uint32_t* src) {
    const int32_t s = converge_offset;
    // Columns x and x + s must both lie in 0..319; for 1 <= s <= 318 this is
    // exactly the range 319 - s down to 1, and an offset outside that range
    // touches only the columns that exist (64-bit bounds: s may be any int32).
    const int64_t x_hi = std::min<int64_t>(319, 319 - int64_t(s));
    const int64_t x_lo = std::max<int64_t>(1, -int64_t(s));
    if (x_lo > x_hi) {
        copy_screen(dst, src);
    } else if (simd_level == SIMD_PLAIN || overlay == dst) {
        // The copy, then column by column from the right, rows from the bottom.
        copy_screen(dst, src);
        for (int64_t x = x_hi; x >= x_lo; --x) {
            for (int32_t y = 199; y >= 1; --y) {
                uint32_t* row = dst + y * screen_width;
                const uint32_t* over = overlay + y * screen_width;
                row[x + s] = blend_half_word(row[x + s], over[x]);
                row[x] = blend_half_word(row[x], over[x + s]);
            }
        }
    } else {
        // Rows never affect one another, and within a row pixel p takes
        // overlay p + s where p is in x_lo..x_hi and overlay p - s where p - s
        // is; the column walk from the right blends the larger of p and p - s
        // first. With m = |s| that is: the n pixels from r take overlay p + m,
        // then the n pixels from r + m take overlay p - m, where r + n + m is
        // 320 (r is 1 for s >= 0, else 0). So each row is one pass over the
        // source and the overlay: the first blends, then the second blends of
        // the pixels blended once (still in the nearest cache) and of the
        // fresh source beyond them, with a copy of any pixels in between.
        const int32_t n = int32_t(x_hi - x_lo + 1), m = s < 0 ? -s : s, r = s < 0 ? 0 : 1;
        const int32_t fresh = std::min(n, m), twice = n - fresh, gap = m - fresh;
        const RowOps& ops = rows();
        std::memmove(dst, src, screen_width * sizeof(uint32_t));
        for (int32_t y = 1; y < screen_height; ++y) {
            uint32_t* row = dst + y * screen_width;
            const uint32_t* from = src + y * screen_width;
            const uint32_t* over = overlay + y * screen_width;
            if (r > 0) row[0] = from[0];
            ops.blend_half(row + r, from + r, over + r + m, n);
            ops.blend_half(row + r + m, row + r + m, over + r, twice);
            std::memmove(row + r + n, from + r + n, size_t(gap) * sizeof(uint32_t));
            const int32_t p = r + n + gap; // the first fresh pixel
            ops.blend_half(row + p, from + p, over + p - m, fresh);
        }
    }
    converge_offset = int32_t(uint32_t(s) - 4u);
}

void crossfade_screen(uint32_t* dst, const uint32_t* overlay, const uint32_t* background) {
    const float t = crossfade_weight;
    // Each pixel depends only on the same pixel of the inputs, so a row-major
    // walk gives the same picture as the column-major one and runs faster.
    const MixWeights w = mix_weights(t);
    constexpr int32_t lane_limit = 32768; // products of 0xFFFF fit in 32 bits
    if (std::abs(int64_t(w.second)) <= lane_limit && std::abs(int64_t(w.first)) <= lane_limit)
        rows().mix(dst, background, overlay, SCREEN_WORDS, w.second, w.first);
    else
        for (int32_t i = 0; i < SCREEN_WORDS; ++i)
            dst[i] = mix_word(background[i], overlay[i], w.second, w.first);
    crossfade_weight = float(double(t) + 0.025);
}

void close_screen(uint32_t* dst, const uint32_t* patch_source) {
    const int32_t row = close_row;
    if (row < 160) {
        for (int32_t x = 0; x < screen_width; ++x) {
            put_pixel(x, row, 0, dst);
            // The mirrored row in 64 bits, clamped: any row out of range is skipped.
            put_pixel(x, int32_t(std::min<int64_t>(200 - int64_t(row), INT32_MAX)), 0, dst);
        }
        close_row = row + 1;
        return;
    }
    fill_screen(0, dst);
    const uint32_t r1 = rand_next();
    const uint32_t r2 = rand_next();
    blit_copy(dst, 148 + int32_t(r2 % 5), 88 + int32_t(r1 % 5), EMBLEM_PATCH.w, EMBLEM_PATCH.h,
              patch_source, EMBLEM_PATCH.x, EMBLEM_PATCH.y);
}

} // namespace qor
