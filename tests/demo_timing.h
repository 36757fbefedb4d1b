// When the demo presents its pictures on the headless virtual clock, worked
// out from the timeline's modes and durations alone: frame entries run
// duration + 1 frames; millisecond entries run until the sum of their frame
// times exceeds the duration. A presentation advances the clock by
// 1000 / fps ms (floored on the running total); set-ups present nothing and
// take no time; the strobe's first frames (entries 1 and 2) sleep
// 400 - 20 * counter ms after presenting. The loading picture comes first,
// then the 2000 ms pause, then the music starts.
#pragma once

#include "qor.h"

#include <cstdint>
#include <vector>

namespace qor_test {

struct DemoTiming {
    std::vector<int64_t> frames; // per entry up to `until`: frames it runs (a set-up: 1)
    // Exact clock time of each presentation, loading picture first, in units
    // of 1 / (1000 * fps) s: presentations * 1000 + slept ms * fps.
    std::vector<int64_t> shown;
    int64_t music_start = 0; // exact clock time of the music start
    int64_t end = 0;         // exact clock time when the run ends (after `until`)
};

inline DemoTiming demo_timing(int32_t fps, int32_t until = qor::TIMELINE_LENGTH - 1) {
    DemoTiming t;
    int64_t presents = 1, slept = 0;
    t.shown.push_back(1000);
    slept += 2000;
    t.music_start = presents * 1000 + slept * fps;
    int64_t prev = presents * 1000 / fps + slept;
    int32_t strobe_counter = 1;
    for (int32_t e = 0; e <= until; ++e) {
        const qor::SceneEntry& entry = qor::timeline[e];
        const bool setup = entry.mode == qor::TIMING_FRAMES && entry.duration == 0;
        int64_t count = 0, counter = 0;
        do {
            ++count;
            if (!setup) {
                ++presents;
                t.shown.push_back(presents * 1000 + slept * fps);
            }
            if (e == 1 || e == 2) {
                ++strobe_counter;
                if (strobe_counter < 10) slept += 400 - 20 * strobe_counter;
            }
            const int64_t now = presents * 1000 / fps + slept;
            counter += entry.mode == qor::TIMING_MILLISECONDS ? now - prev : 1;
            prev = now;
        } while (counter <= entry.duration);
        t.frames.push_back(count);
    }
    t.end = presents * 1000 + slept * fps;
    return t;
}

} // namespace qor_test
