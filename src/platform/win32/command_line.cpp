/*
 * Splits a raw command line into words, and shows the program's text on its output or in a message
 * box. The two display functions share one cached check for a usable output, made at the first
 * text shown.
 */
#include "platform/win32/command_line.h"

#include "platform/win32/win32_internal.h"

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
            // Backslashes are special only before a quote: three and a quote give one backslash
            // and a literal quote. Two give one backslash and leave p on the quote, which the next
            // pass takes as a delimiter.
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
                // Inside quotes, a doubled quote is one literal quote and the quoting goes on.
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
        // Pushed even when empty, so "" counts as a word; an unclosed quote runs to the end.
        words.push_back(word);
    }
    return words;
}

namespace {

// A program of the windows subsystem has no console of its own. Its output
// is there when it was redirected (a pipe, a file) or when it borrows the
// console of the command prompt that started it.
bool has_output() {
    // Being static, this attaches the console and reopens the streams at most once.
    static const bool found = [] {
        const DWORD type = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE));
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) return true;
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        return std::freopen("CONOUT$", "w", stdout) && std::freopen("CONOUT$", "w", stderr);
    }();
    return found;
}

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
    // Shown even after the text was printed, unlike in show_text.
    message_box(text, true);
}

} // namespace qor
