/*
 * Goes through char8_t so the bytes are read as UTF-8, not in the ANSI code page.
 */
#include "os/file_path.h"

namespace qor {

std::filesystem::path file_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace qor
