/*
 * Chains every byte of a full screen into one order-dependent value.
 */
#include "core/frame_hash.h"

#include "core/types.h"

namespace qor {

uint64_t frame_hash(const uint32_t* pixels) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int32_t i = 0; i < SCREEN_WORDS; ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // Shifting takes the low byte first whatever the host's byte order.
            h ^= (pixels[i] >> shift) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    return h;
}

} // namespace qor
