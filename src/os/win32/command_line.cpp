#include "os/win32/command_line.h"
#include "os/win32/windows_api.h"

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
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') ++backslashes, ++p;
                if (*p == '"') {
                    word.append(backslashes / 2, '\\');
                    if (backslashes % 2) {
                        word += '"';
                        ++p;
                    }
                } else {
                    word.append(backslashes, '\\');
                }
            } else if (*p == '"') {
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
        words.push_back(word);
    }
    return words;
}

std::string join_command_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (const char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Before a quote, each backslash is written twice and the quote escaped.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            line += c;
            backslashes = 0;
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

std::string system_message(unsigned long code) {
    char text[512] = "";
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
    static const bool found = [] {
        const DWORD type = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE));
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) return true;
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        return std::freopen("CONOUT$", "w", stdout) && std::freopen("CONOUT$", "w", stderr);
    }();
    return found;
}

namespace {

void message_box(const std::string& text, bool error) {
    MessageBoxA(nullptr, text.c_str(), "QOR 1.0",
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace

void show_text(const std::string& text, bool error) {
    if (has_output()) {
        std::fputs(text.c_str(), error ? stderr : stdout);
        std::fflush(error ? stderr : stdout);
        return;
    }
    message_box(text, error);
}

void show_fatal_error(const std::string& text) {
    if (has_output()) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    message_box(text, true);
}

} // namespace qor
