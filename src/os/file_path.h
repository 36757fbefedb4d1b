// File names as the program holds them, UTF-8 bytes, as filesystem paths.
// On Windows std::filesystem widens each byte of a narrow string on its own,
// so "é" (C3 A9) would name "Ã©"; the bytes are read as UTF-8 instead, the
// code page that qor.exe's manifest gives its "A" calls and C run-time, and
// the one path::string() gives names back in. On POSIX, the bytes as they
// are. os/<system>/file_path.cpp.
#pragma once

#include <filesystem>
#include <string>

namespace qor {

std::filesystem::path file_path(const std::string& utf8);

} // namespace qor
