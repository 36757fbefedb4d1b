// The demo on the capture's virtual clock: the headless platform with the
// clock read exactly (see capture.h), the player's messages timed, and the
// run ended early, as a window destroyed through the system, after the last
// entry asked for, on an interrupt, or when the pictures cannot be taken.
#include "platform/capture/capture.h"

#include "core/data_file.h"
#include "qor.h"
#include "shell/headless.h"

#include <algorithm>
#include <filesystem>

namespace qor {

namespace {

struct ClockedRun {
    const CaptureSettings* settings = nullptr;
    const CapturePicture* picture = nullptr;
    CapturePlan plan;
    bool presented = false; // the first picture has appeared
    WindowHandle window = nullptr;
    bool picture_failed = false;
    bool stopping = false; // the window has been destroyed
};

ClockedRun run;

// The exact virtual clock, in units of 1 / (1000 * demo_fps) s.
int64_t clock_now() {
    // A present counts 1000 units and a slept millisecond demo_fps units, so the sum stays a whole
    // number. At 60 fps, 3 presents and 10 ms slept give 3000 + 600 = 3600 units of 1/60000 s, or
    // 60 ms.
    const HeadlessRecord& r = headless_record();
    return r.presents * 1000 + int64_t(r.slept_ms) * run.settings->demo_fps;
}

WindowHandle create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           void* instance) {
    run.window = headless_platform.create_window(ex_style, class_name, title, style, x, y, width,
                                                 height, instance);
    return run.window;
}

bool take_message(WindowMessage* message) {
    if (!run.stopping && run.window) {
        const CaptureSettings& s = *run.settings;
        const char* signal = s.interrupted ? s.interrupted() : nullptr;
        // An until at the last timeline entry or beyond is ignored, and the demo then ends by
        // itself.
        const bool past_until = s.until < TIMELINE_LENGTH - 1 && scene_index > s.until;
        if (signal || run.picture_failed || past_until) {
            run.plan.interrupt = signal;
            // Set before posting, so later calls do not post a second MSG_DESTROY.
            run.stopping = true;
            headless_post({run.window, MSG_DESTROY, 0, 0});
        }
    }
    return headless_platform.take_message(message);
}

void control_message_send(MusicPlayer, int32_t message, const char* argument) {
    if (message == PLAYER_OPEN_FILE && argument)
        run.plan.soundtrack = std::filesystem::absolute(native_path(argument)).string();
    else if (message == PLAYER_PLAY && run.plan.music_start < 0)
        run.plan.music_start = clock_now();
    else if (message == PLAYER_STOP && run.plan.music_start >= 0 && run.plan.music_stop < 0)
        run.plan.music_stop = clock_now();
}

void presented(const uint32_t* pixels) {
    const int64_t now = clock_now();
    // Video time 0 is --start after the first picture; earlier pictures
    // come at negative times, and the last of them opens the video.
    if (!run.presented) run.plan.origin = now + run.settings->start_ms * run.settings->demo_fps;
    run.presented = true;
    run.plan.last_picture = now;
    if (run.picture && !run.picture_failed && !(*run.picture)(pixels, now - run.plan.origin))
        run.picture_failed = true;
}

} // namespace

int64_t frames_before(int64_t t, int32_t video_fps, int64_t units_per_second) {
    if (t <= 0) return 0;
    // Rounds up, counting the frames j with j / video_fps strictly before t. At 30 fps and 60000
    // units, t = 2000 gives 1 and t = 2001 gives 2: a frame exactly at t belongs to the picture
    // that appears then.
    return (t * video_fps + units_per_second - 1) / units_per_second;
}

CapturePlan capture_demo(const CaptureSettings& settings, const CapturePicture* picture) {
    run = ClockedRun{};
    run.settings = &settings;
    run.picture = picture;
    run.plan.units_per_second = 1000 * int64_t(settings.demo_fps);

    HeadlessConfig config;
    config.fps = settings.demo_fps;
    config.frame_sink = [](const uint32_t* pixels, int32_t, int32_t) { presented(pixels); };
    headless_configure(config);
    Platform clocked = headless_platform;
    clocked.create_window = create_window;
    clocked.take_message = take_message;
    clocked.control_message_send = control_message_send;
    const Platform* before = platform;
    platform = &clocked;
    reset_program_state();
    run.plan.status = run_program(nullptr, SHOW_NORMAL);
    platform = before;

    CapturePlan plan = run.plan;
    // The last picture stays up for one more demo frame, hence the 1000 units.
    if (run.presented)
        plan.frames = frames_before(plan.last_picture - plan.origin + 1000, settings.video_fps,
                                    plan.units_per_second);
    run = ClockedRun{};
    return plan;
}

} // namespace qor
