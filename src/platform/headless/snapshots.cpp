// PNG encoding into memory with libpng, then the bytes through a part file
// that is renamed onto the picture's name once flushed to the disk. libpng's
// errors and warnings come back through our own functions: they stop the
// encoding (longjmp) and print nothing, since the caller says what failed.
#include "platform/headless/snapshots.h"

#include "core/types.h"
#include "os/part_file.h"

#include <png.h>
#include <zlib.h>

#include <new>

namespace qor {

namespace {

// 8-bit RGB: red, green, blue bytes per pixel.
constexpr int PNG_RGB_BYTES = 3;

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void no_flush(png_structp) {}

[[noreturn]] void stop_encoding(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

} // namespace

bool encode_png_picture(const uint32_t* pixels, int32_t width, int32_t height, int level,
                        std::vector<uint8_t>* out) {
    out->clear();
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_encoding, ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Allocated before setjmp, released after: nothing is lost on a longjmp.
    std::vector<png_byte> row(size_t(width) * PNG_RGB_BYTES);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return false;
    }
    png_set_write_fn(png, out, append_bytes, no_flush);
    if (level == PNG_FAST) {
        // zlib's fastest level, and every row filtered by its left neighbour
        // alone: libpng's default tries all five filters on each row, which
        // doubled the time for files 4% larger than these (the demo's frames).
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_filter(png, 0, PNG_FILTER_SUB);
    } else {
        png_set_compression_level(png, level);
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[PNG_RGB_BYTES * x] = png_byte(p >> 16);
            row[PNG_RGB_BYTES * x + 1] = png_byte(p >> 8);
            row[PNG_RGB_BYTES * x + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encode_png(const uint32_t* pixels, std::vector<uint8_t>* png) {
    return encode_png_picture(pixels, screen_width, screen_height, PNG_FAST, png);
}

bool write_png(const std::string& path, const uint32_t* pixels, std::string* error) {
    return write_png_picture(path, pixels, screen_width, screen_height, PNG_FAST, error);
}

bool write_png_picture(const std::string& path, const uint32_t* pixels, int32_t width,
                       int32_t height, int level, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!encode_png_picture(pixels, width, height, level, &bytes)) {
        *error = path + ": out of memory";
        return false;
    }
    PartFile file;
    if (!part_file_open(path, &file, error)) return false;
    part_file_write(&file, bytes.data(), bytes.size());
    return part_file_commit(&file, error);
}

} // namespace qor
