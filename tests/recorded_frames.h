// The records of every presented frame that --frame-hashes writes and
// tests/golden/frames_<fps>fps.txt keeps: one presentation a line, "SEQ
// ENTRY HASH" with SEQ counting from 1, ENTRY the timeline entry (-1: the
// loading picture) and HASH qor::frame_hash as 16 lower-case hex digits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor_test {

// hash[k] and entry[k] are presentation k + 1's.
struct FrameHashes {
    std::vector<int32_t> entry;
    std::vector<uint64_t> hash;
};

// The record in `path`; *error is set to what is wrong (the file cannot be
// read, a line out of order or not of the form above) and left as it was
// otherwise. Reading stops at the first bad line.
FrameHashes read_frame_hashes(const std::string& path, std::string* error);

// The kept record at fps (tests/golden/frames_<fps>fps.txt); a record that
// cannot be read fails the test that asked for it.
FrameHashes recorded_frames(int32_t fps);

} // namespace qor_test
