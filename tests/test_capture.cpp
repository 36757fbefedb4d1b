// Capture with the real ffmpeg and ffprobe: what the videos hold (frame
// count and rate, size, codecs, colours, keyframes, tags, chapters and cover,
// where the sound starts and ends),
// that their frames are the demo's pictures at the right times, the PNG
// frames, and the failure paths, which must leave no file behind.
//
// Runs in the build folder, where the generated data/ and qor live.
#include "demo_timing.h"
#include "platform/capture/capture.h"
#include "qor.h"
#include "run_command.h"
#include "shell/headless.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int64_t WORDS = 320 * 200;

// A scratch folder per test and process.
fs::path scratch(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("qor_capture_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// qor started with `args`, its standard error in `log`; `path` replaces PATH.
pid_t start_qor(const std::vector<std::string>& args, const fs::path& log,
                const char* path = nullptr) {
    std::vector<std::string> words = {QOR_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words;
    for (char** e = environ; *e; ++e)
        if (!path || std::string(*e).rfind("PATH=", 0) != 0) env_words.push_back(*e);
    if (path) env_words.push_back(std::string("PATH=") + path);
    std::vector<char*> env;
    for (std::string& w : env_words) env.push_back(w.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_status(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ran {
    int status = -1;
    std::string log; // standard error
};

Ran run_qor(const std::vector<std::string>& args, const char* path = nullptr) {
    const fs::path log = scratch("log") / "stderr.txt";
    Ran r;
    r.status = wait_status(start_qor(args, log, path));
    r.log = read_text(log);
    fs::remove_all(log.parent_path());
    return r;
}

using qor_test::run_command;

// ffprobe's fields of one stream ("v:0", "a:0"), packets counted.
std::map<std::string, std::string> probe(const fs::path& file, const char* stream) {
    const std::string text =
        run_command("ffprobe -v error -count_packets -select_streams " + std::string(stream) +
                    " -show_entries stream -of default=noprint_wrappers=1 '" + file.string() + "'");
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return fields;
}

// The file's audio decoded to mono 16-bit samples at 48 kHz.
std::vector<int16_t> decode_audio(const fs::path& file) {
    const std::string raw = run_command("ffmpeg -v error -i '" + file.string() +
                                        "' -map 0:a -ac 1 -ar 48000 -f s16le -");
    std::vector<int16_t> samples(raw.size() / 2);
    std::copy_n(raw.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

int64_t first_loud_sample(const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1000) return int64_t(i);
    return -1;
}

// Where `part` of the soundtrack lies in `sound`: the lag, within `range`
// samples of `guess`, at which their cross-correlation peaks.
int64_t best_lag(const std::vector<int16_t>& sound, const std::vector<int16_t>& part, int64_t guess,
                 int64_t range) {
    double best = -1e300;
    int64_t at = -1;
    for (int64_t lag = std::max<int64_t>(0, guess - range); lag <= guess + range; ++lag) {
        if (lag + int64_t(part.size()) > int64_t(sound.size())) break;
        double sum = 0;
        for (size_t i = 0; i < part.size(); ++i) sum += double(part[i]) * sound[size_t(lag) + i];
        if (sum > best) best = sum, at = lag;
    }
    return at;
}

// Video frames of a capture at video_fps of the demo at 60 up to `until`:
// frame j at j / fps shows the last picture that appeared at or before it;
// the video starts with the loading picture and lasts one demo frame past
// the last picture.
struct Expected {
    qor_test::DemoTiming timing;
    int64_t frames = 0;
    std::vector<int64_t> picture;               // per video frame: index into timing.shown
    double music_start_s = 0, music_stop_s = 0; // after the video's start
};

Expected expected(int32_t video_fps, int32_t until) {
    Expected x;
    x.timing = qor_test::demo_timing(60, until);
    const std::vector<int64_t>& shown = x.timing.shown;
    const int64_t origin = shown.front(), units = 60000;
    const int64_t end = std::max(shown.back() + 1000, x.timing.end) - origin;
    x.frames = (end * video_fps + units - 1) / units;
    size_t p = 0;
    for (int64_t j = 0; j < x.frames; ++j) {
        while (p + 1 < shown.size() && (shown[p + 1] - origin) * video_fps <= j * units) ++p;
        x.picture.push_back(int64_t(p));
    }
    x.music_start_s = double(x.timing.music_start - origin) / units;
    x.music_stop_s = double(x.timing.end - origin) / units;
    return x;
}

// The first `presents` pictures the demo presents (loading picture first),
// run in-process on the headless platform: hashes of all, the words of
// those in `keep`.
struct Pictures {
    std::vector<uint64_t> hashes;
    std::map<int64_t, std::vector<uint32_t>> kept;
};

Pictures demo_pictures(const Expected& x, const std::vector<int64_t>& keep) {
    Pictures p;
    qor::HeadlessConfig config;
    config.destroy_after_presents = int64_t(x.timing.shown.size());
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        const int64_t index = int64_t(p.hashes.size());
        p.hashes.push_back(qor::frame_hash(pixels));
        if (std::find(keep.begin(), keep.end(), index) != keep.end())
            p.kept[index].assign(pixels, pixels + WORDS);
    };
    qor::reset_program_state();
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    qor::run_program(nullptr, 1);
    return p;
}

// Frames `indices` of a 320x200 video, decoded to 0x00RRGGBB words.
std::vector<std::vector<uint32_t>> decode_frames(const fs::path& file,
                                                 const std::vector<int64_t>& indices) {
    std::string select;
    for (int64_t i : indices) {
        if (!select.empty()) select += '+';
        select += "eq(n\\,";
        select += std::to_string(i);
        select += ')';
    }
    const std::string raw = run_command(
        "ffmpeg -v error -i '" + file.string() + "' -map 0:v:0 -vf \"select='" + select +
        "',scale=in_color_matrix=bt709:in_range=tv\" -fps_mode passthrough -pix_fmt bgr0 -f "
        "rawvideo -");
    std::vector<std::vector<uint32_t>> frames;
    for (size_t at = 0; at + WORDS * 4 <= raw.size(); at += WORDS * 4) {
        frames.emplace_back(WORDS);
        std::copy_n(raw.data() + at, WORDS * 4, reinterpret_cast<char*>(frames.back().data()));
    }
    return frames;
}

// Mean absolute difference per channel, in levels of 255.
double mean_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int64_t sum = 0;
    for (int64_t i = 0; i < WORDS; ++i)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int32_t(a[size_t(i)] >> shift & 0xFF) -
                            int32_t(b[size_t(i)] >> shift & 0xFF));
    return double(sum) / double(WORDS * 3);
}

std::vector<uint32_t> read_png(const fs::path& file) {
    std::vector<uint32_t> words;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return words;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t(PNG_IMAGE_SIZE(image)) / 4);
    if (image.width == 320 && image.height == 200 &&
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        for (uint32_t& w : pixels) words.push_back(w & 0xFFFFFF);
    png_image_free(&image);
    return words;
}

TEST(Capture, ShortVideosHoldWhatTheirOptionsAsk) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int32_t fps, width, height;
        const char *video, *audio;
    };
    const Case cases[] = {
        {"demo.mp4", {}, 60, 1440, 1080, "h264", "aac"},
        {"demo.mkv", {"--fps", "30", "--scale", "1"}, 30, 320, 240, "h264", "flac"},
        {"demo.webm",
         {"--fps", "25", "--aspect", "16:10", "--size", "480x300"},
         25,
         480,
         300,
         "vp9",
         "opus"},
    };
    // The lossless source, which the videos' sound comes from.
    const std::vector<int16_t> music = decode_audio("data/zik/east.flac");
    const int64_t onset = first_loud_sample(music);
    const std::vector<int16_t> opening(music.begin() + onset, music.begin() + onset + 3 * 48000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scratch("short");
        std::vector<std::string> args = {"--capture", (dir / c.name).string(), "--until", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Ran ran = run_qor(args);
        ASSERT_EQ(ran.status, 0) << ran.log;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{c.name});
        const Expected want = expected(c.fps, 0);

        auto v = probe(dir / c.name, "v:0");
        EXPECT_EQ(v["codec_name"], c.video);
        EXPECT_EQ(v["width"], std::to_string(c.width));
        EXPECT_EQ(v["height"], std::to_string(c.height));
        EXPECT_EQ(v["r_frame_rate"], std::to_string(c.fps) + "/1");
        EXPECT_EQ(v["nb_read_packets"], std::to_string(want.frames));
        EXPECT_EQ(v["pix_fmt"], "yuv420p");
        EXPECT_EQ(v["color_space"], "bt709");
        EXPECT_EQ(v["color_primaries"], "bt709");
        EXPECT_EQ(v["color_transfer"], "bt709");
        auto a = probe(dir / c.name, "a:0");
        EXPECT_EQ(a["codec_name"], c.audio);
        EXPECT_EQ(a["sample_rate"], "48000");

        // The music starts in the video where the demo started it, to the
        // sample: its first three seconds correlate best with the video's
        // sound shifted by the music start (2.000 s, 96000 samples).
        const std::vector<int16_t> sound = decode_audio(dir / c.name);
        EXPECT_NEAR(want.music_start_s, 2.0, 1e-9);
        EXPECT_EQ(best_lag(sound, opening, onset + 96000, 480) - onset, 96000);

        // A closed group of pictures every half second, two B-frames, and
        // the tags; MP4 and Matroska carry the cover picture too.
        const std::string frames = run_command("ffprobe -v error -select_streams v:0 -show_entries "
                                               "frame=key_frame,pict_type -of csv=p=0 '" +
                                               (dir / c.name).string() + "'");
        int64_t index = 0, b_run = 0, longest_b_run = 0;
        std::istringstream lines(frames);
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 3 || line[1] != ',') continue; // side data of a frame
            SCOPED_TRACE("frame " + std::to_string(index));
            EXPECT_EQ(line[0] == '1', index % ((c.fps + 1) / 2) == 0);
            b_run = line[2] == 'B' ? b_run + 1 : 0;
            longest_b_run = std::max(longest_b_run, b_run);
            ++index;
        }
        EXPECT_EQ(index, want.frames);
        if (std::string(c.video) == "h264") {
            EXPECT_EQ(v["profile"], "High");
            EXPECT_EQ(longest_b_run, 2);
            const std::string bytes = read_text(dir / c.name);
            EXPECT_NE(bytes.find("open_gop=0"), std::string::npos);
            EXPECT_NE(bytes.find("bframes=2"), std::string::npos);
        }
        std::string tags =
            run_command("ffprobe -v error -show_entries format_tags -of default=nw=1 '" +
                        (dir / c.name).string() + "'");
        std::transform(tags.begin(), tags.end(), tags.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        for (const char* tag :
             {"title=qor", "artist=the qor developers", "date=20", "comment=qor ", "encoder=lavf"})
            EXPECT_NE(tags.find(tag), std::string::npos) << tag << " not in\n" << tags;
        auto cover = probe(dir / c.name, "v:1");
        EXPECT_EQ(cover["codec_name"], std::string(c.audio) == "opus" ? "" : "png");
        fs::remove_all(dir);
    }
}

// The metadata file read back by the real ffmpeg: every tag and chapter
// title exactly, however many of the file's special characters it holds,
// and chapters that would break the list (out of order, past the end) left
// out, each ending where the next begins.
TEST(Capture, MetadataFileGivesBackItsTagsAndChapters) {
    qor::VideoTags tags;
    tags.title = "qor = demo; #1";
    tags.artist = "back\\slash";
    tags.date = "2027-01-02";
    tags.comment = "two\nlines";
    tags.duration_ms = 4000;
    tags.chapters = {{"Opening", 0},
                     {"a=b;c#d", 1500},
                     {"out of order", 1200},
                     {"Finale\\end", 2500},
                     {"too late", 4000}};
    const fs::path dir = scratch("metadata");
    std::ofstream(dir / "meta.txt") << qor::ffmetadata_text(tags);
    const fs::path video = dir / "tags.mkv";
    const std::string made = run_command(
        "ffmpeg -v error -f lavfi -i anullsrc=d=4 -f ffmetadata -i '" +
        (dir / "meta.txt").string() + "' -map 0 -map_metadata 1 -map_chapters 1 -c:a flac '" +
        video.string() + "' 2>&1");
    ASSERT_EQ(made, "");
    const std::string read =
        run_command("ffprobe -v error -show_chapters -show_entries format_tags -of json '" +
                    video.string() + "'");
    for (const char* want :
         {"\"title\": \"qor = demo; #1\"", "\"ARTIST\": \"back\\\\slash\"",
          "\"DATE\": \"2027-01-02\"", "\"COMMENT\": \"two\\nlines\"",
          "\"start_time\": \"0.000000\",\n            \"end\": 1500", "\"title\": \"Opening\"",
          "\"start\": 1500", "\"end\": 2500", "\"title\": \"a=b;c#d\"", "\"start\": 2500",
          "\"end\": 4000", "\"title\": \"Finale\\\\end\""})
        EXPECT_NE(read.find(want), std::string::npos) << want << " not in\n" << read;
    EXPECT_EQ(read.find("out of order"), std::string::npos);
    EXPECT_EQ(read.find("too late"), std::string::npos);
    fs::remove_all(dir);
}

// Decoded frames give back the demo's pictures of their times, within the
// codec's loss, through the opening fade and the strobe with its sleeps.
TEST(Capture, DecodedFramesAreTheDemosPicturesAtTheirTimes) {
    const fs::path dir = scratch("decoded");
    const fs::path video = dir / "demo.mp4";
    const Ran ran = run_qor({"--capture", video.string(), "--until", "1", "--fps", "20", "--aspect",
                             "16:10", "--scale", "1", "--quiet"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    EXPECT_EQ(ran.log, "");
    const Expected want = expected(20, 1);
    std::vector<int64_t> frames, pictures;
    for (int64_t j = 0; j < want.frames; j += want.frames / 12) {
        frames.push_back(j);
        pictures.push_back(want.picture[size_t(j)]);
    }
    frames.push_back(want.frames - 1);
    pictures.push_back(want.picture.back());
    const Pictures demo = demo_pictures(want, pictures);
    const std::vector<std::vector<uint32_t>> decoded = decode_frames(video, frames);
    ASSERT_EQ(decoded.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("video frame " + std::to_string(frames[k]));
        EXPECT_LT(mean_difference(decoded[k], demo.kept.at(pictures[k])), 3.0);
    }
    fs::remove_all(dir);
}

// The whole demo at 60 fps, on a tiny frame to keep the encoder's work small:
// the frame count the timeline predicts, and the music cut where the demo
// stops it.
TEST(Capture, WholeDemoAt60GivesThePredictedFrameCount) {
    const fs::path dir = scratch("whole");
    const fs::path video = dir / "demo.mkv";
    const Ran ran =
        run_qor({"--capture", video.string(), "--aspect", "16:10", "--size", "64x40", "--quiet"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    const Expected want = expected(60, qor::TIMELINE_LENGTH - 1);
    EXPECT_EQ(probe(video, "v:0")["nb_read_packets"], std::to_string(want.frames));
    const double sound_s = double(decode_audio(video).size()) / 48000;
    EXPECT_NEAR(sound_s, want.music_stop_s, 1.0 / 60);
    EXPECT_LE(sound_s, double(want.frames) / 60);
    fs::remove_all(dir);
}

// --frames at a rate that is no divisor of 60, so frames drop and repeat:
// exactly the demo's pictures, one PNG per video frame.
TEST(Capture, FramesWritesThePredictedPictures) {
    const fs::path dir = scratch("frames");
    const Ran ran = run_qor({"--frames", (dir / "shots").string(), "--until", "2", "--fps", "24"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    const Expected want = expected(24, 2);
    const std::vector<std::string> names = names_in(dir / "shots");
    ASSERT_EQ(int64_t(names.size()), want.frames);
    const Pictures demo = demo_pictures(want, {});
    for (int64_t j = 0; j < want.frames; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(j));
        const std::vector<uint32_t> png = read_png(dir / "shots" / name);
        ASSERT_EQ(int64_t(png.size()), WORDS) << name;
        ASSERT_EQ(qor::frame_hash(png.data()), demo.hashes[size_t(want.picture[size_t(j)])])
            << name << " is not picture " << want.picture[size_t(j)];
    }
    fs::remove_all(dir);
}

// The video's chapters, read back with ffprobe: the demo's (qor --chapters)
// from the one --start falls in, at their times in the video.
TEST(Capture, ChaptersReadBackWithFfprobe) {
    const fs::path dir = scratch("chapters");
    const fs::path video = dir / "part.mkv";
    const Ran ran = run_qor({"--capture", video.string(), "--start", "parade: object 7", "--aspect",
                             "16:10", "--size", "64x40", "--quiet"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    const std::string list = run_command(std::string(QOR_EXE) + " --chapters");
    const std::string probed =
        run_command("ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of "
                    "csv=p=0 '" +
                    video.string() + "'");
    // 1:47.187 parade: object 7, 1:49.204 parade: object 8, 1:52.220 finale.
    const auto start_of = [&](const std::string& name) {
        const size_t at = list.find(" " + name + "\n");
        const std::string t = list.substr(list.rfind('\n', at) + 1, at - list.rfind('\n', at) - 1);
        return std::stoi(t.substr(0, t.find(':'))) * 60000 +
               std::stoi(t.substr(t.find(':') + 1, 2)) * 1000 +
               std::stoi(t.substr(t.find('.') + 1));
    };
    const int object7 = start_of("parade: object 7");
    char want[256];
    std::snprintf(
        want, sizeof want, "0.000000,parade: object 7\n%.6f,parade: object 8\n%.6f,finale\n",
        (start_of("parade: object 8") - object7) / 1000.0, (start_of("finale") - object7) / 1000.0);
    EXPECT_EQ(probed, want);
    fs::remove_all(dir);
}

// --start 2.5 at 24 fps begins exactly at video frame 60 of the whole
// capture (2.5 s = 60 / 24): every later PNG is that one's, and a start past
// the end says so.
TEST(Capture, StartBeginsAtThatFrameOfTheWholeCapture) {
    const fs::path dir = scratch("start");
    const Ran whole =
        run_qor({"--frames", (dir / "whole").string(), "--until", "2", "--fps", "24", "--quiet"});
    ASSERT_EQ(whole.status, 0) << whole.log;
    const Ran part = run_qor({"--frames", (dir / "part").string(), "--until", "2", "--fps", "24",
                              "--start", "2.5", "--quiet"});
    ASSERT_EQ(part.status, 0) << part.log;
    const std::vector<std::string> all = names_in(dir / "whole"), from = names_in(dir / "part");
    ASSERT_EQ(from.size() + 60, all.size());
    for (size_t j = 0; j < from.size(); ++j)
        ASSERT_EQ(qor::frame_hash(read_png(dir / "part" / from[j]).data()),
                  qor::frame_hash(read_png(dir / "whole" / all[j + 60]).data()))
            << from[j];
    const Ran past =
        run_qor({"--frames", (dir / "past").string(), "--until", "2", "--start", "150", "--quiet"});
    EXPECT_EQ(past.status, 1);
    EXPECT_NE(past.log.find("past the demo's end"), std::string::npos) << past.log;
    fs::remove_all(dir);
}

// The same commit gives the same bytes: two captures of one video, each
// with its tags and cover, and two of one picture.
TEST(Capture, CapturingTwiceGivesTheSameBytes) {
    const fs::path dir = scratch("twice");
    for (const char* name : {"demo.mp4", "shot.png"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> bytes;
        for (const char* copy : {"a", "b"}) {
            const fs::path file = dir / (std::string(copy) + name);
            const Ran ran =
                run_qor({"--capture", file.string(), "--until", "0", "--scale", "1", "--quiet"});
            ASSERT_EQ(ran.status, 0) << ran.log;
            bytes.push_back(read_text(file));
        }
        EXPECT_GT(bytes[0].size(), 1000u);
        EXPECT_TRUE(bytes[0] == bytes[1]);
    }
    fs::remove_all(dir);
}

// One frame as a picture: at the picture's own size (16:10, scale 1) it is
// exactly that frame of --frames; in 4:3 it is the player's 320x240; past
// the video's end it is refused.
TEST(Capture, PngIsTheChosenFrameScaledAsThePlayerShowsIt) {
    const fs::path dir = scratch("still");
    const int64_t frame = 200; // in the opening fade, at 24 fps
    Ran ran =
        run_qor({"--frames", (dir / "shots").string(), "--until", "2", "--fps", "24", "--quiet"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    ran = run_qor({"--capture", (dir / "square.png").string(), "--at", std::to_string(frame),
                   "--until", "2", "--fps", "24", "--aspect", "16:10", "--scale", "1", "--quiet"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(frame));
    const std::vector<uint32_t> still = read_png(dir / "square.png");
    ASSERT_EQ(int64_t(still.size()), WORDS);
    EXPECT_EQ(still, read_png(dir / "shots" / name));

    ran = run_qor({"--capture", (dir / "crt.png").string(), "--scale", "1", "--quiet"});
    ASSERT_EQ(ran.status, 0) << ran.log;
    auto crt = probe(dir / "crt.png", "v:0");
    EXPECT_EQ(crt["width"] + "x" + crt["height"], "320x240");

    ran = run_qor({"--capture", (dir / "late.png").string(), "--at", "99999"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.log.find("--at 99999: the video has frames 0 to "), std::string::npos) << ran.log;
    EXPECT_FALSE(fs::exists(dir / "late.png"));
    fs::remove_all(dir);
}

TEST(Capture, UsageErrorsGiveStatusTwoAndWriteNothing) {
    const fs::path dir = scratch("usage");
    const std::string mp4 = (dir / "demo.mp4").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--capture", (dir / "demo.avi").string()}, "writes .mp4, .mkv or .webm videos or a .png"},
        {{"--capture", (dir / "demo").string()}, "writes .mp4, .mkv or .webm videos or a .png"},
        {{"--capture", mp4, "--crf", "52"}, "--crf takes a rate factor from 1 to 51"},
        {{"--capture", mp4, "--crf", "0"}, "--crf takes a whole number from 1"},
        {{"--capture", mp4, "--at", "10"}, "--at goes with --capture of a .png picture"},
        {{"--crf", "20"}, "go with --capture or --frames"},
        {{"--capture", mp4, "--frames", dir.string()}, "exclude each other"},
        {{"--capture", mp4, "--headless"}, "exclude each other"},
        {{"--capture", mp4, "--size", "641x400"}, "--size takes WIDTHxHEIGHT"},
        {{"--capture", mp4, "--size", "640x400", "--scale", "2"}, "exclude each other"},
        {{"--capture", mp4, "--until", "39"}, "from 0 to 38"},
        {{"--capture", mp4, "--fps", "0"}, "take --fps from 1 to 1000, not 0"},
        {{"--capture", mp4, "--demo-fps", "0"}, "--demo-fps takes a whole number from 1"},
        {{"--until", "3"}, "go with --capture or --frames"},
        {{"--capture", mp4, "--encoder-timeout", "0"},
         "--encoder-timeout takes a whole number from 1"},
        {{"--encoder-timeout", "5"}, "go with --capture or --frames"},
        {{"--frames", dir.string(), "--encoder-timeout", "5"}, "does not use --encoder-timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Ran ran = run_qor(c.args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_NE(ran.log.find(c.message), std::string::npos) << ran.log;
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{});
    fs::remove_all(dir);
}

void write_script(const fs::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

TEST(Capture, FailuresSayWhyAndLeaveNoFile) {
    const fs::path dir = scratch("fail");
    write_script(dir / "quits.sh", "echo 'encoder gives up' >&2; exit 3");
    write_script(dir / "refuses.sh", "cat > /dev/null; echo 'encoder refuses' >&2; exit 1");
    fs::create_directories(dir / "out");
    const std::string out = (dir / "out" / "demo.mp4").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* path; // PATH for qor; null: the test's own
        std::string message;
    };
    const Case cases[] = {
        {"no ffmpeg on PATH",
         {"--capture", out},
         "/nonexistent",
         "cannot run ffmpeg: not found on PATH"},
        {"no such ffmpeg",
         {"--capture", out, "--ffmpeg", (dir / "none").string()},
         nullptr,
         "cannot run " + (dir / "none").string() + ": not found"},
        {"no such folder",
         {"--capture", (dir / "out" / "missing" / "demo.mp4").string()},
         nullptr,
         "cannot write the video in " + (dir / "out" / "missing").string()},
        {"ffmpeg ends early",
         {"--capture", out, "--ffmpeg", (dir / "quits.sh").string()},
         nullptr,
         "stopped before the video was complete (exit status 3):\nencoder gives up"},
        {"ffmpeg fails at the end",
         {"--capture", out, "--until", "0", "--ffmpeg", (dir / "refuses.sh").string()},
         nullptr,
         "could not finish the video (exit status 1):\nencoder refuses"},
        {"the video is a folder",
         {"--capture", (dir / "folder.mp4").string(), "--ffmpeg", (dir / "refuses.sh").string()},
         nullptr,
         "qor: " + (dir / "folder.mp4").string() + " is a folder; name the video file to write\n"},
    };
    fs::create_directories(dir / "folder.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = run_qor(c.args, c.path);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.log.find(c.message), std::string::npos) << ran.log;
        EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
    }
    EXPECT_EQ(names_in(dir / "folder.mp4"), std::vector<std::string>{});
    fs::remove_all(dir);
}

// An encoder that read everything and exited 0 without writing gave "wrote
// a.mp4" and an empty file, which replaced the a.mp4 there. What it wrote is
// now checked (not empty, and streams that ffprobe finds) before the rename.
TEST(Capture, EncoderThatReportsSuccessWithoutAVideoKeepsTheOldFile) {
    const fs::path dir = scratch("lying_encoder");
    write_script(dir / "writes_nothing.sh", "cat > /dev/null; exit 0");
    write_script(dir / "writes_junk.sh",
                 "for last; do :; done; cat > /dev/null; echo junk > \"${last#file:}\"; exit 0");
    const struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"writes_nothing.sh", "reported success, but it wrote nothing; no video written\n"},
        {"writes_junk.sh",
         "reported success, but ffprobe cannot read what it wrote; no video written\n"},
    };
    fs::create_directories(dir / "out");
    const fs::path video = dir / "out" / "a.mp4";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(video) << "the video of an earlier capture";
        const Ran ran = run_qor({"--capture", video.string(), "--until", "0", "--quiet", "--ffmpeg",
                                 (dir / c.script).string()});
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.log.find(c.message), std::string::npos) << ran.log;
        EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"a.mp4"});
        EXPECT_EQ(read_text(video), "the video of an earlier capture");
    }
    fs::remove_all(dir);
}

// An encoder that never reads: qor waits for it as long as it lives, and a
// signal ends both, with nothing left.
TEST(Capture, EncoderThatNeverReadsEndsWithTheInterruptedRun) {
    const fs::path dir = scratch("never_reads");
    write_script(dir / "never_reads.sh",
                 "echo $$ > '" + (dir / "pid").string() + "'; exec sleep 60");
    fs::create_directories(dir / "out");
    const fs::path log = dir / "stderr.txt";
    const pid_t pid = start_qor({"--capture", (dir / "out" / "a.mp4").string(), "--ffmpeg",
                                 (dir / "never_reads.sh").string()},
                                log);
    for (int i = 0; i < 1500 && !fs::exists(dir / "pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the pipe fills
    const pid_t encoder = std::stoi(read_text(dir / "pid"));
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_status(pid), 1);
    EXPECT_NE(read_text(log).find("interrupted by SIGTERM; no video written"), std::string::npos)
        << read_text(log);
    EXPECT_NE(kill(encoder, 0), 0) << "the encoder lives on";
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
    fs::remove_all(dir);
}

// The system's shared memory in bytes (Shmem of /proc/meminfo).
int64_t shared_memory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "Shmem:") return kb * 1024;
    return 0;
}

// The encoder's standard error was kept whole in an anonymous file: one that
// wrote 500 MB there raised the system's shared memory by 419 MB. Now only a
// tail is kept, and the message still ends with its last line.
TEST(Capture, EncoderFloodingItsErrorOutputKeepsOnlyATail) {
    const fs::path dir = scratch("flood");
    const fs::path flooded = dir / "flooded";
    write_script(dir / "floods.sh",
                 "cat > /dev/null; yes 'a line of noise from the encoder' | head -c 300000000 "
                 ">&2; echo 'the last words' >&2; touch '" +
                     flooded.string() + "'; sleep 1; exit 1");
    fs::create_directories(dir / "out");
    const int64_t before = shared_memory();
    const fs::path log = dir / "stderr.txt";
    const pid_t pid = start_qor({"--capture", (dir / "out" / "a.mp4").string(), "--until", "0",
                                 "--quiet", "--ffmpeg", (dir / "floods.sh").string()},
                                log);
    for (int i = 0; i < 1500 && !fs::exists(flooded); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t during = shared_memory();
    EXPECT_EQ(wait_status(pid), 1);
    const std::string text = read_text(log);
    EXPECT_TRUE(fs::exists(flooded));
    EXPECT_LT(during - before, 100 << 20) << "shared memory grew with the flood";
    EXPECT_NE(text.find("could not finish the video (exit status 1):\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 15), "the last words\n");
    EXPECT_LT(text.size(), 2000u);
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
    fs::remove_all(dir);
}

bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t paren = text.rfind(')');
    return text.empty() || (paren != std::string::npos && text.substr(paren + 2, 1) == "Z");
}

// ffmpeg ran on after qor was killed (SIGKILL) and finished a partial video
// inside the hidden part file. Now it dies with qor, and the next capture to
// the same name removes the part file that the killed one left.
TEST(Capture, KilledCaptureTakesItsEncoderAlongAndTheNextClearsItsPart) {
    const fs::path dir = scratch("killed");
    write_script(dir / "reads.sh",
                 "echo $$ > '" + (dir / "pid").string() + "'; exec cat > /dev/null");
    fs::create_directories(dir / "out");
    const fs::path video = dir / "out" / "a.mkv";
    const pid_t pid = start_qor(
        {"--capture", video.string(), "--ffmpeg", (dir / "reads.sh").string()}, dir / "stderr.txt");
    for (int i = 0; i < 1500 && !fs::exists(dir / "pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(dir / "pid"));
    const pid_t encoder = std::stoi(read_text(dir / "pid"));
    kill(pid, SIGKILL);
    EXPECT_EQ(wait_status(pid), 128 + SIGKILL);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = process_gone(encoder);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the encoder outlived qor";
    // The killed run's part file, and its side files named after it.
    const std::vector<std::string> left = names_in(dir / "out");
    ASSERT_FALSE(left.empty());
    for (const std::string& name : left) EXPECT_EQ(name.rfind(".a.mkv.", 0), 0u) << name;
    const Ran ran =
        run_qor({"--capture", video.string(), "--until", "0", "--size", "64x40", "--quiet"});
    EXPECT_EQ(ran.status, 0) << ran.log;
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"a.mkv"});
    fs::remove_all(dir);
}

// An encoder that stopped taking frames (hung, or never reading its input)
// held the capture forever. Now a write that it takes no byte of for
// --encoder-timeout seconds stops it and fails the capture, saying so with
// its last words; one that reads slowly but steadily is waited for, however
// long the whole takes.
TEST(Capture, EncoderThatTakesNoFramesForTheTimeoutIsStoppedAndTheCaptureFails) {
    const fs::path dir = scratch("stalls");
    const std::string pid_file = (dir / "pid").string();
    const std::string stalled =
        " took no frames for 1 s, so it was stopped and no video written (it hangs, or does not "
        "read its input; --encoder-timeout S waits longer):\n";
    const struct Case {
        const char* name;
        std::string body;
        std::string message;
    } cases[] = {
        {"never_reads", "echo 'waiting for the disk' >&2; exec sleep 60",
         stalled + "waiting for the disk\n"},
        {"stops_after_four_frames",
         "head -c 1024000 > /dev/null; echo 'read 4 frames' >&2; exec sleep 60",
         stalled + "read 4 frames\n"},
        {"slow_but_steady",
         "for i in 1 2 3 4; do head -c 524288 > /dev/null; sleep 0.4; done; cat > /dev/null; "
         "echo 'steady to the end' >&2; exit 3",
         " could not finish the video (exit status 3):\nsteady to the end\n"},
    };
    fs::create_directories(dir / "out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir / (std::string(c.name) + ".sh");
        write_script(script, "echo $$ > '" + pid_file + "'; " + c.body);
        fs::remove(pid_file);
        const Ran ran = run_qor({"--capture", (dir / "out" / "a.mp4").string(), "--until", "0",
                                 "--quiet", "--encoder-timeout", "1", "--ffmpeg", script.string()});
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.log, "qor: " + script.string() + c.message);
        ASSERT_TRUE(fs::exists(pid_file));
        EXPECT_TRUE(process_gone(std::stoi(read_text(pid_file)))) << "the encoder lives on";
        EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
    }
    fs::remove_all(dir);
}

// True once the process ignores (field "SigIgn") or catches ("SigCgt")
// signal_number, read from /proc/<pid>/status.
bool signal_mask_has(pid_t pid, const char* field, int signal_number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::string(field).size() + 1), nullptr, 16) >>
                       (signal_number - 1) &
                   1;
    return false;
}

// SIGPIPE and SIGUSR1 during the planning pass took their default actions
// and left the part file, since SIGPIPE was ignored only once the encoder
// had started. SIGPIPE is now ignored from the start, SIGUSR1 interrupts.
TEST(Capture, SignalDuringPlanningLeavesNoPartFile) {
    const struct Case {
        int signal_number;
        const char* field;
        int status;
    } cases[] = {{SIGUSR1, "SigCgt:", 1}, {SIGPIPE, "SigIgn:", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number));
        const fs::path dir = scratch("planning");
        fs::create_directories(dir / "out");
        const fs::path log = dir / "stderr.txt";
        const pid_t pid = start_qor({"--capture", (dir / "out" / "a.mp4").string(), "--until", "0",
                                     "--size", "64x40", "--quiet"},
                                    log);
        int raw = 0;
        while (!signal_mask_has(pid, c.field, c.signal_number) && waitpid(pid, &raw, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(pid, c.signal_number);
        EXPECT_EQ(wait_status(pid), c.status) << read_text(log);
        if (c.status == 0) {
            EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{"a.mp4"});
        } else {
            EXPECT_NE(read_text(log).find("interrupted by SIGUSR1; no video written"),
                      std::string::npos);
            EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
        }
        fs::remove_all(dir);
    }
}

// `timeout` sends SIGTERM to qor and then to its process group: in 7 of 30
// capture runs and 9 of 30 headless runs the second one killed qor, which
// left its part file. Twenty real runs under timeout, cut at times spread
// over each run: every one ends in order (status 0 or 1, never a signal's)
// and leaves the whole file or nothing.
TEST(Capture, TimeoutLoopLeavesNothingBehind) {
    const fs::path dir = scratch("timeout");
    for (int run = 0; run < 20; ++run) {
        // From 0.15 s: before that the system may not have reached qor's
        // own code (a loaded machine takes tens of ms to start a process).
        const std::string after = std::to_string(0.15 + 0.03 * run);
        const fs::path out = dir / ("run" + std::to_string(run));
        fs::create_directories(out);
        std::vector<std::string> words = {"timeout", "--preserve-status", "-s", "TERM", after,
                                          QOR_EXE};
        fs::path final_file;
        switch (run % 3) {
        case 0:
            final_file = out / "a.mp4";
            words.insert(words.end(), {"--capture", final_file.string(), "--until", "0", "--size",
                                       "64x40", "--quiet"});
            break;
        case 1:
            final_file = out / "hashes.txt";
            words.insert(words.end(), {"--headless", "--frame-hashes", final_file.string()});
            break;
        default:
            words.insert(words.end(), {"--headless", "--snapshots", out.string()});
            break;
        }
        std::string command;
        for (const std::string& w : words) command += "'" + w + "' ";
        const int raw =
            std::system((command + "> /dev/null 2> '" + (dir / "log").string() + "'").c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const std::string log = read_text(dir / "log");
        SCOPED_TRACE("run " + std::to_string(run) + " cut at " + after + " s: " + log);
        ASSERT_TRUE(status == 0 || status == 1) << "status " << status;
        for (const std::string& name : names_in(out))
            EXPECT_EQ(name.find(".part"), std::string::npos) << name << " left behind";
        if (status == 1) {
            EXPECT_NE(log.find("interrupted by SIGTERM"), std::string::npos);
            EXPECT_EQ(names_in(out), std::vector<std::string>{});
        } else if (!final_file.empty()) {
            EXPECT_TRUE(fs::exists(final_file));
        }
    }
    fs::remove_all(dir);
}

// A signal in the middle of encoding: ffmpeg is stopped, the partial file
// removed, and qor says so with exit status 1.
TEST(Capture, InterruptLeavesNoFile) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        const char* name = signal_number == SIGINT ? "SIGINT" : "SIGTERM";
        SCOPED_TRACE(name);
        const fs::path dir = scratch("interrupt");
        fs::create_directories(dir / "out");
        const fs::path log = dir / "stderr.txt";
        const pid_t pid =
            start_qor({"--capture", (dir / "out" / "demo.mp4").string(), "--size", "320x240"}, log);
        // Wait for frames to flow (the progress reports them), then interrupt.
        for (int i = 0; i < 600 && read_text(log).find(" frames, ") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The temporary files: the video, its tags and its cover, all hidden.
        for (const std::string& name : names_in(dir / "out")) EXPECT_EQ(name[0], '.') << name;
        EXPECT_FALSE(names_in(dir / "out").empty());
        kill(pid, signal_number);
        EXPECT_EQ(wait_status(pid), 1);
        const std::string text = read_text(log);
        EXPECT_NE(text.find(std::string("interrupted by ") + name + "; no video written"),
                  std::string::npos)
            << text;
        EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{});
        fs::remove_all(dir);
    }
}

} // namespace
