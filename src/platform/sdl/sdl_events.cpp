/*
 * Sorts SDL's events into messages for the demo's window procedure and actions carried out on the
 * spot. sdl_take_message first runs handle_event over everything SDL has pending: player keys,
 * redraws and full-screen switches take effect there, while a close is appended to the queue
 * shared with sdl_post_quit. It then takes the oldest message, which sdl_dispatch_message passes
 * to the window procedure.
 */
#include "platform/sdl/sdl_events.h"

#include "platform/sdl/sdl_video.h"
#include "shell/player.h"

#include <SDL.h>

#include <deque>

namespace qor {

namespace {

std::deque<WindowMessage> queue;

// Closing through the system destroys the window: it leaves the screen at
// once and its procedure hears of it once, however many close requests come.
void window_closed() {
    if (!video_window_shown()) return;
    video_window_destroyed();
    // sdl_dispatch_message later compares this handle with video_handle(), so the handle must
    // outlast the destruction or the message is dropped.
    queue.push_back({video_handle(), MSG_DESTROY, 0, 0});
}

bool is_alt_enter(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    return !key.repeat && (key.keysym.mod & KMOD_ALT) &&
           (sym == SDLK_RETURN || sym == SDLK_KP_ENTER);
}

// The viewer's controls (shell/player.h); false for any other key.
bool player_control(const SDL_Keysym& key) {
    struct Control {
        SDL_Keycode sym;
        PlayerKey key;
    };
    static constexpr Control controls[] = {
        {SDLK_SPACE, PlayerKey::PauseResume},
        {SDLK_LEFT, PlayerKey::Back},
        {SDLK_RIGHT, PlayerKey::Forward},
        {SDLK_PAGEUP, PlayerKey::PreviousChapter},
        {SDLK_PAGEDOWN, PlayerKey::NextChapter},
        {SDLK_HOME, PlayerKey::Restart},
        {SDLK_END, PlayerKey::LastChapter},
        {SDLK_COMMA, PlayerKey::FrameBack},
        {SDLK_PERIOD, PlayerKey::FrameForward},
        {SDLK_h, PlayerKey::Help},
        {SDLK_F1, PlayerKey::Help},
    };
    // Shift is let through, so Shift+Space still counts as Space.
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
    for (const Control& c : controls)
        if (c.sym == key.sym) {
            player_key(c.key);
            return true;
        }
    // SDL's keycodes for the digit row are consecutive ASCII values, so the 7 key gives '7' - '0'
    // = 7.
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9) {
        player_key(PlayerKey::Percent, int32_t(key.sym - SDLK_0));
        return true;
    }
    return false;
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        window_closed();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            window_closed();
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            video_redraw();
        break;
    case SDL_KEYDOWN:
        if (is_alt_enter(event.key) || (event.key.keysym.sym == SDLK_f && !event.key.repeat &&
                                        !(event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))))
            video_toggle_fullscreen();
        else if (event.key.keysym.sym == SDLK_ESCAPE && !event.key.repeat)
            window_closed(); // as demo audiences expect
        else if (!event.key.repeat || event.key.keysym.sym == SDLK_COMMA ||
                 event.key.keysym.sym == SDLK_PERIOD)
            player_control(event.key.keysym); // a held ',' or '.' steps on
        break;
    default:
        break;
    }
}

} // namespace

bool sdl_take_message(WindowMessage* message) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    // Player keys queue nothing, so false does not mean that SDL had no events.
    if (queue.empty()) return false;
    *message = queue.front();
    queue.pop_front();
    return true;
}

intptr_t sdl_dispatch_message(const WindowMessage* m) {
    const WindowProc procedure = video_window_procedure();
    // A quit message carries a null window and ends here with 0, without reaching the procedure.
    if (!m->window || m->window != video_handle() || !procedure) return 0;
    return procedure(m->window, m->message, m->wparam, m->lparam);
}

intptr_t sdl_default_window_proc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

void sdl_post_quit(int32_t exit_code) {
    // Goes to the back, so a waiting MSG_DESTROY is taken before the quit. A negative code is
    // sign-extended and converts back unchanged: -1 sets every bit and is -1 again as an int32_t.
    queue.push_back({nullptr, MSG_QUIT, uintptr_t(exit_code), 0});
}

void events_reset() {
    // SDL's own pending events stay and are read by the next sdl_take_message.
    queue.clear();
}

} // namespace qor
