// Opening the demo's data files.
//
// The demo names its files with backslashes ("data\back\parent1.tga"),
// relative to the working directory. open_data_file turns them into the
// platform's separators and throws DataError naming the file when it cannot
// be opened; loaders throw DataError for malformed contents too.
#pragma once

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

// mode is "rb" or "r". Never returns null.
DataFile open_data_file(const char* path, const char* mode);

} // namespace qor
