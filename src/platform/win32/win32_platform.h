// The Win32 platform: the demo's window, display modes, presentation,
// message loop, clock and music on USER32, GDI32, KERNEL32 and WINMM.
//
// Display modes are set for real with ChangeDisplaySettingsA (as a temporary
// full-screen mode, so Windows gives the desktop its own mode back even if the
// process dies). When the system refuses all six of the demo's modes, as
// today's displays and Wine do, the sixth refusal is answered with the
// fallback instead: a borderless window over the whole desktop, the picture
// scaled into it as the SDL player does. With --window no mode is set at all:
// the first request is shown in a window of a whole-number scale.
//
// Music goes through the Media Control Interface's mpegvideo device.
#pragma once

#include "platform/common/player_settings.h"
#include "shell/platform.h"
#include "shell/player.h"

#include <string>

namespace qor {

// Takes the settings; the table stays valid until win32_platform_close.
const Platform* win32_platform_open(const PlayerSettings& settings);
// Destroys the window, gives the desktop its mode back if it is still
// changed, and ends the 1 ms timer resolution. Safe to call more than once.
void win32_platform_close();

// What the tests look at.
struct Win32DisplayState {
    bool mode_changed = false;          // a full-screen mode of the six is in force
    bool fallback = false;              // six refusals: shown over the desktop instead
    bool fullscreen = false;            // the window covers its monitor
    void* window = nullptr;             // HWND
    int32_t canvas_w = 0, canvas_h = 0; // the resolution the picture stands for
};
Win32DisplayState win32_display_state();
void win32_toggle_fullscreen(); // what Alt+Enter does

// The player's MCI mode ("playing", "stopped", ...); empty when the player
// holds no open file.
std::string win32_music_mode(MusicPlayer player);
// Its position in ms; -1 when it holds no open file.
int64_t win32_music_position_ms(MusicPlayer player);

// What the player on the demo's clock (shell/player.h) runs on: this
// platform's window and messages, its steady clock and waits, the music
// moved with MCI and the overlay drawn over the scaled picture. Valid after
// win32_platform_open. The table's presentation then shows each picture at
// once: the player keeps the pictures' times, and the table's own pacing
// would wait for its own schedule on top.
PlayerHost win32_player_host();

} // namespace qor
