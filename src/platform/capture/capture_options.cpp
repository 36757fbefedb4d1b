// The capture's own command-line options, and the capture as the command
// line runs it.
#include "core/data_file.h"
#include "core/parse_number.h"
#include "os/child_process.h"
#include "os/interrupt.h"
#include "platform/capture/capture.h"
#include "platform/headless/headless_run.h"
#include "shell/seek.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

namespace qor {

namespace {

// "WxH" with even sides from 16 to 8192; false with *error set otherwise.
bool parse_size(const std::string& text, Size* out, std::string* error) {
    int32_t w = 0, h = 0;
    // Each side is held to 16..8192 by the parser and then tested for evenness here, so 640x480
    // passes and 641x480 is refused. *out is written after both tests, so a refused size leaves
    // the caller's value as it was.
    if (!parse_number_pair(text, 16, 8192, &w, &h) || w % 2 || h % 2) {
        *error = "--size takes WIDTHxHEIGHT, even numbers from 16 to 8192, not '" + text + "'";
        return false;
    }
    *out = {w, h};
    return true;
}

// One option and its value (empty for --quiet); a bad value sets *error.
void take_option(const std::string& arg, const std::string& v, CaptureSettings* c, bool* asked,
                 std::string* error) {
    // A path typed as an empty word (an unset shell variable) names nothing.
    if ((arg == "--capture" || arg == "--frames" || arg == "--ffmpeg") && v.empty()) {
        *error = arg + " needs a path, not an empty word";
        // Leaves before any setting is touched; the branches below can then take a path as
        // non-empty.
        return;
    }
    if (arg == "--capture") {
        *asked = true;
        c->output = v;
        // The extension of the name picks the container, and with it the codecs or the single
        // picture, so an extension that maps to no container has to stop here.
        if (container_for_path(v) == Container::Unknown)
            *error =
                "--capture writes .mp4, .mkv or .webm videos or a .png picture, not '" + v + "'";
    } else if (arg == "--frames") {
        *asked = true;
        c->frames_dir = v;
    } else if (arg == "--size") {
        parse_size(v, &c->size, error);
    } else if (arg == "--until") {
        // 38 is accepted as the last entry; capture_demo ends the run once the scene index has
        // gone past this value.
        if (!parse_whole_number(v, 0, 38, &c->until))
            *error = "--until takes a timeline entry from 0 to 38, not '" + v + "'";
    } else if (arg == "--crf") {
        // 0 would be lossless, which the High profile does not carry.
        if (parse_count(arg, v, 1, &c->crf, error) && c->crf > 51)
            *error = "--crf takes a rate factor from 1 to 51, not '" + v + "'";
    } else if (arg == "--encoder-timeout") {
        parse_count(arg, v, 1, &c->encoder_timeout_s, error);
    } else if (arg == "--at") {
        int32_t frame = 0;
        // The number goes through a local so that a refused word leaves c->at at its default.
        // parse_capture_options reads a value of 0 or more as "--at was given".
        if (parse_count(arg, v, 0, &frame, error)) c->at = frame;
    } else if (arg == "--ffmpeg") {
        c->ffmpeg = v;
    } else if (arg == "--quiet") {
        c->quiet = true;
    } else if (arg == "--force") {
        c->force = true;
    }
}

// Runs the whole parse into settings that are thrown away, so the check made here and the parse in
// run_capture_command follow the same rules and give the same messages.
std::string check_capture_options(const std::vector<std::string>& words, const Options& options) {
    CaptureSettings settings;
    return parse_capture_options(words, options, &settings);
}

// Null means carry on. The capture polls this through settings.interrupted, both while the demo
// takes its messages and while frames go to the encoder, and puts the returned name into its
// "interrupted by" message.
const char* interrupted_by() {
    return interrupt_requested() ? interrupt_signal_name(interrupt_signal()) : nullptr;
}

} // namespace

// The first list holds the options that take a value, the second those that stand alone. The split
// must agree with `alone` in parse_capture_options, which steps through the words by it, and each
// name needs its branch in take_option.
const OptionGroup capture_options = {
    {"--capture", "--frames", "--size", "--until", "--crf", "--at", "--ffmpeg",
     "--encoder-timeout"},
    {"--quiet", "--force"},
    "  --capture FILE      render the demo to a video, without a display: .mp4\n"
    "                      (H.264 and AAC), .mkv (H.264 and FLAC) or .webm (VP9 and\n"
    "                      Opus) at --fps frames per second (default 60), 1440x1080\n"
    "                      for 4:3, 1920x1200 for 16:10; --scale N makes it N times\n"
    "                      320 wide; FILE.png instead writes one frame of that video\n"
    "                      (--at), scaled as the player shows it\n"
    "  --frames DIR        instead of a video, every video frame as a numbered 320x200\n"
    "                      PNG (000000.png, ...)\n"
    "  --force             with --frames: replace the numbered PNGs already in DIR\n"
    "  --size WxH          with --capture: the video's frame size (even numbers); the\n"
    "                      picture keeps its --aspect inside it\n"
    "  --until ENTRY       with --capture: stop after timeline entry ENTRY (0 to 38)\n"
    "  --crf N             with --capture: the encoder's constant rate factor, 1 to 51\n"
    "                      (default 18; lower is better and larger)\n"
    "  --at FRAME          with --capture FILE.png: the video frame it shows, counted\n"
    "                      from 0 at --fps (default: frame 1650 at 60 fps, 27.5 s in)\n"
    "  --ffmpeg PATH       with --capture: the ffmpeg program (default: ffmpeg on PATH)\n"
    "  --encoder-timeout S with --capture: stop the encoder, and fail, when it takes no\n"
    "                      frames for S seconds (default 30)\n"
    "  --quiet             with --capture: no progress on standard error\n",
    check_capture_options,
};

// Returns "" when the words are acceptable, otherwise the message for the first rule they break.
// After an error *settings may be half filled and is not for use. The words are read first, then
// the combinations are checked, and the shared options are copied from o last.
std::string parse_capture_options(const std::vector<std::string>& words, const Options& o,
                                  CaptureSettings* settings) {
    CaptureSettings& c = *settings;
    const CaptureSettings defaults;
    c = defaults;
    bool asked = false;
    std::string error;
    // Stops at the first bad option, so its message is not overwritten by a later one. With
    // --quiet --size 640x480, i is 0 for --quiet, 1 for --size with word 2 as its value, and the
    // extra step below moves past that value.
    for (size_t i = 0; i < words.size() && error.empty(); ++i) {
        const std::string& arg = words[i];
        const bool alone = arg == "--quiet" || arg == "--force";
        // An option that ends the list without its value gets an empty word, which take_option
        // refuses for the path options, instead of reading past the end.
        take_option(arg, alone || i + 1 >= words.size() ? "" : words[i + 1], &c, &asked, &error);
        if (!alone) ++i;
    }
    if (!error.empty()) return error;
    const auto typed = [&](const char* name) {
        return std::find(words.begin(), words.end(), name) != words.end();
    };
    // The parse also accepts a command line that asks for no capture. Then it just refuses options
    // that would have no effect, and returns before the player's settings are copied.
    if (!asked) {
        if (typed("--force")) return "--force goes with --frames";
        const bool capture_only = typed("--size") || typed("--until") || typed("--crf") ||
                                  typed("--at") || typed("--ffmpeg") ||
                                  typed("--encoder-timeout") || typed("--quiet");
        if (capture_only)
            return "--size, --until, --crf, --at, --ffmpeg, --encoder-timeout and --quiet go "
                   "with --capture or --frames";
        return was_given(o.given, "--threads") && !o.headless
                   ? "--threads goes with --headless or --frames"
                   : "";
    }
    if (c.at >= 0 && container_for_path(c.output) != Container::Png)
        return "--at goes with --capture of a .png picture";
    if (!c.output.empty() && !c.frames_dir.empty())
        return "--capture and --frames exclude each other";
    if (o.headless) return "--headless and --capture or --frames exclude each other";
    if (c.size.w > 0 && o.player.window_scale > 0) return "--size and --scale exclude each other";
    // The lower bound matters beyond the message: the frame rate is a divisor when the still's
    // time and the video's duration are worked out, so 0 must not get through.
    if (o.fps < 1 || o.fps > VIRTUAL_MAX_FPS)
        return "--capture and --frames take --fps from 1 to " + std::to_string(VIRTUAL_MAX_FPS) +
               ", not " + std::to_string(o.fps);
    if (was_given(o.given, "--window"))
        return "--capture and --frames show nothing and do not use --window";
    // The pictures are the demo's own 320x200 words: nothing scales them.
    if (!c.frames_dir.empty()) {
        // The player's options are in o.given and the capture's own in words. Joining them in a
        // copy lets one message name the unused options from both.
        std::vector<std::string> unused_words = o.given;
        for (const char* name : {"--size", "--crf", "--ffmpeg", "--encoder-timeout"})
            if (typed(name)) unused_words.push_back(name);
        const std::string unused =
            listed(unused_words, {"--size", "--scale", "--aspect", "--filter", "--crf", "--ffmpeg",
                                  "--encoder-timeout"});
        if (!unused.empty()) return "--frames writes 320x200 pictures and does not use " + unused;
    }
    if (!c.output.empty() && typed("--force"))
        return "--force goes with --frames; --capture always replaces its file";
    // The thread count sets the number of workers that encode the numbered PNGs; a video is
    // encoded by the ffmpeg process instead.
    if (!c.output.empty() && was_given(o.given, "--threads"))
        return "--threads goes with --headless or --frames";
    c.video_fps = o.fps;
    c.threads = o.threads;
    c.demo_fps = o.demo_fps;
    c.scale = o.player.window_scale;
    c.aspect = o.player.aspect;
    c.filter = o.player.filter;
    // Has to follow the copies above, since the size depends on the scale. At 320 pixels a step,
    // --scale 25 gives 8000 and passes, while 26 gives 8320 and is refused.
    if (video_size(c).w > 8192) return "--scale makes the video wider than 8192";
    // Resolved after the checks, so the messages above quote the path as it was typed.
    c.output = resolved_path(o, c.output);
    c.frames_dir = resolved_path(o, c.frames_dir);
    // A program named without a folder is looked up on PATH.
    if (child_program_is_path(c.ffmpeg)) c.ffmpeg = resolved_path(o, c.ffmpeg);
    return "";
}

// Returns 2 for a command line that cannot be used, 1 for a failure found before the capture
// starts or for exhausted memory, and otherwise what run_capture returns.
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
            // A chapter at or before the start is clamped to 0 and replaces the one already there,
            // so the latest of them opens the video. With a start of 50000 ms and chapters at 0,
            // 40000 and 60000, the first is dropped, the second lands at 0 and the third at 10000.
            // This relies on the chapters coming in ascending order.
            if (at == 0 && !settings.chapters.empty()) settings.chapters.pop_back();
            settings.chapters.push_back({c.name, at});
        }
    } catch (const DataError& e) {
        std::fprintf(stderr, "qor: %s\n", e.what());
        return 1;
    }
    settings.interrupted = interrupted_by;
    interrupt_install();
    // The parse has refused --capture together with --frames, so the one that is set is the place
    // to check.
    const std::string& target = settings.output.empty() ? settings.frames_dir : settings.output;
    // Checked before run_capture, which makes the pictures' folder or creates the temporary video
    // beside the target.
    if (in_data_folder(target)) {
        std::fprintf(stderr,
                     "qor: %s is in the demo's data folder, which the run reads; choose another "
                     "place\n",
                     target.c_str());
        return 1;
    }
    // Memory that runs out on a worker is said as the demo says it.
    try {
        return run_capture(settings);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qor: out of memory\n");
        return 1;
    }
}

} // namespace qor
