// The capture's own command-line options, and the capture as the command
// line runs it.
#include "core/data_file.h"
#include "os/child_process.h"
#include "os/interrupt.h"
#include "platform/capture/capture.h"
#include "shell/seek.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qor {

namespace {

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

// One option and its value (empty for --quiet); a bad value sets *error.
void take_option(const std::string& arg, const std::string& v, CaptureSettings* c, bool* asked,
                 std::string* error) {
    if (arg == "--capture") {
        *asked = true;
        c->output = v;
        if (container_for_path(v) == Container::Unknown)
            *error =
                "--capture writes .mp4, .mkv or .webm videos or a .png picture, not '" + v + "'";
    } else if (arg == "--frames") {
        *asked = true;
        c->frames_dir = v;
    } else if (arg == "--size") {
        parse_size(v, &c->size, error);
    } else if (arg == "--until") {
        if (parse_count(arg, v, 0, &c->until, error) && c->until > 38)
            *error = "--until takes a timeline entry from 0 to 38, not '" + v + "'";
    } else if (arg == "--crf") {
        // 0 would be lossless, which the High profile does not carry.
        if (parse_count(arg, v, 1, &c->crf, error) && c->crf > 51)
            *error = "--crf takes a rate factor from 1 to 51, not '" + v + "'";
    } else if (arg == "--at") {
        int32_t frame = 0;
        if (parse_count(arg, v, 0, &frame, error)) c->at = frame;
    } else if (arg == "--ffmpeg") {
        c->ffmpeg = v;
    } else if (arg == "--quiet") {
        c->quiet = true;
    }
}

std::string check_capture_options(const std::vector<std::string>& words, const Options& options) {
    CaptureSettings settings;
    return parse_capture_options(words, options, &settings);
}

const char* interrupted_by() {
    return interrupt_requested() ? interrupt_signal_name(interrupt_signal()) : nullptr;
}

} // namespace

const OptionGroup capture_options = {
    {"--capture", "--frames", "--size", "--until", "--crf", "--at", "--ffmpeg"},
    {"--quiet"},
    "  --capture FILE      render the demo to a video, without a display: .mp4\n"
    "                      (H.264 and AAC), .mkv (H.264 and FLAC) or .webm (VP9 and\n"
    "                      Opus) at --fps frames per second (default 60), 1440x1080\n"
    "                      for 4:3, 1920x1200 for 16:10; --scale N makes it N times\n"
    "                      320 wide; FILE.png instead writes one frame of that video\n"
    "                      (--at), scaled as the player shows it\n"
    "  --frames DIR        as --capture and with its options, but every video frame\n"
    "                      as a numbered PNG in DIR instead of a video\n"
    "  --size WxH          with --capture: the video's frame size (even numbers); the\n"
    "                      picture keeps its --aspect inside it\n"
    "  --until ENTRY       with --capture: stop after timeline entry ENTRY (0 to 38)\n"
    "  --crf N             with --capture: the encoder's constant rate factor, 1 to 51\n"
    "                      (default 18; lower is better and larger)\n"
    "  --at FRAME          with --capture FILE.png: the video frame it shows, counted\n"
    "                      from 0 at --fps (default: frame 1650 at 60 fps, 27.5 s in)\n"
    "  --ffmpeg PATH       with --capture: the ffmpeg program (default: ffmpeg on PATH)\n"
    "  --quiet             with --capture: no progress on standard error\n",
    check_capture_options,
};

std::string parse_capture_options(const std::vector<std::string>& words, const Options& o,
                                  CaptureSettings* settings) {
    CaptureSettings& c = *settings;
    const CaptureSettings defaults;
    c = defaults;
    bool asked = false;
    std::string error;
    for (size_t i = 0; i < words.size() && error.empty(); ++i) {
        const std::string& arg = words[i];
        const bool alone = arg == "--quiet";
        take_option(arg, alone || i + 1 >= words.size() ? "" : words[i + 1], &c, &asked, &error);
        if (!alone) ++i;
    }
    if (!error.empty()) return error;
    if (!asked) {
        const bool capture_only = c.size.w > 0 || c.until != defaults.until ||
                                  c.ffmpeg != defaults.ffmpeg || c.quiet || c.crf != defaults.crf ||
                                  c.at != defaults.at;
        return capture_only ? "--size, --until, --crf, --at, --ffmpeg and --quiet go with "
                              "--capture or --frames"
                            : "";
    }
    if (c.at >= 0 && container_for_path(c.output) != Container::Png)
        return "--at goes with --capture of a .png picture";
    if (!c.output.empty() && !c.frames_dir.empty())
        return "--capture and --frames exclude each other";
    if (o.headless) return "--headless and --capture or --frames exclude each other";
    if (c.size.w > 0 && o.player.window_scale > 0) return "--size and --scale exclude each other";
    if (o.fps < 1) return "--capture and --frames need --fps of 1 or more";
    c.video_fps = o.fps;
    c.demo_fps = o.demo_fps;
    c.scale = o.player.window_scale;
    c.aspect = o.player.aspect;
    c.filter = o.player.filter;
    if (video_size(c).w > 8192) return "--scale makes the video wider than 8192";
    c.output = resolved_path(o, c.output);
    c.frames_dir = resolved_path(o, c.frames_dir);
    // A program named without a folder is looked up on PATH.
    if (child_program_is_path(c.ffmpeg)) c.ffmpeg = resolved_path(o, c.ffmpeg);
    return "";
}

int run_capture_command(const Options& options) {
    CaptureSettings settings;
    if (const std::string error = parse_capture_options(options.group_words, options, &settings);
        !error.empty()) {
        std::fprintf(stderr, "qor: %s\n", error.c_str());
        return 2;
    }
    try {
        // The demo's chapters in the video's time: the one --start falls in
        // begins the video, the others where they start after it.
        const std::vector<Chapter> chapters = demo_chapters();
        settings.start_ms = start_ms(options.start, chapters);
        for (const Chapter& c : chapters) {
            const int64_t at = std::max<int64_t>(0, c.start_ms - settings.start_ms);
            if (at == 0 && !settings.chapters.empty()) settings.chapters.pop_back();
            settings.chapters.push_back({c.name, at});
        }
    } catch (const DataError& e) {
        std::fprintf(stderr, "qor: %s\n", e.what());
        return 1;
    }
    settings.interrupted = interrupted_by;
    interrupt_install();
    return run_capture(settings);
}

} // namespace qor
