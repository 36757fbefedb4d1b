// The capture run: find out what the video holds, check the soundtrack,
// start ffmpeg writing a temporary file beside the final one, feed it the
// frames as the demo presents them, check what it wrote (ffprobe, when
// there is one), and give the file its name only then. Every failure removes
// the temporary file and names its cause. --frames instead encodes the
// pictures on worker threads and names each one in order when it is whole.
#include "platform/capture/capture.h"

#include "os/child_process.h"
#include "os/file_path.h"
#include "os/ordered_work.h"
#include "os/output_file.h"
#include "os/part_file.h"
#include "os/temp_files.h"
#include "platform/capture/progress.h"
#include "platform/common/picture_scale.h"
#include "platform/headless/snapshots.h"
#include "qor.h"
#include "qor_version.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace qor {

namespace {

namespace fs = std::filesystem;

using FrameOut = std::function<bool(const uint32_t* pixels, bool repeat)>;

// Hands out the video frames: frame j shows the picture on screen at j / F.
struct FrameSampler {
    const CaptureSettings* settings = nullptr;
    const CapturePlan* plan = nullptr;
    // The zeros it starts with are not sent: the first picture comes at time 0, when no frame is
    // due yet.
    std::vector<uint32_t> current = std::vector<uint32_t>(SCREEN_WORDS);
    int32_t current_entry = 0; // the timeline entry that presented it
    bool current_sent = false; // current has gone out at least once
    // Frames written so far, which is also the number of the next one.
    int64_t sent = 0;
    bool failed = false; // a frame could not be written; nothing more goes out
    Progress* progress = nullptr;
    FrameOut out;

    // Repeats the current picture until the count reaches due. A due at or below sent writes
    // nothing, which is how pictures get skipped when the video is slower than the demo.
    bool send_until(int64_t due) {
        while (sent < due && !failed) {
            failed = !out(current.data(), current_sent);
            if (failed) break;
            current_sent = true;
            progress_update(progress, ++sent, current_entry);
        }
        return !failed;
    }
    bool picture(const uint32_t* pixels, int64_t time) {
        // The old picture must fill its frames before it is replaced. With the demo at 60 fps and
        // the video at 30, the pictures at 0, 1000, 2000 and 3000 units make 0, 1, 1 and 2 frames
        // due: frame 0 shows the first picture, the second is never sent, and frame 1 shows the
        // third. At 120 fps each picture would go out twice, the second time as a repeat.
        if (!send_until(frames_before(time, settings->video_fps, plan->units_per_second)))
            return false;
        // Copied, because its frames are written only when the next picture arrives or the run
        // ends.
        current.assign(pixels, pixels + SCREEN_WORDS);
        current_entry = scene_index;
        current_sent = false;
        return true;
    }
};

// The picture on screen at video frame `frame` of the 60 fps video, kept
// while the demo runs: the last one presented at or before that time.
struct StillPicture {
    int64_t at = 0; // clock units after origin
    std::vector<uint32_t> pixels;

    CapturePicture recorder() {
        return [this](const uint32_t* p, int64_t time) {
            if (time <= at || pixels.empty()) pixels.assign(p, p + SCREEN_WORDS);
            return true;
        };
    }
};

// Frame `frame` of a video at `fps`.
StillPicture still_at(int64_t frame, int32_t fps, const CaptureSettings& s) {
    StillPicture still;
    still.at = frame * 1000 * int64_t(s.demo_fps) / fps;
    return still;
}

// The 320x200 picture scaled as the player shows it in a frame of `size`.
std::vector<uint32_t> scaled_picture(const std::vector<uint32_t>& source, Size size,
                                     const CaptureSettings& s) {
    const Size screen = {screen_width, screen_height};
    const PresentPlan plan = plan_presentation(size, screen, screen, screen, s.aspect, s.filter, 0);
    PictureScaler scaler;
    scaler_prepare(&scaler, plan, screen);
    std::vector<uint32_t> box(size_t(plan.box.w) * size_t(plan.box.h));
    scale_to_box(&scaler, source.data(), box.data(), plan.box.w);
    std::vector<uint32_t> frame(size_t(size.w) * size_t(size.h), 0);
    for (int32_t y = 0; y < plan.box.h; ++y)
        std::copy_n(box.begin() + std::ptrdiff_t(y) * plan.box.w, plan.box.w,
                    frame.begin() + std::ptrdiff_t(plan.box.y + y) * size.w + plan.box.x);
    return frame;
}

// The capture's own files beside the temporary video: the metadata text and
// the raw cover picture, removed with it.
struct SideFiles {
    std::vector<std::string> paths;
    std::vector<int32_t> slots; // os/temp_files.h: an abrupt exit removes them too
    ~SideFiles() {
        std::error_code ec;
        for (const std::string& p : paths) fs::remove(file_path(p), ec);
        for (int32_t slot : slots) temp_file_untrack(slot);
    }
    // Takes path in; gives it back.
    const std::string& keep(const std::string& path) {
        paths.push_back(path);
        slots.push_back(temp_file_track(path));
        return paths.back();
    }
    bool write(const std::string& path, const void* bytes, size_t size, std::string* error) {
        keep(path);
        std::ofstream out(file_path(path), std::ios::binary);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
        out.close();
        if (out) return true;
        *error = "cannot write " + path;
        return false;
    }
};

// The tags every captured video carries.
VideoTags video_tags(const CapturePlan& plan, int32_t video_fps) {
    VideoTags t;
    t.title = "qor";
    t.artist = "The qor developers";
    t.date = QOR_COMMIT_DATE;
    t.comment = "qor " QOR_VERSION " (commit " QOR_COMMIT "): code, graphics and music generated "
                "by the program";
    t.duration_ms = plan.frames * 1000 / video_fps;
    return t;
}

// Returns 1 so that a caller can report and leave in one statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "qor: %s\n", why.c_str());
    return 1;
}

void warn_demo_rate(const CaptureSettings& s) {
    if (s.demo_fps != DEMO_FPS)
        std::fprintf(stderr,
                     "qor: warning: the demo runs at %d frames per second, not the %d its music "
                     "was made for, so its pictures drift from the music\n",
                     s.demo_fps, DEMO_FPS);
}

// How sending the frames ended: complete, or why not.
struct Sent {
    // When both flags are false, why holds the reason.
    bool complete = false;
    bool out_failed = false; // a frame could not be written (the reason is the writer's)
    std::string why;
};

// Runs the demo a second time, now sending its frames out, and checks that
// it ran as planned.
Sent send_frames(const CaptureSettings& s, const CapturePlan& plan, Progress* progress,
                 const FrameOut& out) {
    FrameSampler sampler;
    sampler.settings = &s;
    sampler.plan = &plan;
    sampler.progress = progress;
    sampler.out = out;
    const CapturePicture picture = [&](const uint32_t* pixels, int64_t time) {
        return sampler.picture(pixels, time);
    };
    const CapturePlan ran = capture_demo(s, &picture);
    Sent sent;
    // The order matters. A failed write also ends the demo early and so changes its frame count,
    // so it is tested before the counts are compared. The send_until in that test also does work:
    // it writes the frames of the last picture, which no later picture pushes out.
    if (ran.interrupt)
        sent.why = std::string("interrupted by ") + ran.interrupt;
    else if (ran.status != 0)
        sent.why = "the demo stopped with status " + std::to_string(ran.status);
    else if (sampler.failed || !sampler.send_until(ran.frames))
        sent.out_failed = true;
    else if (ran.frames != plan.frames)
        sent.why = "the demo ran differently the second time (" + std::to_string(ran.frames) +
                   " frames, planned " + std::to_string(plan.frames) + ")";
    else
        sent.complete = true;
    return sent;
}

// Whether a name is one that --frames gives its pictures: 000000.png, or
// the part file of one.
bool is_numbered_picture(const std::string& name) {
    const size_t digits = 6;
    if (name.size() != digits + 4 && name.size() != digits + 9) return false;
    for (size_t i = 0; i < digits; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return name.compare(digits, std::string::npos, ".png") == 0 ||
           name.compare(digits, std::string::npos, ".png.part") == 0;
}

// The numbered pictures of an earlier run would mix with this run's: without
// --force they stop the capture, with it they go first.
bool clear_numbered_pictures(const CaptureSettings& s, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(s.frames_dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_numbered_picture(it->path().filename().string())) found.push_back(it->path());
    if (ec) {
        *error = "cannot read the folder " + s.frames_dir + ": " + ec.message();
        return false;
    }
    if (found.empty()) return true;
    if (!s.force) {
        *error = s.frames_dir + " already holds " + std::to_string(found.size()) +
                 " numbered pictures of an earlier run; give --force to replace them, or "
                 "choose an empty folder";
        return false;
    }
    for (const fs::path& path : found) {
        fs::remove(path, ec);
        if (ec) {
            *error = "cannot remove " + path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// A presented picture on its way to PNG files: encoded once, by the first
// worker that needs it, however many video frames repeat it.
struct EncodedPicture {
    std::vector<uint32_t> pixels;
    std::once_flag once;
    std::vector<uint8_t> png; // empty: the encoding failed (no memory)
};

// One numbered picture: written and synced by a worker, renamed in order.
struct PictureFile {
    PartFile file;
    std::string error;
};

int capture_pictures(const CaptureSettings& s, const CapturePlan& plan) {
    std::error_code ec;
    fs::create_directories(s.frames_dir, ec);
    if (ec) return fail("cannot make the folder " + s.frames_dir + ": " + ec.message());
    std::string error;
    if (!clear_numbered_pictures(s, &error)) return fail(error);
    Progress progress = progress_start(s.quiet, plan.frames);
    int64_t given = 0, written = 0;
    bool failed = false;
    std::shared_ptr<EncodedPicture> current;
    OrderedWork work;
    work_start(&work, s.threads);
    const FrameOut out = [&](const uint32_t* pixels, bool repeat) {
        if (!repeat || !current) {
            current = std::make_shared<EncodedPicture>();
            current->pixels.assign(pixels, pixels + SCREEN_WORDS);
        }
        char name[32];
        std::snprintf(name, sizeof name, "%06" PRId64 ".png", given++);
        const std::string path = (fs::path(s.frames_dir) / name).string();
        auto picture = current;
        auto job = std::make_shared<PictureFile>();
        work_submit(
            &work,
            [picture, job, path] {
                std::call_once(picture->once, [&] {
                    if (!encode_png(picture->pixels.data(), &picture->png)) picture->png.clear();
                });
                if (picture->png.empty()) {
                    job->error = path + ": out of memory";
                    return;
                }
                if (!part_file_open(path, &job->file, &job->error)) return;
                part_file_write(&job->file, picture->png.data(), picture->png.size());
                part_file_close(&job->file, &job->error);
            },
            [&, job] {
                if (!failed && job->error.empty() && part_file_rename(&job->file, &job->error)) {
                    ++written;
                    return;
                }
                part_file_discard(&job->file);
                if (!failed) error = job->error;
                failed = true;
            });
        return !failed;
    };
    const Sent sent = send_frames(s, plan, &progress, out);
    work_drain(&work);
    progress_finish(&progress);
    if (!sent.complete || failed)
        return fail((failed ? error : sent.why) + "; " + std::to_string(written) +
                    " whole pictures are in " + s.frames_dir);
    if (!s.quiet)
        std::fprintf(stderr, "qor: wrote %" PRId64 " pictures into %s\n", written,
                     s.frames_dir.c_str());
    return 0;
}

// ffprobe beside the encoder when it was named by path and has one, else
// the one on PATH.
std::string probe_program(const std::string& ffmpeg) {
    if (!child_program_is_path(ffmpeg)) return "ffprobe";
    const fs::path encoder = file_path(ffmpeg);
    const fs::path sibling = encoder.parent_path() / ("ffprobe" + encoder.extension().string());
    std::error_code ec;
    return fs::is_regular_file(sibling, ec) ? sibling.string() : "ffprobe";
}

// What ffprobe finds in a file: the kinds of its streams, one a line
// ("video", "audio"). False when ffprobe cannot be run; *readable false
// when it ran and could not read the file.
bool probe_streams(const std::string& ffprobe, const std::string& file, std::string* kinds,
                   bool* readable) {
    int status = 0;
    if (!child_output({ffprobe, "-v", "error", "-show_entries", "stream=codec_type", "-of",
                       "csv=p=0", "file:" + file},
                      kinds, &status))
        return false;
    *readable = status == 0;
    return true;
}

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

// Why the soundtrack cannot go into the video, or "" when it can: missing,
// not a file, or not sound that ffprobe (when there is one) can read. The
// video is then made silent, as the player plays on without music.
std::string soundtrack_problem(const std::string& ffprobe, const std::string& soundtrack) {
    std::error_code ec;
    const fs::file_status status = fs::status(file_path(soundtrack), ec);
    if (status.type() == fs::file_type::not_found) return "no such file";
    if (ec) return ec.message();
    if (!fs::is_regular_file(status)) return "not a regular file";
    std::string kinds;
    bool readable = false;
    if (probe_streams(ffprobe, soundtrack, &kinds, &readable) &&
        (!readable || !has_line(kinds, "audio")))
        return "no sound that ffprobe can read";
    return "";
}

// Why the finished file is not the video, or "" when it is: the encoder's
// exit status alone is not trusted.
std::string output_problem(const std::string& ffprobe, const std::string& temp, bool sound) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file_path(temp), ec);
    if (ec) return "cannot read what it wrote: " + ec.message();
    if (size == 0) return "it wrote nothing";
    std::string kinds;
    bool readable = false;
    if (!probe_streams(ffprobe, temp, &kinds, &readable)) return "";
    if (!readable) return "ffprobe cannot read what it wrote";
    if (!has_line(kinds, "video")) return "what it wrote has no video stream";
    if (sound && !has_line(kinds, "audio")) return "what it wrote has no sound stream";
    return "";
}

// The lossless render beside an MP3 soundtrack (NAME.flac for NAME.mp3),
// when it is there; the soundtrack itself otherwise.
std::string lossless_soundtrack(const std::string& soundtrack) {
    fs::path flac = file_path(soundtrack);
    if (soundtrack.empty() || flac.extension() != ".mp3") return soundtrack;
    flac.replace_extension(".flac");
    std::error_code ec;
    return fs::is_regular_file(flac, ec) ? flac.string() : soundtrack;
}

const char* codecs_text(Container c) {
    return c == Container::WebM       ? "VP9 and Opus"
           : c == Container::Matroska ? "H.264 and FLAC"
                                      : "H.264 and AAC";
}

int capture_video(const CaptureSettings& s) {
    std::error_code ec;
    const fs::path final_path = fs::absolute(file_path(s.output), ec);
    if (ec) return fail(s.output + ": " + ec.message());
    if (fs::is_directory(final_path, ec))
        return fail(s.output + " is a folder; name the video file to write");
    OutputFile output;
    std::string error;
    if (!output_file_create(final_path.string(), &output, &error)) return fail(error);
    const auto fail_removing = [&](const std::string& why) {
        output_file_discard(&output);
        return fail(why);
    };
    StillPicture cover = still_at(COVER_FRAME, 60, s);
    const CapturePicture record_cover = cover.recorder();
    CapturePlan plan = capture_demo(s, &record_cover);
    if (plan.interrupt)
        return fail_removing(std::string("interrupted by ") + plan.interrupt +
                             "; no video written");
    if (plan.status != 0) return fail_removing("no video written");
    if (plan.frames <= 0)
        return fail_removing("--start lies past the demo's end; no video written");
    const std::string ffprobe = probe_program(s.ffmpeg);
    if (!plan.soundtrack.empty()) {
        const std::string problem = soundtrack_problem(ffprobe, plan.soundtrack);
        if (!problem.empty()) {
            std::fprintf(stderr, "qor: warning: %s: %s; the video will have no sound\n",
                         plan.soundtrack.c_str(), problem.c_str());
            plan.soundtrack.clear();
        }
    }
    // The lossless render beside it, when ffprobe finds sound in that too.
    if (!plan.soundtrack.empty()) {
        const std::string lossless = lossless_soundtrack(plan.soundtrack);
        if (lossless != plan.soundtrack && soundtrack_problem(ffprobe, lossless).empty())
            plan.soundtrack = lossless;
    }
    const bool sound = !plan.soundtrack.empty() && plan.music_start >= 0;
    const std::string& temp = output.temp;

    SideFiles side;
    EncoderInputs inputs;
    VideoTags tags = video_tags(plan, s.video_fps);
    tags.chapters = s.chapters;
    const std::string metadata = ffmetadata_text(tags);
    if (!side.write(temp + ".txt", metadata.data(), metadata.size(), &error))
        return fail_removing(error);
    inputs.metadata = temp + ".txt";
    if (!cover.pixels.empty()) {
        inputs.cover_size = COVER_SIZE;
        const std::vector<uint32_t> picture = scaled_picture(cover.pixels, COVER_SIZE, s);
        if (!side.write(temp + ".cover", picture.data(), picture.size() * 4, &error))
            return fail_removing(error);
        inputs.cover = temp + ".cover";
        // Without PNG writing (the Windows build) Matroska goes without.
        if (write_png_picture(temp + ".png", picture.data(), COVER_SIZE.w, COVER_SIZE.h, 9, &error))
            inputs.cover_png = side.keep(temp + ".png");
    }

    ChildProcess ffmpeg;
    ffmpeg.stall_ms = int64_t(s.encoder_timeout_s) * 1000;
    if (!child_start(encoder_command(s, plan, temp, inputs), &ffmpeg, &error))
        return fail_removing("cannot run " + s.ffmpeg + ": " + error +
                             (child_program_is_path(s.ffmpeg) ? "" : " on PATH") + "; " +
                             encoder_install_hint());
    const Size size = video_size(s);
    if (!s.quiet)
        std::fprintf(stderr, "qor: capturing %" PRId64 " frames at %d fps, %dx%d, %s, to %s\n",
                     plan.frames, s.video_fps, size.w, size.h,
                     codecs_text(container_for_path(s.output)), s.output.c_str());
    Progress progress = progress_start(s.quiet, plan.frames);
    const FrameOut out = [&](const uint32_t* pixels, bool) {
        return child_write(&ffmpeg, pixels, SCREEN_WORDS * 4, s.interrupted, &error);
    };
    const Sent sent = send_frames(s, plan, &progress, out);
    progress_finish(&progress);
    const char* interrupt = s.interrupted ? s.interrupted() : nullptr;
    if (interrupt) {
        child_kill(&ffmpeg);
        return fail_removing(std::string("interrupted by ") + interrupt + "; no video written");
    }
    if (!sent.complete && !sent.out_failed) {
        child_kill(&ffmpeg);
        return fail_removing(sent.why + "; no video written");
    }
    std::string log;
    if (ffmpeg.stalled) {
        child_kill(&ffmpeg, &log);
        return fail_removing(s.ffmpeg + " took no frames for " +
                             std::to_string(s.encoder_timeout_s) +
                             " s, so it was stopped and no video written (it hangs, or does not "
                             "read its input; --encoder-timeout S waits longer)" +
                             (log.empty() ? "" : ":\n" + log));
    }
    const int status = child_finish(&ffmpeg, s.interrupted, &log);
    if (status < 0)
        return fail_removing(std::string("interrupted by ") + s.interrupted() +
                             "; no video written");
    if (!log.empty()) log = ":\n" + log;
    if (sent.out_failed)
        return fail_removing(s.ffmpeg + " stopped before the video was complete (exit status " +
                             std::to_string(status) + ")" + log);
    if (status != 0)
        return fail_removing(s.ffmpeg + " could not finish the video (exit status " +
                             std::to_string(status) + ")" + log);
    if (const std::string problem = output_problem(ffprobe, output.temp, sound); !problem.empty())
        return fail_removing(s.ffmpeg + " reported success, but " + problem + "; no video written");
    if (!output_file_commit(&output, final_path.string(), &error)) return fail(error);
    if (!s.quiet)
        std::fprintf(stderr, "qor: wrote %s (%" PRId64 " frames, %.1f s) in %.1f s\n",
                     s.output.c_str(), plan.frames, double(plan.frames) / s.video_fps,
                     progress_seconds(progress));
    return 0;
}

} // namespace

// One frame of the video as a PNG, at the video's size.
int capture_still(const CaptureSettings& s) {
    StillPicture still = s.at < 0 ? still_at(COVER_FRAME, 60, s) : still_at(s.at, s.video_fps, s);
    const CapturePicture record = still.recorder();
    const CapturePlan plan = capture_demo(s, &record);
    if (plan.interrupt)
        return fail(std::string("interrupted by ") + plan.interrupt + "; no picture written");
    if (plan.status != 0) return plan.status;
    if (still.pixels.empty()) return fail("the demo showed no picture");
    if (s.at >= plan.frames)
        return fail("--at " + std::to_string(s.at) + ": the video has frames 0 to " +
                    std::to_string(plan.frames - 1));
    const Size size = video_size(s);
    std::string error;
    if (!write_png_picture(s.output, scaled_picture(still.pixels, size, s).data(), size.w, size.h,
                           9, &error))
        return fail(error);
    if (!s.quiet) std::fprintf(stderr, "qor: wrote %s (%dx%d)\n", s.output.c_str(), size.w, size.h);
    return 0;
}

int run_capture(const CaptureSettings& s) {
    warn_demo_rate(s);
    if (container_for_path(s.output) == Container::Png) return capture_still(s);
    if (s.frames_dir.empty()) return capture_video(s);
    const CapturePlan plan = capture_demo(s, nullptr);
    if (plan.interrupt)
        return fail(std::string("interrupted by ") + plan.interrupt + "; no pictures written");
    if (plan.status != 0) return plan.status;
    if (plan.frames <= 0) return fail("--start lies past the demo's end; no pictures written");
    return capture_pictures(s, plan);
}

} // namespace qor
