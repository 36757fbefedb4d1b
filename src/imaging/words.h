// One word of each per-pixel operation, the plain form every row kernel is
// held to. Words are 0x00RRGGBB; a channel is computed at its own bit position
// (blue 0x0000FF, green 0x00FF00, red 0xFF0000).
//
// The functions have internal linkage on purpose: the row kernels built for a
// wider instruction set include this header too, and a shared inline copy
// compiled there must never be picked for the plain code.
#pragma once

#include <cstdint>

namespace qor {
namespace {

// Per channel min(255, d + s); the top byte becomes 0.
inline uint32_t add_word(uint32_t d, uint32_t s) {
    constexpr uint32_t masks[3] = {0x0000FFu, 0x00FF00u, 0xFF0000u};
    uint32_t out = 0;
    for (uint32_t m : masks) {
        const uint32_t sum = (d & m) + (s & m);
        out |= sum < m ? sum : m;
    }
    return out;
}

// add_word applied n times: per channel min(255, d + n * s); n >= 1.
inline uint32_t add_repeated_word(uint32_t d, uint32_t s, uint64_t n) {
    constexpr uint64_t masks[3] = {0x0000FFu, 0x00FF00u, 0xFF0000u};
    uint64_t out = 0;
    for (uint64_t m : masks) {
        const uint64_t sum = (d & m) + n * (s & m);
        out |= sum < m ? sum : m;
    }
    return uint32_t(out);
}

// Every channel of a one step toward the same channel of b; top byte 0.
inline uint32_t fade_word(uint32_t a, uint32_t b) {
    constexpr uint32_t ones[3] = {0x000001u, 0x000100u, 0x010000u};
    uint32_t out = 0;
    for (uint32_t one : ones) {
        const uint32_t m = one * 0xFFu, ac = a & m, bc = b & m;
        out |= ac + (ac < bc) * one - (ac > bc) * one;
    }
    return out;
}

// Average of four words, each channel's sum shifted right by 2 (truncated).
// Red and blue are summed together (each sum fits in 10 bits, 16 apart).
inline uint32_t average4_word(uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    const uint32_t rb = (p & 0xFF00FFu) + (q & 0xFF00FFu) + (r & 0xFF00FFu) + (s & 0xFF00FFu);
    const uint32_t g = (p & 0x00FF00u) + (q & 0x00FF00u) + (r & 0x00FF00u) + (s & 0x00FF00u);
    return ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0x00FF00u);
}

// Half of each word's channel, remainders discarded, summed per channel.
inline uint32_t blend_half_word(uint32_t p, uint32_t q) {
    return ((p >> 1) & 0x7F7F7Fu) + ((q >> 1) & 0x7F7F7Fu);
}

// (second * w_second >> 8) + (first * w_first >> 8) per channel, each product
// shifted on its own (arithmetic shift); red is the word shifted right by 16
// (0..0xFFFF, top byte included). Channels packed as (r * 256 + g) * 256 + b,
// wrapping, so an overflowing channel carries into the one above.
inline uint32_t mix_word(uint32_t first, uint32_t second, int64_t w_second, int64_t w_first) {
    const auto mix = [&](int shift, uint32_t mask) {
        const int64_t a = (first >> shift) & mask, b = (second >> shift) & mask;
        return uint32_t(int32_t(((b * w_second) >> 8) + ((a * w_first) >> 8)));
    };
    return (mix(16, 0xFFFFu) * 256u + mix(8, 0xFFu)) * 256u + mix(0, 0xFFu);
}

} // namespace
} // namespace qor
