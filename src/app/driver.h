// The one driver of every executable: parses the command line, decides
// between help, version, a usage error, the group's own run (capture),
// headless and playing, finds the data folder, and says what went wrong and
// what the user is warned of before the demo plays.
// An executable describes itself in a Host record and hands over its words.
#pragma once

#include "app/options.h"

#include <string>
#include <vector>

namespace qor {

struct Host {
    // Text for the user: help and version (error false), or a message that
    // stops the program (true). False when it could not be written.
    bool (*show_text)(const std::string& text, bool error) = nullptr;
    // A warning, after which the program goes on: a line for the user where
    // one is read, never a window that waits. Null: standard error.
    void (*show_warning)(const std::string& text) = nullptr;
    bool usage_after_errors = true;     // a usage error is followed by the usage text
    const OptionGroup* group = nullptr; // the executable's own options, or none
    // Options the parser knows that this executable does not offer (refuse
    // says so): left out of its usage text.
    std::vector<std::string> not_offered;
    // What this executable cannot do with these options: the message, one
    // line without "qor: ", or "" (a usage error, status 2, without usage).
    std::string (*refuse)(const Options& options) = nullptr;

    // The runs, each giving the exit status. run_group runs what the group's
    // words ask for (capture) when there are any; null: play reads them.
    int (*run_group)(const Options& options) = nullptr;
    int (*headless)(const Options& options) = nullptr; // null: no --headless here
    int (*play)(const Options& options) = nullptr;     // the demo on the screen

    // Where data/ is looked for after --data-dir and the current folder: the
    // program's own folder, then a packaged install's data folder (each
    // empty if unknown). no_data: the message when none holds it (ending
    // with status 1); null: run on, and the first file read says what is
    // missing.
    std::string program_folder;
    std::string installed_data;
    const char* no_data = nullptr;

    std::string program = "qor"; // how the program was started (argv[0]), for messages
};

// args are the words after the program name; the exit status.
int run_command_line(const Host& host, const std::vector<std::string>& args);

// The message when there is no display to play on: why, and the command
// that makes a video instead.
std::string no_display_message(const std::string& why, const Options& options);

// Flushes standard output; when that or an earlier write to it failed (a full
// disk, a closed pipe) prints why and gives 1, otherwise status.
int finish_standard_output(int status);

} // namespace qor
