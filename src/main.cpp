// qor: the command line on Linux. Plays the demo full screen with its music
// (SDL2), headless on a virtual clock for tests and review, or to a video.
#include "app/driver.h"
#include "platform/capture/capture.h"
#include "platform/headless/headless_run.h"
#include "platform/sdl/sdl_platform.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool show_text(const std::string& text, bool error) {
    std::fputs(text.c_str(), error ? stderr : stdout);
    return error || qor::finish_standard_output(0) == 0;
}

std::string program_folder(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return ec ? "" : exe.parent_path().string();
}

} // namespace

int main(int argc, char** argv) {
    qor::Host host;
    host.show_text = show_text;
    host.group = &qor::capture_options;
    host.run_group = qor::run_capture_command;
    host.headless = qor::run_headless;
    host.play = qor::sdl_play;
    host.program_folder = program_folder(argv[0]);
    host.installed_data = QOR_INSTALLED_DATA_DIR;
    host.program = argv[0];
    return qor::run_command_line(host, std::vector<std::string>(argv + 1, argv + argc));
}
