/*
 * Feeds the steady clock's microseconds into one shared FramePacer, which sets the time the
 * timeline reads, the length of a sleep and the moment a frame is due.
 */
#include "platform/sdl/sdl_clock.h"

#include "shell/frame_pacer.h"

#include <chrono>
#include <thread>

namespace qor {

namespace {

FramePacer pacer;

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleep_us(int64_t us) {
    // A due time already past gives a negative span and no sleep.
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

} // namespace

void clock_configure(int32_t fps) {
    pacer = FramePacer{};
    pacer.fps = fps;
}

void sdl_read_clock(ClockReading* now) {
    *now = pacer_clock_reading(&pacer, now_us());
}

void sdl_sleep_ms(uint32_t milliseconds) {
    sleep_us(pacer_sleep(&pacer, milliseconds, now_us()));
}

int64_t clock_frame_due() {
    const int64_t now = now_us();
    const PaceStep step = pacer_frame(&pacer, now);
    pacer_note_stall(step);
    // Due time and pacer share one reading: now = 5000 and wait_us = 2000 give 7000.
    return step.show ? now + step.wait_us : -1;
}

int64_t clock_now_us() {
    return now_us();
}

void clock_wait_until(int64_t due_us) {
    sleep_us(due_us - now_us());
}

} // namespace qor
