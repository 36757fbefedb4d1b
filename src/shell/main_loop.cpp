// The message loop, frame presentation, and the timeline's frames run with
// the clock read after each.
#include "core/numeric.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

namespace qor {

void end_process(int32_t code) {
    // Throwing means this never returns to its caller: the stack unwinds to whoever catches
    // ProcessExit.
    throw ProcessExit{code};
}

int32_t WinMain(void* instance, void* /*prev_instance*/, const char* /*command_line*/,
                int32_t show_state) {
    WindowMessage message = {};
    message.wparam = 0; // the exit code when no loop runs
    WindowHandle window = open_display(instance, show_state);
    demo_start(window, instance);
    if (window) {
        for (;;) {
            // Waiting messages are taken before the next frame, so a frame runs only when the
            // queue is empty.
            if (platform->take_message(&message)) {
                if (message.message == MSG_QUIT) break;
                platform->translate_message(&message);
                platform->dispatch_message(&message);
            } else {
                run_frame();
            }
        }
    }
    // Reached after a quit message or when no window opened. A timeline that ends by itself leaves
    // through demo_finish, which has already called demo_stop before it throws past this line.
    demo_stop();
    return int32_t(message.wparam);
}

void present_screen(const uint32_t* screen) {
    // The same formula as in open_display, so the picture fills the window: 320 * 2.5 = 800.
    const int32_t width = trunc_to_int32(double(screen_width) * display_scale);
    const int32_t height = trunc_to_int32(double(screen_height) * display_scale);
    platform->stretch_to_surface(window_dc, width, height, screen_width, screen_height, screen,
                                 &bitmap_info);
}

namespace {
void pause_ms(uint32_t milliseconds) {
    platform->sleep_ms(milliseconds);
}
} // namespace

const SceneHost scene_host = {present_screen, pause_ms};

uint32_t read_clock_ms() {
    ClockReading now = {};
    platform->read_clock(&now);
    // Unsigned arithmetic, so the count wraps modulo 2^32; 12 s and 345 ms give 12345.
    return uint32_t(now.seconds) * 1000u + now.milliseconds;
}

void run_frame() {
    if (!draw_timeline_frame()) demo_finish();
    count_timeline_frame(read_clock_ms());
}

} // namespace qor
