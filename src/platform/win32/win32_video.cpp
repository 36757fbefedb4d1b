// Window, display modes, messages and presentation on USER32 and GDI32.
//
// Every presented buffer is kept (320x200 words 0x00RRGGBB, rows top to
// bottom, as its BitmapInfo says) so the window can be painted again after
// an expose, a resize or Alt+Enter. The picture is placed by
// plan_presentation and scaled by the CPU (picture_scale: nearest, linear
// or sharp, as every player without a GPU shows it); GDI copies the box 1:1
// with StretchDIBits and paints black around it. The player's overlay (its
// text over the picture: time, chapter, paused, the key list) is drawn on a
// copy of the scaled box in a memory bitmap, never into the presented
// buffer, and that copy goes to the window instead.
#include "platform/win32/win32_internal.h"

#include "platform/common/picture_layout.h"
#include "platform/common/picture_scale.h"
#include "shell/shell.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace qor {

namespace {

constexpr int32_t MODE_ATTEMPTS = int32_t(std::size(display_attempt));
constexpr DWORD WINDOWED_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD FULLSCREEN_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The scaled box with the overlay drawn over it: a 32-bit top-down DIB
// section of box.w x box.h words 0x00RRGGBB, selected into a memory DC.
struct OverlayLayer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;
    uint32_t* bits = nullptr;
    Size size{0, 0};
    HFONT font = nullptr;
    int32_t font_height = 0; // pixels
};

struct Video {
    PlayerSettings settings;
    WindowProc class_procedure = nullptr;
    bool mode_changed = false; // ChangeDisplaySettingsA put one of the six in force
    int32_t refusals = 0;      // requests refused so far
    bool fallback = false;
    Size canvas{0, 0};
    HWND window = nullptr;
    HDC dc = nullptr;
    bool fullscreen = false;
    bool destroyed = false;
    bool cursor_hidden = false;
    std::vector<uint32_t> source; // the last presented buffer
    Size source_size{0, 0};
    Size dst{0, 0}; // canvas area it was stretched to; 0x0 before the first
    PictureScaler scaler;
    std::vector<uint32_t> box; // the scaled picture, box.w x box.h words
    MSG last_message{};
    std::string overlay; // lines ending in '\n'; empty: none
    OverlayLayer layer;
};

Video video;

BITMAPINFOHEADER header_of(Size size) {
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = size.w;
    h.biHeight = -size.h; // rows top to bottom
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
}

RECT monitor_rect(bool work_area) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    HMONITOR monitor = video.window ? MonitorFromWindow(video.window, MONITOR_DEFAULTTOPRIMARY)
                                    : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoA(monitor, &info))
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return work_area ? info.rcWork : info.rcMonitor;
}

// The windowed frame: a client area of the picture (320x200 in its --aspect
// shape) at --scale, or else at the largest whole scale that fits the work
// area with the frame, centred in the work area. The same for --window and
// for Alt+Enter from full screen, whatever resolution the canvas stands for.
RECT windowed_rect() {
    const RECT work = monitor_rect(true);
    const Size area{work.right - work.left, work.bottom - work.top};
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WINDOWED_STYLE, FALSE, 0);
    const Size inside{area.w - (frame.right - frame.left), area.h - (frame.bottom - frame.top)};
    const Size picture{screen_width, screen_height};
    const int32_t n = video.settings.window_scale > 0
                          ? video.settings.window_scale
                          : largest_window_scale(inside, picture, video.settings.aspect);
    const Size client = window_size(picture, n, video.settings.aspect);
    RECT r = {0, 0, client.w, client.h};
    AdjustWindowRectEx(&r, WINDOWED_STYLE, FALSE, 0);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const int32_t x = work.left + (area.w > w ? (area.w - w) / 2 : 0);
    const int32_t y = work.top + (area.h > h ? (area.h - h) / 2 : 0);
    return RECT{x, y, x + w, y + h};
}

void place_window() {
    const RECT r = video.fullscreen ? monitor_rect(false) : windowed_rect();
    const DWORD style = video.fullscreen ? FULLSCREEN_STYLE : WINDOWED_STYLE;
    const bool visible = IsWindowVisible(video.window);
    SetWindowLongPtrA(video.window, GWL_STYLE, LONG_PTR(style | (visible ? WS_VISIBLE : 0)));
    SetWindowPos(video.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

void fill_black(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w > 0 && h > 0) PatBlt(dc, x, y, w, h, BLACKNESS);
}

void release_layer() {
    OverlayLayer& l = video.layer;
    if (l.dc) {
        SelectObject(l.dc, l.old_bitmap);
        DeleteDC(l.dc);
    }
    if (l.bitmap) DeleteObject(l.bitmap);
    if (l.font) DeleteObject(l.font);
    l = OverlayLayer{};
}

// The layer for a box of `size`; false when GDI cannot make it (the
// picture is then shown without the overlay).
bool prepare_layer(Size size) {
    OverlayLayer& l = video.layer;
    if (l.bits && l.size == size) return true;
    release_layer();
    const BITMAPINFOHEADER header = header_of(size);
    void* bits = nullptr;
    l.dc = CreateCompatibleDC(video.dc);
    l.bitmap = CreateDIBSection(video.dc, reinterpret_cast<const BITMAPINFO*>(&header),
                                DIB_RGB_COLORS, &bits, nullptr, 0);
    // Lines of about a 24th of the picture's height, never below 12 pixels.
    l.font_height = std::max(12, size.h / 24);
    l.font = CreateFontA(-l.font_height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                         FIXED_PITCH | FF_MODERN, nullptr);
    if (!l.dc || !l.bitmap || !bits || !l.font) {
        release_layer();
        return false;
    }
    l.old_bitmap = SelectObject(l.dc, l.bitmap);
    l.bits = static_cast<uint32_t*>(bits);
    l.size = size;
    return true;
}

// The overlay's text in the box's top-left corner, white on the picture
// darkened to half around it.
void draw_overlay() {
    OverlayLayer& l = video.layer;
    std::string text = video.overlay;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const HGDIOBJ old_font = SelectObject(l.dc, l.font);
    const int32_t margin = l.font_height / 2;
    RECT r = {2 * margin, 2 * margin, l.size.w - 2 * margin, l.size.h - 2 * margin};
    const UINT format = DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP;
    DrawTextA(l.dc, text.c_str(), int(text.size()), &r, format | DT_CALCRECT);
    GdiFlush();
    const int32_t x0 = std::max<int32_t>(0, r.left - margin);
    const int32_t y0 = std::max<int32_t>(0, r.top - margin);
    const int32_t x1 = std::min<int32_t>(l.size.w, r.right + margin);
    const int32_t y1 = std::min<int32_t>(l.size.h, r.bottom + margin);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            uint32_t& p = l.bits[size_t(y) * size_t(l.size.w) + size_t(x)];
            p = (p >> 1) & 0x007F7F7Fu;
        }
    SetBkMode(l.dc, TRANSPARENT);
    SetTextColor(l.dc, RGB(255, 255, 255));
    DrawTextA(l.dc, text.c_str(), int(text.size()), &r, format);
    SelectObject(l.dc, old_font);
    GdiFlush();
}

void render_picture() {
    if (!video.window || video.destroyed || !video.dc) return;
    RECT client;
    GetClientRect(video.window, &client);
    const Size output{client.right, client.bottom};
    if (output.w <= 0 || output.h <= 0) return;
    if (video.source.empty() || video.dst.w <= 0 || video.dst.h <= 0) {
        fill_black(video.dc, 0, 0, output.w, output.h);
        return;
    }
    const PresentPlan plan = plan_presentation(output, video.canvas, video.dst, video.source_size,
                                               video.settings.aspect, video.settings.filter, 0);
    const Rect& b = plan.box;
    fill_black(video.dc, 0, 0, output.w, b.y);
    fill_black(video.dc, 0, b.y + b.h, output.w, output.h - b.y - b.h);
    fill_black(video.dc, 0, b.y, b.x, b.h);
    fill_black(video.dc, b.x + b.w, b.y, output.w - b.x - b.w, b.h);

    scaler_prepare(&video.scaler, plan, video.source_size);
    if (!video.overlay.empty() && prepare_layer({b.w, b.h})) {
        scale_to_box(&video.scaler, video.source.data(), video.layer.bits, b.w);
        draw_overlay();
        BitBlt(video.dc, b.x, b.y, b.w, b.h, video.layer.dc, 0, 0, SRCCOPY);
        GdiFlush();
        return;
    }
    video.box.resize(size_t(b.w) * size_t(b.h));
    scale_to_box(&video.scaler, video.source.data(), video.box.data(), b.w);
    const BITMAPINFOHEADER header = header_of({b.w, b.h});
    StretchDIBits(video.dc, b.x, b.y, b.w, b.h, 0, 0, b.w, b.h, video.box.data(),
                  reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
    GdiFlush();
}

// The viewer's keys, from WM_KEYDOWN and WM_SYSKEYDOWN; true when the key is
// taken. Escape ends the demo as Alt+F4 does, by asking the window to close;
// Alt+Enter switches between full screen and a window.
bool viewer_key(HWND window, WPARAM key, bool alt, bool repeated) {
    if (key == VK_ESCAPE && !alt) {
        if (!repeated) PostMessageA(window, WM_CLOSE, 0, 0);
        return true;
    }
    if (key == VK_RETURN && alt) {
        if (!repeated) win32_toggle_fullscreen();
        return true;
    }
    return false;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    constexpr LPARAM ALT_DOWN = LPARAM(1) << 29, REPEATED = LPARAM(1) << 30;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (viewer_key(window, wparam, lparam & ALT_DOWN, lparam & REPEATED)) return 0;
        // The player's controls (win32_keys.cpp).
        if (message == WM_KEYDOWN && win32_viewer_key(window, wparam, lparam)) return 0;
        break;
    case WM_SYSCHAR:
        if (wparam == VK_RETURN) return 0; // no beep for Alt+Enter
        break;
    case WM_DPICHANGED:
        // Moved to a screen of another density: the window gets the size the
        // rule gives on that screen's work area.
        if (!video.fullscreen) place_window();
        return 0;
    case WM_SETCURSOR:
        if (video.cursor_hidden && LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        return 1; // the picture covers the whole client area
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        render_picture();
        return 0;
    }
    case WM_SIZE:
        render_picture();
        break;
    case WM_DESTROY:
        video.destroyed = true;
        break;
    default:
        break;
    }
    if (video.class_procedure)
        return video.class_procedure(reinterpret_cast<WindowHandle>(window), message, wparam,
                                     lparam);
    return DefWindowProcA(window, message, wparam, lparam);
}

MSG native_message(const WindowMessage* m) {
    MSG msg = video.last_message;
    if (msg.hwnd != reinterpret_cast<HWND>(m->window) || msg.message != m->message ||
        msg.wParam != m->wparam || msg.lParam != m->lparam) {
        msg = MSG{};
        msg.hwnd = reinterpret_cast<HWND>(m->window);
        msg.message = m->message;
        msg.wParam = m->wparam;
        msg.lParam = m->lparam;
    }
    return msg;
}

} // namespace

void video_configure(const PlayerSettings& settings) {
    video_close();
    video.settings = settings;
}

void video_close() {
    // Destroyed by the platform itself, the window ends no message loop: the
    // demo's procedure would post a quit that the next run would take.
    video.class_procedure = nullptr;
    if (video.window && !video.destroyed) DestroyWindow(video.window);
    if (video.mode_changed) ChangeDisplaySettingsA(nullptr, 0);
    if (video.cursor_hidden) ShowCursor(TRUE);
    release_layer();
    video = Video{};
}

// qor.exe's own icon (resource 1, qor.rc); Windows' plain one in programs
// without it (the tests).
IconHandle win32_standard_icon() {
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    return reinterpret_cast<IconHandle>(icon ? icon : LoadIconA(nullptr, IDI_APPLICATION));
}

bool win32_register_window_class(const WindowClass* window_class) {
    WNDCLASSA native = {};
    native.style = window_class->style;
    native.lpfnWndProc = window_procedure;
    native.hInstance = window_class->instance ? static_cast<HINSTANCE>(window_class->instance)
                                              : GetModuleHandleA(nullptr);
    native.hIcon = reinterpret_cast<HICON>(window_class->icon);
    native.lpszClassName = window_class->class_name;
    video.class_procedure = window_class->procedure;
    if (RegisterClassA(&native)) return true;
    // A second run in one process (the tests) finds the class still there.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int32_t win32_change_display_mode(const DisplayModeRequest* request, uint32_t) {
    if (!request) {
        if (video.mode_changed) ChangeDisplaySettingsA(nullptr, 0);
        video.mode_changed = false;
        if (video.window && !video.destroyed) ShowWindow(video.window, SW_HIDE);
        return DISP_CHANGE_SUCCESSFUL;
    }
    const Size size{int32_t(request->dmPelsWidth), int32_t(request->dmPelsHeight)};
    if (!video.settings.fullscreen) {
        // A window leaves the desktop's mode alone: the first request is the
        // picture's resolution.
        video.canvas = size;
        return DISP_CHANGE_SUCCESSFUL;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmFields = request->dmFields & (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT);
    mode.dmBitsPerPel = request->dmBitsPerPel;
    mode.dmPelsWidth = request->dmPelsWidth;
    mode.dmPelsHeight = request->dmPelsHeight;
    // Temporary: Windows restores the desktop's mode should the process end
    // without doing so itself.
    const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    if (result == DISP_CHANGE_SUCCESSFUL) {
        video.mode_changed = true;
        video.canvas = size;
        return result;
    }
    if (++video.refusals < MODE_ATTEMPTS) return result;
    // The last of the six refused: the desktop stays as it is and the picture
    // is scaled over it; the window the demo asks for sets the canvas.
    video.fallback = true;
    video.canvas = {0, 0};
    return DISP_CHANGE_SUCCESSFUL;
}

WindowHandle win32_create_window(uint32_t ex_style, const char* class_name, const char* title,
                                 uint32_t, int32_t, int32_t, int32_t width, int32_t height,
                                 void* instance) {
    if (video.window || width < 1 || height < 1) return nullptr;
    if (video.canvas.w <= 0 || video.canvas.h <= 0) video.canvas = {width, height};
    video.fullscreen = video.settings.fullscreen;
    video.destroyed = false;
    HINSTANCE module = instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
    video.window = CreateWindowExA(ex_style, class_name, title, FULLSCREEN_STYLE, 0, 0, width,
                                   height, nullptr, nullptr, module, nullptr);
    if (!video.window) return nullptr;
    video.dc = GetDC(video.window);
    place_window();
    return reinterpret_cast<WindowHandle>(video.window);
}

void win32_hide_cursor() {
    if (!video.cursor_hidden) ShowCursor(FALSE);
    video.cursor_hidden = true;
    SetCursor(nullptr);
}

void win32_show_window(WindowHandle window, int32_t show_state) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    if (!hwnd || hwnd != video.window) return;
    ShowWindow(hwnd, show_state);
    SetForegroundWindow(hwnd);
    render_picture();
}

DeviceContext win32_window_surface(WindowHandle window) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    return hwnd && hwnd == video.window ? reinterpret_cast<DeviceContext>(video.dc) : nullptr;
}

bool win32_take_message(WindowMessage* message) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    video.last_message = msg;
    message->window = reinterpret_cast<WindowHandle>(msg.hwnd);
    message->message = msg.message;
    message->wparam = msg.wParam;
    message->lparam = msg.lParam;
    return true;
}

void win32_translate_message(const WindowMessage* message) {
    const MSG msg = native_message(message);
    TranslateMessage(&msg);
}

intptr_t win32_dispatch_message(const WindowMessage* message) {
    const MSG msg = native_message(message);
    return DispatchMessageA(&msg);
}

intptr_t win32_default_window_proc(WindowHandle window, uint32_t message, uintptr_t wparam,
                                   intptr_t lparam) {
    return DefWindowProcA(reinterpret_cast<HWND>(window), message, wparam, lparam);
}

void win32_post_quit(int32_t exit_code) {
    PostQuitMessage(exit_code);
}

void win32_stretch_to_surface(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                              int32_t src_width, int32_t src_height, const uint32_t* pixels,
                              const BitmapInfo* info) {
    // Every frame counts on the clock; behind it, only the latest frame that
    // is due is shown.
    const int64_t due = frame_due_microseconds();
    if (due < 0) return;
    wait_microseconds(due - clock_microseconds());
    win32_show_picture(surface, dst_width, dst_height, src_width, src_height, pixels, info);
}

void win32_show_picture(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                        int32_t src_width, int32_t src_height, const uint32_t* pixels,
                        const BitmapInfo* info) {
    if (!surface || surface != reinterpret_cast<DeviceContext>(video.dc) || video.destroyed ||
        !pixels || !bitmap_is_screen_words(info, src_width, src_height))
        return;
    const size_t words = size_t(src_width) * size_t(src_height);
    video.source.assign(pixels, pixels + words);
    video.source_size = {src_width, src_height};
    video.dst = {dst_width, dst_height};
    render_picture();
}

void win32_show_overlay(const std::string& text) {
    if (text == video.overlay) return;
    video.overlay = text;
    render_picture();
}

void win32_toggle_fullscreen() {
    if (!video.window || video.destroyed) return;
    video.fullscreen = !video.fullscreen;
    // Leaving full screen gives the desktop its own mode back; the picture
    // keeps the resolution it was made for.
    if (!video.fullscreen && video.mode_changed) {
        ChangeDisplaySettingsA(nullptr, 0);
        video.mode_changed = false;
    }
    place_window();
    render_picture();
}

Win32DisplayState win32_display_state() {
    Win32DisplayState s;
    s.mode_changed = video.mode_changed;
    s.fallback = video.fallback;
    s.fullscreen = video.fullscreen;
    s.window = video.destroyed ? nullptr : video.window;
    s.canvas_w = video.canvas.w;
    s.canvas_h = video.canvas.h;
    return s;
}

} // namespace qor
