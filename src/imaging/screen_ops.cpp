// Whole-buffer and rectangle operations on ScreenBuffers.
//
// Channel arithmetic keeps each channel masked at its own bit position
// (blue 0x0000FF, green 0x00FF00, red 0xFF0000) instead of unpacking bytes.
#include "core/types.h"
#include "imaging/imaging.h"

#include <algorithm>
#include <cstring>

namespace qor {

namespace {

constexpr uint32_t CHANNEL_MASK[3] = {0x0000FFu, 0x00FF00u, 0xFF0000u};
constexpr uint32_t CHANNEL_ONE[3] = {0x000001u, 0x000100u, 0x010000u};

bool in_buffer(int64_t index) { return index >= 0 && index < SCREEN_WORDS; }

// Walks the w x h rectangle at (dx, dy) of dst and (sx, sy) of src with the
// linear row addressing, calling op(dst_word, src_word) for every pair of
// words that both lie inside their buffers.
template <class Op>
void for_each_rect_word(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h,
                        const uint32_t* src, int32_t sx, int32_t sy, Op op) {
    if (w < 1 || h < 1) return;
    int64_t d = int64_t(dy) * screen_width + dx;
    int64_t s = int64_t(sy) * screen_width + sx;
    const int64_t last = int64_t(h - 1) * screen_width + (w - 1);
    if (in_buffer(d) && in_buffer(s) && in_buffer(d + last) && in_buffer(s + last)) {
        for (int32_t row = 0; row < h; ++row, d += screen_width, s += screen_width) {
            uint32_t* dp = dst + d;
            const uint32_t* sp = src + s;
            for (int32_t i = 0; i < w; ++i) op(dp[i], sp[i]);
        }
        return;
    }
    for (int32_t row = 0; row < h; ++row, d += screen_width, s += screen_width)
        for (int32_t i = 0; i < w; ++i)
            if (in_buffer(d + i) && in_buffer(s + i)) op(dst[d + i], src[s + i]);
}

} // namespace

void fill_screen(uint32_t value, uint32_t* dst) { std::fill_n(dst, SCREEN_WORDS, value); }

void put_pixel(int32_t x, int32_t y, uint32_t value, uint32_t* dst) {
    const int64_t i = int64_t(y) * screen_width + x;
    if (in_buffer(i)) dst[i] = value;
}

uint32_t get_pixel(int32_t x, int32_t y, const uint32_t* src) {
    const int64_t i = int64_t(y) * screen_width + x;
    return in_buffer(i) ? src[i] : 0;
}

void blit_copy(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
               int32_t sx, int32_t sy) {
    for_each_rect_word(dst, dx, dy, w, h, src, sx, sy, [](uint32_t& d, uint32_t s) { d = s; });
}

void blit_keyed(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
                int32_t sx, int32_t sy, uint32_t key) {
    for_each_rect_word(dst, dx, dy, w, h, src, sx, sy, [key](uint32_t& d, uint32_t s) {
        if (s != key) d = s;
    });
}

void blit_add(uint32_t* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const uint32_t* src,
              int32_t sx, int32_t sy) {
    for_each_rect_word(dst, dx, dy, w, h, src, sx, sy, [](uint32_t& d, uint32_t s) {
        uint32_t out = 0;
        for (uint32_t m : CHANNEL_MASK) out |= std::min((d & m) + (s & m), m);
        d = out;
    });
}

void copy_screen(uint32_t* dst, const uint32_t* src) {
    std::memmove(dst, src, SCREEN_WORDS * sizeof(uint32_t));
}

void fade_toward(uint32_t* dst, const uint32_t* target) {
    for (int32_t i = 0; i < SCREEN_WORDS; ++i) {
        const uint32_t a = dst[i], b = target[i];
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t ac = a & CHANNEL_MASK[c], bc = b & CHANNEL_MASK[c];
            out |= ac + (ac < bc) * CHANNEL_ONE[c] - (ac > bc) * CHANNEL_ONE[c];
        }
        dst[i] = out;
    }
}

void blur_screen(uint32_t* dst, const uint32_t* src) {
    // Red and blue are summed together (each sum fits in 10 bits, 16 apart),
    // green on its own; the shift by 2 then truncates every channel's average.
    constexpr int32_t count = SCREEN_WORDS - 2 * screen_width; // rows 0-197
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = src[i], bl = src[i + 319], b = src[i + 320], br = src[i + 321];
        const uint32_t rb = (p & 0xFF00FFu) + (bl & 0xFF00FFu) + (b & 0xFF00FFu) + (br & 0xFF00FFu);
        const uint32_t g = (p & 0x00FF00u) + (bl & 0x00FF00u) + (b & 0x00FF00u) + (br & 0x00FF00u);
        dst[i] = ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0x00FF00u);
    }
}

} // namespace qor
