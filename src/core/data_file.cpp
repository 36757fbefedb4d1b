#include "core/data_file.h"

#include <cerrno>
#include <cstring>

namespace qor {

std::string native_path(const char* path) {
    std::string p(path);
#ifndef _WIN32
    for (char& c : p)
        if (c == '\\') c = '/';
#endif
    return p;
}

DataFile open_data_file(const char* path, const char* mode) {
    const std::string p = native_path(path);
    std::FILE* f = std::fopen(p.c_str(), mode);
    if (!f) throw DataError(p + ": cannot open: " + std::strerror(errno));
    return DataFile(f);
}

} // namespace qor
