// Capture: the demo rendered to a video file with its soundtrack, or to
// numbered PNG pictures, on the headless platform's virtual clock.
//
// Time is exact: with the demo at D frames per second, n presentations and
// s milliseconds of sleep put the virtual clock at n * 1000 + s * D units of
// 1 / (1000 * D) s. A picture is on the screen from the clock reading right
// after its presentation until the next one; the video starts when the first
// picture (the loading picture) appears, and video frame j, at j / F s, shows
// the last picture on screen at or before that time. The video ends with the
// demo, and no sooner than one demo frame after the last picture. The frames go as raw 320x200
// words (0x00RRGGBB, bytes B G R 0) through a pipe to an ffmpeg child process, which scales,
// encodes and muxes the soundtrack from the moment the player was told to play it to the moment it
// was told to stop.
#pragma once

#include "app/options.h"
#include "platform/common/picture_layout.h"
#include "platform/common/player_settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor {

enum class Container { Unknown, Mp4, Matroska, WebM, Png };

// The picture on screen at this frame of the 60 fps video (27.5 s in,
// the title over the sunset) is the video's cover, in COVER_SIZE.
constexpr int64_t COVER_FRAME = 1650;
constexpr Size COVER_SIZE = {640, 480};

// By the file's extension, case-insensitive: .mp4 (H.264 + AAC), .mkv
// (H.264 + FLAC), .webm (VP9 + Opus), .png (one frame as a picture).
Container container_for_path(const std::string& path);

// A chapter of the video: its title and where it starts, in milliseconds of
// the video.
struct VideoChapter {
    std::string title;
    int64_t start_ms = 0;
};

struct CaptureSettings {
    std::string output;            // video file; empty with frames_dir
    std::string frames_dir;        // folder for numbered PNGs instead of a video
    std::string ffmpeg = "ffmpeg"; // the encoder; searched on PATH when it has no '/'
    int32_t video_fps = DEMO_FPS;  // frames per second of the video
    int32_t demo_fps = DEMO_FPS;   // virtual clock of the demo: DEMO_FPS keeps it on the music
    Size size{0, 0};               // the video's frame; 0 x 0: from scale and aspect
    int32_t scale = 0;             // whole-number scale of the picture; 0: default size
    Aspect aspect = Aspect::Crt4x3;
    ScaleFilter filter = ScaleFilter::Auto;
    int32_t until = 38; // last timeline entry captured
    // The encoder is stopped, and the capture fails, when it takes no frames
    // for this many seconds: it hangs, or it does not read its input.
    int32_t encoder_timeout_s = 30;
    // --start: the video begins this long after the loading picture appears,
    // with the picture on the screen then, and the music where it is then.
    int64_t start_ms = 0;
    int32_t crf = 18; // the encoder's constant rate factor: lower is better and larger
    int64_t at = -1;  // .png: the video frame it shows; -1: the cover's (COVER_FRAME at 60 fps)
    std::vector<VideoChapter> chapters; // the video's chapters, in ms of the video
    bool quiet = false;                 // no progress on standard error
    bool force = false;                 // frames_dir: numbered pictures already there are replaced
    int32_t threads = -1; // frames_dir: PNG threads beside the demo's; -1: by the machine
    // Polled while capturing: null while the capture may go on, else the
    // name of the signal that asks it to stop ("SIGINT"). Null: never asked.
    const char* (*interrupted)() = nullptr;
};

// Times on the demo's virtual clock in units of 1 / (1000 * demo_fps) s.
struct CapturePlan {
    int64_t units_per_second = 60000;
    int64_t origin = 0;              // the first picture appears; video time 0
    int64_t last_picture = 0;        // the last picture appears
    int64_t music_start = -1;        // the player was told to play; -1: never
    int64_t music_stop = -1;         // the player was told to stop; -1: never
    int64_t frames = 0;              // video frames in all
    std::string soundtrack;          // absolute path of the file given to the player
    int32_t status = 0;              // the demo's exit status
    const char* interrupt = nullptr; // the signal that stopped the run, null if none
};

// Video frames whose time j / video_fps lies before `t` units after origin.
int64_t frames_before(int64_t t, int32_t video_fps, int64_t units_per_second);

// Called with each presented picture and its time after origin; false stops
// the demo (the picture could not be written).
using CapturePicture = std::function<bool(const uint32_t* pixels, int64_t time)>;

// Runs the whole demo (up to settings.until) on the virtual clock, handing
// every picture to `picture` if it is not null; with null it only finds out
// what the capture will contain.
CapturePlan capture_demo(const CaptureSettings& settings, const CapturePicture* picture);

// The video's frame size and the ffmpeg filter graph from the raw 320x200
// input ([0:v]) to the finished yuv420p BT.709 picture ([v]).
Size video_size(const CaptureSettings& settings);
std::string video_filter(const CaptureSettings& settings);

// Files the encoder reads besides the frames and the soundtrack; empty
// paths are left out.
struct EncoderInputs {
    std::string metadata;  // FFMETADATA text: the file's tags and chapters
    std::string cover;     // raw cover picture, cover_size words 0x00RRGGBB (bytes B G R 0)
    Size cover_size{0, 0}; // its size in pixels
    std::string cover_png; // the same picture as a PNG file
};

// The ffmpeg argument vector (argv[0] is settings.ffmpeg) that reads the raw
// frames on its standard input and writes `temp_path` in the container of
// settings.output, with the soundtrack of the plan if it has one, and the
// tags, chapters and cover picture of `inputs` (no cover in WebM, which has
// no place for one). H.264 is High profile, with a closed group of pictures
// every half second and two B-frames between references.
std::vector<std::string> encoder_command(const CaptureSettings& settings, const CapturePlan& plan,
                                         const std::string& temp_path, const EncoderInputs& inputs);

// What a video file says about itself.
struct VideoTags {
    std::string title, artist, date, comment; // date: YYYY-MM-DD
    std::vector<VideoChapter> chapters;       // in order of start
    int64_t duration_ms = 0;                  // the last chapter ends here
};

// ffmpeg's metadata file (";FFMETADATA1"): the tags (the encoder's is
// ffmpeg's own, which its muxers always write), then one [CHAPTER] per
// chapter in milliseconds, each ending where the next starts. Chapters that
// start at or after the end or not after the one before are left out, and
// '=', ';', '#', '\' and line breaks in values are escaped.
std::string ffmetadata_text(const VideoTags& tags);

// The whole capture (a video, the PNGs of --frames, or the one picture of a
// .png); the exit status: 0 with the file complete, 1 on failure with a
// message on standard error and no file left behind.
int run_capture(const CaptureSettings& settings);

// --- capture_options.cpp: the command line's capture options, --capture
// FILE, --frames DIR, --size, --demo-fps, --until, --ffmpeg,
// --encoder-timeout and --quiet,
// parsed here from the words the shared parser hands over; their rate,
// scale, shape and filter come from the shared --fps, --scale, --aspect and
// --filter.
extern const OptionGroup capture_options;
// The settings of the capture's words with the shared options (paths made
// absolute against options.base_dir): "" or the usage error, one line
// without "qor: ".
std::string parse_capture_options(const std::vector<std::string>& words, const Options& options,
                                  CaptureSettings* settings);
// Runs the capture the options ask for, stopped by SIGINT, SIGTERM or
// SIGHUP; the exit status.
int run_capture_command(const Options& options);

} // namespace qor
