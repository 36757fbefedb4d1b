/*
 * Answers the engine's platform calls from memory, with one configuration, one record, one pacer
 * and one message queue shared by all the handlers. A destroy message travels from the queue
 * through take_message and dispatch_message to the registered window procedure, and post_quit then
 * queues the message that ends the loop. During a run, simulated wall time moves only when a
 * picture is presented or the program sleeps, and read_clock turns it into paced time.
 * headless_configure resets all of this, so it belongs before a run and before any headless_post.
 */
#include "shell/headless.h"

#include "core/data_file.h"
#include "core/types.h"
#include "shell/frame_pacer.h"

#include <cstdio>
#include <deque>
#include <filesystem>

namespace qor {

namespace {

// The address of the single instance serves as the window handle. The procedure stays null until
// create_window copies it from the registered class, and until then dispatch_message returns 0.
struct PlatformWindowState {
    WindowProc procedure = nullptr;
};

HeadlessConfig config;
HeadlessRecord record;
FramePacer pacer;
std::deque<WindowMessage> queue;
PlatformWindowState window_state;
WindowProc class_procedure = nullptr;
int32_t player_object = 0; // the player handle points here

WindowHandle the_window() {
    return reinterpret_cast<WindowHandle>(&window_state);
}

bool register_window_class(const WindowClass* window_class) {
    if (config.refuse_window_class) return false;
    class_procedure = window_class->procedure;
    return true;
}

int32_t change_display_mode(const DisplayModeRequest* request, uint32_t) {
    if (!request) {
        ++record.mode_restores;
        return DISPLAY_CHANGE_OK;
    }
    // The rows must keep the order of display_attempt, because bit i of accepted_modes refers to
    // row i. With accepted_modes = 0x04 the first two attempts get -1 and the third, 32-bit
    // 640x400, is accepted.
    static constexpr uint32_t modes[6][3] = {{32, 320, 200}, {16, 320, 200}, {32, 640, 400},
                                             {16, 640, 400}, {32, 640, 480}, {16, 640, 480}};
    for (int i = 0; i < 6; ++i) {
        const bool same = request->dmBitsPerPel == modes[i][0] &&
                          request->dmPelsWidth == modes[i][1] &&
                          request->dmPelsHeight == modes[i][2];
        if (same && (config.accepted_modes >> i & 1)) {
            record.mode_requests.push_back(*request);
            return DISPLAY_CHANGE_OK;
        }
    }
    return -1;
}

WindowHandle create_window(uint32_t, const char*, const char*, uint32_t, int32_t, int32_t,
                           int32_t width, int32_t height, void*) {
    // A refusal leaves window_created false, so neither an interruption nor destroy_after_presents
    // queues a destroy message later.
    if (config.refuse_window) return nullptr;
    window_state.procedure = class_procedure;
    record.window_created = true;
    record.window_width = width;
    record.window_height = height;
    return the_window();
}

void hide_cursor() {
    record.cursor_hidden = true;
}

bool take_message(WindowMessage* message) {
    // Testing record.interrupted first means that the callback is not polled again once it has
    // fired, and that a single destroy message is queued for it.
    if (!record.interrupted && record.window_created && config.interrupted &&
        config.interrupted()) {
        record.interrupted = true;
        queue.push_front({the_window(), MSG_DESTROY, 0, 0}); // ahead of anything queued
    }
    if (queue.empty()) return false;
    *message = queue.front();
    queue.pop_front();
    return true;
}

intptr_t dispatch_message(const WindowMessage* m) {
    if (m->window != the_window() || !window_state.procedure) return 0;
    return window_state.procedure(m->window, m->message, m->wparam, m->lparam);
}

void post_quit(int32_t exit_code) {
    // Goes to the back, so messages already waiting are handled before the loop ends. The exit
    // code travels in wparam, which WinMain returns.
    queue.push_back({nullptr, MSG_QUIT, uintptr_t(exit_code), 0});
}

void stretch_to_surface(DeviceContext, int32_t dst_width, int32_t dst_height, int32_t, int32_t,
                        const uint32_t* pixels, const BitmapInfo*) {
    ++record.presents;
    // The pacer judges the frame at its arrival time, before present_us is added. At 60 fps with
    // present_us = 40000, a picture shown on time makes the next one about 23333 us late; that is
    // more than one frame time of 16667 us, so it is skipped.
    const PaceStep step = pacer_frame(&pacer, record.wall_us);
    record.wall_us += step.wait_us;
    if (step.show) {
        ++record.shown;
        record.wall_us += config.present_us;
    }
    // The sink also receives the frames the pacer skipped, so a capture does not depend on
    // present_us.
    if (config.frame_sink) config.frame_sink(pixels, dst_width, dst_height);
    // The loading picture counts as a presentation here. The equality holds once at most, and the
    // default of -1 never matches.
    if (record.presents == config.destroy_after_presents && record.window_created)
        queue.push_back({the_window(), MSG_DESTROY, 0, 0}); // destroyed through the system
}

void sleep_ms(uint32_t milliseconds) {
    // The record keeps the full request, while wall time advances only by what the pacer says is
    // left; a late frame shortens the sleep.
    record.slept_ms += milliseconds;
    record.wall_us += pacer_sleep(&pacer, milliseconds, record.wall_us);
}

void read_clock(ClockReading* now) {
    *now = pacer_clock_reading(&pacer, record.wall_us, config.clock_start_ms);
}

void player_new(MusicPlayer* player, void*) {
    *player = reinterpret_cast<MusicPlayer>(&player_object);
}

void control_message_send(MusicPlayer, int32_t message, const char* argument) {
    record.player_messages.push_back(message);
    // Other messages are only recorded. A missing soundtrack gives a warning and the run goes on.
    if (message != PLAYER_OPEN_FILE || !argument) return;
    record.player_path = argument;
    const std::string path = native_path(argument);
    if (!std::filesystem::exists(path))
        std::fprintf(stderr, "qor: warning: %s: no such file; playing without music\n",
                     path.c_str());
}

void player_delete(MusicPlayer) {
    record.player_deleted = true;
}

} // namespace

// standard_icon (none), show_window, window_surface (the window is its own
// surface), translate_message and default_window_proc: the shared defaults.
const Platform headless_platform = {
    .register_window_class = register_window_class,
    .change_display_mode = change_display_mode,
    .create_window = create_window,
    .hide_cursor = hide_cursor,
    .take_message = take_message,
    .dispatch_message = dispatch_message,
    .post_quit = post_quit,
    .stretch_to_surface = stretch_to_surface,
    .sleep_ms = sleep_ms,
    .read_clock = read_clock,
    .player_new = player_new,
    .control_message_send = control_message_send,
    .player_delete = player_delete,
};

void headless_configure(const HeadlessConfig& c) {
    config = c;
    record = HeadlessRecord{};
    pacer = FramePacer{};
    // The pacer takes 0 as unpaced, so a rate of zero or less becomes 1 to keep the clock virtual.
    pacer.fps = config.fps > 0 ? config.fps : 1;
    queue.clear();
    window_state = {};
    class_procedure = nullptr;
}

const HeadlessRecord& headless_record() {
    return record;
}

void headless_post(const WindowMessage& message) {
    queue.push_back(message);
}

} // namespace qor
