// The hash that names a frame in reports and golden records.
#pragma once

#include <cstdint>

namespace qor {

// FNV-1a 64 over the 64000 words of a ScreenBuffer, as little-endian bytes.
uint64_t frame_hash(const uint32_t* pixels);

// Frames hashed side by side by frame_hashes.
constexpr int32_t FRAME_HASH_LANES = 8;

// frame_hash of each of `count` frames (0 to FRAME_HASH_LANES) into out[].
// One FNV chain is a run of dependent multiplications, each waiting for the
// last; eight independent chains in one loop keep the multiplier busy, which
// takes about half the time of eight frame_hash calls. Same results.
void frame_hashes(const uint32_t* const* frames, int32_t count, uint64_t* out);

} // namespace qor
