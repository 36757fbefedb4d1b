// qor: the command line on Linux. Plays the demo full screen with its music
// (SDL2), headless on a virtual clock for tests and review, or to a video.
#include "app/headless_run.h"
#include "app/options.h"
#include "platform/sdl/sdl_platform.h"
#include "qor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t SHOW_NORMAL = 1;

// The demo opens its files relative to the working directory.
void enter_data_dir(const qor::Options& o, const char* argv0) {
    std::error_code ec;
    if (!o.data_dir.empty()) {
        fs::current_path(o.data_dir, ec);
        if (ec) {
            std::fprintf(stderr, "qor: --data-dir %s: %s\n", o.data_dir.c_str(),
                         ec.message().c_str());
            std::exit(1);
        }
        return;
    }
    if (fs::is_directory("data")) return;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    if (!ec && fs::is_directory(exe.parent_path() / "data")) {
        fs::current_path(exe.parent_path(), ec);
        return;
    }
    if (fs::is_directory(fs::path(QOR_INSTALLED_DATA_DIR) / "data"))
        fs::current_path(QOR_INSTALLED_DATA_DIR, ec);
}

int run_on_display(const qor::Options& o, const char* argv0) {
    std::string error;
    const qor::Platform* sdl = qor::sdl_platform_open(o.player, &error);
    if (!sdl) {
        std::fprintf(stderr,
                     "qor: %s\nqor: no display to play on; to make a video of the demo "
                     "instead, run:\n  %s --capture demo.mp4\n",
                     error.c_str(), argv0);
        return 1;
    }
    if (o.demo_fps != qor::DEMO_FPS)
        std::fprintf(stderr,
                     "qor: warning: the demo runs at %d frames a second, not the 60 its music was "
                     "made for; its parts counted in frames leave the music\n",
                     o.demo_fps);
    qor::PlayerOptions play;
    play.fps = o.fps;
    play.demo_fps = o.demo_fps;
    play.start_ms = o.start.ms;
    play.start_chapter = o.start.chapter;
    play.loop = o.loop;
    play.overlay = o.player.overlay;
    qor::player_open(qor::sdl_player_host(), play);
    const int32_t status = qor::run_program(nullptr, SHOW_NORMAL);
    qor::sdl_platform_close();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const qor::ParsedOptions parsed =
        qor::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
    case qor::OptionsAction::ShowHelp:
        std::fputs(qor::usage_text(), stdout);
        return qor::finish_standard_output(0);
    case qor::OptionsAction::ShowVersion:
        std::fputs(qor::version_text(), stdout);
        return qor::finish_standard_output(0);
    case qor::OptionsAction::UsageError:
        std::fprintf(stderr, "qor: %s\n\n%s", parsed.error.c_str(), qor::usage_text());
        return 2;
    case qor::OptionsAction::Run:
        break;
    }
    qor::Options options = parsed.options;
    std::error_code ec;
    qor::resolve_paths(&options, fs::current_path(ec).string());
    enter_data_dir(options, argv[0]);
    if (options.list_chapters) return qor::run_chapter_list();
    if (options.capture) return qor::run_capture_command(options);
    return options.headless ? qor::run_headless(options) : run_on_display(options, argv[0]);
}
