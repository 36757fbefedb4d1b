// Frame slots of present_screen: at fps slots per second a frame is shown no
// earlier than its slot, so fades and counted-frame entries run at the speed
// they were made for. Pure arithmetic on a steady clock in microseconds.
#pragma once

#include <cstdint>

namespace qor {

struct FramePacer {
    int32_t fps = 60;   // 0: no slots, every frame goes out at once
    bool vsync = false; // the present itself waits for the display's refresh
    bool started = false;
    int64_t origin_us = 0; // time of slot 0 of the current run of slots
    int64_t slot = 0;      // the slot the next frame waits for
    int64_t last_present_us = 0;
};

// Microseconds to wait at now_us before the next frame goes to the screen.
int64_t pacer_wait(const FramePacer& pacer, int64_t now_us);
// The frame went to the screen at now_us (after any wait for the refresh).
void pacer_presented(FramePacer* pacer, int64_t now_us);

} // namespace qor
