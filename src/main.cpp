// qor: the command line. Plays the demo full screen with its music (SDL2),
// or headless on a virtual clock for tests, review and capture.
#include "platform/headless/headless.h"
#include "platform/headless/snapshots.h"
#include "platform/sdl/sdl_platform.h"
#include "qor.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t SHOW_NORMAL = 1;

const char* const USAGE =
    "usage: qor [options]\n"
    "\n"
    "Plays the demo full screen with its music; it ends by itself, or when its\n"
    "window is closed (Alt+F4, the window manager, Ctrl+C). Alt+Enter switches\n"
    "between full screen and a window.\n"
    "\n"
    "  --window            play in a window instead of full screen\n"
    "  --scale N           window scale, a whole number (default: the largest that fits)\n"
    "  --aspect 4:3|16:10  picture shape: 4:3 as on the CRTs it was made for,\n"
    "                      16:10 for square pixels (default 4:3)\n"
    "  --filter nearest|sharp|linear\n"
    "                      scaling filter (default: nearest where the scale is whole,\n"
    "                      otherwise sharp)\n"
    "  --fps N             frames per second; 0 draws as fast as the machine allows\n"
    "                      (default 60)\n"
    "  --headless          run without a display on a virtual clock at --fps frames per\n"
    "                      second (1 or more); prints each timeline entry's frame count\n"
    "                      and the hash of its last frame\n"
    "  --snapshots DIR     with --headless: write PNGs of the first, middle and last\n"
    "                      frame of every entry into DIR\n"
    "  --data-dir DIR      the folder that holds data/ (default: the current folder, or\n"
    "                      the program's own folder if the current one has none)\n"
    "  --help              this text\n"
    "  --version           the version\n";

struct Options {
    bool headless = false;
    int32_t fps = 60;
    std::string snapshots;
    std::string data_dir;
    qor::SdlSettings sdl;
};

[[noreturn]] void usage_error(const std::string& why) {
    std::fprintf(stderr, "qor: %s\n\n%s", why.c_str(), USAGE);
    std::exit(2);
}

int32_t parse_count(const char* option, const char* text, int32_t lowest) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < lowest || value > 100000)
        usage_error(std::string(option) + " takes a whole number from " + std::to_string(lowest) +
                    ", not '" + text + "'");
    return int32_t(value);
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::puts("qor 1.0");
            std::exit(0);
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fps") {
            o.fps = parse_count("--fps", value(), 0);
        } else if (arg == "--snapshots") {
            o.snapshots = value();
        } else if (arg == "--data-dir") {
            o.data_dir = value();
        } else if (arg == "--window") {
            o.sdl.fullscreen = false;
        } else if (arg == "--scale") {
            o.sdl.window_scale = parse_count("--scale", value(), 1);
        } else if (arg == "--aspect") {
            const std::string v = value();
            if (v == "4:3")
                o.sdl.aspect = qor::Aspect::Crt4x3;
            else if (v == "16:10")
                o.sdl.aspect = qor::Aspect::Square16x10;
            else
                usage_error("--aspect takes 4:3 or 16:10, not '" + v + "'");
        } else if (arg == "--filter") {
            const std::string v = value();
            if (v == "nearest")
                o.sdl.filter = qor::ScaleFilter::Nearest;
            else if (v == "sharp")
                o.sdl.filter = qor::ScaleFilter::Sharp;
            else if (v == "linear")
                o.sdl.filter = qor::ScaleFilter::Linear;
            else
                usage_error("--filter takes nearest, sharp or linear, not '" + v + "'");
        } else {
            usage_error("unknown option '" + arg + "'");
        }
    }
    if (o.headless && o.fps < 1) usage_error("--headless needs --fps of 1 or more");
    if (!o.snapshots.empty() && !o.headless) usage_error("--snapshots goes with --headless");
    o.sdl.fps = o.fps;
    return o;
}

// The demo opens its files relative to the working directory.
void enter_data_dir(const Options& o, const char* argv0) {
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
    if (!ec && fs::is_directory(exe.parent_path() / "data"))
        fs::current_path(exe.parent_path(), ec);
}

// Frame counts and last-frame hashes per timeline entry, and the pictures of
// each entry's first frame, the frame halfway through its duration and its
// last frame.
struct HeadlessReport {
    struct Entry {
        int64_t frames = 0;
        uint64_t last_hash = 0;
        std::vector<uint32_t> pictures[3]; // first, middle, last
    };
    std::vector<Entry> entries = std::vector<Entry>(qor::TIMELINE_LENGTH);
    bool keep_pictures = false;
    uint64_t final_hash = 0;

    bool loading_shown = false;

    void presented(const uint32_t* pixels) {
        // The loading picture of start-up comes before the first entry.
        if (!loading_shown) {
            loading_shown = true;
            return;
        }
        Entry& e = entries[size_t(qor::scene_index)];
        ++e.frames;
        e.last_hash = final_hash = qor::frame_hash(pixels);
        if (!keep_pictures) return;
        const auto keep = [&](std::vector<uint32_t>& p) {
            p.assign(pixels, pixels + qor::SCREEN_WORDS);
        };
        if (e.frames == 1) keep(e.pictures[0]);
        if (e.pictures[1].empty() &&
            qor::scene_counter >= qor::timeline[qor::scene_index].duration / 2)
            keep(e.pictures[1]);
        keep(e.pictures[2]);
    }
};

int run_headless(const Options& o) {
    HeadlessReport report;
    report.keep_pictures = !o.snapshots.empty();
    qor::HeadlessConfig config;
    config.fps = o.fps;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) { report.presented(pixels); };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    const int32_t status = qor::run_program(nullptr, SHOW_NORMAL);
    if (status != 0) return status;

    for (int32_t i = 0; i < qor::TIMELINE_LENGTH; ++i) {
        const HeadlessReport::Entry& e = report.entries[size_t(i)];
        const bool setup =
            qor::timeline[i].mode == qor::TIMING_FRAMES && qor::timeline[i].duration == 0;
        if (setup)
            std::printf("entry %2d  frames %5d  set-up\n", i, 1);
        else
            std::printf("entry %2d  frames %5" PRId64 "  last %016" PRIx64 "\n", i, e.frames,
                        e.last_hash);
    }
    std::printf("last frame %016" PRIx64 "\n", report.final_hash);

    if (report.keep_pictures) {
        std::error_code ec;
        fs::create_directories(o.snapshots, ec);
        for (int32_t i = 0; i < qor::TIMELINE_LENGTH; ++i) {
            const HeadlessReport::Entry& e = report.entries[size_t(i)];
            const char* names[3] = {"first", "middle", "last"};
            for (int k = 0; k < 3; ++k) {
                if (e.pictures[k].empty()) continue;
                char name[64];
                std::snprintf(name, sizeof name, "entry%02d_%s.png", i, names[k]);
                std::string error;
                if (!qor::write_png((fs::path(o.snapshots) / name).string(), e.pictures[k].data(),
                                    &error)) {
                    std::fprintf(stderr, "qor: %s\n", error.c_str());
                    return 1;
                }
            }
        }
    }
    return 0;
}

int run_on_display(const Options& o) {
    std::string error;
    const qor::Platform* sdl = qor::sdl_platform_open(o.sdl, &error);
    if (!sdl) {
        std::fprintf(stderr,
                     "qor: %s\nqor: no display to play on; run 'qor --headless' to play the "
                     "demo without one\n",
                     error.c_str());
        return 1;
    }
    qor::platform = sdl;
    const int32_t status = qor::run_program(nullptr, SHOW_NORMAL);
    qor::sdl_platform_close();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    enter_data_dir(options, argv[0]);
    return options.headless ? run_headless(options) : run_on_display(options);
}
