// TGA reader for one fixed variant: uncompressed 24-bit true colour, no image
// ID, no colour map, bottom-left origin. The header is not interpreted when
// the file has the right length; when it is too short the header is decoded
// only to tell the user what kind of picture they saved instead.
#include "assets/assets.h"
#include "core/data_file.h"

#include <string>

namespace qor {

namespace {

constexpr long TGA_HEADER_BYTES = 18;

std::string describe_header(const unsigned char* h, long got) {
    if (got < TGA_HEADER_BYTES) return "it is too short to hold even the 18-byte header";
    const int type = h[2];
    const int width = h[12] | (h[13] << 8);
    const int height = h[14] | (h[15] << 8);
    const int bits = h[16];
    std::string kind;
    switch (type) {
    case 1: kind = "colour-mapped"; break;
    case 2: kind = "uncompressed true-colour"; break;
    case 3: kind = "uncompressed greyscale"; break;
    case 9: kind = "run-length compressed colour-mapped"; break;
    case 10: kind = "run-length compressed true-colour"; break;
    case 11: kind = "run-length compressed greyscale"; break;
    default: kind = "type " + std::to_string(type); break;
    }
    std::string s = "its header declares a " + kind + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " picture of " + std::to_string(bits) +
                    " bits per pixel";
    if (h[0] != 0) s += " with a " + std::to_string(h[0]) + "-byte image ID";
    if (h[1] != 0) s += " with a colour map";
    return s;
}

void read_tga(uint32_t* dst, const char* path, int32_t w, int32_t h) {
    DataFile f = open_data_file(path, "rb");
    std::FILE* fp = f.get();
    const long expected = TGA_HEADER_BYTES + long(w) * h * 3;
    std::fseek(fp, 0, SEEK_END);
    const long size = std::ftell(fp);
    std::fseek(fp, 0, SEEK_SET);
    unsigned char header[TGA_HEADER_BYTES] = {};
    const long got = long(std::fread(header, 1, TGA_HEADER_BYTES, fp));
    if (size < expected) {
        throw DataError(native_path(path) + ": " + std::to_string(size) + " bytes, expected " +
                        std::to_string(expected) + " (an uncompressed 24-bit " +
                        std::to_string(w) + "x" + std::to_string(h) +
                        " TGA, bottom-left origin); " + describe_header(header, got));
    }
    unsigned char row[320 * 3];
    for (int32_t y = h - 1; y >= 0; --y) {
        if (std::fread(row, 3, size_t(w), fp) != size_t(w))
            throw DataError(native_path(path) + ": read error");
        uint32_t* out = dst + y * w;
        for (int32_t x = 0; x < w; ++x)
            out[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
}

} // namespace

void load_tga(uint32_t* dst, const char* path) { read_tga(dst, path, screen_width, screen_height); }

void load_texture_tga(uint32_t* dst, const char* path) {
    read_tga(dst, path, TEXTURE_SIZE, TEXTURE_SIZE);
}

} // namespace qor
