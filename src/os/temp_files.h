// The temporary files being written right now (a ".part" beside each file
// that becomes final by a rename), kept where an abrupt exit can still reach
// them: temp_files_remove_all() takes no lock and calls nothing but the
// system's unlink, so a signal handler may call it. Up to TEMP_FILE_SLOTS at
// once, each path at most TEMP_FILE_PATH_BYTES - 1 bytes; a file that finds
// no slot is written all the same, only not removed by an abrupt exit.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

constexpr int32_t TEMP_FILE_SLOTS = 512;
constexpr int32_t TEMP_FILE_PATH_BYTES = 4096;

// Tracks `path`; the slot to give back, or -1 when none is free. Any thread.
int32_t temp_file_track(const std::string& path);
// Forgets the slot (the file was renamed or removed); -1 is ignored.
void temp_file_untrack(int32_t slot);
// Removes every tracked file; async-signal-safe.
void temp_files_remove_all();

} // namespace qor
