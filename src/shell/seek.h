// Seeking: the demo run ahead once on the demo clock with saved states along
// the way (a tape), and any picture reached exactly by restoring the
// nearest state before it and running on without presenting.
//
// Pictures are numbered from 0, the loading picture; picture p appears when
// the demo clock's presents becomes p + 1 and stays until picture p + 1.
// Times are demo clock units, 1 / (1000 * DEMO_FPS) s (demo_state.h).
#pragma once

#include "shell/demo_state.h"
#include "timeline/timeline.h"

#include <cstdint>
#include <vector>

namespace qor {

// When the tape saves a state: after a picture, once the frames since the
// last state took max_us of this machine's time to compute or max_pictures
// pictures have come, whichever is first. A seek then runs at most about
// that long.
struct TapeSpacing {
    int64_t max_us = 15000;
    int64_t max_pictures = 3600;
};

struct DemoTape {
    int32_t fps = DEMO_FPS;         // the demo clock's rate it was made at
    std::vector<SavedState> states; // by time; states[0] where the tape was made
    int64_t first_picture = 0;      // the picture on the screen where the tape was made
    // Picture first_picture + i appears at picture_units[i], presented by
    // timeline entry picture_entry[i] (-1: before the first entry).
    std::vector<int64_t> picture_units;
    std::vector<int32_t> picture_entry;
    int64_t end_units = 0; // the last picture's time: the demo ends there
    size_t bytes = 0;      // the states' own copies, in all
};

// Records the tape from where the demo stands, at a frame boundary with its
// buffers in place (after demo_start), to its end; then puts the demo back
// where it stood. `shown` is the picture on the screen now; the pictures
// before it are not on the tape. The frames run on
// a platform of the demo clock that shows nothing; `platform` is the same
// before and after.
struct ShownPicture {
    const uint32_t* pixels = nullptr; // 64000 words
    int64_t units = 0;                // when it appeared
    int32_t entry = -1;               // the entry that presented it; -1: before the first
};
DemoTape record_tape(const ShownPicture& shown, const TapeSpacing& spacing = {});

// Platform entries of the demo clock, for a platform that runs the demo on
// it: the timeline's reading, and a sleep that only counts.
void demo_clock_read(ClockReading* now);
void demo_clock_sleep(uint32_t milliseconds);

// The picture shown at time `units`: the last one that appeared at or before
// it (the tape's first one for earlier times).
int64_t picture_at(const DemoTape& tape, int64_t units);

// Puts the demo at the frame boundary right after picture p was presented
// (clamped to the tape's pictures) and returns that picture's 64000 words, valid
// until the demo runs on.
const uint32_t* seek_to_picture(const DemoTape& tape, int64_t p);

// The chapters of a tape made at the first frame boundary (its first picture
// the loading picture), at the tape's demo clock rate.
std::vector<Chapter> tape_chapters(const DemoTape& tape);
// Time in ms after the loading picture (rounded up) of demo clock units, on
// a tape that starts with the loading picture; and back.
int64_t tape_ms(const DemoTape& tape, int64_t units);
int64_t tape_units(const DemoTape& tape, int64_t ms);

// The demo's chapters at DEMO_FPS: start-up and every frame run once on the
// demo clock without a window, showing and playing nothing. The
// demo state is at its start values afterwards and `platform` as before.
// Throws DataError as demo_start does.
std::vector<Chapter> demo_chapters();

} // namespace qor
