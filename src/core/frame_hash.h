// The hash that names a frame in reports and golden records.
#pragma once

#include <cstdint>

namespace qor {

// FNV-1a 64 over the 64000 words of a ScreenBuffer, as little-endian bytes.
uint64_t frame_hash(const uint32_t* pixels);

} // namespace qor
