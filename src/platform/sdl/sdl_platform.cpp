#include "platform/sdl/sdl_platform.h"

#include "app/driver.h"
#include "app/player_options.h"
#include "os/interrupt.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_music.h"
#include "platform/sdl/sdl_video.h"
#include "qor.h"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace qor {

namespace {

// SDL falls back on drivers that draw into memory only; those are no
// display to play on, unless asked for by name (SDL_VIDEODRIVER), as the
// tests do.
bool draws_off_screen(const std::string& driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool open_display(std::string* error) {
    if (SDL_getenv("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        *error = std::string("cannot open a display: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        // Without a compositor's socket, asking Wayland only prints noise.
        if (draws_off_screen(driver) || (driver == "wayland" && !SDL_getenv("WAYLAND_DISPLAY")))
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetNumVideoDisplays() > 0) return true;
        reasons += (reasons.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Quit();
    *error = "cannot open a display (" + reasons + ")";
    return false;
}

// SDL's own log goes to stderr; only what it calls critical is worth a
// line there, and its failures reach the user through qor's messages.
void log_critical_only(void*, int, SDL_LogPriority priority, const char* message) {
    if (priority >= SDL_LOG_PRIORITY_CRITICAL) std::fprintf(stderr, "qor: SDL: %s\n", message);
}

// standard_icon (none) and translate_message: the shared defaults.
const Platform sdl_platform = {
    .register_window_class = sdl_register_window_class,
    .change_display_mode = sdl_change_display_mode,
    .create_window = sdl_create_window,
    .hide_cursor = sdl_hide_cursor,
    .show_window = sdl_show_window,
    .window_surface = sdl_window_surface,
    .take_message = sdl_take_message,
    .dispatch_message = sdl_dispatch_message,
    .default_window_proc = sdl_default_window_proc,
    .post_quit = sdl_post_quit,
    .stretch_to_surface = sdl_stretch_to_surface,
    .sleep_ms = sdl_sleep_ms,
    .read_clock = sdl_read_clock,
    .player_new = sdl_player_new,
    .control_message_send = sdl_control_message_send,
    .player_delete = sdl_player_delete,
};

} // namespace

const Platform* sdl_platform_open(const PlayerSettings& settings, std::string* error) {
    SDL_LogSetOutputFunction(log_critical_only, nullptr);
    // Signals are the program's (settings.interrupted): SDL's own handlers
    // would take SIGINT and SIGTERM from it and leave SIGHUP to kill it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!open_display(error)) return nullptr;
    video_configure(settings);
    clock_configure(settings.fps);
    events_reset(settings.interrupted);
    return &sdl_platform;
}

PlayerHost sdl_player_host() {
    clock_configure(0); // the player paces
    PlayerHost host;
    host.screen = &sdl_platform;
    host.now_us = clock_now_us;
    host.wait_until_us = clock_wait_until;
    host.music_at = sdl_music_at;
    host.show_overlay = video_show_overlay;
    host.output_latency_us = sdl_music_latency_us;
    return host;
}

void sdl_platform_close() {
    video_close();
    events_reset();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Quit();
}

int sdl_play(const Options& options) {
    std::string error;
    // A signal (SIGINT, SIGTERM, SIGHUP, ...) closes the window as the user
    // would.
    PlayerSettings player = options.player;
    player.interrupted = interrupt_requested;
    interrupt_install();
    const Platform* sdl = sdl_platform_open(player, &error);
    if (!sdl) {
        std::fputs(no_display_message(error, options).c_str(), stderr);
        return 1;
    }
    player_open(sdl_player_host(), player_options_of(options));
    const int32_t status = run_program(nullptr, SHOW_NORMAL);
    sdl_platform_close();
    return status;
}

} // namespace qor
