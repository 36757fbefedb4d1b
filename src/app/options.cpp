#include "app/options.h"

#include "qor_version.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace qor {

namespace {

constexpr int32_t HEADLESS_MAX_FPS = 1000;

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
    "                      second (1 to 1000); prints each timeline entry's frame count\n"
    "                      and the hash of its last frame\n"
    "  --snapshots DIR     with --headless: write PNGs of the first, middle and last\n"
    "                      frame of every entry into DIR\n"
    "  --frame-hashes FILE with --headless: write one line 'SEQ ENTRY HASH' per presented\n"
    "                      frame into FILE (SEQ from 1; the loading picture is entry -1)\n"
    "  --data-dir DIR      the folder that holds data/ (default: the current folder, or\n"
    "                      the program's own folder if the current one has none, or the\n"
    "                      installed data of a packaged qor)\n"
    "  --help              this text\n"
    "  --version           the version\n";

// A whole number from lowest to 100000; false with *error set otherwise.
bool parse_count(const std::string& option, const std::string& text, int32_t lowest, int32_t* out,
                 std::string* error) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end || value < lowest || value > 100000) {
        *error = option + " takes a whole number from " + std::to_string(lowest) + ", not '" +
                 text + "'";
        return false;
    }
    *out = int32_t(value);
    return true;
}

} // namespace

const char* usage_text() {
    return USAGE;
}

void resolve_paths(Options* o, const std::string& base) {
    std::string* const paths[] = {&o->snapshots, &o->data_dir, &o->frame_hashes};
    for (std::string* path : paths)
        if (!path->empty() && std::filesystem::path(*path).is_relative())
            *path = (std::filesystem::path(base) / *path).string();
}

const char* version_text() {
    return "qor " QOR_VERSION " (commit " QOR_COMMIT ")\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions r;
    Options& o = r.options;
    const auto fail = [&](const std::string& why) {
        r.action = OptionsAction::UsageError;
        r.error = why;
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string v;
        const auto value = [&]() {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        const bool takes_value = arg == "--fps" || arg == "--snapshots" || arg == "--data-dir" ||
                                 arg == "--frame-hashes" || arg == "--scale" || arg == "--aspect" ||
                                 arg == "--filter";
        if (takes_value && !value()) return fail(arg + " needs a value");
        if (arg == "--help") {
            r.action = OptionsAction::ShowHelp;
            return r;
        } else if (arg == "--version") {
            r.action = OptionsAction::ShowVersion;
            return r;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fps") {
            if (!parse_count(arg, v, 0, &o.fps, &r.error)) return fail(r.error);
        } else if (arg == "--snapshots") {
            o.snapshots = v;
        } else if (arg == "--frame-hashes") {
            o.frame_hashes = v;
        } else if (arg == "--data-dir") {
            o.data_dir = v;
        } else if (arg == "--window") {
            o.player.fullscreen = false;
        } else if (arg == "--scale") {
            if (!parse_count(arg, v, 1, &o.player.window_scale, &r.error)) return fail(r.error);
        } else if (arg == "--aspect") {
            if (v == "4:3")
                o.player.aspect = Aspect::Crt4x3;
            else if (v == "16:10")
                o.player.aspect = Aspect::Square16x10;
            else
                return fail("--aspect takes 4:3 or 16:10, not '" + v + "'");
        } else if (arg == "--filter") {
            if (v == "nearest")
                o.player.filter = ScaleFilter::Nearest;
            else if (v == "sharp")
                o.player.filter = ScaleFilter::Sharp;
            else if (v == "linear")
                o.player.filter = ScaleFilter::Linear;
            else
                return fail("--filter takes nearest, sharp or linear, not '" + v + "'");
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    // Virtual time: at 100000 fps the 200 s demo is 20 million frames, an
    // hour of work with nothing shown.
    if (o.headless && (o.fps < 1 || o.fps > HEADLESS_MAX_FPS))
        return fail("--headless takes --fps from 1 to " + std::to_string(HEADLESS_MAX_FPS) +
                    ", not " + std::to_string(o.fps));
    if (!o.snapshots.empty() && !o.headless) return fail("--snapshots goes with --headless");
    if (!o.frame_hashes.empty() && !o.headless) return fail("--frame-hashes goes with --headless");
    o.player.fps = o.fps;
    return r;
}

} // namespace qor
