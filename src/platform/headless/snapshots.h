// PNG pictures of presented frames, for reviewing a headless run at a glance.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

// Writes a 320x200 ScreenBuffer (0x00RRGGBB, row 0 at the top) as an 8-bit
// RGB PNG. Returns false and "<path>: <cause>" in *error on failure, and then
// leaves no file under path nor a part file beside it.
bool write_png(const std::string& path, const uint32_t* pixels, std::string* error);

// The same for a picture of width x height words, compressed at zlib `level`
// (0 to 9; -1: zlib's default).
bool write_png_picture(const std::string& path, const uint32_t* pixels, int32_t width,
                       int32_t height, int level, std::string* error);

} // namespace qor
