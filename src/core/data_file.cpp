/*
 * Turns a demo path into a checked, open file: the path is converted, its type and size are tested
 * by name, and only then is it opened, with ownership passing to the returned handle.
 */
#include "core/data_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qor {

std::string native_path(const char* path) {
    std::string p(path);
#ifndef _WIN32
    for (char& c : p)
        if (c == '\\') c = '/';
#endif
    return p;
}

namespace {

const char* kind_of(std::filesystem::file_type type) {
    switch (type) {
    case std::filesystem::file_type::directory:
        return "a folder";
    case std::filesystem::file_type::fifo:
        return "a named pipe";
    case std::filesystem::file_type::socket:
        return "a socket";
    case std::filesystem::file_type::character:
        return "a character device";
    case std::filesystem::file_type::block:
        return "a block device";
    default:
        return "not a regular file";
    }
}

} // namespace

DataFile open_data_file(const char* path, const char* mode, uint64_t max_bytes) {
    const std::string p = native_path(path);
    std::error_code ec;
    // status follows links, so a link to a device is judged as the device.
    const std::filesystem::file_status status = std::filesystem::status(p, ec);
    // When status itself fails, for instance on a missing file, both checks are skipped and fopen
    // below reports the reason through errno.
    if (!ec && status.type() != std::filesystem::file_type::regular)
        throw DataError(p + ": " + kind_of(status.type()) + ", not a file the demo can read");
    if (!ec) {
        const uintmax_t size = std::filesystem::file_size(p, ec);
        // The limit is inclusive: for a 320x200 TGA it is 18 + 255 + 256000 + 65536 = 321809
        // bytes, and a file of exactly that size passes.
        if (!ec && size > max_bytes)
            throw DataError(p + ": " + std::to_string(size) + " bytes, larger than any file " +
                            "the demo reads there (at most " + std::to_string(max_bytes) + ")");
    }
    std::FILE* f = std::fopen(p.c_str(), mode);
    if (!f) throw DataError(p + ": cannot open: " + std::strerror(errno));
    return DataFile(f);
}

} // namespace qor
