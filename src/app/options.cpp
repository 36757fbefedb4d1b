#include "app/options.h"

#include "os/file_path.h"
#include "qor_version.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

namespace qor {

namespace {

constexpr int32_t HEADLESS_MAX_FPS = 1000;

// The shared options' lines, before and after those of a group.
const char* const USAGE_HEAD =
    "usage: qor [options]\n"
    "\n"
    "Plays the demo full screen with its music; it ends by itself, or when its\n"
    "window is closed (Escape, Alt+F4, the window manager, Ctrl+C). Alt+Enter\n"
    "switches between full screen and a window.\n"
    "\n"
    "  --window            play in a window instead of full screen\n"
    "  --scale N           window scale, a whole number (default, and at most: the\n"
    "                      largest that fits the desktop)\n"
    "  --aspect 4:3|16:10  picture shape: 4:3 as on the CRTs it was made for,\n"
    "                      16:10 for square pixels (default 4:3)\n"
    "  --filter nearest|sharp|linear\n"
    "                      scaling filter (default: nearest where the scale is whole,\n"
    "                      otherwise sharp)\n"
    "  --fps N             frames per second (default 60), held to the clock so that\n"
    "                      the pictures stay with the music; a screen too slow for\n"
    "                      them all shows fewer. 0 draws as fast as the machine\n"
    "                      allows, and the pictures then run ahead of the music\n"
    "  --headless          run without a display on a virtual clock at --fps frames per\n"
    "                      second (1 to 1000); prints each timeline entry's frame count\n"
    "                      and the hash of its last frame\n"
    "  --snapshots DIR     with --headless: write PNGs of the first, middle and last\n"
    "                      frame of every entry into DIR\n"
    "  --frame-hashes FILE with --headless: write one line 'SEQ ENTRY HASH' per presented\n"
    "                      frame into FILE (SEQ from 1; the loading picture is entry -1)\n";

const char* const USAGE_TAIL =
    "  --data-dir DIR      the folder that holds data/ (default: the current folder, or\n"
    "                      the program's own folder if the current one has none, or the\n"
    "                      installed data of a packaged qor)\n"
    "  --help              this text\n"
    "  --version           the version\n";

} // namespace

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

std::string usage_text(const OptionGroup* group) {
    return std::string(USAGE_HEAD) + (group ? group->usage : "") + USAGE_TAIL;
}

std::string usage_without(const std::string& usage, const std::vector<std::string>& options) {
    std::string text;
    bool dropping = false;
    for (size_t at = 0; at < usage.size();) {
        size_t end = usage.find('\n', at);
        end = end == std::string::npos ? usage.size() : end + 1;
        const std::string line = usage.substr(at, end - at);
        at = end;
        // An entry is its option's line, "  --name ...", and the lines below
        // it that start further in.
        if (line.rfind("  --", 0) == 0) {
            const std::string name = line.substr(2, line.find_first_of(" \n", 2) - 2);
            dropping = std::find(options.begin(), options.end(), name) != options.end();
        } else if (line.rfind("   ", 0) != 0) {
            dropping = false;
        }
        if (!dropping) text += line;
    }
    return text;
}

void resolve_paths(Options* o, const std::string& base) {
    o->base_dir = base;
    for (std::string* path : {&o->snapshots, &o->data_dir, &o->frame_hashes})
        *path = resolved_path(*o, *path);
}

std::string resolved_path(const Options& o, const std::string& path) {
    if (path.empty() || o.base_dir.empty() || !file_path(path).is_relative()) return path;
    return (file_path(o.base_dir) / file_path(path)).string();
}

const char* version_text() {
    return "qor " QOR_VERSION " (commit " QOR_COMMIT ")\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args, const OptionGroup* group) {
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
        const auto in = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), arg) != names.end();
        };
        const bool group_with_value = group && in(group->with_value);
        const bool group_alone = group && in(group->without_value);
        const bool takes_value = arg == "--fps" || arg == "--snapshots" || arg == "--data-dir" ||
                                 arg == "--frame-hashes" || arg == "--scale" || arg == "--aspect" ||
                                 arg == "--filter" || group_with_value;
        if (takes_value && !value()) return fail(arg + " needs a value");
        if (group_with_value || group_alone) {
            o.group_words.push_back(arg);
            if (group_with_value) o.group_words.push_back(v);
            continue;
        }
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
    if (group)
        if (const std::string why = group->check(o.group_words, o); !why.empty()) return fail(why);
    return r;
}

} // namespace qor
