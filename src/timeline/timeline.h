// The timeline: 39 entries, each a scene handler with a timing mode and a
// duration, and the two steps of a frame: drawing the current entry's frame,
// then counting it with the clock stamp the shell reads after it (the
// shell's run_frame does both).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// How an entry's counter advances: one per frame, or by the frame's
// milliseconds. SceneEntry holds it as its 32-bit number.
enum class TimingMode : int32_t {
    Frames = 0,
    Milliseconds = 1,
};
constexpr int32_t TIMING_FRAMES = int32_t(TimingMode::Frames);
constexpr int32_t TIMING_MILLISECONDS = int32_t(TimingMode::Milliseconds);

struct SceneEntry {
    void (*handler)();
    int32_t mode;     // TIMING_FRAMES or TIMING_MILLISECONDS (TimingMode)
    int32_t duration; // frames or milliseconds; an entry runs until its counter exceeds it
};

constexpr int32_t TIMELINE_LENGTH = 39;
extern const SceneEntry timeline[TIMELINE_LENGTH];

// What each entry is, for chapters, logs and tests: "CHAPTER / PART", or
// just "CHAPTER" (e.g. "parade: object 3"). The chapter is the text before
// " / "; consecutive entries of one chapter name it once.
extern const char* const timeline_names[TIMELINE_LENGTH];

// A chapter of the demo: its name and when its first picture appears, in
// ms after the loading picture (the video's time), rounded up so that a
// seek to start_ms shows that picture; the first chapter starts at 0.
struct Chapter {
    std::string name;
    int64_t start_ms;
};
// The chapter of entry `e` ("" outside the timeline).
std::string chapter_name(int32_t e);
// The chapters, from the names and entry_start_ms[e], when entry e's first
// picture appears (ms as above; -1 for an entry that shows none, whose
// chapter then starts with the next entry that shows one).
std::vector<Chapter> chapters_from(const std::vector<int64_t>& entry_start_ms);

// Where the timeline stands, and its values at program start.
struct TimelinePosition {
    int32_t scene_index = 0;
    int32_t scene_counter = 0;
    uint32_t clock_ms = 0, clock_prev_ms = 0;
    int32_t frame_ms = 0;
};
extern int32_t scene_index;    // entry the next run_frame runs
extern int32_t scene_counter;  // frames or milliseconds counted for it so far
extern uint32_t clock_ms;      // latest clock stamp: seconds * 1000 + milliseconds, wrapping
extern uint32_t clock_prev_ms; // the stamp before it
extern int32_t frame_ms;       // clock_ms - clock_prev_ms: the frame just finished

// Runs the current entry's handler, which draws and presents one frame;
// false, running nothing, once the last entry is over.
bool draw_timeline_frame();
// Counts the frame just drawn; now_ms is the clock stamp read after it
// (seconds * 1000 + milliseconds, wrapping). It becomes clock_ms, frame_ms
// is the difference to the stamp before, and the entry's counter advances by
// one frame or by frame_ms; past its duration the next entry begins.
void count_timeline_frame(uint32_t now_ms);

} // namespace qor
