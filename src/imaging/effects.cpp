// The closing effects and the colour helpers beneath them.
//
// Each effect keeps its progress in one global that starts at a fixed value
// and is never reset, so each runs through its sequence once per run.
#include "core/numeric.h"
#include "core/random.h"
#include "core/types.h"
#include "imaging/imaging.h"

#include <algorithm>

namespace qor {

int32_t converge_offset = 318;
float crossfade_weight = 0.75f;
int32_t close_row = 1;

uint32_t pack_rgb(int32_t red, int32_t green, int32_t blue) {
    return (uint32_t(red) * 256u + uint32_t(green)) * 256u + uint32_t(blue);
}

namespace {

// Weights out of 256 of the second pixel (t) and the first (1 - t), formed
// from the float t in double precision and truncated.
struct MixWeights {
    int64_t second, first;
};
MixWeights mix_weights(float t) {
    return {trunc_to_int32(double(t) * 256.0), trunc_to_int32((1.0 - double(t)) * 256.0)};
}

// Each product is shifted on its own, so each half loses its own remainder.
// Red is the word shifted right by 16, as for any word with a zero top byte.
uint32_t mix_weighted(uint32_t first, uint32_t second, MixWeights w) {
    const auto mix = [&](int shift, uint32_t mask) {
        const int64_t a = (first >> shift) & mask, b = (second >> shift) & mask;
        return int32_t(((b * w.second) >> 8) + ((a * w.first) >> 8));
    };
    return pack_rgb(mix(16, 0xFFFFu), mix(8, 0xFFu), mix(0, 0xFFu));
}

} // namespace

uint32_t mix_colour(uint32_t first, uint32_t second, float t) {
    return mix_weighted(first, second, mix_weights(t));
}

namespace {

// Half of each word's channel, remainders discarded, summed per channel.
uint32_t blend_half(uint32_t p, uint32_t q) {
    return ((p >> 1) & 0x7F7F7Fu) + ((q >> 1) & 0x7F7F7Fu);
}

} // namespace

void converge_overlay(uint32_t* dst, const uint32_t* overlay, const uint32_t* src) {
    const int32_t s = converge_offset;
    copy_screen(dst, src);
    // Columns x and x + s must both lie in 0..319; for 1 <= s <= 318 this is
    // exactly the range 319 - s down to 1, and an offset outside that range
    // touches only the columns that exist.
    const int32_t x_hi = std::min(319, 319 - s);
    const int32_t x_lo = std::max(1, -s);
    for (int32_t x = x_hi; x >= x_lo; --x) {
        for (int32_t y = 199; y >= 1; --y) {
            uint32_t* row = dst + y * screen_width;
            const uint32_t* over = overlay + y * screen_width;
            row[x + s] = blend_half(row[x + s], over[x]);
            row[x] = blend_half(row[x], over[x + s]);
        }
    }
    converge_offset = s - 4;
}

void crossfade_screen(uint32_t* dst, const uint32_t* overlay, const uint32_t* background) {
    const float t = crossfade_weight;
    // Each pixel depends only on the same pixel of the inputs, so a row-major
    // walk gives the same picture as the column-major one and runs faster.
    const MixWeights w = mix_weights(t);
    for (int32_t i = 0; i < SCREEN_WORDS; ++i) dst[i] = mix_weighted(background[i], overlay[i], w);
    crossfade_weight = float(double(t) + 0.025);
}

void close_screen(uint32_t* dst, const uint32_t* patch_source) {
    const int32_t row = close_row;
    if (row < 160) {
        for (int32_t x = 0; x < screen_width; ++x) {
            put_pixel(x, row, 0, dst);
            put_pixel(x, 200 - row, 0, dst);
        }
        close_row = row + 1;
        return;
    }
    fill_screen(0, dst);
    const uint32_t r1 = rand_next();
    const uint32_t r2 = rand_next();
    blit_copy(dst, 148 + int32_t(r2 % 5), 88 + int32_t(r1 % 5), 20, 20, patch_source, 1, 101);
}

} // namespace qor
