// TGA writer: the exact inverse of the engine's reader.
#include "datagen.h"

#include <fstream>
#include <stdexcept>

namespace datagen {

std::string encode_tga(const Picture& p) {
    std::string out(18, '\0');
    out[2] = 2; // uncompressed true colour, no image ID, no colour map
    out[12] = char(p.width & 0xFF), out[13] = char(p.width >> 8);
    out[14] = char(p.height & 0xFF), out[15] = char(p.height >> 8);
    out[16] = 24; // bits per pixel; descriptor 0: bottom-left origin, no alpha
    out.reserve(out.size() + size_t(p.width) * p.height * 3);
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t w = p.at(x, y);
            out += char(w & 0xFF);
            out += char((w >> 8) & 0xFF);
            out += char((w >> 16) & 0xFF);
        }
    return out;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

} // namespace datagen
