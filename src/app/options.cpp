#include "app/options.h"

#include "core/data_file.h"
#include "platform/capture/child_process.h"
#include "qor_version.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qor {

namespace {

constexpr int32_t HEADLESS_MAX_FPS = 1000;

const char* const USAGE =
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
    "                      frame into FILE (SEQ from 1; the loading picture is entry -1)\n"
    "  --capture FILE      render the demo to a video, without a display: .mp4\n"
    "                      (H.264 and AAC), .mkv (H.264 and FLAC) or .webm (VP9 and\n"
    "                      Opus) at --fps frames per second (default 60), 1440x1080\n"
    "                      for 4:3, 1920x1200 for 16:10; --scale N makes it N times\n"
    "                      320 wide\n"
    "  --frames DIR        as --capture and with its options, but every video frame\n"
    "                      as a numbered PNG in DIR instead of a video\n"
    "  --size WxH          with --capture: the video's frame size (even numbers); the\n"
    "                      picture keeps its --aspect inside it\n"
    "  --demo-fps D        with --capture: run the demo itself at D frames per second\n"
    "                      (default 60, the rate its music was made for)\n"
    "  --until ENTRY       with --capture: stop after timeline entry ENTRY (0 to 38)\n"
    "  --ffmpeg PATH       with --capture: the ffmpeg program (default: ffmpeg on PATH)\n"
    "  --quiet             with --capture: no progress on standard error\n"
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

// "WxH" with even sides from 16 to 8192; false with *error set otherwise.
bool parse_size(const std::string& text, Size* out, std::string* error) {
    int32_t w = 0, h = 0;
    char x = 0, rest = 0;
    const bool read = std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && x == 'x';
    if (!read || w < 16 || h < 16 || w > 8192 || h > 8192 || w % 2 || h % 2) {
        *error = "--size takes WIDTHxHEIGHT, even numbers from 16 to 8192, not '" + text + "'";
        return false;
    }
    *out = {w, h};
    return true;
}

// Options of --capture and --frames. True when `arg` is one of them; a bad
// value sets *error.
bool capture_option(const std::string& arg, const std::string& v, Options* o, std::string* error) {
    CaptureSettings& c = o->capture_settings;
    if (arg == "--capture") {
        o->capture = true;
        c.output = v;
        if (container_for_path(v) == Container::Unknown)
            *error = "--capture writes .mp4, .mkv or .webm files, not '" + v + "'";
    } else if (arg == "--frames") {
        o->capture = true;
        c.frames_dir = v;
    } else if (arg == "--size") {
        parse_size(v, &c.size, error);
    } else if (arg == "--demo-fps") {
        parse_count(arg, v, 1, &c.demo_fps, error);
    } else if (arg == "--until") {
        if (parse_count(arg, v, 0, &c.until, error) && c.until > 38)
            *error = "--until takes a timeline entry from 0 to 38, not '" + v + "'";
    } else if (arg == "--ffmpeg") {
        c.ffmpeg = v;
    } else if (arg == "--quiet") {
        c.quiet = true;
    } else {
        return false;
    }
    return true;
}

// The capture's share of the common options, and what cannot go together.
std::string finish_capture(Options* o) {
    CaptureSettings& c = o->capture_settings;
    const CaptureSettings defaults;
    if (!o->capture) {
        const bool capture_only = c.size.w > 0 || c.demo_fps != defaults.demo_fps ||
                                  c.until != defaults.until || c.ffmpeg != defaults.ffmpeg ||
                                  c.quiet;
        return capture_only ? "--size, --demo-fps, --until, --ffmpeg and --quiet go with "
                              "--capture or --frames"
                            : "";
    }
    if (!c.output.empty() && !c.frames_dir.empty())
        return "--capture and --frames exclude each other";
    if (o->headless) return "--headless and --capture or --frames exclude each other";
    if (c.size.w > 0 && o->player.window_scale > 0) return "--size and --scale exclude each other";
    if (o->fps < 1) return "--capture and --frames need --fps of 1 or more";
    c.video_fps = o->fps;
    c.scale = o->player.window_scale;
    c.aspect = o->player.aspect;
    c.filter = o->player.filter;
    if (video_size(c).w > 8192) return "--scale makes the video wider than 8192";
    return "";
}

} // namespace

const char* usage_text() {
    return USAGE;
}

std::string usage_text_without(const std::vector<std::string>& options) {
    std::string text;
    bool dropping = false;
    for (size_t at = 0; at < std::strlen(USAGE);) {
        const size_t end = std::strchr(USAGE + at, '\n') - USAGE + 1;
        const std::string line(USAGE + at, end - at);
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
    CaptureSettings& c = o->capture_settings;
    std::string* const paths[] = {&o->snapshots, &o->data_dir, &o->frame_hashes, &c.output,
                                  &c.frames_dir};
    for (std::string* path : paths)
        if (!path->empty() && file_path(*path).is_relative())
            *path = (file_path(base) / file_path(*path)).string();
    // A program named without a folder is looked up on PATH.
    if (child_program_is_path(c.ffmpeg) && file_path(c.ffmpeg).is_relative())
        c.ffmpeg = (file_path(base) / file_path(c.ffmpeg)).string();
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
                                 arg == "--filter" || arg == "--capture" || arg == "--frames" ||
                                 arg == "--size" || arg == "--demo-fps" || arg == "--until" ||
                                 arg == "--ffmpeg";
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
        } else if (capture_option(arg, v, &o, &r.error)) {
            if (!r.error.empty()) return fail(r.error);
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
    if (const std::string why = finish_capture(&o); !why.empty()) return fail(why);
    o.player.fps = o.fps;
    return r;
}

} // namespace qor
