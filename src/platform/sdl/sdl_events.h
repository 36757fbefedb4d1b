// The message queue on SDL2 events. The only system events the demo hears
// of are its window being closed (the window manager's close, Alt+F4,
// Escape, or SDL_QUIT from Ctrl+C in the terminal), which arrives as one
// MSG_DESTROY for the window, and Alt+Enter or F, which switch between full
// screen and a window without any message. The viewer's controls (Space,
// the arrows, Page Up and Down, Home, End, 0-9, ',' '.', H, F1) go to the
// player (shell/player.h); every other key and button is ignored.
#pragma once

#include "shell/platform.h"

namespace qor {

bool sdl_take_message(WindowMessage* message);
intptr_t sdl_dispatch_message(const WindowMessage* message);
intptr_t sdl_default_window_proc(WindowHandle window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam);
void sdl_post_quit(int32_t exit_code);

void events_reset(); // forgets every queued message

} // namespace qor
