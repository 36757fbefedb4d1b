// The platform operations' shared defaults, and the platform in use.
#include "shell/platform.h"

#include "shell/headless.h"

namespace qor {

namespace platform_defaults {

IconHandle standard_icon() {
    return nullptr;
}
bool register_window_class(const WindowClass*) {
    return true;
}
int32_t change_display_mode(const DisplayModeRequest* request, uint32_t) {
    return request ? -1 : DISPLAY_CHANGE_OK;
}
WindowHandle create_window(uint32_t, const char*, const char*, uint32_t, int32_t, int32_t, int32_t,
                           int32_t, void*) {
    return nullptr;
}
void hide_cursor() {}
void show_window(WindowHandle, int32_t) {}
DeviceContext window_surface(WindowHandle window) {
    // The window handle itself, retyped: a null window gives a null surface, and the result is
    // only a token, never a PlatformSurface to dereference.
    return reinterpret_cast<DeviceContext>(window);
}
bool take_message(WindowMessage*) {
    return false;
}
void translate_message(const WindowMessage*) {}
intptr_t dispatch_message(const WindowMessage*) {
    return 0;
}
intptr_t default_window_proc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}
void post_quit(int32_t) {}
void stretch_to_surface(DeviceContext, int32_t, int32_t, int32_t, int32_t, const uint32_t*,
                        const BitmapInfo*) {}
void sleep_ms(uint32_t) {}
void read_clock(ClockReading* now) {
    *now = {};
}
void player_new(MusicPlayer* player, void*) {
    *player = nullptr;
}
void control_message_send(MusicPlayer, int32_t, const char*) {}
void player_delete(MusicPlayer) {}

} // namespace platform_defaults

// Until a program picks another, everything runs on the null driver.
bool bitmap_is_screen_words(const BitmapInfo* info, int32_t width, int32_t height) {
    // Sizes below 1 must go before the unsigned casts below, where -1 would turn into a huge
    // count.
    if (!info || width < 1 || height < 1) return false;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    // A 640 x 480 picture needs biHeight -480 and biSizeImage 0 or 1228800; a positive height,
    // meaning rows bottom to top, is refused.
    return info->biSize == 40 && info->biWidth == width && info->biHeight == -int64_t(height) &&
           info->biPlanes == 1 && info->biBitCount == 32 && info->biCompression == 0 &&
           (info->biSizeImage == 0 || info->biSizeImage == bytes) && info->biClrUsed == 0;
}

// player_open repoints this at its own table, a copy of the host's with five operations replaced.
const Platform* platform = &headless_platform;

} // namespace qor
