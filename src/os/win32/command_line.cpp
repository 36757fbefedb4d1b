/*
 * Turns a command line into words and back, and brings text to the user of a program that may have
 * no console. The split and the join keep the same quoting rules, so a change to one needs the
 * matching change in the other. On the output side the functions that show text first ask
 * has_output, whose answer is found once and then kept. With output, text goes to the C streams
 * and is flushed; without it, ordinary text opens a window that runs its own message loop until
 * closed, with a message box as the fallback, and warnings are dropped.
 */
#include "os/win32/command_line.h"
#include "os/win32/windows_api.h"

#include <algorithm>
#include <cstdio>

namespace qor {

std::vector<std::string> split_command_line(const char* command_line) {
    std::vector<std::string> words;
    if (!command_line) return words;
    const char* p = command_line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string word;
        bool quoted = false;
        // Blanks end the word only outside quotes, so a quote left open takes in the rest of the
        // line.
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') ++backslashes, ++p;
                if (*p == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. With
                    // two, one backslash is added and p stays on the quote, which the next pass
                    // treats as opening or closing.
                    word.append(backslashes / 2, '\\');
                    if (backslashes % 2) {
                        word += '"';
                        ++p;
                    }
                } else {
                    word.append(backslashes, '\\');
                }
            } else if (*p == '"') {
                // Looking at p[1] stays within the string, since *p is not the terminator. "a""b"
                // is read as a"b.
                if (quoted && p[1] == '"') {
                    word += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                word += *p++;
            }
        }
        // Added even when empty: a bare "" on the line is an argument of its own.
        words.push_back(word);
    }
    return words;
}

std::string join_command_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word must take the quoted path, or it would vanish between its neighbours.
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (const char c : word) {
            if (c == '\\') {
                // Backslashes are held back until the next character shows whether they need
                // doubling.
                ++backslashes;
                continue;
            }
            // Before a quote, each backslash is written twice and the quote escaped.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            line += c;
            backslashes = 0;
        }
        // The closing quote follows these, so a word of a, blank, b and one backslash ends in two
        // backslashes and the quote. A single one would make that quote literal on reading.
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

std::string system_message(unsigned long code) {
    char text[512] = "";
    // Without IGNORE_INSERTS a message holding %1 would ask for arguments that are not given. On
    // failure n is 0, the string stays empty and the number is reported instead, as "system error
    // 5".
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

// A program of the windows subsystem has no console of its own. Its output
// is there when it was redirected (a pipe, a file) or when it borrows the
// console of the command prompt that started it.
bool has_output() {
    // The static runs the lambda on the first call only, so the console is attached and the
    // streams reopened at most once.
    static const bool found = [] {
        const DWORD type = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE));
        // Tested before attaching, so that output already redirected is not pointed at the console
        // instead.
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) return true;
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        // Attaching alone does not connect the C streams; both must reopen on the console for the
        // answer to be true.
        return std::freopen("CONOUT$", "w", stdout) && std::freopen("CONOUT$", "w", stderr);
    }();
    return found;
}

namespace {

void message_box(const std::string& text, bool error) {
    MessageBoxA(nullptr, text.c_str(), "QOR 1.0",
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

constexpr const char* TEXT_WINDOW_CLASS = "qor text";
constexpr int32_t TEXT_ID = 100;
constexpr int32_t MARGIN = 12;

struct TextWindow {
    HFONT font = nullptr;
    HWND text = nullptr, ok = nullptr;
};

// Every way of closing ends in WM_DESTROY, whose quit message ends the loop in text_window. The
// close box gets there through DefWindowProcA, which answers WM_CLOSE by destroying the window.
LRESULT CALLBACK text_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND:
        // The OK button, or the keys IsDialogMessage turns into IDOK and
        // IDCANCEL.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC: // the read-only text on the window's own colour
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
        // A system colour brush belongs to the system, so nobody deletes it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The text with CR LF line ends, as the edit control shows lines.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

void text_window(const std::string& text) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    WNDCLASSA c = {};
    c.lpfnWndProc = text_window_procedure;
    c.hInstance = module;
    c.hIcon = LoadIconA(module, MAKEINTRESOURCEA(1));
    if (!c.hIcon) c.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = TEXT_WINDOW_CLASS;
    // The class stays registered after the window closes, so a later call finds it there and
    // carries on.
    if (!RegisterClassA(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        message_box(text, false);
        return;
    }
    // Columns stay columns in a fixed-pitch font; the system picks one
    // (Consolas on Windows) at the size of the message font.
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTA face = {};
    // A negative height asks for a character height rather than a cell height; -13 serves when the
    // metrics hold none.
    face.lfHeight = metrics.lfMessageFont.lfHeight ? metrics.lfMessageFont.lfHeight : -13;
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::snprintf(face.lfFaceName, sizeof face.lfFaceName, "Consolas");
    TextWindow w;
    w.font = CreateFontIndirectA(&face);

    // The text's size in that font, its longest line by its number of lines.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, w.font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    int32_t text_w = 0, lines = 0;
    // A final line end adds no line: "ab\nc\n" counts two, and empty text none.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        SIZE extent = {};
        GetTextExtentPoint32A(dc, text.data() + at, int(end - at), &extent);
        text_w = std::max<int32_t>(text_w, extent.cx);
        ++lines;
        at = end + 1;
    }
    // The font must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);

    // As large as the text, within the work area; the text scrolls when the
    // screen is smaller.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    constexpr DWORD STYLE = WS_CAPTION | WS_SYSMENU | WS_POPUP;
    // Growing an empty rectangle leaves just the borders and caption, which are then added to the
    // client size.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, STYLE, FALSE, WS_EX_DLGMODALFRAME);
    const int32_t frame_w = frame.right - frame.left, frame_h = frame.bottom - frame.top;
    const int32_t button_h = tm.tmHeight + 10, button_w = 8 * tm.tmAveCharWidth + 20;
    const int32_t scroll_w = GetSystemMetrics(SM_CXVSCROLL) + 8;
    const int32_t work_w = work.right - work.left, work_h = work.bottom - work.top;
    const int32_t client_w = std::min<int32_t>(text_w + scroll_w + 2 * MARGIN, work_w - frame_w);
    // Three margins: above the text, between text and button, and below the button. With 10 lines
    // of 15 pixels, the button is 25 high and the client area 150 + 8 + 25 + 36 = 219.
    const int32_t client_h =
        std::min<int32_t>(lines * tm.tmHeight + 8 + button_h + 3 * MARGIN, work_h - frame_h);
    const int32_t width = client_w + frame_w, height = client_h + frame_h;
    HWND window =
        CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, TEXT_WINDOW_CLASS, "QOR 1.0",
                        STYLE, work.left + (work_w - width) / 2, work.top + (work_h - height) / 2,
                        width, height, nullptr, nullptr, module, nullptr);
    if (!window) {
        DeleteObject(w.font);
        message_box(text, false);
        return;
    }
    // The inverse of the sum above, so when the screen limits the height it is the text that
    // shrinks, not the button.
    const int32_t text_h = client_h - button_h - 3 * MARGIN;
    w.text = CreateWindowExA(0, "EDIT", with_crlf(text).c_str(),
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                 ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_TABSTOP,
                             MARGIN, MARGIN, client_w - 2 * MARGIN, text_h, window,
                             reinterpret_cast<HMENU>(intptr_t(TEXT_ID)), module, nullptr);
    // With IDOK as its id, a click reaches the window procedure as the same command as the keys.
    w.ok =
        CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        client_w - MARGIN - button_w, client_h - MARGIN - button_h, button_w,
                        button_h, window, reinterpret_cast<HMENU>(intptr_t(IDOK)), module, nullptr);
    SendMessageA(w.text, WM_SETFONT, WPARAM(w.font), FALSE);
    SendMessageA(w.ok, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetFocus(w.ok);

    // Escape and Enter close it wherever the focus is (the text would take
    // them); Tab moves between the text and the button.
    MSG msg;
    // Above 0 leaves the loop both on the quit message (0) and on an error (-1).
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
            DestroyWindow(window);
            continue;
        }
        // A message handled here must not be dispatched a second time.
        if (IsDialogMessageA(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The edit control uses the font without owning it, so it is deleted only after the loop.
    DeleteObject(w.font);
}

void show_text(const std::string& text, bool error) {
    if (has_output()) {
        std::fputs(text.c_str(), error ? stderr : stdout);
        // A pipe or file is buffered, so the flush makes the text appear now.
        std::fflush(error ? stderr : stdout);
        return;
    }
    text_window(text);
}

void show_warning(const std::string& text) {
    if (!has_output()) return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// The stream is written first because the message box blocks until it is dismissed.
void show_fatal_error(const std::string& text) {
    if (has_output()) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    message_box(text, true);
}

} // namespace qor
