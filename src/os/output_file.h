// The video file's steps on the file system: an empty temporary file beside
// the final one (which catches a missing or unwritable folder before any
// work), held by us while the encoder writes it, and, once the encoder has
// finished it, flushed to the disk and moved onto the final name, replacing
// a file already there. posix/output_file.cpp or win32/output_file.cpp,
// chosen by the build.
//
// The temporary file is `.NAME.XXXXXX.part` (XXXXXX random). One that an
// earlier qor left when it was killed is removed by the next capture to the
// same name: it is known by nobody holding it (an advisory lock on POSIX,
// an open handle on Windows), so a capture that runs is never touched.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

struct OutputFile {
    std::string temp;     // path of the temporary file
    intptr_t handle = -1; // ours, held open until the commit
    int32_t slot = -1;    // os/temp_files.h
};

// Creates the temporary file in the folder of final_path, which must be
// absolute, after removing stale ones. False with a reason.
bool output_file_create(const std::string& final_path, OutputFile* file, std::string* error);

// Flushes the temporary file to the disk and moves it onto final_path. False
// with a reason; the temporary file is then removed.
bool output_file_commit(OutputFile* file, const std::string& final_path, std::string* error);

// Removes the temporary file.
void output_file_discard(OutputFile* file);

} // namespace qor
