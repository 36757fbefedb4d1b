// The command line's decision and the data folder's lookup, the same for
// every executable.
#include "app/driver.h"

#include "app/player_options.h"
#include "core/data_file.h"
#include "os/file_path.h"
#include "shell/seek.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qor {

namespace {

namespace fs = std::filesystem;

bool holds_data(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "data", ec);
}

// The demo opens its files relative to the working directory: --data-dir,
// else the current folder if it holds data/, else the program's own folder,
// else the installed data. False with the message in *error.
bool enter_data_dir(const Host& host, const Options& o, std::string* error) {
    std::error_code ec;
    if (!o.data_dir.empty()) {
        fs::current_path(file_path(o.data_dir), ec);
        if (ec) *error = "qor: --data-dir " + o.data_dir + ": " + ec.message() + "\n";
        return !ec;
    }
    if (holds_data(".")) return true;
    for (const std::string& folder : {host.program_folder, host.installed_data}) {
        if (folder.empty() || !holds_data(file_path(folder))) continue;
        fs::current_path(file_path(folder), ec);
        if (!ec) return true;
    }
    if (!host.no_data) return true;
    *error = std::string("qor: ") + host.no_data + "\n";
    return false;
}

} // namespace

int run_command_line(const Host& host, const std::vector<std::string>& args) {
    const ParsedOptions parsed = parse_options(args, host.group);
    const std::string usage = usage_without(usage_text(host.group), host.not_offered);
    switch (parsed.action) {
    case OptionsAction::ShowHelp:
        return host.show_text(usage, false) ? 0 : 1;
    case OptionsAction::ShowVersion:
        return host.show_text(version_text(), false) ? 0 : 1;
    case OptionsAction::UsageError: {
        std::string text = "qor: ";
        text += parsed.error;
        text += '\n';
        if (host.usage_after_errors) text += '\n' + usage;
        host.show_text(text, true);
        return 2;
    }
    case OptionsAction::Run:
        break;
    }
    // Relative paths mean the folder they were typed in, whatever folder the
    // data is found in.
    Options o = parsed.options;
    o.program = host.program;
    std::error_code ec;
    resolve_paths(&o, fs::current_path(ec).string());
    if (host.refuse)
        if (const std::string why = host.refuse(o); !why.empty()) {
            host.show_text("qor: " + why + "\n", true);
            return 2;
        }
    std::string error;
    if (!enter_data_dir(host, o, &error)) {
        host.show_text(error, true);
        return 1;
    }
    if (o.list_chapters) {
        std::string list;
        try {
            list = chapter_list_text(demo_chapters());
        } catch (const DataError& e) {
            host.show_text(std::string("qor: ") + e.what() + "\n", true);
            return 1;
        }
        return host.show_text(list, false) ? 0 : 1;
    }
    if (host.run_group && !o.group_words.empty()) return host.run_group(o);
    if (!o.headless) {
        if (const std::string warning = player_warning(o); !warning.empty()) {
            if (host.show_warning)
                host.show_warning(warning);
            else
                std::fputs(warning.c_str(), stderr);
        }
        return host.play(o);
    }
    if (host.headless) return host.headless(o);
    host.show_text("qor: --headless: this program has no headless run\n", true);
    return 2;
}

std::string no_display_message(const std::string& why, const Options& o) {
    return "qor: " + why + "\nqor: no display to play on; to make a video of the demo instead, " +
           "run:\n  " + o.program + " --capture demo.mp4\n";
}

int finish_standard_output(int status) {
    // A text longer than the stream's buffer failed in the write before:
    // its errno is the cause.
    const int earlier = std::ferror(stdout) ? errno : 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const int cause = errno ? errno : earlier ? earlier : EIO;
    std::fprintf(stderr, "qor: standard output: %s\n", std::strerror(cause));
    return 1;
}

} // namespace qor
