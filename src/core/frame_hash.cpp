#include "core/frame_hash.h"

#include "core/types.h"

namespace qor {

namespace {

constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001B3ull;

} // namespace

uint64_t frame_hash(const uint32_t* pixels) {
    uint64_t h = FNV_OFFSET;
    for (int32_t i = 0; i < SCREEN_WORDS; ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= (pixels[i] >> shift) & 0xFFu;
            h *= FNV_PRIME;
        }
    return h;
}

void frame_hashes(const uint32_t* const* frames, int32_t count, uint64_t* out) {
    if (count != FRAME_HASH_LANES) {
        for (int32_t k = 0; k < count; ++k) out[k] = frame_hash(frames[k]);
        return;
    }
    uint64_t h[FRAME_HASH_LANES];
    for (uint64_t& lane : h) lane = FNV_OFFSET;
    for (int32_t i = 0; i < SCREEN_WORDS; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            for (int32_t k = 0; k < FRAME_HASH_LANES; ++k) {
                h[k] ^= (frames[k][i] >> shift) & 0xFFu;
                h[k] *= FNV_PRIME;
            }
    for (int32_t k = 0; k < FRAME_HASH_LANES; ++k) out[k] = h[k];
}

} // namespace qor
