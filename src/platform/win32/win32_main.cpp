// qor.exe: the command line on Windows. The same options as on Linux, read
// from the one string WinMain receives. Plays the demo on the Win32
// platform, headless on the virtual clock with --headless, or into a video
// through ffmpeg.exe with --capture.
#include "app/headless_run.h"
#include "app/options.h"
#include "app/player_options.h"
#include "platform/win32/command_line.h"
#include "platform/win32/win32_internal.h"
#include "qor.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The demo opens its files relative to the working directory: --data-dir,
// else the current folder if it holds data\, else the program's own folder.
bool enter_data_dir(const qor::Options& o, std::string* error) {
    std::error_code ec;
    if (!o.data_dir.empty()) {
        fs::current_path(o.data_dir, ec);
        if (ec) *error = "qor: --data-dir " + o.data_dir + ": " + ec.message() + "\n";
        return !ec;
    }
    if (fs::is_directory("data", ec)) return true;
    char module[MAX_PATH + 1] = "";
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        const fs::path folder = fs::path(module).parent_path();
        if (fs::is_directory(folder / "data", ec)) {
            fs::current_path(folder, ec);
            if (!ec) return true;
        }
    }
    *error = "qor: there is no data folder beside qor.exe or in the current folder; unpack the "
             "whole archive, or name the folder that holds data\\ with --data-dir\n";
    return false;
}

void report_fatal(const char* text) {
    qor::show_fatal_error(text);
}

int run_on_display(const qor::Options& o, HINSTANCE instance, int show_state) {
    qor::win32_platform_open(o.player);
    qor::player_open(qor::win32_player_host(), qor::player_options_of(o));
    const int32_t status = qor::run_program(instance, show_state);
    qor::win32_platform_close();
    return status;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_state) {
    const qor::ParsedOptions parsed = qor::parse_options(qor::split_command_line(command_line));
    switch (parsed.action) {
    case qor::OptionsAction::ShowHelp:
        qor::show_text(qor::usage_text(), false);
        return 0;
    case qor::OptionsAction::ShowVersion:
        qor::show_text(qor::version_text(), false);
        return 0;
    case qor::OptionsAction::UsageError:
        qor::show_text("qor: " + parsed.error + "\n\n" + qor::usage_text(), true);
        return 2;
    case qor::OptionsAction::Run:
        break;
    }
    // Relative paths mean the folder they were typed in, whatever folder the
    // data is found in.
    qor::Options o = parsed.options;
    std::error_code ec;
    qor::resolve_paths(&o, fs::current_path(ec).string());
    if (!o.snapshots.empty()) {
        qor::show_text("qor: --snapshots: PNG snapshots are not built into qor.exe; the Linux "
                       "qor writes them\n",
                       true);
        return 2;
    }
    if (o.capture && !o.capture_settings.frames_dir.empty()) {
        qor::show_text("qor: --frames: PNG pictures are not built into qor.exe; make a video "
                       "with --capture, or use the Linux qor for pictures\n",
                       true);
        return 2;
    }
    std::string error;
    if (!enter_data_dir(o, &error)) {
        qor::show_fatal_error(error);
        return 1;
    }
    qor::fatal_error_sink = report_fatal;
    if (o.list_chapters) {
        qor::has_output();
        return qor::run_chapter_list();
    }
    if (o.capture) {
        // Progress and messages to the console that started us, and its
        // Ctrl+C to the capture's interrupt.
        qor::has_output();
        return qor::run_capture_command(o);
    }
    return o.headless ? qor::run_headless(o) : run_on_display(o, instance, show_state);
}
