/*
 * Runs the demo's WinMain and turns the way it ends into an exit status, and sets the state that
 * frames carry between them. Endings arrive as exceptions: ProcessExit brings its own code, while
 * DataError and bad_alloc send a message to fatal_error_sink, call demo_stop and give 1. A reset
 * passes a default DemoState through set_demo_state, so both use one list of globals.
 */
#include "core/data_file.h"
#include "core/random.h"
#include "imaging/imaging.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

namespace qor {

namespace {
void print_on_stderr(const char* text) {
    std::fputs(text, stderr);
}
} // namespace

// Called without a null check, so a replacement has to be a real function.
void (*fatal_error_sink)(const char* text) = print_on_stderr;

int32_t run_program(void* instance, int32_t show_state) {
    try {
        return WinMain(instance, nullptr, "", show_state);
    } catch (const ProcessExit& exit) {
        return exit.code;
    } catch (const DataError& error) {
        std::string text = std::string("qor: ") + error.what() + "\n";
        // The folder may be gone or unreadable by now: nothing here throws.
        std::error_code ec;
        if (!std::filesystem::is_directory("data", ec)) {
            // current_path clears ec when it succeeds, so the test after it sees this call's
            // failure alone, not one left by is_directory.
            std::string here = std::filesystem::current_path(ec).string();
            if (ec) here = "the current folder";
            text += "qor: there is no data folder in " + here +
                    "; build the project (cmake --build build) and run qor from the build "
                    "folder, or name the folder that holds data/ with --data-dir\n";
        }
        fatal_error_sink(text.c_str());
        demo_stop();
        return 1;
    } catch (const std::bad_alloc&) {
        fatal_error_sink("qor: out of memory\n");
        demo_stop();
        return 1;
    }
}

// Copies field by field: a field added to one of the parts needs its line here too, or a reset
// leaves the last run's value in its global.
void set_demo_state(const DemoState& s) {
    display_scale = s.display_scale;
    rand_state = s.rand_state;
    page = s.animation.page;
    other_page = s.animation.other_page;
    anim_counter = s.animation.anim_counter;
    phase_a = s.animation.phase_a;
    phase_b = s.animation.phase_b;
    phase_c = s.animation.phase_c;
    drift = s.animation.drift;
    scene_index = s.timeline.scene_index;
    scene_counter = s.timeline.scene_counter;
    clock_ms = s.timeline.clock_ms;
    clock_prev_ms = s.timeline.clock_prev_ms;
    frame_ms = s.timeline.frame_ms;
    std::copy(std::begin(s.star_flight.star_depths), std::end(s.star_flight.star_depths),
              star_depths);
    title_jitter_x = s.parade.title_jitter_x;
    title_jitter_y = s.parade.title_jitter_y;
    converge_offset = s.finale.converge_offset;
    crossfade_weight = s.finale.crossfade_weight;
    close_row = s.finale.close_row;
    crossfade_frames = s.finale.crossfade_frames;
}

void reset_program_state() {
    set_demo_state(DemoState{});
}

} // namespace qor
