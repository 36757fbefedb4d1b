/*
 * Reports how far a long job has come on standard error, with its rate and an estimate of the time
 * left. progress_start fixes the mode, the total and the start time in a Progress, which the
 * caller then hands to progress_update. Updates throttle themselves, so they may come for every
 * frame; progress_finish comes last.
 */
#include "platform/capture/progress.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace qor {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t BAR_WIDTH = 30;

// Rounds to the nearest second before splitting, so 89.6 gives 1:30 and not 1:29; minutes run on
// past 59.
std::string minutes_seconds(double seconds) {
    const int64_t s = int64_t(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
    return text;
}

} // namespace

Progress progress_start(bool quiet, int64_t total) {
    Progress p;
    // A total of zero hides the display, which also keeps progress_update from dividing by it.
    p.shown = !quiet && total > 0;
    p.terminal = isatty(2) == 1;
    p.total = total;
    p.start = p.last_draw = Clock::now();
    return p;
}

double progress_seconds(const Progress& p) {
    return std::chrono::duration<double>(Clock::now() - p.start).count();
}

void progress_update(Progress* p, int64_t done, int32_t entry) {
    if (!p || !p->shown) return;
    p->done = done;
    const Clock::time_point now = Clock::now();
    const bool last = done == p->total;
    // With a total of 5, done = 1 gives 10 >= 5; the loop below then moves next_tenth to 3, so a
    // step over several tenths prints one line.
    const bool tenth = done * 10 >= p->next_tenth * p->total;
    if (p->terminal ? !last && now - p->last_draw < std::chrono::milliseconds(100) : !tenth) return;
    p->last_draw = now;
    while (done * 10 >= p->next_tenth * p->total) ++p->next_tenth;
    const double seconds = progress_seconds(*p);
    const double fps = seconds > 0 ? double(done) / seconds : 0.0;
    const double left = fps > 0 ? double(p->total - done) / fps : 0.0;
    if (p->terminal) {
        // done must stay within 0 and total, or one of the two lengths turns negative and wraps as
        // size_t.
        const int32_t filled = int32_t(done * BAR_WIDTH / p->total);
        const std::string bar =
            std::string(size_t(filled), '#') + std::string(size_t(BAR_WIDTH - filled), '-');
        std::fprintf(stderr,
                     "\r  entry %2d [%s] %" PRId64 "/%" PRId64 " frames  %.0f fps  %s left ", entry,
                     bar.c_str(), done, p->total, fps, minutes_seconds(left).c_str());
    } else {
        std::fprintf(stderr,
                     "qor: entry %d, %" PRId64 " of %" PRId64 " frames, %.0f fps, %s left\n", entry,
                     done, p->total, fps, minutes_seconds(left).c_str());
    }
    std::fflush(stderr);
}

void progress_finish(Progress* p) {
    if (p->shown && p->terminal && p->done > 0) std::fputc('\n', stderr);
}

} // namespace qor
