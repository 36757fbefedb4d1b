// The application shell: display mode and window, the message loop, frame
// presentation, the timeline's clock, start-up and shutdown.
#pragma once

#include "core/random.h"
#include "core/types.h"
#include "scenes/scenes.h"
#include "scenes/shared_state.h"
#include "shell/platform.h"
#include "timeline/timeline.h"

#include <cstdint>

namespace qor {

// --- display.cpp
struct DisplayAttempt {
    int32_t bits_per_pixel, width, height;
    float scale;
};
extern const DisplayAttempt display_attempt[6]; // tried strictly in this order
constexpr float DISPLAY_SCALE_START = 1.0f;     // until a display mode is chosen
extern float display_scale;                     // buffer pixels to window pixels: 1.0, 2.0 or 2.5

WindowHandle open_display(void* instance, int32_t show_state);
intptr_t window_proc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// --- main_loop.cpp
int32_t WinMain(void* instance, void* prev_instance, const char* command_line, int32_t show_state);
void present_screen(const uint32_t* screen);
// One clock stamp from the platform clock, wrapping in 32 bits.
uint32_t read_clock_ms();
// Draws one frame of the timeline and counts it with the clock read after
// it; past the last entry it ends the program (demo_finish).
void run_frame();

// Thrown to end the process with an exit code; the program's entry point
// catches it, so shutdown unwinds normally on every platform.
struct ProcessExit {
    int32_t code;
};
[[noreturn]] void end_process(int32_t code);

// --- demo.cpp: start-up and shutdown
extern BitmapInfo bitmap_info;
extern DeviceContext window_dc;
extern MusicPlayer music_player;

constexpr const char* SOUNDTRACK_PATH = "data\\zik\\east.mp3";

void demo_start(WindowHandle window, void* instance);
// Releases whatever exists; safe after a start-up that stopped half-way.
void demo_stop();
[[noreturn]] void demo_finish();

} // namespace qor

namespace qor {

// --- program.cpp
// The body of the program's entry point on every platform: runs WinMain and
// turns the ways the program can end into an exit status. A data file that
// is missing or malformed, or memory that runs out, prints one message, stops
// the music, restores the display mode and gives 1; every other path gives the demo's own 0.
int32_t run_program(void* instance, int32_t show_state);
// Where run_program's message goes (lines ending in '\n'): standard error by
// default; a platform without a console shows it as well.
extern void (*fatal_error_sink)(const char* text);

// The state the shell, the timeline and the scenes carry from one frame to
// the next, at its values at program start. Each part is its subsystem's
// record; the globals of the parts (page, scene_index, close_row, ...) begin
// with these values and take them again on reset. The buffers, meshes and
// texture maps are demo_start's and demo_stop's, not part of it.
struct DemoState {
    float display_scale = DISPLAY_SCALE_START;
    uint32_t rand_state = RAND_START;
    AnimationState animation;
    TimelinePosition timeline;
    StarFlight star_flight;
    ParadeJitter parade;
    FinaleProgress finale;
};
// Sets every global of the demo state to `state`.
void set_demo_state(const DemoState& state);
// Puts the demo state back to its values at program start, so one process
// can run the demo more than once: set_demo_state(DemoState{}).
void reset_program_state();

} // namespace qor
