// Opening the demo's data files.
//
// The demo names its files with backslashes ("data\back\parent1.tga"),
// relative to the working directory. open_data_file turns them into the
// platform's separators and throws DataError naming the file when it cannot
// be opened; loaders throw DataError for malformed contents too. Only regular
// files are opened: a FIFO would block the open forever and a device such as
// /dev/zero never ends, so both are refused before the open, as is a file
// larger than the loader says any valid one can be.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace qor {

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using DataFile = std::unique_ptr<std::FILE, FileCloser>;

// "data\zik\east.mp3" -> "data/zik/east.mp3" on POSIX.
std::string native_path(const char* path);

// mode is "rb" or "r"; max_bytes is the size of the largest valid file.
// Never returns null.
DataFile open_data_file(const char* path, const char* mode, uint64_t max_bytes = UINT64_MAX);

} // namespace qor
