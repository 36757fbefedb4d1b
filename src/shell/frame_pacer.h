// The pacing of a player on a real clock, as a fixed-timestep loop: frame k
// (the k-th frame handed to the screen since the program started, shown or
// not) is due at the wall time origin + k * 1000000 / fps us plus every
// millisecond the program asked to sleep. The timeline reads the paced time,
// floor(k * 1000 / fps) + slept ms, so the frames computed are exactly those
// of a headless run at the same fps, whatever the screen manages. A screen
// that falls behind gets only the latest frame that is due: a frame whose
// successor is due already is computed but not shown, as long as skipping
// lets the frames catch up (frames that take longer to compute than their
// time are shown, late).
//
// Pure arithmetic on a steady clock in microseconds; the player reads the
// clock and waits, the pacer only decides.
#pragma once

#include "shell/platform.h"

#include <cstdint>

namespace qor {

// The frame rate the demo was made for: at it, the pictures keep to the music.
constexpr int32_t DEMO_FPS = 60;

// A stall that leaves more than this due is not caught up: the schedule
// moves on by the whole delay (the pictures then run that much behind the
// music), and the player says so.
constexpr int64_t PACER_CATCH_UP_LIMIT_US = 500000;

struct FramePacer {
    int32_t fps = DEMO_FPS;   // frames per second; 0: not paced (wall clock, every frame shown)
    bool started = false;     // the schedule is fixed (at the first clock reading)
    int64_t origin_us = 0;    // wall time of paced time 0
    int64_t frames = 0;       // frames handed to the screen so far, shown or skipped
    int64_t slept_ms = 0;     // sleeps the program asked for
    int64_t shown = 0;        // frames that went to the screen
    int64_t skipped = 0;      // frames computed but not shown
    bool last_shown = true;   // the previous frame was shown
    int64_t last_late_us = 0; // how late the previous frame was handed over
};

struct PaceStep {
    bool show;          // false: skip this frame's presentation, the next one is due
    int64_t wait_us;    // show: wait this long before presenting (its time has not come)
    int64_t dropped_us; // > 0: this far behind after a stall; the schedule moved on by it
};

// The time the timeline reads at now_us, in ms: the paced time (the wall
// clock's ms when fps is 0). The first reading fixes the schedule so that
// it reads the paced time now.
int64_t pacer_clock_ms(FramePacer* pacer, int64_t now_us);
// The same time as a platform's read_clock gives it, start_ms later: whole
// seconds and the milliseconds within the second.
ClockReading pacer_clock_reading(FramePacer* pacer, int64_t now_us, uint64_t start_ms = 0);
// A frame is handed to the screen at now_us.
PaceStep pacer_frame(FramePacer* pacer, int64_t now_us);
// When step moved the schedule on after a stall (dropped_us > 0), says so
// on stderr, in the same words on every platform.
void pacer_note_stall(const PaceStep& step);
// The program sleeps ms at now_us; returns how long to sleep on the wall
// clock: until the paced time after the sleep, so a late frame sleeps less.
int64_t pacer_sleep(FramePacer* pacer, uint32_t ms, int64_t now_us);

} // namespace qor
