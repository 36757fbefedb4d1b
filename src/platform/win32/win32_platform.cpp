// The Win32 platform table, its paced clock and its waits: the frame pacer
// on the performance counter. The timer resolution is 1 ms from open to
// close (timeBeginPeriod), so the plain waitable timer keeps 60 frames a
// second to the millisecond; Windows 10 1803 and later also give a
// high-resolution waitable timer, used where present.
#include "platform/win32/win32_internal.h"

#include "shell/frame_pacer.h"

namespace qor {

namespace {

// CreateWaitableTimerExW's flag for the high-resolution timer (Windows 10
// 1803), named here since older headers lack it.
constexpr DWORD HIGH_RESOLUTION_TIMER = 0x00000002;

struct Timing {
    bool open = false;
    HANDLE timer = nullptr;
    int64_t frequency = 0; // performance-counter ticks per second
};

Timing timing;
// The timeline reads the paced time, sleeps keep to it, and each
// presentation asks it whether its frame is shown and when.
FramePacer pacer;

void sleep_ms(uint32_t milliseconds) {
    wait_microseconds(pacer_sleep(&pacer, milliseconds, clock_microseconds()));
}

void read_clock(ClockReading* now) {
    *now = pacer_clock_reading(&pacer, clock_microseconds());
}

const Platform win32_platform = {
    .standard_icon = win32_standard_icon,
    .register_window_class = win32_register_window_class,
    .change_display_mode = win32_change_display_mode,
    .create_window = win32_create_window,
    .hide_cursor = win32_hide_cursor,
    .show_window = win32_show_window,
    .window_surface = win32_window_surface,
    .take_message = win32_take_message,
    .translate_message = win32_translate_message,
    .dispatch_message = win32_dispatch_message,
    .default_window_proc = win32_default_window_proc,
    .post_quit = win32_post_quit,
    .stretch_to_surface = win32_stretch_to_surface,
    .sleep_ms = sleep_ms,
    .read_clock = read_clock,
    .player_new = win32_player_new,
    .control_message_send = win32_control_message_send,
    .player_delete = win32_player_delete,
};

// The player's screen: the same table, with pictures shown when the player
// hands them over (it keeps the time itself).
const Platform win32_player_screen = [] {
    Platform table = win32_platform;
    table.stretch_to_surface = win32_show_picture;
    return table;
}();

void wait_until_microseconds(int64_t due) {
    wait_microseconds(due - clock_microseconds());
}

} // namespace

PlayerHost win32_player_host() {
    pacer = FramePacer{};
    pacer.fps = 0; // the player paces
    PlayerHost host;
    host.screen = &win32_player_screen;
    host.now_us = clock_microseconds;
    host.wait_until_us = wait_until_microseconds;
    host.music_at = win32_music_at;
    host.show_overlay = win32_show_overlay;
    host.output_latency_us = win32_music_latency_us;
    return host;
}

int64_t clock_microseconds() {
    if (timing.frequency <= 0) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        timing.frequency = f.QuadPart > 0 ? f.QuadPart : 1;
    }
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const int64_t f = timing.frequency;
    return c.QuadPart / f * 1000000 + c.QuadPart % f * 1000000 / f;
}

void wait_microseconds(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (timing.timer) {
        LARGE_INTEGER due;
        due.QuadPart = -microseconds * 10; // relative, in 100 ns units
        if (SetWaitableTimer(timing.timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timing.timer, INFINITE);
            return;
        }
    }
    Sleep(DWORD((microseconds + 999) / 1000));
}

int64_t frame_due_microseconds() {
    const int64_t now = clock_microseconds();
    const PaceStep step = pacer_frame(&pacer, now);
    pacer_note_stall(step);
    return step.show ? now + step.wait_us : -1;
}

const Platform* win32_platform_open(const PlayerSettings& settings) {
    win32_platform_close();
    // Window sizes in real pixels, not scaled up by Windows on HiDPI screens.
    SetProcessDPIAware();
    timeBeginPeriod(1);
    timing.open = true;
    timing.timer =
        CreateWaitableTimerExW(nullptr, nullptr, HIGH_RESOLUTION_TIMER, TIMER_ALL_ACCESS);
    if (!timing.timer) timing.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    pacer = FramePacer{};
    pacer.fps = settings.fps;
    video_configure(settings);
    return &win32_platform;
}

void win32_platform_close() {
    video_close();
    if (!timing.open) return;
    if (timing.timer) CloseHandle(timing.timer);
    timeEndPeriod(1);
    timing = Timing{};
}

} // namespace qor
