// The Windows program's command line and its text output: WinMain receives
// one string, which is split into words by the rules of the C run-time; help
// and errors go to a console when there is one and to a message box when
// there is none; warnings go to the console only.
#pragma once

#include <string>
#include <vector>

namespace qor {

// Words of a command line without the program's name. Blanks (space, tab)
// separate words outside quotes; a quote toggles quoting and is dropped;
// 2n backslashes before a quote are n backslashes and the quote counts, 2n+1
// are n backslashes and a literal quote; "" inside quotes is a literal quote;
// other backslashes are literal.
std::vector<std::string> split_command_line(const char* command_line);

// The command line that split_command_line (and a child's C run-time) reads
// back as exactly `words`, the program's name first: a word with no blank or
// quote as it is, any other in quotes, each quote inside as \", and the
// backslashes before a quote, or before the closing one, doubled.
std::string join_command_line(const std::vector<std::string>& words);

// The system's text for an error code of GetLastError, without its line end.
std::string system_message(unsigned long code);

// Whether text output has somewhere to go: redirected, or the console of the
// command prompt that started the program (borrowed once, on the first call;
// with it come that console's Ctrl+C and close events).
bool has_output();

// Text for the user: to the console (stdout, or stderr for an error) when
// the program has one or its output is redirected, else in text_window.
void show_text(const std::string& text, bool error);
// A window titled "QOR 1.0" showing `text` in a fixed-pitch font, read-only,
// as large as the text within the work area (it scrolls where the screen is
// smaller), centred, with an OK button; returns when it is closed (OK,
// Enter, Escape or the close box).
void text_window(const std::string& text);
// A warning, after which the program goes on: to stderr when the program
// has output (as show_text), else nowhere, since a window would hold the run
// up until it is closed.
void show_warning(const std::string& text);
// An error that ends the program: on stderr and in a message box.
void show_fatal_error(const std::string& text);

} // namespace qor
