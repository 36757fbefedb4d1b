// The clock of the SDL platform: the frame pacer on the steady clock. The
// timeline reads the paced time, sleeps keep to it, and each presentation
// asks it whether its frame is to be shown and when.
#pragma once

#include "shell/platform.h"

#include <cstdint>

namespace qor {

void clock_configure(int32_t fps); // a fresh schedule at fps (0: unpaced)

// Entries of the platform table.
void sdl_read_clock(ClockReading* now);
void sdl_sleep_ms(uint32_t milliseconds);

// A frame is handed to the screen: -1 when it is not to be shown (the next
// one is due already), otherwise the steady clock's time in us at which it
// is to appear. Says so on stderr when a stall left it too far behind.
int64_t clock_frame_due();
void clock_wait_until(int64_t due_us);
int64_t clock_now_us(); // the steady clock, in us

} // namespace qor
