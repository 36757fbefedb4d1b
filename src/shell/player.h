// The player on the demo's own clock, and the viewer's controls.
//
// The demo runs on the demo clock (demo_state.h) at its own rate, 60 frames
// a second of demo time as the headless run and the capture run it, so its
// frames are those of the record whatever the screen does. Demo time maps to
// the wall clock from the moment the loading picture appears; at each
// presentation (fps a second) the screen shows the latest picture due, and
// the music plays at the demo's time: from its start at the moment the demo
// started it, and re-cued to the demo's time after every seek, pause or
// step. Seeks restore states of a tape recorded during the loading pause
// (seek.h), so every picture after them is the uninterrupted run's.
//
// A platform that shows the demo on a screen fills a PlayerHost and hands
// the viewer's keys to player_key() from its take_message; player_open gives
// the Platform table that runs the demo. Times are demo clock units,
// 1 / (1000 * demo_fps) s.
#pragma once

#include "shell/platform.h"

#include "timeline/timeline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// What the viewer can do, the same on every platform.
enum class PlayerKey {
    PauseResume,     // Space: pause or resume, with the music
    Back,            // Left: 5 s back
    Forward,         // Right: 5 s forward
    PreviousChapter, // Page Up: the start of the chapter before this one
    NextChapter,     // Page Down: the start of the next chapter
    Restart,         // Home: the start, the loading picture
    LastChapter,     // End: the start of the last chapter
    Percent,         // 0 ... 9: digit * 10 % of the demo's length
    FrameBack,       // ',' while paused: one picture back
    FrameForward,    // '.' while paused: one picture forward
    Help,            // H, F1: the key list over the picture, or away again
};
// Queues a key for the player; digit is Percent's 0 ... 9.
void player_key(PlayerKey key, int32_t digit = 0);

struct PlayerHost {
    // The window, messages, presentation and music player (messages 7 and
    // 5). Its clock, sleep and message 3 are the player's.
    const Platform* screen = nullptr;
    int64_t (*now_us)() = nullptr;               // a steady clock in us
    void (*wait_until_us)(int64_t us) = nullptr; // sleeps until then on that clock
    // The soundtrack `position` / units_per_second s into it, playing or held
    // there; a negative position: silence.
    void (*music_at)(MusicPlayer player, int64_t position, int64_t units_per_second,
                     bool playing) = nullptr;
    // The text shown over the scaled picture from now on, lines ending in
    // '\n'; empty: none. Never drawn into the demo's buffers.
    void (*show_overlay)(const std::string& text) = nullptr;
    // How long after music_at the sound is heard (the output's buffers), in
    // us; the pictures wait as long. After a music_at that plays, negative
    // until the output knows (it has taken the music's first samples); the
    // player asks again every ms for up to 250 ms. Before any music, an
    // estimate. Null: 0.
    int64_t (*output_latency_us)() = nullptr;
};

struct PlayerOptions {
    int32_t fps = 60;           // presentations per second; 0: each picture as soon as it is drawn
    int32_t demo_fps = 60;      // the demo clock's rate
    int64_t start_ms = 0;       // where to start, ms after the loading picture appears
    int32_t start_chapter = -1; // >= 0: start at this chapter instead
    bool loop = false;          // after the end, again from the music's start
    bool overlay = true;        // time, chapter and pause over the picture after a key
    int32_t av_offset_ms = 0;   // pictures this much later (earlier: negative) than the sound
};

// The table that plays the demo through `host`; `platform` is set to it.
// Valid until the next player_open.
const Platform* player_open(const PlayerHost& host, const PlayerOptions& options);

// What the overlay says at the player's present time (for tests).
std::string player_overlay_text();

// For a platform's own controls (a seek bar, the system's media keys, a
// hidden page): queued as the keys are, and heard between frames.
// A seek to `ms` after the loading picture (clamped to the demo), keeping
// the pause; of several queued, the latest counts.
void player_seek_ms(int64_t ms);
// Pauses or resumes; nothing when the player is so already.
void player_set_paused(bool paused);

// Where the player stands, in ms after the loading picture.
struct PlayerPosition {
    bool ready = false;    // the tape is made; the rest is valid only then
    int64_t ms = 0;        // the demo's time now
    int64_t length_ms = 0; // the last picture's time
    int64_t picture = -1;  // the picture on the screen (0: the loading picture)
    int32_t chapter = 0;   // the chapter `ms` is in, an index of player_chapters()
    bool paused = false;
};
PlayerPosition player_position();
// The demo's chapters, once the tape is made (empty before).
const std::vector<Chapter>& player_chapters();

} // namespace qor
