// The pieces of the Win32 platform table, shared between its files: window
// and presentation (win32_video.cpp), music (win32_music.cpp), clock and
// waits (win32_platform.cpp).
#pragma once

#include "platform/win32/win32_platform.h"

#include "os/win32/windows_api.h"
// After windows.h, which it builds on.
#include <mmsystem.h>

#include <cstdint>
#include <string>

namespace qor {

void video_configure(const PlayerSettings& settings);
void video_close();

IconHandle win32_standard_icon();
bool win32_register_window_class(const WindowClass* window_class);
int32_t win32_change_display_mode(const DisplayModeRequest* request, uint32_t flags);
WindowHandle win32_create_window(uint32_t ex_style, const char* class_name, const char* title,
                                 uint32_t style, int32_t x, int32_t y, int32_t width,
                                 int32_t height, void* instance);
void win32_hide_cursor();
void win32_show_window(WindowHandle window, int32_t show_state);
DeviceContext win32_window_surface(WindowHandle window);
bool win32_take_message(WindowMessage* message);
void win32_translate_message(const WindowMessage* message);
intptr_t win32_dispatch_message(const WindowMessage* message);
intptr_t win32_default_window_proc(WindowHandle window, uint32_t message, uintptr_t wparam,
                                   intptr_t lparam);
void win32_post_quit(int32_t exit_code);
void win32_stretch_to_surface(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                              int32_t src_width, int32_t src_height, const uint32_t* pixels,
                              const BitmapInfo* info);

// The presentation the player times itself (shell/player.h): the picture
// goes to the window at once.
void win32_show_picture(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                        int32_t src_width, int32_t src_height, const uint32_t* pixels,
                        const BitmapInfo* info);
// The text over the picture from now on (lines ending in '\n'; empty: none).
void win32_show_overlay(const std::string& text);
// A WM_KEYDOWN for the viewer (win32_keys.cpp): true when it was one of its
// keys, which then needs no default handling.
bool win32_viewer_key(HWND window, WPARAM key, LPARAM flags);

void win32_player_new(MusicPlayer* player, void* instance);
void win32_control_message_send(MusicPlayer player, int32_t message, const char* argument);
void win32_player_delete(MusicPlayer player);
// The soundtrack position / units_per_second s into it, playing or held
// there; a negative position, or one past its end: silence.
void win32_music_at(MusicPlayer player, int64_t position, int64_t units_per_second, bool playing);
// How late the last play from of win32_music_at was heard, in us: MCI's
// position read against the clock (one reading a call); -1 while the
// device has not yet moved from the position asked for; the last delay
// known (0 before any) when nothing is being timed or the device never
// moved within a second.
int64_t win32_music_latency_us();

// The performance counter in microseconds, and a wait of that many on the
// high-resolution waitable timer (a plain one at 1 ms resolution where
// Windows has none).
int64_t clock_microseconds();
void wait_microseconds(int64_t microseconds);
// A frame is handed to the screen: -1 when it is not shown (the next one is
// due already), else the time in microseconds at which it is to appear. Says
// so on stderr when a stall left the pictures too far behind.
int64_t frame_due_microseconds();

} // namespace qor
