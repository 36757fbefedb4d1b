// Reading the records of every presented frame (recorded_frames.h).
#include "recorded_frames.h"

#include "qor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qor_test {

// The string behind error must be empty on entry: a message already in it keeps the loop from
// running and the result stays empty.
FrameHashes read_frame_hashes(const std::string& path, std::string* error) {
    FrameHashes f;
    std::ifstream in(path);
    if (!in) *error = path + ": cannot read";
    std::string line;
    while (error->empty() && std::getline(in, line)) {
        std::istringstream words(line);
        int64_t seq = 0;
        int32_t entry = 0;
        std::string hex;
        words >> seq >> entry >> hex;
        // SEQ must be one more than the records kept so far, so a gap, a repeat or a blank line
        // ends the reading.
        if (!words || seq != int64_t(f.hash.size()) + 1 || entry < -1 ||
            entry >= qor::TIMELINE_LENGTH || hex.size() != 16 ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
            *error = path + ": bad line " + std::to_string(f.hash.size() + 1) + ": " + line;
            break;
        }
        f.entry.push_back(entry);
        // Sixteen checked hex digits fit 64 bits, so stoull cannot throw here.
        f.hash.push_back(std::stoull(hex, nullptr, 16));
    }
    return f;
}

FrameHashes recorded_frames(int32_t fps) {
    std::string error;
    const FrameHashes f = read_frame_hashes(
        std::string(QOR_GOLDEN_DIR) + "/frames_" + std::to_string(fps) + "fps.txt", &error);
    // ADD_FAILURE does not stop the test: the caller still gets the records before the bad line.
    if (!error.empty()) ADD_FAILURE() << error;
    return f;
}

} // namespace qor_test
