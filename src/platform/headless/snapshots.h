// PNG pictures of presented frames, for reviewing a headless run at a glance
// and for --frames: 8-bit RGB, no interlace, zlib's fastest level and the
// Sub filter on every row (the pictures stay exact; they take about a third
// of the time of libpng's defaults and are a few percent larger).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// Encodes a 320x200 ScreenBuffer (0x00RRGGBB, row 0 at the top) into *png.
// False when libpng stopped (no memory); nothing is printed.
bool encode_png(const uint32_t* pixels, std::vector<uint8_t>* png);

// Encodes and writes the picture through a part file (platform/common/
// part_file.h). Returns false and "<path>: <cause>" in *error on failure,
// and then leaves no file under path nor a part file beside it.
bool write_png(const std::string& path, const uint32_t* pixels, std::string* error);

} // namespace qor
