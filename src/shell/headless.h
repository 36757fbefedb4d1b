// The headless platform: the engine's null driver, which tests and capture
// stand on and which `platform` starts out as.
//
// A window that exists only in memory, a scriptable message queue, a virtual
// clock and a recording music player. The clock is the players' frame pacer
// on a simulated wall clock: after n presentations at fps frames per second
// it reads exactly start_ms + floor(n * 1000 / fps) plus every millisecond
// the program asked to sleep, so a run is the same on every machine. Every
// presented buffer goes to frame_sink. A screen that takes present_us per
// picture makes the pacer skip presentations as a slow machine's player
// does; the frames computed stay the same.
#pragma once

#include "shell/frame_pacer.h"
#include "shell/platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor {

struct HeadlessConfig {
    int32_t fps = DEMO_FPS;
    uint64_t clock_start_ms = 0;
    uint32_t accepted_modes = 0x3F; // bit i: display attempt i is accepted
    bool refuse_window_class = false;
    bool refuse_window = false;
    int64_t destroy_after_presents = -1; // the window is destroyed after that many frames
    int64_t present_us = 0;              // simulated wall time each shown picture takes to present
    // Polled whenever the loop takes a message: once it returns true the
    // window is destroyed as by the system (MSG_DESTROY, then the quit
    // message), as when the user interrupts the run.
    bool (*interrupted)() = nullptr;
    // The 320x200 picture of each presentation (row 0 at the top, 0x00RRGGBB)
    // and the window size it is stretched to.
    std::function<void(const uint32_t* pixels, int32_t width, int32_t height)> frame_sink;
};

struct HeadlessRecord {
    std::vector<DisplayModeRequest> mode_requests; // every request that set a mode
    int32_t mode_restores = 0;
    bool window_created = false;
    int32_t window_width = 0, window_height = 0;
    bool cursor_hidden = false;
    int64_t presents = 0; // buffers handed to present_screen, the loading picture included
    int64_t shown = 0;    // of those, the ones the pacer let the screen show
    int64_t wall_us = 0;  // the simulated wall clock, from 0 at headless_configure
    uint64_t slept_ms = 0;
    std::vector<int32_t> player_messages;
    std::string player_path;
    bool player_deleted = false;
    bool interrupted = false; // the window was destroyed because interrupted() said so
};

extern const Platform headless_platform;

// Starts a fresh session: clears the queue, the clock and the record.
void headless_configure(const HeadlessConfig& config);
const HeadlessRecord& headless_record();
// Queues a message for the loop, as the system would.
void headless_post(const WindowMessage& message);

} // namespace qor
