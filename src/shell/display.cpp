// Display mode and window: the first full-screen mode the system accepts out
// of six, the magnification that goes with it, and one borderless window.
#include "core/numeric.h"
#include "shell/shell.h"

namespace qor {

const DisplayAttempt display_attempt[6] = {
    {32, 320, 200, 1.0f}, {16, 320, 200, 1.0f}, {32, 640, 400, 2.0f},
    {16, 640, 400, 2.0f}, {32, 640, 480, 2.5f}, {16, 640, 480, 2.5f},
};
float display_scale = DISPLAY_SCALE_START;

namespace {
constexpr const char* WINDOW_NAME = "QOR 1.0";
}

WindowHandle open_display(void* instance, int32_t show_state) {
    const WindowClass window_class = {0, window_proc, instance, platform->standard_icon(),
                                      WINDOW_NAME};
    if (!platform->register_window_class(&window_class)) return nullptr;

    display_scale = 1.0f;
    bool accepted = false;
    for (const DisplayAttempt& mode : display_attempt) {
        // The 16-bit row of a resolution keeps the scale of its 32-bit row.
        if (mode.bits_per_pixel == 32) display_scale = mode.scale;
        DisplayModeRequest request = {};
        request.dmSize = 148;
        request.dmDriverExtra = 0;
        request.dmFields = MODE_FIELD_BITS_PER_PIXEL | MODE_FIELD_WIDTH | MODE_FIELD_HEIGHT;
        request.dmBitsPerPel = uint32_t(mode.bits_per_pixel);
        request.dmPelsWidth = uint32_t(mode.width);
        request.dmPelsHeight = uint32_t(mode.height);
        if (platform->change_display_mode(&request, 0) == DISPLAY_CHANGE_OK) {
            accepted = true;
            break;
        }
    }
    if (!accepted) end_process(0);

    // 320x200, 640x400 or 800x500: the 640x480 mode gets a window larger than
    // the screen, since the scale is 2.5 there.
    const int32_t width = trunc_to_int32(double(screen_width) * display_scale);
    const int32_t height = trunc_to_int32(double(screen_height) * display_scale);
    WindowHandle window = platform->create_window(0, WINDOW_NAME, WINDOW_NAME, WINDOW_STYLE_POPUP,
                                                  0, 0, width, height, instance);
    platform->hide_cursor();
    platform->show_window(window, show_state);
    return window;
}

intptr_t window_proc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == MSG_DESTROY) platform->post_quit(0);
    return platform->default_window_proc(window, message, wparam, lparam);
}

} // namespace qor
