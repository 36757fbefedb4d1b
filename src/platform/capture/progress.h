// Progress of a long capture on standard error: a bar redrawn in place on a
// terminal, a plain line at every tenth of the work otherwise.
#pragma once

#include <chrono>
#include <cstdint>

namespace qor {

struct Progress {
    bool shown = false;    // false with --quiet
    bool terminal = false; // standard error is a terminal
    int64_t total = 0;     // frames to write
    int64_t done = 0;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point last_draw{};
    int32_t next_tenth = 1; // plain lines: the next tenth of the total to report
};

Progress progress_start(bool quiet, int64_t total);
// `done` frames written, the demo in timeline entry `entry`.
void progress_update(Progress* progress, int64_t done, int32_t entry);
// Ends the bar's line on a terminal.
void progress_finish(Progress* progress);
// Seconds since the start.
double progress_seconds(const Progress& progress);

} // namespace qor
