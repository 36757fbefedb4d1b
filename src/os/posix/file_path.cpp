/*
 * Makes a path from the string's bytes, unconverted on POSIX.
 */
#include "os/file_path.h"

namespace qor {

std::filesystem::path file_path(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

} // namespace qor
