// The window, the display mode and the presentation on SDL2.
//
// The demo's display mode is shown, not set: a request for a resolution the
// layer can show full screen is accepted and becomes the canvas, which is
// scaled into a borderless desktop-size window (or a window of a whole-number
// scale with --window). The desktop's own video mode is never changed.
#pragma once

#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <string>

namespace qor {

void video_configure(const PlayerSettings& settings);
void video_close(); // destroys the window and forgets everything

// Entries of the platform table.
bool sdl_register_window_class(const WindowClass* window_class);
int32_t sdl_change_display_mode(const DisplayModeRequest* request, uint32_t flags);
WindowHandle sdl_create_window(uint32_t ex_style, const char* class_name, const char* title,
                               uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                               void* instance);
void sdl_hide_cursor();
void sdl_show_window(WindowHandle window, int32_t show_state);
DeviceContext sdl_window_surface(WindowHandle window);
void sdl_stretch_to_surface(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                            int32_t src_width, int32_t src_height, const uint32_t* pixels,
                            const BitmapInfo* info);

// What the message queue needs of the window.
WindowHandle video_handle();         // the window's handle, null before it exists
bool video_window_shown();           // created and not yet destroyed
WindowProc video_window_procedure(); // of the registered class
void video_window_destroyed();       // the system closed it: it leaves the screen
void video_toggle_fullscreen();
void video_redraw(); // the last picture again, after an expose or a resize
// The player's overlay: text (lines ending in '\n'; empty: none) drawn over
// the scaled picture at every presentation, in the corner of the picture's
// box, never into the presented pixels. Shown at once.
void video_show_overlay(const std::string& text);

// The SDL window, for tests that read back what was shown.
SDL_Window* video_sdl_window();

} // namespace qor
