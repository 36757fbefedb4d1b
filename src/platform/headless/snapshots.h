// PNG pictures of presented frames, for reviewing a headless run at a glance
// and for --frames, and of a capture's frames (cover, still): 8-bit RGB, no
// interlace. The frames use zlib's fastest level with the Sub filter on every
// row (exact pictures, in about a third of the time of libpng's defaults and
// a few percent larger); a chosen zlib level keeps libpng's filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// PNG_FAST: the frames' form (zlib level 1, Sub filter).
constexpr int PNG_FAST = -1;

// Encodes a picture of width x height words (0x00RRGGBB, row 0 at the top)
// into *png at zlib `level` (0 to 9, or PNG_FAST). False when libpng stopped
// (no memory); nothing is printed.
bool encode_png_picture(const uint32_t* pixels, int32_t width, int32_t height, int level,
                        std::vector<uint8_t>* png);
// A 320x200 ScreenBuffer in the frames' form.
bool encode_png(const uint32_t* pixels, std::vector<uint8_t>* png);

// Encodes and writes a 320x200 ScreenBuffer in the frames' form through a
// part file (os/part_file.h). Returns false and "<path>: <cause>" in *error
// on failure, and then leaves no file under path nor a part file beside it.
bool write_png(const std::string& path, const uint32_t* pixels, std::string* error);

// The same for a picture of width x height words at zlib `level`.
bool write_png_picture(const std::string& path, const uint32_t* pixels, int32_t width,
                       int32_t height, int level, std::string* error);

} // namespace qor
