// The capture run: find out what the video holds, start ffmpeg writing a
// temporary file beside the final one, feed it the frames as the demo
// presents them, and give the file its name only once ffmpeg has finished
// it. Every failure removes the temporary file and names its cause.
#include "platform/capture/capture.h"

#include "os/child_process.h"
#include "os/file_path.h"
#include "os/output_file.h"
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

namespace qor {

namespace {

namespace fs = std::filesystem;

using FrameOut = std::function<bool(const uint32_t* pixels, bool repeat)>;

// Hands out the video frames: frame j shows the picture on screen at j / F.
struct FrameSampler {
    const CaptureSettings* settings = nullptr;
    const CapturePlan* plan = nullptr;
    std::vector<uint32_t> current = std::vector<uint32_t>(SCREEN_WORDS);
    int32_t current_entry = 0; // the timeline entry that presented it
    bool current_sent = false; // current has gone out at least once
    int64_t sent = 0;
    bool failed = false; // a frame could not be written; nothing more goes out
    Progress* progress = nullptr;
    FrameOut out;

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
        if (!send_until(frames_before(time, settings->video_fps, plan->units_per_second)))
            return false;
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
    ~SideFiles() {
        std::error_code ec;
        for (const std::string& p : paths) fs::remove(file_path(p), ec);
    }
    bool write(const std::string& path, const void* bytes, size_t size, std::string* error) {
        paths.push_back(path);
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

int capture_pictures(const CaptureSettings& s, const CapturePlan& plan) {
    std::error_code ec;
    fs::create_directories(s.frames_dir, ec);
    if (ec) return fail("cannot make the folder " + s.frames_dir + ": " + ec.message());
    Progress progress = progress_start(s.quiet, plan.frames);
    std::string error;
    fs::path last;
    int64_t index = 0;
    const FrameOut out = [&](const uint32_t* pixels, bool repeat) {
        char name[32];
        std::snprintf(name, sizeof name, "%06" PRId64 ".png", index++);
        const fs::path path = fs::path(s.frames_dir) / name;
        if (repeat) {
            // The same picture again: a copy of its file instead of a new PNG.
            fs::copy_file(last, path, fs::copy_options::overwrite_existing, ec);
            if (ec) error = path.string() + ": " + ec.message();
        } else if (!write_png(path.string(), pixels, &error)) {
            ec = std::make_error_code(std::errc::io_error);
        }
        last = path;
        return !ec;
    };
    const Sent sent = send_frames(s, plan, &progress, out);
    progress_finish(&progress);
    if (!sent.complete)
        return fail((sent.out_failed ? error : sent.why) + "; " + std::to_string(index) +
                    " pictures are in " + s.frames_dir);
    if (!s.quiet)
        std::fprintf(stderr, "qor: wrote %" PRId64 " pictures into %s\n", index,
                     s.frames_dir.c_str());
    return 0;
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
    const fs::path final_path = fs::absolute(file_path(s.output));
    std::string temp, error;
    if (!output_file_create(final_path.string(), &temp, &error)) return fail(error);
    const auto fail_removing = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(file_path(temp), ec);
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
    if (!plan.soundtrack.empty() && !fs::is_regular_file(file_path(plan.soundtrack))) {
        std::fprintf(stderr, "qor: warning: %s: no such file; the video will have no sound\n",
                     plan.soundtrack.c_str());
        plan.soundtrack.clear();
    }
    plan.soundtrack = lossless_soundtrack(plan.soundtrack);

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
        side.paths.push_back(temp + ".png");
        if (write_png_picture(temp + ".png", picture.data(), COVER_SIZE.w, COVER_SIZE.h, 9, &error))
            inputs.cover_png = temp + ".png";
    }

    ChildProcess ffmpeg;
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
    if (!output_file_commit(temp, final_path.string(), &error)) return fail_removing(error);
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
