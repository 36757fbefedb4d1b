// The application shell: display mode and window, the message loop, frame
// presentation, start-up and shutdown, and the state every scene shares.
#pragma once

#include "core/random.h"
#include "core/types.h"
#include "scenes/scenes.h"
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

// Thrown to end the process with an exit code; the program's entry point
// catches it, so shutdown unwinds normally on every platform.
struct ProcessExit {
    int32_t code;
};
[[noreturn]] void end_process(int32_t code);

// --- demo.cpp: start-up, shutdown and the shared state
extern BitmapInfo bitmap_info;
extern DeviceContext window_dc;
extern MusicPlayer music_player;

extern uint32_t* screen_buffers[6]; // ScreenBuffers; [0] is the composition buffer
extern int32_t* depth_buffer;       // 320 x 200 signed 16.16 depths
extern uint32_t* scene_texture;     // TextureMap of the scene's meshes
extern uint32_t* chrome_texture;    // TextureMap, loaded once
extern Mesh scene_mesh;
extern Mesh second_mesh;

// Animation state kept from one timeline entry to the next, and its values at
// program start.
struct AnimationState {
    int32_t page = 0;
    int32_t other_page = 1;
    int32_t anim_counter = 1;
    float phase_a = 0.0f, phase_b = 0.0f, phase_c = 0.0f;
    float drift = 1.0f;
};
extern int32_t page;       // 0 or 1: buffer of a pair drawn this frame
extern int32_t other_page; // always 1 - page at frame boundaries
extern int32_t anim_counter;
extern float phase_a, phase_b, phase_c; // radians
extern float drift;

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
