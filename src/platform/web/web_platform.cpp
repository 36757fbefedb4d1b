// The platform table on the browser. One window (the page's canvas), one
// display mode (320x200 at 32 bits, so the shell's scale is 1.0), a queue of
// the program's own messages in front of the page's events, and the clock:
// the frame pacer on performance.now() (or on a wall clock of its own that
// only moves as the pacer says, for the virtual clock), waiting for the next
// animation frame, the pacer's time, or just a turn of the browser's loop.
#include "platform/web/web_internal.h"

#include "core/data_file.h"
#include "core/types.h"
#include "platform/common/picture_layout.h"
#include "shell/frame_pacer.h"

#include <emscripten.h>

#include <cstdio>
#include <deque>
#include <vector>

// --- the page's side (page.js). The bodies are JavaScript, which clang-format
// would take for C++.
// clang-format off

// Shows the presented picture: 64000 pixels as bytes R, G, B, 255 at rgba in
// the module's memory, which the page reads in place (no copy).
EM_JS(void, qor_page_present, (const uint8_t* rgba, int32_t presentation),
      { qorPage.present(HEAPU8, rgba, presentation); });
// The page's size in device pixels.
EM_JS(void, qor_page_output_size, (int32_t * width, int32_t* height), {
    const size = qorPage.outputSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
// Where the picture goes, in device pixels; method: 0 nearest, 1 linear,
// 2 sharp (nearest to intermediate_w x intermediate_h, then linear).
EM_JS(void, qor_page_layout,
      (int32_t box_x, int32_t box_y, int32_t box_w, int32_t box_h, int32_t x, int32_t y, int32_t w,
       int32_t h, int32_t method, int32_t intermediate_w, int32_t intermediate_h),
      {
          qorPage.layout([ box_x, box_y, box_w, box_h ], [ x, y, w, h ], method,
                         [ intermediate_w, intermediate_h ]);
      });
// 1 once the user asked the demo to start (or the page plays by itself).
EM_JS(int32_t, qor_page_started, (), { return qorPage.started ? 1 : 0; });
EM_ASYNC_JS(void, qor_page_next_animation_frame, (),
            { await new Promise(resolve => requestAnimationFrame(resolve)); });
EM_ASYNC_JS(void, qor_page_yield, (), { await qorPage.yieldToBrowser(); });
// The page's next event for the window: 0 none, 1 the user closed the demo.
EM_JS(int32_t, qor_page_take_event, (), { return qorPage.takeEvent(); });
EM_JS(void, qor_page_hide_cursor, (), { qorPage.hideCursor(); });
EM_JS(void, qor_page_music_open, (const uint8_t* bytes, int32_t size),
      { qorPage.musicOpen(HEAPU8.slice(bytes, bytes + size)); });
EM_JS(void, qor_page_music_play, (), { qorPage.musicPlay(); });
EM_JS(void, qor_page_music_stop, (), { qorPage.musicStop(); });
EM_JS(void, qor_page_music_close, (), { qorPage.musicClose(); });
// clang-format on

namespace qor {

namespace {

constexpr int32_t PAGE_EVENT_CLOSE = 1;

struct WebWindow {
    WindowProc procedure = nullptr;
};

struct WebState {
    WebSettings settings;
    WindowProc class_procedure = nullptr;
    WebWindow window;
    std::deque<WindowMessage> queue; // messages the program posted to itself
    int64_t presents = 0;
    FramePacer pacer;
    int64_t virtual_wall_us = 0; // the wall clock of the virtual clock
    double last_yield_ms = 0;    // performance.now() when the browser last had a turn
    Size output{};               // page size in device pixels the layout was planned for
    std::vector<uint32_t> rgba = std::vector<uint32_t>(SCREEN_WORDS); // words 0xFFBBGGRR
    int32_t player_object = 0; // the player handle points here
    bool loading_shown = false;
    int64_t start_wait_us = 0; // how long the loading picture waited for the click
};

WebState web;

WindowHandle the_window() {
    return reinterpret_cast<WindowHandle>(&web.window);
}

bool virtual_clock() {
    return web.settings.virtual_fps > 0;
}

int64_t now_us() {
    return virtual_clock() ? web.virtual_wall_us : int64_t(emscripten_get_now() * 1000.0);
}

// The virtual clock gives the browser a turn (its events, a repaint of the
// canvas) once in this many milliseconds of real time, not at every frame:
// each turn unwinds and rewinds the program's stack (Asyncify).
constexpr double VIRTUAL_YIELD_MS = 8.0;

// Hands control to the browser for us microseconds (a sleep of the program),
// or for one turn of its event loop; the virtual clock moves on at once.
void wait_us(int64_t us) {
    if (virtual_clock()) {
        web.virtual_wall_us += us;
        const double now = emscripten_get_now();
        if (now - web.last_yield_ms < VIRTUAL_YIELD_MS) return;
        web.last_yield_ms = now;
        qor_page_yield();
        return;
    }
    if (us >= 1000)
        emscripten_sleep(uint32_t(us / 1000));
    else
        qor_page_yield();
}

// Plans the picture for the page's current size; the page keeps showing the
// last picture in the new place.
void update_layout() {
    Size output{};
    qor_page_output_size(&output.w, &output.h);
    if (output == web.output || output.w < 1 || output.h < 1) return;
    web.output = output;
    const Size picture = {screen_width, screen_height};
    const PresentPlan plan =
        plan_presentation(output, picture, picture, picture, web.settings.player.aspect,
                          web.settings.player.filter, 0);
    qor_page_layout(plan.box.x, plan.box.y, plan.box.w, plan.box.h, plan.picture.x, plan.picture.y,
                    plan.picture.w, plan.picture.h, int32_t(plan.method), plan.intermediate.w,
                    plan.intermediate.h);
}

// Waits until the frame may go to the page; false: skip it, the next one is
// due already. On the real clock a frame goes out at an animation frame, the
// first one at most half a frame period before the pacer's time for it.
bool wait_for_frame() {
    if (virtual_clock()) {
        const PaceStep step = pacer_frame(&web.pacer, now_us());
        wait_us(step.wait_us);
        return step.show;
    }
    if (web.pacer.fps <= 0) {
        qor_page_next_animation_frame();
        return true;
    }
    const PaceStep step = pacer_frame(&web.pacer, now_us());
    if (step.dropped_us > 0)
        std::fprintf(stderr,
                     "qor: warning: the pictures stalled for %.1f s (a hidden tab?); they go on "
                     "from here, that much behind the music\n",
                     double(step.dropped_us) / 1e6);
    if (!step.show) return false;
    const int64_t due_us = now_us() + step.wait_us;
    const int64_t early_us = 1000000 / web.pacer.fps / 2;
    do {
        qor_page_next_animation_frame();
    } while (due_us - now_us() > early_us);
    return true;
}

// The loading picture stays until the user starts the demo (browsers let a
// page play sound only after a click or a key), following the page's size.
void wait_for_start() {
    while (!qor_page_started()) {
        qor_page_next_animation_frame();
        update_layout();
    }
}

bool register_window_class(const WindowClass* window_class) {
    web.class_procedure = window_class->procedure;
    return true;
}

// The canvas is the one mode: 320x200 at 32 bits; the way back always works.
int32_t change_display_mode(const DisplayModeRequest* request, uint32_t) {
    if (!request) return DISPLAY_CHANGE_OK;
    const bool canvas_mode = request->dmBitsPerPel == 32 &&
                             request->dmPelsWidth == uint32_t(screen_width) &&
                             request->dmPelsHeight == uint32_t(screen_height);
    return canvas_mode ? DISPLAY_CHANGE_OK : -1;
}

WindowHandle create_window(uint32_t, const char*, const char*, uint32_t, int32_t, int32_t, int32_t,
                           int32_t, void*) {
    web.window.procedure = web.class_procedure;
    return the_window();
}

void hide_cursor() {
    qor_page_hide_cursor();
}

bool take_message_of_page(WindowMessage* message) {
    if (!web.queue.empty()) {
        *message = web.queue.front();
        web.queue.pop_front();
        return true;
    }
    if (qor_page_take_event() != PAGE_EVENT_CLOSE) return false;
    *message = {the_window(), MSG_DESTROY, 0, 0}; // the page closes the window
    return true;
}

intptr_t dispatch_message(const WindowMessage* m) {
    if (m->window != the_window() || !web.window.procedure) return 0;
    return web.window.procedure(m->window, m->message, m->wparam, m->lparam);
}

void post_quit(int32_t exit_code) {
    web.queue.push_back({nullptr, MSG_QUIT, uintptr_t(exit_code), 0});
}

// The picture into the page as bytes R, G, B, 255.
void put_picture(const uint32_t* pixels, int32_t number) {
    for (int32_t i = 0; i < SCREEN_WORDS; ++i) {
        const uint32_t p = pixels[i];
        web.rgba[size_t(i)] =
            0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    }
    update_layout();
    qor_page_present(reinterpret_cast<const uint8_t*>(web.rgba.data()), number);
}

// The shell presents whole 320x200 buffers, rows top to bottom, 0x00RRGGBB;
// the page lays the picture out itself, so the destination size is unused.
void stretch_to_surface(DeviceContext, int32_t, int32_t, int32_t src_width, int32_t src_height,
                        const uint32_t* pixels, const BitmapInfo* info) {
    const int32_t presentation = int32_t(web.presents++);
    if (!wait_for_frame()) return;
    if (!pixels || src_width != screen_width || src_height != screen_height ||
        !bitmap_is_screen_words(info, src_width, src_height))
        return;
    put_picture(pixels, presentation);
    if (presentation == 0) wait_for_start();
}

void sleep_ms(uint32_t milliseconds) {
    wait_us(pacer_sleep(&web.pacer, milliseconds, now_us()));
}

void read_clock(ClockReading* now) {
    *now = pacer_clock_reading(&web.pacer, now_us());
}

void player_new(MusicPlayer* player, void*) {
    *player = reinterpret_cast<MusicPlayer>(&web.player_object);
}

// The soundtrack comes out of the packaged data and goes to the page whole;
// the browser decodes it.
void open_music(const char* path) {
    const std::string file = native_path(path);
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "qor: warning: %s: cannot read it; playing without music\n",
                     file.c_str());
        return;
    }
    qor_page_music_open(bytes.data(), int32_t(bytes.size()));
}

void control_message_send(MusicPlayer, int32_t message, const char* argument) {
    if (message == PLAYER_OPEN_FILE && argument) open_music(argument);
    if (message == PLAYER_PLAY) qor_page_music_play();
    if (message == PLAYER_STOP) qor_page_music_stop();
}

void player_delete(MusicPlayer) {
    qor_page_music_close();
}

// standard_icon (none), show_window, window_surface (the window is its own
// surface), translate_message and default_window_proc: the shared defaults.
const Platform web_platform = {
    .register_window_class = register_window_class,
    .change_display_mode = change_display_mode,
    .create_window = create_window,
    .hide_cursor = hide_cursor,
    .take_message = take_message_of_page,
    .dispatch_message = dispatch_message,
    .post_quit = post_quit,
    .stretch_to_surface = stretch_to_surface,
    .sleep_ms = sleep_ms,
    .read_clock = read_clock,
    .player_new = player_new,
    .control_message_send = control_message_send,
    .player_delete = player_delete,
};

int64_t real_now_us() {
    return int64_t(emscripten_get_now() * 1000.0);
}

} // namespace

const Platform* web_screen() {
    return &web_platform;
}

bool web_take_message(WindowMessage* message) {
    return take_message_of_page(message);
}

void web_show_picture(const uint32_t* pixels, int64_t picture) {
    put_picture(pixels, int32_t(picture));
    if (!web.loading_shown) {
        web.loading_shown = true;
        const int64_t since = real_now_us();
        wait_for_start();
        web.start_wait_us += real_now_us() - since;
        return;
    }
    // A turn of the browser's loop at every picture, for the page to draw
    // it and hear its events; with fps 0, the picture waits for the display.
    if (web.settings.player.fps <= 0)
        qor_page_next_animation_frame();
    else
        qor_page_yield();
}

int64_t web_now_us() {
    return real_now_us() - web.start_wait_us;
}

void web_wait_until_us(int64_t us) {
    wait_us(us - web_now_us());
}

const Platform* web_platform_open(const WebSettings& settings) {
    web = WebState{};
    web.settings = settings;
    web.pacer.fps = settings.virtual_fps > 0 ? settings.virtual_fps : settings.player.fps;
    return &web_platform;
}

} // namespace qor
