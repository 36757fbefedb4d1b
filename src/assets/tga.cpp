// TGA reader. Accepted: uncompressed true colour (type 2) of exactly the
// slot's size, 24 bits per pixel (blue, green, red) or 32 (blue, green, red,
// alpha; alpha dropped), rows bottom first or top first as bit 5 of the image
// descriptor says, each row left to right, after the 18-byte header and the
// image ID of header byte 0's length. A header of 18 zero bytes stands for
// the demo's own variant: 24 bits, bottom row first, the slot's size. Every
// other kind (run-length compression, colour maps, greyscale, right-to-left
// rows, another size or depth) is refused with what the file is and what the
// demo needs. Whatever follows the pixels (the extension area and footer of
// a TGA 2.0 file) is not read.
//
// Header bytes: 0 image ID length, 1 colour map type, 2 image type, 3-7
// colour map first entry, length and entry size, 8-11 origin, 12-13 width,
// 14-15 height (little-endian), 16 bits per pixel, 17 descriptor (bit 4
// right-to-left, bit 5 top-down).
#include "assets/assets.h"
#include "core/data_file.h"

#include <string>

namespace qor {

namespace {

constexpr long TGA_HEADER_BYTES = 18;
// Room after the pixels for a TGA 2.0 extension area, developer area and
// footer; a file longer than its header, image ID, pixels and this is refused.
constexpr long TGA_TRAILER_BYTES = 65536;
constexpr int32_t TGA_MAX_ID_BYTES = 255;

struct TgaHeader {
    int id_bytes, colour_map, type, width, height, bits, descriptor;
};

TgaHeader parse_header(const unsigned char* h, int32_t w, int32_t hgt) {
    bool all_zero = true;
    for (long i = 0; i < TGA_HEADER_BYTES; ++i) all_zero = all_zero && h[i] == 0;
    if (all_zero) return {0, 0, 2, w, hgt, 24, 0};
    return {h[0], h[1], h[2], h[12] | (h[13] << 8), h[14] | (h[15] << 8), h[16], h[17]};
}

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string kind_of(const TgaHeader& t) {
    switch (t.type) {
    case 1:
        return "colour-mapped";
    case 2:
        return "uncompressed true-colour";
    case 3:
        return "uncompressed greyscale";
    case 9:
        return "run-length compressed colour-mapped";
    case 10:
        return "run-length compressed true-colour";
    case 11:
        return "run-length compressed greyscale";
    default:
        return "type " + std::to_string(t.type);
    }
}

// What the header declares, for the messages of files the reader refuses.
std::string describe(const TgaHeader& t) {
    const std::string kind = kind_of(t);
    std::string s = (kind[0] == 'u' ? "an " : "a ") + kind + " " + size_text(t.width, t.height) + " picture of " +
                    std::to_string(t.bits) + " bits per pixel";
    if (t.id_bytes != 0) s += " with a " + std::to_string(t.id_bytes) + "-byte image ID";
    if (t.colour_map != 0) s += " with a colour map";
    return s;
}

// Empty when the reader can load a picture with this header into a w x h slot.
std::string refusal(const TgaHeader& t, int32_t w, int32_t h) {
    const std::string needs =
        "the demo needs an uncompressed 24- or 32-bit " + size_text(w, h) + " true-colour TGA";
    if (t.type >= 9 && t.type <= 11)
        return describe(t) + ": run-length compressed: save it uncompressed (" + needs + ")";
    if (t.colour_map != 0 || t.type == 1)
        return describe(t) + ": colour-mapped: save it as true colour (" + needs + ")";
    if (t.type != 2) return describe(t) + ": " + needs;
    if (t.width != w || t.height != h)
        return size_text(t.width, t.height) + ", the demo needs " + size_text(w, h);
    if (t.bits != 24 && t.bits != 32)
        return std::to_string(t.bits) + " bits per pixel, the demo needs 24 or 32";
    if (t.descriptor & 0x10)
        return "rows stored right to left: save it with a bottom-left or top-left origin";
    return "";
}

void read_tga(uint32_t* dst, const char* path, int32_t w, int32_t h) {
    const long largest = TGA_HEADER_BYTES + TGA_MAX_ID_BYTES + long(w) * h * 4 + TGA_TRAILER_BYTES;
    DataFile f = open_data_file(path, "rb", uint64_t(largest));
    std::FILE* fp = f.get();
    const std::string name = native_path(path);
    std::fseek(fp, 0, SEEK_END);
    const long size = std::ftell(fp);
    std::fseek(fp, 0, SEEK_SET);
    unsigned char bytes[TGA_HEADER_BYTES] = {};
    if (std::fread(bytes, 1, TGA_HEADER_BYTES, fp) != size_t(TGA_HEADER_BYTES))
        throw DataError(name + ": " + std::to_string(size) +
                        " bytes; it is too short to hold even the 18-byte header");
    const TgaHeader t = parse_header(bytes, w, h);
    const std::string refused = refusal(t, w, h);
    if (!refused.empty()) throw DataError(name + ": " + refused);

    const long pixel_bytes = t.bits / 8;
    const long expected = TGA_HEADER_BYTES + t.id_bytes + long(w) * h * pixel_bytes;
    if (size < expected)
        throw DataError(name + ": " + std::to_string(size) + " bytes, expected " +
                        std::to_string(expected) + " for " + describe(t));
    std::fseek(fp, TGA_HEADER_BYTES + t.id_bytes, SEEK_SET);
    const bool top_down = t.descriptor & 0x20;
    unsigned char row[320 * 4];
    for (int32_t i = 0; i < h; ++i) {
        if (std::fread(row, size_t(pixel_bytes), size_t(w), fp) != size_t(w))
            throw DataError(name + ": read error");
        uint32_t* out = dst + (top_down ? i : h - 1 - i) * w;
        const unsigned char* p = row;
        for (int32_t x = 0; x < w; ++x, p += pixel_bytes)
            out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
}

} // namespace

void load_tga(uint32_t* dst, const char* path) {
    read_tga(dst, path, screen_width, screen_height);
}

void load_texture_tga(uint32_t* dst, const char* path) {
    read_tga(dst, path, TEXTURE_SIZE, TEXTURE_SIZE);
}

} // namespace qor
