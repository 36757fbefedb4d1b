// The tape and seeking (seek.h). Frames run on a platform table that is the
// one in use with its clock, sleep and presentation replaced by the demo
// clock's: nothing reaches the screen or the music while the tape is
// recorded or a seek runs on.
#include "shell/seek.h"

#include "shell/headless.h"
#include "timeline/timeline.h"

#include <algorithm>
#include <chrono>

namespace qor {

namespace {

// What the frames run without presenting leave behind: the last picture,
// and the tape being recorded, if any.
struct QuietRun {
    // Null until a frame presents; then it points into screen_buffers or loose, which later frames
    // may overwrite.
    const uint32_t* last = nullptr;
    std::vector<uint32_t> loose; // a picture that is not one of the screen buffers
    DemoTape* tape = nullptr;
};
// A global because the platform's entries are plain functions with no context argument to carry
// it.
QuietRun quiet;

void quiet_present(DeviceContext, int32_t, int32_t, int32_t, int32_t, const uint32_t* pixels,
                   const BitmapInfo*) {
    // Counted before the tape notes the time, so picture p is recorded with presents already at p
    // + 1.
    ++demo_clock.presents;
    quiet.last = pixels;
    // Pixels outside the screen buffers may not outlive this call, so they are copied.
    if (std::find(std::begin(screen_buffers), std::end(screen_buffers), pixels) ==
        std::end(screen_buffers)) {
        quiet.loose.assign(pixels, pixels + SCREEN_WORDS);
        quiet.last = quiet.loose.data();
    }
    if (quiet.tape) {
        // scene_index still names the entry that drew this picture, since the timeline advances
        // only after the handler returns. Both vectors grow together and share indices.
        quiet.tape->picture_units.push_back(demo_clock.units());
        quiet.tape->picture_entry.push_back(scene_index);
    }
}

void quiet_message(MusicPlayer, int32_t, const char*) {}

// The platform in use, on the demo clock and showing nothing, while alive.
class QuietPlatform {
  public:
    QuietPlatform() : before_(platform), table_(*platform) {
        table_.stretch_to_surface = quiet_present;
        table_.sleep_ms = demo_clock_sleep;
        table_.read_clock = demo_clock_read;
        table_.control_message_send = quiet_message;
        platform = &table_;
    }
    // Clearing quiet drops last and loose, so a caller has to copy the picture out while this
    // object lives.
    ~QuietPlatform() {
        platform = before_;
        quiet = QuietRun{};
    }
    // A copy would put the old platform back a second time when destroyed.
    QuietPlatform(const QuietPlatform&) = delete;
    QuietPlatform& operator=(const QuietPlatform&) = delete;

  private:
    const Platform* before_;
    Platform table_;
};

int64_t elapsed_us(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

} // namespace

void demo_clock_read(ClockReading* now) {
    // A reading of 61234 ms becomes 61 s and 234 ms.
    const int64_t ms = demo_clock.reading_ms();
    now->seconds = ms / 1000;
    now->milliseconds = uint16_t(ms % 1000);
}

void demo_clock_sleep(uint32_t milliseconds) {
    demo_clock.slept_ms += milliseconds;
}

DemoTape record_tape(const ShownPicture& shown, const TapeSpacing& spacing) {
    DemoTape tape;
    tape.fps = demo_clock.fps;
    // The shown picture is already counted: with presents at 1, the tape starts at picture 0.
    tape.first_picture = demo_clock.presents - 1;
    tape.picture_units.push_back(shown.units);
    tape.picture_entry.push_back(shown.entry);
    tape.states.push_back(save_demo_state(nullptr, shown.pixels));
    tape.bytes = tape.states.back().own_bytes;
    {
        QuietPlatform on_demo_clock;
        quiet.tape = &tape;
        auto since = std::chrono::steady_clock::now();
        int64_t pictures = 0;
        try {
            // Stops before run_frame could end the program past the last entry; the unsigned
            // comparison also stops on a negative index.
            while (uint32_t(scene_index) < uint32_t(TIMELINE_LENGTH)) {
                const int64_t presents = demo_clock.presents;
                run_frame();
                // A frame without a picture never gets a state, but its computing time still
                // counts towards max_us.
                if (demo_clock.presents == presents) continue; // a set-up
                ++pictures;
                // Goes on only while both limits are unreached; reaching either one saves a state.
                if (elapsed_us(since) < spacing.max_us && pictures < spacing.max_pictures) continue;
                tape.states.push_back(save_demo_state(&tape.states.back(), quiet.last));
                tape.bytes += tape.states.back().own_bytes;
                since = std::chrono::steady_clock::now();
                pictures = 0;
            }
        } catch (...) {
            // The front state is where the recording began, so a failure also leaves the demo
            // where it stood.
            restore_demo_state(tape.states.front());
            throw;
        }
    }
    tape.end_units = tape.picture_units.back();
    restore_demo_state(tape.states.front());
    return tape;
}

int64_t picture_at(const DemoTape& tape, int64_t units) {
    // With picture_units 1000, 2000, 3000 and units 2500, upper_bound gives index 2, and one less
    // is picture 1 of the tape. A time before 1000 would give -1, which max raises to 0.
    const auto after =
        std::upper_bound(tape.picture_units.begin(), tape.picture_units.end(), units);
    const int64_t i = std::max<int64_t>(0, int64_t(after - tape.picture_units.begin()) - 1);
    return tape.first_picture + i;
}

const uint32_t* seek_to_picture(const DemoTape& tape, int64_t p) {
    p = std::clamp<int64_t>(p, tape.first_picture,
                            tape.first_picture + int64_t(tape.picture_units.size()) - 1);
    // The last state at or before the boundary after picture p.
    const auto after = std::upper_bound(
        tape.states.begin(), tape.states.end(), p + 1,
        [](int64_t presents, const SavedState& s) { return presents < s.clock.presents; });
    // With states at presents 1, 61 and 121, picture 99 needs presents 100: the state at 61 is
    // restored and frames run until 39 more pictures have come.
    const SavedState& from = *(after == tape.states.begin() ? after : after - 1);
    restore_demo_state(from);
    // An exact hit runs no frames; the pointer leads into the tape's own state, so the tape has to
    // outlive its use.
    if (demo_clock.presents == p + 1) return from.shown->data();
    QuietPlatform on_demo_clock;
    while (demo_clock.presents < p + 1) run_frame();
    // Static so that the words outlast on_demo_clock, whose end clears quiet; the next seek that
    // runs frames overwrites them.
    static std::vector<uint32_t> reached;
    reached.assign(quiet.last, quiet.last + SCREEN_WORDS);
    return reached.data();
}

int64_t tape_ms(const DemoTape& tape, int64_t units) {
    const int64_t per_ms = tape.fps; // units per ms
    const int64_t after = units - tape.picture_units.front();
    // At 60 fps, 1000 units after the first picture give 17 ms, which tape_units turns into 1020,
    // late enough for picture_at to find that picture. Rounding down to 16 would give 960 and the
    // picture before.
    return after <= 0 ? 0 : (after + per_ms - 1) / per_ms;
}

int64_t tape_units(const DemoTape& tape, int64_t ms) {
    return tape.picture_units.front() + ms * tape.fps;
}

std::vector<Chapter> tape_chapters(const DemoTape& tape) {
    std::vector<int64_t> starts(size_t(TIMELINE_LENGTH), -1);
    for (size_t i = 0; i < tape.picture_entry.size(); ++i) {
        const int32_t e = tape.picture_entry[i];
        // Keeps the first picture of each entry; the loading picture's entry -1 becomes a huge
        // unsigned number and is skipped.
        if (uint32_t(e) < uint32_t(TIMELINE_LENGTH) && starts[size_t(e)] < 0)
            starts[size_t(e)] = tape_ms(tape, tape.picture_units[i]);
    }
    return chapters_from(starts);
}

std::vector<Chapter> demo_chapters() {
    const Platform* before = platform;
    platform = &headless_platform;
    headless_configure({});
    reset_program_state();
    demo_clock = {};
    std::vector<Chapter> chapters;
    try {
        int64_t loading_units = 0;
        {
            QuietPlatform on_demo_clock;
            demo_start(nullptr, nullptr);               // the frames need no window
            // Taken inside the block, whose end restores the headless platform before record_tape
            // sets up its own quiet one.
            loading_units = demo_clock.presents * 1000; // no sleep before it
        }
        TapeSpacing one_state;
        // With neither limit in reach, the tape holds just its starting state, as only picture
        // times and entries are used here.
        one_state.max_us = INT64_MAX;
        one_state.max_pictures = INT64_MAX;
        // The picture's content does not affect the chapters, so a black one stands for the
        // loading picture.
        const std::vector<uint32_t> black(SCREEN_WORDS, 0);
        chapters = tape_chapters(record_tape({black.data(), loading_units, -1}, one_state));
    } catch (...) {
        demo_stop();
        reset_program_state();
        platform = before;
        throw;
    }
    // Runs while platform is still the headless one, so shutdown does not act on the caller's
    // platform.
    demo_stop();
    reset_program_state();
    demo_clock = {};
    platform = before;
    return chapters;
}

} // namespace qor
