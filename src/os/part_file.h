// A file that appears under its name only when whole: written as
// "<path>.part", flushed to the disk (fsync) and then renamed onto path, so
// that neither a full disk, an interruption nor a power cut leaves a
// truncated or empty file under the final name. The part file is tracked
// (temp_files.h) while it exists, for removal at an abrupt exit.
//
// The two halves may run on different threads: part_file_close on a worker
// (the slow fsync), part_file_rename on the thread that orders the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qor {

struct PartFile {
    std::string path; // the final name
    std::string part; // path + ".part"
    std::FILE* file = nullptr;
    int32_t slot = -1;   // temp_files slot
    int error = 0;       // errno of the first failure; 0 while all went well
    bool closed = false; // flushed, synced and closed without error
};

// Creates the part file; false with "<path>: <cause>" in *error.
bool part_file_open(const std::string& path, PartFile* file, std::string* error);
// Writes bytes; a failure is kept in file->error and said by the close.
void part_file_write(PartFile* file, const void* data, size_t size);
// Flushes, syncs and closes; on failure removes the part file and gives
// false with "<path>: <cause>" ("No space left on device", "File too large").
bool part_file_close(PartFile* file, std::string* error);
// Renames a closed part file onto its name; on failure removes it and gives
// false with the rename's own cause.
bool part_file_rename(PartFile* file, std::string* error);
// Both of the above.
bool part_file_commit(PartFile* file, std::string* error);
// Closes and removes the part file, whatever state it is in.
void part_file_discard(PartFile* file);

} // namespace qor
