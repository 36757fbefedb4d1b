#include "app/options.h"

#include "core/parse_number.h"
#include "platform/capture/child_process.h"
#include "qor_version.h"

#include <filesystem>
#include <set>

namespace qor {

namespace {

// Virtual time: at 100000 fps the 200 s demo is 20 million frames, an hour
// of work with nothing shown; a thousand is more than any screen or video.
constexpr int32_t VIRTUAL_MAX_FPS = 1000;
constexpr int32_t MAX_THREADS = 256;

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
    "  --threads N         with --headless or --frames: threads that hash and encode\n"
    "                      the frames beside the demo (default: one per processor;\n"
    "                      0: all on the demo's own thread)\n"
    "  --capture FILE      render the demo to a video, without a display: .mp4\n"
    "                      (H.264 and AAC), .mkv (H.264 and FLAC) or .webm (VP9 and\n"
    "                      Opus) at --fps frames per second (default 60), 1440x1080\n"
    "                      for 4:3, 1920x1200 for 16:10; --scale N makes it N times\n"
    "                      320 wide\n"
    "  --frames DIR        instead of a video, every video frame as a numbered 320x200\n"
    "                      PNG (000000.png, ...)\n"
    "  --force             with --frames: replace the numbered PNGs already in DIR\n"
    "  --size WxH          with --capture: the video's frame size (even numbers); the\n"
    "                      picture keeps its --aspect inside it\n"
    "  --demo-fps D        with --capture or --frames: run the demo itself at D frames\n"
    "                      per second, 1 to 1000 (default 60, the rate its music was\n"
    "                      made for)\n"
    "  --until ENTRY       with --capture or --frames: stop after timeline entry ENTRY\n"
    "                      (0 to 38)\n"
    "  --ffmpeg PATH       with --capture: the ffmpeg program (default: ffmpeg on PATH)\n"
    "  --quiet             with --capture or --frames: no progress on standard error\n"
    "  --data-dir DIR      the folder that holds data/ (default: the current folder, or\n"
    "                      the program's own folder if the current one has none, or the\n"
    "                      installed data of a packaged qor)\n"
    "  --help              this text\n"
    "  --version           the version\n";

// A whole number from lowest to highest; false with *error set otherwise.
bool parse_count(const std::string& option, const std::string& text, int32_t lowest,
                 int32_t highest, int32_t* out, std::string* error) {
    if (parse_whole_number(text, lowest, highest, out)) return true;
    *error = option + " takes a whole number from " + std::to_string(lowest) + " to " +
             std::to_string(highest) + ", not '" + text + "'";
    return false;
}

// "WxH" with even sides from 16 to 8192; false with *error set otherwise.
bool parse_size(const std::string& text, Size* out, std::string* error) {
    int32_t w = 0, h = 0;
    if (!parse_number_pair(text, 16, 8192, &w, &h) || w % 2 || h % 2) {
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
        parse_count(arg, v, 1, VIRTUAL_MAX_FPS, &c.demo_fps, error);
    } else if (arg == "--until") {
        if (!parse_whole_number(v, 0, 38, &c.until))
            *error = "--until takes a timeline entry from 0 to 38, not '" + v + "'";
    } else if (arg == "--ffmpeg") {
        c.ffmpeg = v;
    } else if (arg == "--quiet") {
        c.quiet = true;
    } else if (arg == "--force") {
        c.force = true;
    } else {
        return false;
    }
    return true;
}

// The options of `names` that were given, as "--a, --b and --c"; "" if none.
std::string listed(const std::set<std::string>& given, std::initializer_list<const char*> names) {
    std::vector<std::string> found;
    for (const char* name : names)
        if (given.count(name)) found.push_back(name);
    std::string text;
    for (size_t i = 0; i < found.size(); ++i)
        text += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + found[i];
    return text;
}

// The capture's share of the common options, and what cannot go together.
std::string finish_capture(Options* o, const std::set<std::string>& given) {
    CaptureSettings& c = o->capture_settings;
    if (!o->capture) {
        const bool capture_only = given.count("--size") || given.count("--demo-fps") ||
                                  given.count("--until") || given.count("--ffmpeg") ||
                                  given.count("--quiet");
        if (given.count("--force")) return "--force goes with --frames";
        return capture_only ? "--size, --demo-fps, --until, --ffmpeg and --quiet go with "
                              "--capture or --frames"
                            : "";
    }
    if (!c.output.empty() && !c.frames_dir.empty())
        return "--capture and --frames exclude each other";
    if (o->headless) return "--headless and --capture or --frames exclude each other";
    if (c.size.w > 0 && o->player.window_scale > 0) return "--size and --scale exclude each other";
    if (o->fps < 1 || o->fps > VIRTUAL_MAX_FPS)
        return "--capture and --frames take --fps from 1 to " + std::to_string(VIRTUAL_MAX_FPS) +
               ", not " + std::to_string(o->fps);
    // The pictures are the demo's own 320x200 words: nothing scales them.
    if (!c.frames_dir.empty())
        if (const std::string unused =
                listed(given, {"--size", "--scale", "--aspect", "--filter", "--ffmpeg"});
            !unused.empty())
            return "--frames writes 320x200 pictures and does not use " + unused;
    if (!c.output.empty() && given.count("--force"))
        return "--force goes with --frames; --capture always replaces its file";
    c.video_fps = o->fps;
    c.threads = o->threads;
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

void resolve_paths(Options* o, const std::string& base) {
    CaptureSettings& c = o->capture_settings;
    std::string* const paths[] = {&o->snapshots, &o->data_dir, &o->frame_hashes, &c.output,
                                  &c.frames_dir};
    for (std::string* path : paths)
        if (!path->empty() && std::filesystem::path(*path).is_relative())
            *path = (std::filesystem::path(base) / *path).string();
    // A program named without a folder is looked up on PATH.
    if (child_program_is_path(c.ffmpeg) && std::filesystem::path(c.ffmpeg).is_relative())
        c.ffmpeg = (std::filesystem::path(base) / c.ffmpeg).string();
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
    std::set<std::string> given; // every option named, for what the mode does not use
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
                                 arg == "--ffmpeg" || arg == "--threads";
        if (takes_value && !value()) return fail(arg + " needs a value");
        // A path typed as an empty word (an unset shell variable) names
        // nothing; it would otherwise mean the current folder or be dropped.
        const bool takes_path = arg == "--snapshots" || arg == "--data-dir" ||
                                arg == "--frame-hashes" || arg == "--capture" ||
                                arg == "--frames" || arg == "--ffmpeg";
        if (takes_path && v.empty()) return fail(arg + " needs a path, not an empty word");
        given.insert(arg);
        if (arg == "--help") {
            r.action = OptionsAction::ShowHelp;
            return r;
        } else if (arg == "--version") {
            r.action = OptionsAction::ShowVersion;
            return r;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fps") {
            if (!parse_count(arg, v, 0, 100000, &o.fps, &r.error)) return fail(r.error);
        } else if (arg == "--snapshots") {
            o.snapshots = v;
        } else if (arg == "--frame-hashes") {
            o.frame_hashes = v;
        } else if (arg == "--data-dir") {
            o.data_dir = v;
        } else if (arg == "--window") {
            o.player.fullscreen = false;
        } else if (arg == "--scale") {
            if (!parse_count(arg, v, 1, 100000, &o.player.window_scale, &r.error))
                return fail(r.error);
        } else if (arg == "--threads") {
            if (!parse_count(arg, v, 0, MAX_THREADS, &o.threads, &r.error)) return fail(r.error);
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
    if (o.headless && (o.fps < 1 || o.fps > VIRTUAL_MAX_FPS))
        return fail("--headless takes --fps from 1 to " + std::to_string(VIRTUAL_MAX_FPS) +
                    ", not " + std::to_string(o.fps));
    if (!o.snapshots.empty() && !o.headless) return fail("--snapshots goes with --headless");
    if (!o.frame_hashes.empty() && !o.headless) return fail("--frame-hashes goes with --headless");
    if (o.headless)
        if (const std::string unused =
                listed(given, {"--window", "--scale", "--aspect", "--filter"});
            !unused.empty())
            return fail("--headless shows nothing and does not use " + unused);
    if (o.capture && given.count("--window"))
        return fail("--capture and --frames show nothing and do not use --window");
    if (given.count("--threads") && !o.headless && o.capture_settings.frames_dir.empty())
        return fail("--threads goes with --headless or --frames");
    if (const std::string why = finish_capture(&o, given); !why.empty()) return fail(why);
    o.player.fps = o.fps;
    return r;
}

} // namespace qor
