#include "shell/frame_pacer.h"

#include <algorithm>
#include <cstdio>

namespace qor {

namespace {

bool paced(const FramePacer& p) {
    return p.fps > 0;
}

// Wall time at which frame k is due, in us.
int64_t due_us(const FramePacer& p, int64_t k) {
    return p.origin_us + k * 1000000 / p.fps + p.slept_ms * 1000;
}

} // namespace

int64_t pacer_clock_ms(FramePacer* p, int64_t now_us) {
    if (!paced(*p)) return now_us / 1000;
    if (!p->started) {
        p->started = true;
        p->origin_us = now_us - (p->frames * 1000000 / p->fps + p->slept_ms * 1000);
    }
    return p->frames * 1000 / p->fps + p->slept_ms;
}

PaceStep pacer_frame(FramePacer* p, int64_t now_us) {
    PaceStep step = {true, 0, 0};
    // Unpaced, or before the schedule starts (the loading picture): at once.
    if (!paced(*p) || !p->started) {
        ++p->frames;
        ++p->shown;
        return step;
    }
    int64_t due = due_us(*p, p->frames);
    if (now_us - due > PACER_CATCH_UP_LIMIT_US) {
        step.dropped_us = now_us - due;
        p->origin_us += step.dropped_us;
        due = now_us;
    }
    const int64_t next = due_us(*p, p->frames + 1);
    const int64_t late = now_us - due;
    // Skip while the backlog shrinks; a skip after a skip that did not
    // bring the frames nearer their time would only freeze the screen.
    const bool catching_up = p->last_shown || late < p->last_late_us;
    ++p->frames;
    p->last_late_us = late;
    p->last_shown = !(now_us >= next && catching_up);
    if (!p->last_shown) {
        ++p->skipped;
        step.show = false;
        return step;
    }
    ++p->shown;
    step.wait_us = std::max<int64_t>(0, due - now_us);
    return step;
}

int64_t pacer_sleep(FramePacer* p, uint32_t ms, int64_t now_us) {
    p->slept_ms += ms;
    if (!paced(*p) || !p->started) return int64_t(ms) * 1000;
    return std::max<int64_t>(0, due_us(*p, p->frames) - now_us);
}

void pacer_note_stall(const PaceStep& step) {
    if (step.dropped_us <= 0) return;
    std::fprintf(stderr,
                 "qor: the pictures stalled for %.1f s; they go on from here, that much behind "
                 "the music\n",
                 double(step.dropped_us) / 1e6);
}

ClockReading pacer_clock_reading(FramePacer* pacer, int64_t now_us, uint64_t start_ms) {
    const uint64_t ms = start_ms + uint64_t(pacer_clock_ms(pacer, now_us));
    return {int64_t(ms / 1000), uint16_t(ms % 1000)};
}

} // namespace qor
