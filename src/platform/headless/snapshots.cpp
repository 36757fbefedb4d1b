// PNG snapshots. Each picture is written to "<path>.part" and renamed to its
// name only once every byte is written and the file closed without error, so
// a full disk or an interrupted run leaves no truncated picture under the
// final name; a failed write removes the part file.
#include "platform/headless/snapshots.h"

#include "core/types.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qor {

namespace {

struct PngSink {
    std::FILE* file;
    int error; // errno of the first failed write, 0 while all went well
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void flush_bytes(png_structp png) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fflush(sink->file) != 0) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

// Encodes the picture into sink; false when libpng stopped (a failed write
// or no memory).
// 8-bit RGB: red, green, blue bytes per pixel.
constexpr int PNG_RGB_BYTES = 3;

bool encode(PngSink* sink, const uint32_t* pixels, int32_t width, int32_t height, int level) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(size_t(width) * PNG_RGB_BYTES);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write_bytes, flush_bytes);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (level >= 0) png_set_compression_level(png, level);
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

} // namespace

bool write_png(const std::string& path, const uint32_t* pixels, std::string* error) {
    return write_png_picture(path, pixels, screen_width, screen_height, -1, error);
}

bool write_png_picture(const std::string& path, const uint32_t* pixels, int32_t width,
                       int32_t height, int level, std::string* error) {
    const std::string part = path + ".part";
    PngSink sink = {std::fopen(part.c_str(), "wb"), 0};
    if (!sink.file) {
        *error = part + ": " + std::strerror(errno);
        return false;
    }
    const bool encoded = encode(&sink, pixels, width, height, level);
    if (std::fclose(sink.file) != 0 && sink.error == 0) sink.error = errno ? errno : EIO;
    std::error_code ec;
    if (!encoded || sink.error != 0) {
        std::filesystem::remove(part, ec);
        *error = path + ": " + (sink.error ? std::strerror(sink.error) : "out of memory");
        return false;
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        *error = path + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace qor
