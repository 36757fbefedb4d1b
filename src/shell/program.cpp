#include "core/data_file.h"
#include "core/random.h"
#include "imaging/imaging.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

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

void (*fatal_error_sink)(const char* text) = print_on_stderr;

int32_t run_program(void* instance, int32_t show_state) {
    try {
        return WinMain(instance, nullptr, "", show_state);
    } catch (const ProcessExit& exit) {
        return exit.code;
    } catch (const DataError& error) {
        std::string text = std::string("qor: ") + error.what() + "\n";
        if (!std::filesystem::is_directory("data"))
            text += "qor: there is no data folder in " + std::filesystem::current_path().string() +
                    "; build the project (cmake --build build) and run qor from the build "
                    "folder, or name the folder that holds data/ with --data-dir\n";
        fatal_error_sink(text.c_str());
        demo_stop();
        return 1;
    } catch (const std::bad_alloc&) {
        fatal_error_sink("qor: out of memory\n");
        demo_stop();
        return 1;
    }
}

void reset_program_state() {
    display_scale = 1.0f;
    page = 0;
    other_page = 1;
    anim_counter = 1;
    phase_a = phase_b = phase_c = 0.0f;
    drift = 1.0f;
    scene_index = 0;
    scene_counter = 0;
    clock_ms = clock_prev_ms = 0;
    frame_ms = 0;
    rand_state = 1;
    converge_offset = 318;
    crossfade_weight = 0.75f;
    close_row = 1;
    for (int32_t i = 0; i < 10; ++i) star_depths[i] = 20000 + 2000 * i;
    title_jitter_x = title_jitter_y = 0;
    crossfade_frames = 0;
}

} // namespace qor
