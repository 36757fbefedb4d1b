// The Win32 platform, cross-built and run under Wine (or Windows) from the
// host build folder that holds data/: the command-line words, the display
// modes and the fallback, the picture read back from the window, Alt+Enter,
// the MCI player on the real soundtrack, and the demo ended by closing its
// window (WM_CLOSE, Alt+F4) with exit code 0 and the desktop's mode back;
// for the capture, a real child process (the stand-in fake_ffmpeg.exe) fed
// through the pipe, the output file's temporary name and final move, and the
// console's Ctrl+C raising the interrupt.
#include "app/options.h"
#include "core/numeric.h"
#include "os/child_process.h"
#include "os/file_path.h"
#include "os/interrupt.h"
#include "os/output_file.h"
#include "os/win32/command_line.h"
#include "platform/common/picture_layout.h"
#include "platform/common/picture_scale.h"
#include "platform/win32/win32_internal.h"
#include "qor.h"
#include "shell/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::Aspect;
using qor::PlayerSettings;
using qor::ScaleFilter;
using qor::SHOW_NORMAL;
using qor::Size;

// Serves as both window class name and window title when the closing test looks for the demo's
// window.
constexpr const char* TITLE = "QOR 1.0";

// --- Command-line words

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

// Backslashes are plain unless a quote follows them. In "C:\demo dir\\" the two before the quote
// give one backslash and the quote closes the word; \" gives a quote mark as text; and a doubled
// quote inside a quoted word, as in "a""b", gives a"b.
TEST(Win32CommandLine, SplitsLikeTheRunTime) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"--window --fps 0", {"--window", "--fps", "0"}},
        {"  --scale\t2  ", {"--scale", "2"}},
        {"--data-dir \"C:\\Program Files\\qor\"", {"--data-dir", "C:\\Program Files\\qor"}},
        {"--data-dir \"C:\\demo dir\\\\\"", {"--data-dir", "C:\\demo dir\\"}},
        {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},
        {"say\\\"what\\\" x", {"say\"what\"", "x"}},
        {"\"\"", {""}},
        {"\"a\"\"b\" c", {"a\"b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"unterminated quote", {"unterminated quote"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(qor::split_command_line(c.line), c.words) << c.line;
    // A null line has to give an empty list, the same as an empty one.
    EXPECT_TRUE(qor::split_command_line(nullptr).empty());
}

// Words that a file name or a filter graph may hold, as a child's command
// line: each one read back whole, never split or merged with the next.
const std::vector<std::string> AWKWARD_WORDS = {
    "plain",
    "",
    "two words",
    "tab\there",
    "say \"hi\"",
    "\"",
    "C:\\Program Files\\x\\",
    "C:\\dir\\",
    "a\\\\b",
    "back\\\"quote",
    "\\\\\"",
    "file:C:\\My Videos\\demo.mp4",
    "[0:v]scale=w=1600:h=1200:flags=neighbor[v]",
    "ends in a space ",
};

struct JoinCase {
    std::vector<std::string> words;
    const char* line;
};

TEST(Win32CommandLine, JoinQuotesOnlyWhatNeedsItAndSplitsBackWordForWord) {
    const JoinCase cases[] = {
        {{"ffmpeg", "-i", "pipe:0"}, "ffmpeg -i pipe:0"},
        {{"a b", ""}, "\"a b\" \"\""},
        {{"C:\\dir\\ x\\"}, "\"C:\\dir\\ x\\\\\""},
        {{"x\\\"y"}, "\"x\\\\\\\"y\""},
        {{"a\\b"}, "a\\b"},
    };
    for (const JoinCase& c : cases) EXPECT_EQ(qor::join_command_line(c.words), c.line);
    // The round trip is what a child process depends on: an empty word must not vanish, and a word
    // ending in a backslash must not swallow its closing quote and join the next word.
    EXPECT_EQ(qor::split_command_line(qor::join_command_line(AWKWARD_WORDS).c_str()),
              AWKWARD_WORDS);
}

// --- The platform with the demo's own display code

// Opens the platform with the settings and the display as the demo does;
// closes both at the end.
struct OpenDisplay {
    // Null when the display did not open. A constructor cannot use ASSERT, so each test checks
    // this itself before going on.
    HWND window = nullptr;
    explicit OpenDisplay(const PlayerSettings& settings) {
        qor::reset_program_state();
        qor::platform = qor::win32_platform_open(settings);
        window = reinterpret_cast<HWND>(qor::open_display(GetModuleHandleA(nullptr), SHOW_NORMAL));
        pump();
    }
    // Runs on an early return from a failed ASSERT too, so the display is closed whatever the test
    // finds. The global platform pointer then goes back to the headless table, ready for tests
    // that open nothing.
    ~OpenDisplay() {
        qor::win32_platform_close();
        qor::platform = &qor::headless_platform;
    }
    // Empties the thread's message queue without waiting for more, so what opening the window has
    // queued is handled before a test looks at it.
    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and height.
    Size client() const {
        RECT r;
        GetClientRect(window, &r);
        return {r.right, r.bottom};
    }
};

PlayerSettings settings_of(bool fullscreen, int32_t scale, Aspect aspect, ScaleFilter filter) {
    PlayerSettings s;
    s.fullscreen = fullscreen;
    s.window_scale = scale;
    s.aspect = aspect;
    s.filter = filter;
    s.fps = 0;
    return s;
}

// The mode in force now, not the one stored in the registry. Tests take it before opening the
// display and compare it after closing. dmSize must be filled in before the call.
Size desktop_mode() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return {int32_t(mode.dmPelsWidth), int32_t(mode.dmPelsHeight)};
}

Size monitor_size() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Whether the system takes any of the demo's six modes (asked, not set).
bool system_takes_a_mode() {
    for (const qor::DisplayAttempt& a : qor::display_attempt) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof mode;
        // Only the members named here count in the request. The refresh rate is not among them, so
        // it cannot be the reason for a refusal.
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = DWORD(a.bits_per_pixel);
        mode.dmPelsWidth = DWORD(a.width);
        mode.dmPelsHeight = DWORD(a.height);
        // CDS_TEST asks without switching, so the desktop stays as it is while the test decides
        // which outcome to expect.
        if (ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) return true;
    }
    return false;
}

// What is right depends on the machine: where one of the modes is accepted the desktop must
// change, and where none is the fallback window must appear. Both ways must end full screen,
// without a caption, and with the desktop's own mode back after closing.
TEST(Win32Display, SixRefusalsTakeTheDesktopWindowAndTheDesktopKeepsItsMode) {
    const Size before = desktop_mode();
    {
        // The inner block ends the display's life before the last two checks, which look at what
        // closing leaves behind.
        OpenDisplay d(settings_of(true, 0, Aspect::Crt4x3, ScaleFilter::Auto));
        ASSERT_NE(d.window, nullptr);
        const qor::Win32DisplayState s = qor::win32_display_state();
        if (system_takes_a_mode()) {
            EXPECT_TRUE(s.mode_changed);
            EXPECT_FALSE(s.fallback);
        } else {
            // Refused six times: the demo still runs, at the last mode's scale,
            // in a borderless window over the whole desktop.
            EXPECT_FALSE(s.mode_changed);
            EXPECT_TRUE(s.fallback);
            // The scale of an 800x500 canvas for the 320x200 picture: 800 / 320 = 500 / 200 = 2.5.
            EXPECT_FLOAT_EQ(qor::display_scale, 2.5f);
            EXPECT_EQ(s.canvas_w, 800);
            EXPECT_EQ(s.canvas_h, 500);
            EXPECT_EQ(desktop_mode(), before);
        }
        EXPECT_TRUE(s.fullscreen);
        EXPECT_TRUE(IsWindowVisible(d.window));
        // WS_CAPTION is made of two style bits, so zero here means that neither is set.
        EXPECT_EQ(GetWindowLongPtrA(d.window, GWL_STYLE) & WS_CAPTION, 0);
        EXPECT_EQ(d.client(), monitor_size());
    }
    EXPECT_EQ(desktop_mode(), before);
    // Holds whether closing cleared the stored handle or left the old one, since IsWindow is false
    // for null and for a destroyed window.
    EXPECT_FALSE(IsWindow(static_cast<HWND>(qor::win32_display_state().window)));
}

TEST(Win32Display, AWindowTakesTheFirstModeWithoutChangingTheDesktop) {
    const Size before = desktop_mode();
    OpenDisplay d(settings_of(false, 2, Aspect::Crt4x3, ScaleFilter::Auto));
    ASSERT_NE(d.window, nullptr);
    const qor::Win32DisplayState s = qor::win32_display_state();
    EXPECT_FALSE(s.mode_changed);
    EXPECT_FALSE(s.fallback);
    // The window scale of 2 enlarges only the window. The demo's own scale stays at 1, and the
    // client size below is worked out from the 320x200 picture.
    EXPECT_FLOAT_EQ(qor::display_scale, 1.0f);
    EXPECT_EQ(d.client(), qor::window_size({320, 200}, 2, Aspect::Crt4x3));
    EXPECT_NE(GetWindowLongPtrA(d.window, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(desktop_mode(), before);
}

TEST(Win32Display, AltEnterSwitchesBetweenFullScreenAndAWindow) {
    OpenDisplay d(settings_of(true, 1, Aspect::Square16x10, ScaleFilter::Auto));
    ASSERT_NE(d.window, nullptr);
    constexpr LPARAM ALT_DOWN = LPARAM(1) << 29;
    const Size full = d.client();
    SendMessageA(d.window, WM_SYSKEYDOWN, VK_RETURN, ALT_DOWN);
    EXPECT_FALSE(qor::win32_display_state().fullscreen);
    EXPECT_FALSE(qor::win32_display_state().mode_changed);
    EXPECT_NE(GetWindowLongPtrA(d.window, GWL_STYLE) & WS_CAPTION, 0);
    // --scale 1: the picture once, whatever resolution the canvas stands for.
    EXPECT_EQ(d.client(), qor::window_size({320, 200}, 1, Aspect::Square16x10));
    SendMessageA(d.window, WM_SYSKEYDOWN, VK_RETURN, ALT_DOWN);
    EXPECT_TRUE(qor::win32_display_state().fullscreen);
    EXPECT_EQ(GetWindowLongPtrA(d.window, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(d.client(), full);
}

// Alt+Enter from full screen gave an 800x600 window (the fallback's 800x500
// canvas once), --window 960x720: both are now the largest whole multiple of
// the 4:3 picture whose window fits the work area.
TEST(Win32Display, AltEnterFromFullScreenGivesTheWindowThatWindowGives) {
    Size windowed{0, 0};
    {
        OpenDisplay d(settings_of(false, 0, Aspect::Crt4x3, ScaleFilter::Auto));
        ASSERT_NE(d.window, nullptr);
        windowed = d.client();
        RECT frame, work;
        GetWindowRect(d.window, &frame);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top);
        const Size bigger = qor::window_size({320, 200}, windowed.w / 320 + 1, Aspect::Crt4x3);
        EXPECT_GT(bigger.h + (frame.bottom - frame.top) - windowed.h, work.bottom - work.top)
            << "a larger multiple would fit";
    }
    EXPECT_EQ(windowed.w % 320, 0);
    EXPECT_EQ(windowed.h * 4, windowed.w * 3);
    OpenDisplay d(settings_of(true, 0, Aspect::Crt4x3, ScaleFilter::Auto));
    ASSERT_NE(d.window, nullptr);
    SendMessageA(d.window, WM_SYSKEYDOWN, VK_RETURN, LPARAM(1) << 29);
    EXPECT_EQ(d.client(), windowed);
}

// --- Paths

// Names as a user types them: accented, non-Latin. std::filesystem widened
// each UTF-8 byte alone ("é" became "Ã©"), so qor.exe could not find a folder
// such a name was part of.
TEST(Win32Paths, UTF8NamesBecomeTheirWideNamesAndComeBack) {
    const struct {
        const char* utf8;
        const wchar_t* wide;
    } cases[] = {
        {"plain.txt", L"plain.txt"},
        {"D\xC3\xA9mos folder\\hash\xC3\xA9s.txt", L"D\u00E9mos folder\\hash\u00E9s.txt"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\\\xE3\x83\x8F.txt", L"\u65E5\u672C\\\u30CF.txt"},
        {"emoji \xF0\x9F\x8E\xB5", L"emoji \U0001F3B5"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path p = qor::file_path(c.utf8);
        EXPECT_EQ(p.wstring(), std::wstring(c.wide)) << c.utf8;
        EXPECT_EQ(p.string(), c.utf8);
    }
}

// --- Text for the user without a console

// The --help box was 382x986 at y = -99 on a 768-pixel screen, its columns
// wrapped in a proportional font: the text window fits the work area and
// shows the text whole in a fixed-pitch font.
TEST(Win32Text, TheHelpWindowFitsTheWorkAreaInAFixedPitchFont) {
    const std::string text = qor::usage_without(qor::usage_text(), {"--snapshots"});
    std::thread shown([&] { qor::text_window(text); });
    // Whatever fails below, the window is closed and the thread joined.
    struct Join {
        std::thread* thread;
        HWND window = nullptr;
        ~Join() {
            if (window && IsWindow(window)) PostMessageA(window, WM_CLOSE, 0, 0);
            thread->join();
        }
    } join{&shown};
    // Shown once its text and button are in it.
    HWND window = nullptr;
    for (int i = 0; i < 500 && !(window && IsWindowVisible(window)); ++i) {
        window = FindWindowA("qor text", TITLE);
        join.window = window;
        if (!window || !IsWindowVisible(window)) Sleep(10);
    }
    ASSERT_NE(window, nullptr);
    RECT r, work;
    GetWindowRect(window, &r);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
    HWND edit = FindWindowExA(window, nullptr, "EDIT", nullptr);
    ASSERT_NE(edit, nullptr);
    std::string shown_text(size_t(GetWindowTextLengthA(edit)) + 1, '\0');
    shown_text.resize(size_t(GetWindowTextA(edit, shown_text.data(), int(shown_text.size()))));
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(shown_text, crlf);
    EXPECT_EQ(shown_text.find("--snapshots"), std::string::npos);
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    // TMPF_FIXED_PITCH set means a variable pitch, whatever its name says.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "a proportional font";
    // Escape closes it, as OK does, also with the text focused.
    PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    for (int i = 0; i < 500 && IsWindow(window); ++i) Sleep(10);
    EXPECT_FALSE(IsWindow(window));
}

// --- The picture as the window shows it

// The window's client area, read back as 0x00RRGGBB words.
std::vector<uint32_t> read_window(HWND window, Size size) {
    std::vector<uint32_t> pixels(size_t(size.w) * size_t(size.h));
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.w;
    // A negative height makes the bitmap top-down, so the first word is the top left pixel. Rows
    // of 32-bit pixels need no padding, which lets the copy below run through them as one array.
    info.bmiHeader.biHeight = -size.h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, size.w, size.h, dc, 0, 0, SRCCOPY);
    // GDI may batch its calls. The copy must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    const uint32_t* words = static_cast<const uint32_t*>(bits);
    // The top byte of a 32-bit BI_RGB pixel has no defined value, so it is cleared before colours
    // are compared.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = words[i] & 0x00FFFFFFu;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixels;
}

// Four quadrants of distinct colours: where each lands shows the placement.
std::vector<uint32_t> quadrants() {
    // 64000 is 320 x 200. None of the four colours is black, so the picture can be told from the
    // black around it.
    std::vector<uint32_t> p(64000);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
            p[size_t(y * 320 + x)] =
                y < 100 ? (x < 160 ? 0xFF0000u : 0x00FF00u) : (x < 160 ? 0x0000FFu : 0xFFFFFFu);
    return p;
}

struct PictureCase {
    const char* what;
    bool fullscreen;
    int32_t scale;
    Aspect aspect;
    ScaleFilter filter;
};

// Presents one frame through the platform, then builds the expected picture from the same plan
// with the plain scaler and compares it pixel by pixel with what the window shows. A mistake in
// the plan itself would appear on both sides, which is why the quadrant colours are checked
// separately at the end.
TEST(Win32Present, TheWindowShowsTheScaledPictureInItsBoxAndBlackAround) {
    const PictureCase cases[] = {
        {"window x2, 16:10, nearest", false, 2, Aspect::Square16x10, ScaleFilter::Nearest},
        {"window x2, 4:3, sharp", false, 2, Aspect::Crt4x3, ScaleFilter::Sharp},
        {"full screen, 4:3, sharp", true, 0, Aspect::Crt4x3, ScaleFilter::Auto},
        {"full screen, 16:10, linear", true, 0, Aspect::Square16x10, ScaleFilter::Linear},
    };
    const std::vector<uint32_t> frame = quadrants();
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenDisplay d(settings_of(c.fullscreen, c.scale, c.aspect, c.filter));
        ASSERT_NE(d.window, nullptr);
        qor::window_dc =
            qor::platform->window_surface(reinterpret_cast<qor::WindowHandle>(d.window));
        // Describes the frame as quadrants() lays it out: a 40-byte header, 320 wide, 200 high
        // with the top row first (the minus sign), one plane, 32 bits a pixel.
        qor::bitmap_info = {40, 320, -200, 1, 32, 0, 0, 15, 15, 0, 0};
        qor::present_screen(frame.data());
        const Size out = d.client();
        const qor::Win32DisplayState s = qor::win32_display_state();
        // The source size is the scaled picture, cut to whole pixels: at a display scale of 2.5 it
        // is 800x500. The plan must get the same aspect and filter as the settings, or the
        // expected box would not be the one presented.
        const qor::PresentPlan plan =
            qor::plan_presentation(out, {s.canvas_w, s.canvas_h},
                                   {qor::trunc_to_int32(320.0 * qor::display_scale),
                                    qor::trunc_to_int32(200.0 * qor::display_scale)},
                                   {320, 200}, c.aspect, c.filter, 0);
        const std::vector<uint32_t> shown = read_window(d.window, out);
        // The box holds exactly the scaled picture, and the rest is black.
        const qor::Rect& b = plan.box;
        qor::PictureScaler scaler;
        qor::scaler_prepare(&scaler, plan, {320, 200});
        std::vector<uint32_t> box(size_t(b.w) * size_t(b.h));
        qor::scale_to_box_plain(scaler, frame.data(), box.data(), b.w);
        // Mismatches are counted and checked once after the loops, so a misplaced picture gives
        // one number and not a failure for each pixel.
        int64_t wrong_inside = 0, wrong_outside = 0;
        for (int32_t y = 0; y < out.h; ++y)
            for (int32_t x = 0; x < out.w; ++x) {
                const uint32_t got = shown[size_t(y) * size_t(out.w) + size_t(x)];
                // The right and bottom edges are exclusive: a box at x 80 that is 640 wide covers
                // columns 80 to 719.
                const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
                if (inside && got != box[size_t(y - b.y) * size_t(b.w) + size_t(x - b.x)])
                    ++wrong_inside;
                if (!inside && got != 0) ++wrong_outside;
            }
        EXPECT_EQ(wrong_inside, 0) << "box " << b.w << "x" << b.h << " at " << b.x << "," << b.y;
        EXPECT_EQ(wrong_outside, 0);
        // Each quadrant's colour lands in its quarter of the box.
        EXPECT_EQ(box[size_t(b.h / 4) * size_t(b.w) + size_t(b.w / 4)], 0xFF0000u);
        // Three quarters across and down is the middle of the last quadrant, away from the seams
        // where a filter may mix two colours. In a 640x480 box that is column 480, row 360.
        EXPECT_EQ(box[size_t(3 * b.h / 4) * size_t(b.w) + size_t(3 * b.w / 4)], 0xFFFFFFu);
    }
}

// --- Music

TEST(Win32Music, TheSoundtrackOpensPlaysAndStops) {
    qor::MusicPlayer player = nullptr;
    qor::win32_player_new(&player, nullptr);
    qor::win32_control_message_send(player, qor::PLAYER_OPEN_FILE, qor::SOUNDTRACK_PATH);
    // Opening alone must not start the music; only the play message does.
    EXPECT_EQ(qor::win32_music_mode(player), "stopped");
    qor::win32_control_message_send(player, qor::PLAYER_PLAY, nullptr);
    EXPECT_EQ(qor::win32_music_mode(player), "playing");
    qor::win32_control_message_send(player, qor::PLAYER_STOP, nullptr);
    EXPECT_EQ(qor::win32_music_mode(player), "stopped");
    // Played again from the start.
    qor::win32_control_message_send(player, qor::PLAYER_PLAY, nullptr);
    EXPECT_EQ(qor::win32_music_mode(player), "playing");
    qor::win32_player_delete(player);
}

// The paths fail in different ways: no such file, a file that is a picture, and a name with a
// quote mark, which in an MCI command string would end the quoted file name and turn the rest into
// further command words. Each must cost only the music, not the run.
TEST(Win32Music, AFileThatCannotPlayGivesAWarningAndSilence) {
    const char* paths[] = {"data\\zik\\missing.mp3", "data\\back\\loading.tga",
                           "data\\zik\\a\" type waveaudio alias x.mp3"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        qor::MusicPlayer player = nullptr;
        qor::win32_player_new(&player, nullptr);
        // The capture spans both opening and playing, so the warning counts whichever of the two
        // prints it.
        testing::internal::CaptureStderr();
        qor::win32_control_message_send(player, qor::PLAYER_OPEN_FILE, path);
        qor::win32_control_message_send(player, qor::PLAYER_PLAY, nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("playing without music"), std::string::npos) << said;
        // An empty mode means that no device is open. Stopping and deleting such a player must
        // still work, as the next two calls show.
        EXPECT_EQ(qor::win32_music_mode(player), "");
        qor::win32_control_message_send(player, qor::PLAYER_STOP, nullptr);
        qor::win32_player_delete(player);
    }
}

TEST(Win32Music, ThePlayerMovesTheSoundtrackToItsTimePlayingOrHeld) {
    constexpr int64_t UNITS = 60000; // demo clock units a second
    qor::MusicPlayer player = nullptr;
    qor::win32_player_new(&player, nullptr);
    qor::win32_control_message_send(player, qor::PLAYER_OPEN_FILE, qor::SOUNDTRACK_PATH);
    testing::internal::CaptureStderr();
    qor::win32_music_at(player, 10 * UNITS, UNITS, true);
    EXPECT_EQ(qor::win32_music_mode(player), "playing");
    const int64_t playing_at = qor::win32_music_position_ms(player);
    EXPECT_GE(playing_at, 10000);
    EXPECT_LT(playing_at, 10500);
    // Held: silent, and where it is stays.
    qor::win32_music_at(player, 20 * UNITS + 600, UNITS, false);
    EXPECT_NE(qor::win32_music_mode(player), "playing");
    const int64_t held_at = qor::win32_music_position_ms(player);
    Sleep(200);
    EXPECT_EQ(qor::win32_music_position_ms(player), held_at);
    // Played again from the time given, backwards too.
    qor::win32_music_at(player, 5 * UNITS + 30, UNITS, true);
    EXPECT_EQ(qor::win32_music_mode(player), "playing");
    const int64_t again_at = qor::win32_music_position_ms(player);
    EXPECT_GE(again_at, 5001);
    EXPECT_LT(again_at, 5500);
    // Before the music and past its end: silence, without a warning.
    qor::win32_music_at(player, -1, UNITS, true);
    EXPECT_EQ(qor::win32_music_mode(player), "stopped");
    qor::win32_music_at(player, 3600 * UNITS, UNITS, true);
    EXPECT_EQ(qor::win32_music_mode(player), "stopped");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    qor::win32_player_delete(player);
}

// The delay the pictures wait after each play from: -1 until MCI's position
// moves on from the one asked for, then when the device played it less the
// ask; held or silent, the last delay measured stands.
TEST(Win32Music, EachPlayFromIsTimedByThePositionAgainstTheClock) {
    constexpr int64_t UNITS = 60000;
    qor::MusicPlayer player = nullptr;
    qor::win32_player_new(&player, nullptr);
    qor::win32_control_message_send(player, qor::PLAYER_OPEN_FILE, qor::SOUNDTRACK_PATH);
    std::vector<int64_t> delays;
    int64_t longest_read = 0;
    for (const int64_t at : {int64_t(10), int64_t(42)}) {
        const int64_t asked = qor::clock_microseconds();
        qor::win32_music_at(player, at * UNITS, UNITS, true);
        int64_t delay = -1, readings = 0;
        // As the player asks: every few ms, at most a second and a half.
        for (;;) {
            const int64_t before = qor::clock_microseconds();
            delay = qor::win32_music_latency_us();
            longest_read = std::max(longest_read, qor::clock_microseconds() - before);
            ++readings;
            if (delay >= 0 || qor::clock_microseconds() - asked > 1500000) break;
            Sleep(4);
        }
        ASSERT_GE(delay, 0) << "MCI's position never moved from " << at << " s";
        EXPECT_LE(delay, qor::clock_microseconds() - asked);
        EXPECT_LT(delay, 500000);
        EXPECT_EQ(qor::win32_music_latency_us(), delay) << "known once, then kept";
        delays.push_back(delay);
        std::printf("MCI's start delay from %d s: %.1f ms, known at ask %d\n", int(at),
                    double(delay) / 1000, int(readings));
    }
    std::printf("the longest reading took %.2f ms\n", double(longest_read) / 1000);
    qor::win32_music_at(player, 20 * UNITS, UNITS, false);
    EXPECT_EQ(qor::win32_music_latency_us(), delays[1]) << "held";
    qor::win32_music_at(player, -1, UNITS, true);
    EXPECT_EQ(qor::win32_music_latency_us(), delays[1]) << "silent";
    qor::win32_player_delete(player);
}

// --- The viewer's keys on the player

// The picture of the first frame of the demo's last chapter, as the
// headless run records it (frames_60fps.txt beside the test: "SEQ ENTRY
// HASH" lines).
std::string last_chapter_first_hash() {
    const auto chapter = [](int32_t e) {
        const std::string name = qor::timeline_names[e];
        return name.substr(0, name.find(" / "));
    };
    const std::string last = chapter(qor::TIMELINE_LENGTH - 1);
    std::ifstream lines("frames_60fps.txt");
    int64_t seq = 0;
    int32_t entry = 0;
    std::string hash;
    while (lines >> seq >> entry >> hash)
        if (entry >= 0 && chapter(entry) == last) return hash;
    return "";
}

// The player on the Win32 platform in a 320x200 window that shows the
// picture 1:1; keys posted to the window as Windows posts them once the
// demo runs, and a timer that reads the window back twice, 1 s and 2 s
// later, then posts Escape.
struct KeyScript {
    const qor::Platform* base = nullptr;
    qor::Platform table{};
    std::vector<WPARAM> keys;
    int32_t presented = 0;
    std::vector<std::vector<uint32_t>> captures;
};
KeyScript script;

HWND demo_window() {
    return static_cast<HWND>(qor::win32_display_state().window);
}

void post_key(WPARAM key) {
    PostMessageA(demo_window(), WM_KEYDOWN, key, 1);
    PostMessageA(demo_window(), WM_KEYUP, key, LPARAM(0xC0000001u));
}

void CALLBACK capture_window(HWND, UINT, UINT_PTR timer, DWORD) {
    script.captures.push_back(read_window(demo_window(), {320, 200}));
    if (script.captures.size() < 2) return;
    KillTimer(nullptr, timer);
    post_key(VK_ESCAPE);
}

void present_then_type(qor::DeviceContext surface, int32_t dst_width, int32_t dst_height,
                       int32_t src_width, int32_t src_height, const uint32_t* pixels,
                       const qor::BitmapInfo* info) {
    script.base->stretch_to_surface(surface, dst_width, dst_height, src_width, src_height, pixels,
                                    info);
    // The loading picture, then the demo's first frames.
    if (++script.presented != 10) return;
    for (WPARAM key : script.keys) post_key(key);
    SetTimer(nullptr, 0, 1000, capture_window);
}

// Runs the demo with the player through the keys; the exit status.
int32_t play_with_keys(const std::vector<WPARAM>& keys, bool overlay) {
    qor::reset_program_state();
    script = KeyScript{};
    script.keys = keys;
    PlayerSettings settings = settings_of(false, 1, Aspect::Square16x10, ScaleFilter::Nearest);
    settings.fps = 60;
    qor::win32_platform_open(settings);
    qor::PlayerHost host = qor::win32_player_host();
    script.base = host.screen;
    script.table = *host.screen;
    script.table.stretch_to_surface = present_then_type;
    host.screen = &script.table;
    qor::PlayerOptions options;
    options.overlay = overlay;
    qor::player_open(host, options);
    const int32_t status = qor::run_program(GetModuleHandleA(nullptr), SHOW_NORMAL);
    qor::win32_platform_close();
    qor::platform = &qor::headless_platform;
    return status;
}

TEST(Win32Keys, SpaceHoldsThePictureEndShowsTheLastChaptersFirstFrameEscapeEnds) {
    const std::string expected = last_chapter_first_hash();
    ASSERT_EQ(expected.size(), 16u) << "no frames_60fps.txt beside the test";
    EXPECT_EQ(play_with_keys({VK_SPACE, VK_END}, false), 0);
    ASSERT_EQ(script.captures.size(), 2u);
    const std::vector<uint32_t> plain = script.captures[0];
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(qor::frame_hash(plain.data())));
    EXPECT_EQ(hash, expected);
    EXPECT_EQ(script.captures[1], plain) << "the picture moved while paused";

    // With the overlay: the same picture under a text box in its top-left
    // corner ("paused"), drawn only on the screen.
    EXPECT_EQ(play_with_keys({VK_SPACE, VK_END}, true), 0);
    ASSERT_EQ(script.captures.size(), 2u);
    int64_t changed = 0, outside = 0;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const size_t i = size_t(y * 320 + x);
            if (script.captures[0][i] == plain[i]) continue;
            ++changed;
            if (x >= 160 || y >= 100) ++outside;
        }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(outside, 0);
}

// --- The whole program, ended through the system

struct CloseRequest {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// The Win32 table with a presentation that counts frames and, at the 30th
// (the loading picture and the first frames of the timeline shown), posts
// the close request to the window as the system would.
struct ClosingPlatform {
    const qor::Platform* base = nullptr;
    // A copy of the Win32 table with one entry replaced. The platform's own table stays untouched,
    // and the other calls reach it directly.
    qor::Platform table{};
    CloseRequest request{};
    int32_t presented = 0;
};
// Global because the replacement is a plain function in the table and has no argument through
// which it could receive this state.
ClosingPlatform closing;

void present_then_close(qor::DeviceContext surface, int32_t dst_width, int32_t dst_height,
                        int32_t src_width, int32_t src_height, const uint32_t* pixels,
                        const qor::BitmapInfo* info) {
    closing.base->stretch_to_surface(surface, dst_width, dst_height, src_width, src_height, pixels,
                                     info);
    // The equality makes the request go out once, not on each later frame. It is posted and not
    // sent, so the program meets it in its own message loop after this frame's presentation has
    // returned.
    if (++closing.presented == 30)
        PostMessageA(static_cast<HWND>(qor::win32_display_state().window), closing.request.message,
                     closing.request.wparam, closing.request.lparam);
}

struct CloseCase {
    const char* what;
    CloseRequest request;
};

TEST(Win32Program, ClosingTheWindowEndsWithExitCodeZero) {
    const CloseCase cases[] = {
        {"WM_CLOSE", {WM_CLOSE, 0, 0}},
        {"Alt+F4", {WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29}},
        {"Escape", {WM_KEYDOWN, VK_ESCAPE, 1}},
    };
    const Size before = desktop_mode();
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        qor::reset_program_state();
        closing = ClosingPlatform{};
        closing.base =
            qor::win32_platform_open(settings_of(true, 0, Aspect::Crt4x3, ScaleFilter::Auto));
        closing.table = *closing.base;
        closing.table.stretch_to_surface = present_then_close;
        closing.request = c.request;
        qor::platform = &closing.table;
        EXPECT_EQ(qor::run_program(GetModuleHandleA(nullptr), SHOW_NORMAL), 0);
        // Ended by the close, a few frames after it was posted, long before
        // the timeline's end.
        EXPECT_GE(closing.presented, 30);
        EXPECT_LT(closing.presented, 100);
        EXPECT_LT(qor::scene_index, qor::TIMELINE_LENGTH);
        EXPECT_FALSE(qor::win32_display_state().mode_changed);
        EXPECT_FALSE(IsWindowVisible(FindWindowA(TITLE, TITLE)));
        qor::win32_platform_close();
        qor::platform = &qor::headless_platform;
        EXPECT_EQ(desktop_mode(), before);
    }
}

// --- The capture's child process and output file

std::string read_text(const std::string& path) {
    // A file that cannot be opened reads as empty text, so a caller cannot tell it from an empty
    // file.
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

std::string program_folder() {
    char module[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    return qor::file_path(module).parent_path().string();
}

// A fresh folder with a space in its name, removed at the end, holding a
// copy of the fake ffmpeg as "fake ffmpeg.exe".
struct ChildFolder {
    std::filesystem::path dir;
    std::string fake;
    ChildFolder() {
        dir = std::filesystem::temp_directory_path() /
              ("qor child " + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fake = (dir / "fake ffmpeg.exe").string();
        std::filesystem::copy_file(qor::file_path(program_folder()) / "fake_ffmpeg.exe", fake);
    }
    ~ChildFolder() {
        SetEnvironmentVariableA("FAKE_FFMPEG", nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A stop check for the child calls: null lets the wait go on, while a text, as from stop_now, ends
// it.
const char* never_stop() {
    return nullptr;
}

const char* stop_now() {
    return "stop";
}

TEST(Win32Child, ArgumentsArriveWholeAndTheStatusAndMessagesComeBack) {
    ChildFolder folder;
    const std::string out = (folder.dir / "echo.txt").string();
    std::vector<std::string> args = {folder.fake, "--echo", out};
    args.insert(args.end(), AWKWARD_WORDS.begin(), AWKWARD_WORDS.end());
    qor::ChildProcess child;
    std::string error, tail;
    ASSERT_TRUE(qor::child_start(args, &child, &error)) << error;
    // More than the pipe holds, so the writes wait for the child.
    const std::vector<char> data(3 << 20, 'x');
    ASSERT_TRUE(qor::child_write(&child, data.data(), data.size(), never_stop, &error)) << error;
    EXPECT_EQ(qor::child_finish(&child, never_stop, &tail), 7);
    // The child's line arrives without its line end. The count is 3 << 20 = 3145728, so every byte
    // passed through the pipe.
    EXPECT_EQ(tail, "echoed 3145728 bytes");
    std::string expected = "bytes 3145728\n";
    for (const std::string& word : AWKWARD_WORDS) expected += word + "\n";
    EXPECT_EQ(read_text(out), expected);
    // After the finish all three fields are -1, the mark of a child that is no longer held.
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(child.input, -1);
    EXPECT_EQ(child.log, -1);
}

TEST(Win32Child, AChildThatStopsReadingFailsTheWriteWithItsStatusAndMessage) {
    ChildFolder folder;
    // Set before the start, because a child gets its copy of the environment when it is created.
    SetEnvironmentVariableA("FAKE_FFMPEG", "quit");
    qor::ChildProcess child;
    std::string error, tail;
    ASSERT_TRUE(qor::child_start({folder.fake}, &child, &error)) << error;
    // Far more than the pipe should hold, so the write cannot succeed merely by filling its buffer
    // and has to notice that the reader is gone.
    const std::vector<char> data(8 << 20, 'x');
    EXPECT_FALSE(qor::child_write(&child, data.data(), data.size(), never_stop, &error));
    EXPECT_EQ(error, "stopped reading its input");
    // A failed write does not end the dealings with the child: the finish is still what collects
    // its exit status and last message.
    EXPECT_EQ(qor::child_finish(&child, never_stop, &tail), 3);
    EXPECT_EQ(tail, "fake ffmpeg: giving up at once");
}

TEST(Win32Child, AnInterruptEndsTheWaitsAndKillingEndsTheChild) {
    ChildFolder folder;
    SetEnvironmentVariableA("FAKE_FFMPEG", "hang");
    const std::vector<char> data(4 << 20, 'x');
    qor::ChildProcess child;
    std::string error, tail;
    ASSERT_TRUE(qor::child_start({folder.fake}, &child, &error)) << error;
    EXPECT_FALSE(qor::child_write(&child, data.data(), data.size(), stop_now, &error));
    EXPECT_EQ(error, "interrupted");
    // The finish gives -1 when it is interrupted, not the child's own status, and the test does
    // not sit through the child's minute of sleep.
    EXPECT_EQ(qor::child_finish(&child, stop_now, &tail), -1);
    EXPECT_EQ(child.pid, -1);

    ASSERT_TRUE(qor::child_start({folder.fake}, &child, &error)) << error;
    // On this platform the pid field carries the process handle itself, as the cast shows.
    const HANDLE process = reinterpret_cast<HANDLE>(child.pid);
    HANDLE watch = nullptr;
    // A second handle, with only the right to wait, keeps the process observable after child_kill
    // has reset the child's fields.
    DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &watch, SYNCHRONIZE, FALSE,
                    0);
    qor::child_kill(&child);
    EXPECT_EQ(child.pid, -1);
    // With a wait of zero this succeeds only if the process has already ended when child_kill
    // returns.
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
    CloseHandle(watch);
}

// A child that takes nothing held the write forever; now the write gives up
// after the child's stall_ms, and the child, still running, is ended with
// its last words read back.
TEST(Win32Child, AWriteTheChildTakesNothingOfGivesUpAfterItsStallTime) {
    ChildFolder folder;
    SetEnvironmentVariableA("FAKE_FFMPEG", "hang");
    const std::vector<char> data(4 << 20, 'x');
    qor::ChildProcess child;
    child.stall_ms = 500;
    std::string error, tail;
    ASSERT_TRUE(qor::child_start({folder.fake}, &child, &error)) << error;
    const ULONGLONG began = GetTickCount64();
    EXPECT_FALSE(qor::child_write(&child, data.data(), data.size(), never_stop, &error));
    const ULONGLONG waited = GetTickCount64() - began;
    EXPECT_EQ(error, "took no input for 500 ms");
    EXPECT_TRUE(child.stalled);
    EXPECT_GE(waited, 500u);
    EXPECT_LT(waited, 5000u);
    const HANDLE process = reinterpret_cast<HANDLE>(child.pid);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT) << "the child ended by itself";
    qor::child_kill(&child, &tail);
    EXPECT_EQ(tail, "fake ffmpeg: hanging");
    EXPECT_EQ(child.pid, -1);
}

TEST(Win32Child, AProgramIsFoundOnPathWithExeAddedOrNotAtAll) {
    ChildFolder folder;
    std::filesystem::copy_file(folder.fake, folder.dir / "ffmpeg.exe");
    char saved[32768] = "";
    GetEnvironmentVariableA("PATH", saved, sizeof saved);
    // The search has to pass over a folder that does not exist and take the quotes off the next
    // entry. The test's folder stands before the saved PATH, so its copy is found ahead of an
    // installed ffmpeg.
    const std::string path = "C:\\no such folder;\"" + folder.dir.string() + "\";" + saved;
    SetEnvironmentVariableA("PATH", path.c_str());
    const std::string out = (folder.dir / "found.txt").string();
    qor::ChildProcess child;
    std::string error, tail;
    // EXPECT and not ASSERT, so that a failure still reaches the line that restores PATH.
    EXPECT_TRUE(qor::child_start({"ffmpeg", "--echo", out}, &child, &error)) << error;
    EXPECT_EQ(qor::child_finish(&child, never_stop, &tail), 7);
    // Nothing was written, yet the fake reads to the end of its input before answering, so the
    // finish must have closed the pipe.
    EXPECT_EQ(read_text(out), "bytes 0\n");
    EXPECT_FALSE(qor::child_start({"qor-no-such-program"}, &child, &error));
    EXPECT_EQ(error, "not found");
    EXPECT_FALSE(qor::child_start({(folder.dir / "none.exe").string()}, &child, &error));
    EXPECT_EQ(error, "not found");
    SetEnvironmentVariableA("PATH", saved);
    EXPECT_TRUE(qor::child_program_is_path("C:\\bin\\ffmpeg.exe"));
    EXPECT_TRUE(qor::child_program_is_path("tools/ffmpeg"));
    EXPECT_FALSE(qor::child_program_is_path("ffmpeg"));
}

// The temporary file is held open until the commit, so that another
// capture's clean-up of stale part files (one that a killed qor left) passes
// it by; the stale one goes.
TEST(Win32OutputFile, ATemporaryFileBesideTheTargetReplacesItAtTheEnd) {
    ChildFolder folder;
    const std::string target = (folder.dir / "demo.mp4").string();
    FILE* old = std::fopen(target.c_str(), "wb");
    ASSERT_TRUE(old);
    std::fputs("an older video", old);
    std::fclose(old);
    const std::string stale = (folder.dir / ".demo.mp4.stale0.part").string();
    std::fclose(std::fopen(stale.c_str(), "wb"));
    std::string error;
    qor::OutputFile temp, other;
    ASSERT_TRUE(qor::output_file_create(target, &temp, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(stale)) << "a stale part file stays";
    ASSERT_TRUE(qor::output_file_create(target, &other, &error)) << error;
    EXPECT_TRUE(std::filesystem::exists(temp.temp)) << "a held part file was taken for stale";
    EXPECT_NE(temp.temp, other.temp);
    const std::string name = std::filesystem::path(temp.temp).filename().string();
    EXPECT_EQ(std::filesystem::path(temp.temp).parent_path(), folder.dir);
    EXPECT_EQ(name.rfind(".demo.mp4.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(".demo.mp4.XXXXXX.part").size()) << name;
    EXPECT_EQ(read_text(temp.temp), "");
    FILE* video = std::fopen(temp.temp.c_str(), "wb");
    ASSERT_TRUE(video) << "the encoder cannot open the held file";
    std::fputs("the new video", video);
    std::fclose(video);
    const std::string written = temp.temp;
    ASSERT_TRUE(qor::output_file_commit(&temp, target, &error)) << error;
    EXPECT_EQ(read_text(target), "the new video");
    EXPECT_FALSE(std::filesystem::exists(written));
    const std::string discarded = other.temp;
    qor::output_file_discard(&other);
    EXPECT_FALSE(std::filesystem::exists(discarded));

    qor::OutputFile none;
    EXPECT_FALSE(qor::output_file_create((folder.dir / "none" / "x.mp4").string(), &none, &error));
    EXPECT_EQ(error.rfind("cannot write the video in ", 0), 0u) << error;
}

// Last: the flag it raises stays up for the rest of the process.
TEST(Win32Interrupt, TheConsolesCtrlCRaisesTheFlag) {
    // AllocConsole fails while a console is attached, so the old one is released first. The event
    // below goes to every process on the console, and a new one keeps it from the shell that
    // started the tests.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    qor::interrupt_install();
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    // The system delivers Ctrl+C on a thread of its own, so the flag may rise a little later. The
    // loop waits at most 300 x 10 ms, about three seconds.
    for (int i = 0; i < 300 && !qor::interrupt_requested(); ++i) Sleep(10);
    EXPECT_EQ(qor::interrupt_signal(), SIGINT);
    EXPECT_STREQ(qor::interrupt_signal_name(qor::interrupt_signal()), "SIGINT");
}

} // namespace
