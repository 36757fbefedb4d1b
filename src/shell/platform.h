// The platform interface: every operation the shell needs from the system,
// as one table of plain functions. A platform (headless, SDL, ...) fills a
// Platform table; the engine never calls a system library itself.
//
// The records are the shell's own: a display-mode request, the description
// of a presented bitmap, and a window message.
#pragma once

#include <cstdint>

namespace qor {

using WindowHandle = struct PlatformWindow*;     // opaque; null means no window
using DeviceContext = struct PlatformSurface*;   // opaque drawing target of a window
using IconHandle = struct PlatformIcon*;         // opaque
using MusicPlayer = struct PlatformMusicPlayer*; // opaque

// Message numbers the shell knows.
constexpr uint32_t MSG_DESTROY = 2; // the window is being destroyed
constexpr uint32_t MSG_QUIT = 18;   // ends the message loop; wparam is the exit code

struct WindowMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wparam,
                                intptr_t lparam);

struct WindowClass {
    uint32_t style;
    WindowProc procedure;
    void* instance;
    IconHandle icon;
    const char* class_name;
};

// Request for a full-screen display mode. Only the flagged fields count.
constexpr uint32_t MODE_FIELD_BITS_PER_PIXEL = 0x00040000;
constexpr uint32_t MODE_FIELD_WIDTH = 0x00080000;
constexpr uint32_t MODE_FIELD_HEIGHT = 0x00100000;
struct DisplayModeRequest {
    uint16_t dmSize;        // 148, the size of the request record the mode switch expects
    uint16_t dmDriverExtra; // 0
    uint32_t dmFields;      // MODE_FIELD_* that are set
    uint32_t dmBitsPerPel;
    uint32_t dmPelsWidth;
    uint32_t dmPelsHeight;
};
constexpr int32_t DISPLAY_CHANGE_OK = 0;

// show_window's state for a window shown as it was made (not minimised or
// maximised); the programs that start the shell themselves pass it.
constexpr int32_t SHOW_NORMAL = 1;

// Borderless pop-up window that clips its siblings and children.
constexpr uint32_t WINDOW_STYLE_POPUP = 0x86000000;

// Layout of every presented buffer: height negative means rows top to bottom.
// The platforms read it through bitmap_is_screen_words; the print density
// and the count of important colours mean nothing on a screen of 32-bit
// words, and no platform reads them.
struct BitmapInfo {
    uint32_t biSize; // 40
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;      // 1
    uint16_t biBitCount;    // 32
    uint32_t biCompression; // 0: uncompressed words
    uint32_t biSizeImage;   // bytes of the pixels, or 0 for "width * height * 4"
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed; // 0: no palette
    uint32_t biClrImportant;
};

// Whether info describes the one layout every platform shows: width x height
// uncompressed 32-bit words 0x00RRGGBB, rows top to bottom, no palette. A
// platform shows nothing for any other.
bool bitmap_is_screen_words(const BitmapInfo* info, int32_t width, int32_t height);

// Wall-clock reading: whole seconds and the milliseconds within the second.
struct ClockReading {
    int64_t seconds;
    uint16_t milliseconds;
};

// Player messages: 7 takes the file to play (argument: its path), 3 starts
// playing it, 5 stops.
constexpr int32_t PLAYER_OPEN_FILE = 7;
constexpr int32_t PLAYER_PLAY = 3;
constexpr int32_t PLAYER_STOP = 5;

// The shared defaults, for operations a platform does not need: no icon,
// window classes accepted, every display mode refused (the way back always
// works), no window, a window that is its own surface, an empty message
// queue, messages left untranslated and undispatched (0), no quit message,
// nothing shown, no pause, a clock standing at 0, no player (a null handle
// that ignores every message).
namespace platform_defaults {
IconHandle standard_icon();
bool register_window_class(const WindowClass* window_class);
int32_t change_display_mode(const DisplayModeRequest* request, uint32_t flags);
WindowHandle create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           void* instance);
void hide_cursor();
void show_window(WindowHandle window, int32_t show_state);
DeviceContext window_surface(WindowHandle window);
bool take_message(WindowMessage* message);
void translate_message(const WindowMessage* message);
intptr_t dispatch_message(const WindowMessage* message);
intptr_t default_window_proc(WindowHandle window, uint32_t message, uintptr_t wparam,
                             intptr_t lparam);
void post_quit(int32_t exit_code);
void stretch_to_surface(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                        int32_t src_width, int32_t src_height, const uint32_t* pixels,
                        const BitmapInfo* info);
void sleep_ms(uint32_t milliseconds);
void read_clock(ClockReading* now);
void player_new(MusicPlayer* player, void* instance);
void control_message_send(MusicPlayer player, int32_t message, const char* argument);
void player_delete(MusicPlayer player);
} // namespace platform_defaults

// A platform fills its table by name (designated initializers); what it
// leaves out keeps the shared default above.
struct Platform {
    // Window class, display mode and window.
    IconHandle (*standard_icon)() = platform_defaults::standard_icon;
    // false on failure
    bool (*register_window_class)(const WindowClass* window_class) =
        platform_defaults::register_window_class;
    // request null: back to the desktop's own mode. Returns DISPLAY_CHANGE_OK
    // when the full-screen mode is in force.
    int32_t (*change_display_mode)(const DisplayModeRequest* request,
                                   uint32_t flags) = platform_defaults::change_display_mode;
    WindowHandle (*create_window)(uint32_t ex_style, const char* class_name, const char* title,
                                  uint32_t style, int32_t x, int32_t y, int32_t width,
                                  int32_t height,
                                  void* instance) = platform_defaults::create_window;
    void (*hide_cursor)() = platform_defaults::hide_cursor;
    void (*show_window)(WindowHandle window, int32_t show_state) = platform_defaults::show_window;
    DeviceContext (*window_surface)(WindowHandle window) = platform_defaults::window_surface;

    // Messages. take_message never waits: false when the queue is empty.
    bool (*take_message)(WindowMessage* message) = platform_defaults::take_message;
    void (*translate_message)(const WindowMessage* message) = platform_defaults::translate_message;
    intptr_t (*dispatch_message)(const WindowMessage* message) =
        platform_defaults::dispatch_message;
    intptr_t (*default_window_proc)(WindowHandle window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam) = platform_defaults::default_window_proc;
    void (*post_quit)(int32_t exit_code) = platform_defaults::post_quit;

    // Presentation: the src_width x src_height words of pixels, laid out as
    // info says, shown stretched to dst_width x dst_height at the top-left
    // corner of the surface.
    void (*stretch_to_surface)(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                               int32_t src_width, int32_t src_height, const uint32_t* pixels,
                               const BitmapInfo* info) = platform_defaults::stretch_to_surface;

    // Time.
    void (*sleep_ms)(uint32_t milliseconds) = platform_defaults::sleep_ms;
    void (*read_clock)(ClockReading* now) = platform_defaults::read_clock;

    // The music player. Results are never looked at; argument is the path of
    // PLAYER_OPEN_FILE and null for the other messages.
    void (*player_new)(MusicPlayer* player, void* instance) = platform_defaults::player_new;
    void (*control_message_send)(MusicPlayer player, int32_t message,
                                 const char* argument) = platform_defaults::control_message_send;
    void (*player_delete)(MusicPlayer player) = platform_defaults::player_delete;
};

// The platform in use; the headless null driver (shell/headless.h) until a
// program picks another, so a program that links only the engine runs the
// demo on its virtual clock.
extern const Platform* platform;

} // namespace qor
