// qor.exe: the command line on Windows. The same options as on Linux, read
// from the one string WinMain receives. Plays the demo on the Win32
// platform, headless on the virtual clock with --headless, or into a video
// through ffmpeg.exe with --capture.
#include "app/driver.h"
#include "app/player_options.h"
#include "os/file_path.h"
#include "os/win32/command_line.h"
#include "platform/capture/capture.h"
#include "platform/headless/headless_run.h"
#include "platform/win32/win32_internal.h"
#include "qor.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

HINSTANCE the_instance = nullptr;
int the_show_state = qor::SHOW_NORMAL;

bool show_text(const std::string& text, bool error) {
    qor::show_text(text, error);
    return true;
}

void report_fatal(const char* text) {
    qor::show_fatal_error(text);
}

// PNG writing is not built into qor.exe (Debian has no libpng for mingw-w64).
std::string refuse(const qor::Options& o) {
    if (!o.snapshots.empty())
        return "--snapshots: PNG snapshots are not built into qor.exe; the Linux qor writes them";
    const auto& words = o.group_words;
    if (std::find(words.begin(), words.end(), "--frames") != words.end())
        return "--frames: PNG pictures are not built into qor.exe; make a video with --capture, "
               "or use the Linux qor for pictures";
    const auto capture = std::find(words.begin(), words.end(), "--capture");
    if (capture != words.end() && capture + 1 != words.end() &&
        qor::file_path(*(capture + 1)).extension() == ".png")
        return "--capture " + *(capture + 1) +
               ": PNG pictures are not built into qor.exe; make a video, or use the Linux qor "
               "for pictures";
    return "";
}

// Progress and messages to the console that started us, and its Ctrl+C to
// the capture's interrupt.
int capture(const qor::Options& o) {
    qor::has_output();
    return qor::run_capture_command(o);
}

int play(const qor::Options& o) {
    qor::win32_platform_open(o.player);
    qor::player_open(qor::win32_player_host(), qor::player_options_of(o));
    const int32_t status = qor::run_program(the_instance, the_show_state);
    qor::win32_platform_close();
    return status;
}

std::string program_folder() {
    char module[MAX_PATH + 1] = "";
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    return n > 0 && n < MAX_PATH ? qor::file_path(module).parent_path().string() : "";
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_state) {
    the_instance = instance;
    the_show_state = show_state;
    qor::fatal_error_sink = report_fatal;
    qor::Host host;
    host.show_text = show_text;
    host.show_warning = qor::show_warning;
    host.group = &qor::capture_options;
    host.refuse = refuse;
    host.not_offered = {"--snapshots", "--frames", "--at"};
    host.run_group = capture;
    host.headless = qor::run_headless;
    host.play = play;
    host.program_folder = program_folder();
    host.no_data = "there is no data folder beside qor.exe or in the current folder; unpack the "
                   "whole archive, or name the folder that holds data\\ with --data-dir";
    return qor::run_command_line(host, qor::split_command_line(command_line));
}
