// The video file's two steps on the file system: an empty temporary file
// beside the final one (which catches a missing or unwritable folder before
// any work), and, once the encoder has finished it, its move onto the final
// name, replacing a file already there. posix/output_file.cpp or
// win32/output_file.cpp, chosen by the build.
#pragma once

#include <string>

namespace qor {

// Creates `.NAME.XXXXXX.part` (XXXXXX random) in the folder of final_path,
// which must be absolute; *temp gets its path. False with a reason.
bool output_file_create(const std::string& final_path, std::string* temp, std::string* error);

// Moves temp onto final_path, replacing it. False with a reason.
bool output_file_commit(const std::string& temp, const std::string& final_path, std::string* error);

} // namespace qor
