// The player on the demo's clock (player.h): the demo clock mapped to the
// host's steady clock by origin_us (the wall time of demo time 0), pictures
// shown at presentation slots, the music following the demo's time, and the
// viewer's keys turned into seeks on the tape.
#include "shell/player.h"

#include "shell/seek.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

namespace qor {

namespace {

constexpr int64_t OVERLAY_US = 2000000; // the overlay stays this long after a key
constexpr int64_t STALL_US = 500000;    // later than this, the pictures are not caught up
constexpr int64_t SEEK_STEP_MS = 5000;  // Left and Right
// The next picture is computed this long before it is due; until then the
// player waits for it between frames, where keys and the window are heard.
// The first picture after one of the strobe's 400 ms pauses, on a core that
// slept meanwhile, came up to 12 ms late with 8 ms.
constexpr int64_t COMPUTE_LEAD_US = 30000;
constexpr int64_t POLL_US = 10000; // waits between looks at the keys and the window
// The longest wait for the sound output to take the music after a start
// (a device buffer is 46 ms at 44.1 kHz); then the pictures go on with the
// delay known before.
constexpr int64_t DELAY_WAIT_US = 250000;

const char* const KEY_LIST = "Space        pause / resume\n"
                             "Left Right   5 s back / forward\n"
                             "PgUp PgDn    previous / next chapter\n"
                             "Home End     restart / last chapter\n"
                             "0 ... 9      0 % ... 90 %\n"
                             ", .          frame back / forward (paused)\n"
                             "F Alt+Enter  full screen / window\n"
                             "H F1         this list\n"
                             "Escape       end\n";

struct Key {
    PlayerKey key;
    int32_t digit;
};

struct Player {
    PlayerHost host;
    PlayerOptions options;
    Platform table = {};
    int64_t ups = 60000; // demo clock units per second
    // Pictures are shown this much later than the music is handed its
    // samples: how late the sound layer says they are heard, plus the
    // viewer's --av-offset.
    int64_t picture_delay_us = 0;
    // After the music starts or resumes, the output knows its delay once it
    // has taken the music's first samples: until then the pictures wait
    // for it (from delay_asked_us, at most DELAY_WAIT_US).
    bool delay_pending = false;
    int64_t delay_asked_us = 0;

    DemoTape tape;
    bool taped = false;
    std::vector<Chapter> chapters;

    bool started = false; // origin_us is fixed (at the loading picture)
    int64_t origin_us = 0;
    bool paused = false;
    int64_t paused_units = 0; // the demo's time while paused

    // The picture on the screen, or due next, and when it appeared.
    std::vector<uint32_t> picture = std::vector<uint32_t>(SCREEN_WORDS);
    int64_t picture_index = -1; // picture number (0: the loading picture)
    int64_t picture_units = 0;
    bool picture_shown = true; // false: skipped for the next one, shown if a pause comes first
    int64_t shown_index = -1;  // the picture on the screen, and when it appeared
    int64_t shown_units = 0;
    bool last_skipped = false;
    DeviceContext surface = nullptr;
    int32_t dst_width = 0, dst_height = 0;

    int64_t music_start = -1; // when the demo started the music; -1: not yet
    bool music_stopped = false;
    bool music_on = false; // the host plays it now

    std::deque<Key> keys;
    int64_t asked_seek_ms = -1; // player_seek_ms's latest time; -1: none
    int32_t asked_pause = -1;   // player_set_paused's: 1 pause, 0 resume; -1: none
    bool help = false;
    int64_t overlay_until_us = -1; // the overlay shows until then; -1: hidden
};

Player player;

// Units to the steady clock's us, rounded down, and back, rounded up, so
// that a time taken back is the time given.
int64_t units_to_us(int64_t units) {
    return units * 1000000 / player.ups;
}
int64_t us_to_units(int64_t us) {
    const int64_t scaled = us * player.ups;
    return scaled > 0 ? (scaled + 999999) / 1000000 : scaled / 1000000;
}
int64_t now_us() {
    return player.host.now_us();
}

// The demo's time now: while playing, the wall clock's, never before the
// picture on the screen.
int64_t demo_now() {
    if (player.paused) return player.paused_units;
    return std::max(player.shown_units, us_to_units(now_us() - player.origin_us));
}

// Music: the soundtrack at `at`'s place, if the demo has it playing there.
void music_follow(int64_t at, bool playing) {
    const bool audible = player.music_start >= 0 && at >= player.music_start &&
                         !(player.taped && at >= player.tape.end_units) && !player.music_stopped;
    player.music_on = audible && playing;
    if (!player.host.music_at) return;
    player.host.music_at(music_player, audible ? at - player.music_start : -1, player.ups, playing);
    if (player.music_on) {
        player.delay_pending = true;
        player.delay_asked_us = now_us();
    }
}

// How long after the latest music_at its sound is heard, in us, as the
// output tells; negative: it does not know yet.
int64_t output_delay_us() {
    return player.host.output_latency_us ? player.host.output_latency_us() : 0;
}

// The pictures' delay before the output has taken any music: its estimate.
int64_t delay_estimate_us() {
    return std::max<int64_t>(0, output_delay_us()) + int64_t(player.options.av_offset_ms) * 1000;
}

// Once the music plays again, the pictures take the output's delay for it,
// waiting until the output knows it.
void settle_picture_delay() {
    while (player.delay_pending) {
        const int64_t delay = output_delay_us();
        if (delay >= 0)
            player.picture_delay_us = delay + int64_t(player.options.av_offset_ms) * 1000;
        if (delay >= 0 || now_us() - player.delay_asked_us > DELAY_WAIT_US) {
            player.delay_pending = false;
            break;
        }
        player.host.wait_until_us(now_us() + 1000);
    }
}

// A music start that is due: at its moment, while the demo plays.
void start_music_if_due(int64_t until_us) {
    if (player.music_on || player.paused || player.music_start < 0 || player.music_stopped) return;
    const int64_t start_us = player.origin_us + units_to_us(player.music_start);
    if (start_us > until_us) return;
    if (now_us() < start_us) player.host.wait_until_us(start_us);
    music_follow(std::max(player.music_start, us_to_units(now_us() - player.origin_us)), true);
}

void wait_until(int64_t us) {
    start_music_if_due(us);
    if (now_us() < us) player.host.wait_until_us(us);
}

std::string clock_text(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%03d", int(ms / 60000), int(ms / 1000 % 60),
                  int(ms % 1000));
    return text;
}

int32_t chapter_at(int64_t units) {
    int32_t c = 0;
    for (size_t i = 0; i < player.chapters.size(); ++i)
        if (tape_units(player.tape, player.chapters[i].start_ms) <= units) c = int32_t(i);
    return c;
}

void show_overlay() {
    if (!player.host.show_overlay) return;
    player.host.show_overlay(player.overlay_until_us >= 0 || player.help || player.paused
                                 ? player_overlay_text()
                                 : std::string());
}

void present_picture() {
    player.host.screen->stretch_to_surface(player.surface, player.dst_width, player.dst_height,
                                           screen_width, screen_height, player.picture.data(),
                                           &bitmap_info);
    player.picture_shown = true;
    player.shown_index = player.picture_index;
    player.shown_units = player.picture_units;
}

// The picture just kept: shown at the first presentation slot at or after
// its time, unless the next picture is due by then.
void show_when_due() {
    const int32_t fps = player.options.fps;
    if (fps <= 0) {
        start_music_if_due(now_us());
        present_picture();
        return;
    }
    // Slot j is at j / fps s of demo time; the first at or after the
    // picture's time u shows it, unless the next picture (u + 1000 units at
    // the earliest) is due by then. At the demo's own rate every picture is
    // shown at its time (the strobe's pauses put pictures between the
    // slots of a fixed grid).
    const int64_t u = player.picture_units;
    const int64_t j = (u * fps + player.ups - 1) / player.ups;
    const bool own_rate = fps == demo_clock.fps;
    if (!own_rate && j * player.ups >= (u + 1000) * fps) {
        player.picture_shown = false;
        return;
    }
    // A music start due by this picture's time comes first, and the
    // pictures from it on wait for the output's delay.
    start_music_if_due(player.origin_us + player.picture_delay_us + units_to_us(u));
    settle_picture_delay();
    const int64_t shown_from = player.origin_us + player.picture_delay_us;
    const int64_t due_us = shown_from + units_to_us(u);
    const int64_t slot_us = own_rate ? due_us : shown_from + j * 1000000 / fps;
    const int64_t next_us = shown_from + units_to_us(u + 1000);
    const int64_t late = now_us() - due_us;
    if (late > STALL_US) {
        // Too far behind to catch up: demo time and the music go on from here.
        std::fprintf(stderr,
                     "qor: the pictures stalled for %.1f s; they and the music go on from here\n",
                     double(late) / 1e6);
        player.origin_us += late;
        music_follow(player.picture_units, true);
        present_picture();
        return;
    }
    // Behind: only the latest due picture is worth showing, as long as
    // skipping brings the pictures nearer their time.
    if (now_us() >= next_us && !player.last_skipped) {
        player.picture_shown = false;
        player.last_skipped = true;
        return;
    }
    player.last_skipped = false;
    wait_until(slot_us);
    present_picture();
}

void play_present(DeviceContext surface, int32_t dst_width, int32_t dst_height, int32_t, int32_t,
                  const uint32_t* pixels, const BitmapInfo*) {
    ++demo_clock.presents;
    player.surface = surface;
    player.dst_width = dst_width;
    player.dst_height = dst_height;
    player.picture.assign(pixels, pixels + SCREEN_WORDS);
    player.picture_index = demo_clock.presents - 1;
    player.picture_units = demo_clock.units();
    if (!player.started) {
        player.started = true;
        player.origin_us = now_us() - units_to_us(player.picture_units);
    }
    show_when_due();
}

void play_sleep(uint32_t milliseconds) {
    // The picture before the sleep stays longer than a frame: it is shown.
    if (!player.picture_shown && player.options.fps > 0) {
        settle_picture_delay();
        wait_until(player.origin_us + player.picture_delay_us + units_to_us(player.picture_units));
        present_picture();
    }
    demo_clock_sleep(milliseconds);
}

void play_message(MusicPlayer handle, int32_t message, const char* argument) {
    if (message == PLAYER_PLAY) {
        if (player.music_start < 0) {
            player.music_start = demo_clock.units();
            // The sound's output is open by now (it was not at player_open):
            // until the music starts, the pictures wait for its estimate.
            player.picture_delay_us = delay_estimate_us();
        }
        return; // started at its moment on the wall clock
    }
    if (message == PLAYER_STOP) player.music_stopped = true;
    player.host.screen->control_message_send(handle, message, argument);
}

// Puts the demo at the picture shown at `units` (clamped to the demo),
// shows it, and goes on from there.
void seek(int64_t units, bool keep_paused) {
    units = std::clamp(units, player.tape.picture_units.front(), player.tape.end_units);
    const int64_t p = picture_at(player.tape, units);
    const uint32_t* pixels = seek_to_picture(player.tape, p);
    player.picture.assign(pixels, pixels + SCREEN_WORDS);
    player.picture_index = p;
    player.picture_units = player.tape.picture_units[size_t(p - player.tape.first_picture)];
    player.paused = keep_paused;
    player.paused_units = units;
    player.origin_us = now_us() - units_to_us(units);
    player.last_skipped = false;
    music_follow(units, !keep_paused);
    present_picture();
}

void seek_picture(int64_t p) {
    const int64_t first = player.tape.first_picture;
    const int64_t last = first + int64_t(player.tape.picture_units.size()) - 1;
    p = std::clamp(p, first, last);
    seek(player.tape.picture_units[size_t(p - first)], true);
}

void apply(const Key& k) {
    const int64_t now = demo_now();
    const int64_t front = player.tape.picture_units.front(), end = player.tape.end_units;
    const int32_t chapter = chapter_at(now);
    const auto chapter_units = [](size_t c) {
        return tape_units(player.tape, player.chapters[c].start_ms);
    };
    switch (k.key) {
    case PlayerKey::PauseResume:
        if (player.paused) {
            player.paused = false;
            player.origin_us = now_us() - units_to_us(player.paused_units);
            music_follow(player.paused_units, true);
        } else {
            // A picture skipped for the next one is the one at this time.
            if (!player.picture_shown && player.picture_units <= now) present_picture();
            player.paused_units = demo_now();
            player.paused = true;
            music_follow(player.paused_units, false);
        }
        break;
    case PlayerKey::Back:
        seek(now - SEEK_STEP_MS * player.ups / 1000, player.paused);
        break;
    case PlayerKey::Forward:
        seek(now + SEEK_STEP_MS * player.ups / 1000, player.paused);
        break;
    case PlayerKey::PreviousChapter:
        seek(chapter_units(size_t(std::max(0, chapter - 1))), player.paused);
        break;
    case PlayerKey::NextChapter:
        if (size_t(chapter) + 1 < player.chapters.size())
            seek(chapter_units(size_t(chapter) + 1), player.paused);
        break;
    case PlayerKey::Restart:
        seek(front, player.paused);
        break;
    case PlayerKey::LastChapter:
        seek(chapter_units(player.chapters.size() - 1), player.paused);
        break;
    case PlayerKey::Percent:
        seek(front + (end - front) * std::clamp(k.digit, 0, 9) / 10, player.paused);
        break;
    case PlayerKey::FrameBack:
        if (player.paused) seek_picture(player.shown_index - 1);
        break;
    case PlayerKey::FrameForward:
        if (player.paused) seek_picture(player.shown_index + 1);
        break;
    case PlayerKey::Help:
        player.help = !player.help;
        break;
    }
    player.overlay_until_us = now_us() + OVERLAY_US;
    show_overlay();
}

// What player_seek_ms and player_set_paused asked for, the pause first.
void apply_asked() {
    const int32_t pause = player.asked_pause;
    const int64_t ms = player.asked_seek_ms;
    player.asked_pause = -1;
    player.asked_seek_ms = -1;
    if (pause >= 0 && (pause == 1) != player.paused) apply({PlayerKey::PauseResume, 0});
    if (ms < 0) return;
    seek(tape_units(player.tape, ms), player.paused);
    player.overlay_until_us = now_us() + OVERLAY_US;
    show_overlay();
}

// At the first frame boundary: the tape, then the start point.
void make_tape() {
    player.taped = true;
    player.tape = record_tape({player.picture.data(), player.picture_units, -1});
    player.chapters = tape_chapters(player.tape);
    int64_t start_ms = player.options.start_ms;
    if (player.options.start_chapter >= 0 &&
        size_t(player.options.start_chapter) < player.chapters.size())
        start_ms = player.chapters[size_t(player.options.start_chapter)].start_ms;
    if (start_ms > 0) seek(tape_units(player.tape, start_ms), false);
}

bool play_take_message(WindowMessage* message) {
    if (!player.taped && player.started) make_tape();
    for (;;) {
        if (player.host.screen->take_message(message)) return true;
        if (!player.keys.empty()) {
            const Key k = player.keys.front();
            player.keys.pop_front();
            if (player.taped) apply(k);
            continue;
        }
        if (player.taped && (player.asked_pause >= 0 || player.asked_seek_ms >= 0)) {
            apply_asked();
            continue;
        }
        if (player.overlay_until_us >= 0 && now_us() >= player.overlay_until_us) {
            player.overlay_until_us = -1;
            show_overlay();
        }
        // After the last picture: again from the music's start, one demo
        // frame later, as the run would have gone on.
        if (player.options.loop && player.taped &&
            uint32_t(scene_index) >= uint32_t(TIMELINE_LENGTH) && !player.paused) {
            wait_until(player.origin_us + player.picture_delay_us +
                       units_to_us(player.tape.end_units + 1000));
            seek(player.music_start >= 0 ? player.music_start : player.tape.picture_units.front(),
                 false);
            continue;
        }
        if (!player.paused) {
            // The next picture's time is on the tape: until shortly before
            // it, keys and the window are heard (the loading pause, the
            // strobe's pauses).
            const size_t next = size_t(player.picture_index + 1 - player.tape.first_picture);
            if (!player.taped || player.options.fps <= 0 ||
                next >= player.tape.picture_units.size())
                return false;
            const int64_t compute_at = player.origin_us + player.picture_delay_us +
                                       units_to_us(player.tape.picture_units[next]) -
                                       COMPUTE_LEAD_US;
            if (now_us() >= compute_at) return false;
            const int64_t until = std::min(compute_at, now_us() + POLL_US);
            start_music_if_due(until);
            if (now_us() < until) player.host.wait_until_us(until);
            continue;
        }
        // Paused: the screen keeps its picture; keys and the window wait.
        start_music_if_due(now_us());
        player.host.wait_until_us(now_us() + POLL_US);
    }
}

void play_read_clock(ClockReading* now) {
    demo_clock_read(now);
}

} // namespace

void player_key(PlayerKey key, int32_t digit) {
    player.keys.push_back({key, digit});
}

void player_seek_ms(int64_t ms) {
    player.asked_seek_ms = std::max<int64_t>(0, ms);
}

void player_set_paused(bool paused) {
    player.asked_pause = paused ? 1 : 0;
}

PlayerPosition player_position() {
    PlayerPosition p;
    if (!player.taped) return p;
    const int64_t now = demo_now();
    p.ready = true;
    p.ms = tape_ms(player.tape, now);
    p.length_ms = tape_ms(player.tape, player.tape.end_units);
    p.picture = player.shown_index;
    p.chapter = chapter_at(now);
    p.paused = player.paused;
    return p;
}

const std::vector<Chapter>& player_chapters() {
    return player.chapters;
}

std::string player_overlay_text() {
    if (player.help) return KEY_LIST;
    if (!player.taped) return "";
    const int64_t now = demo_now();
    std::string text = clock_text(tape_ms(player.tape, now)) + " / " +
                       clock_text(tape_ms(player.tape, player.tape.end_units)) + "\n";
    if (!player.chapters.empty()) text += player.chapters[size_t(chapter_at(now))].name + "\n";
    if (player.paused) text += "paused\n";
    return text;
}

const Platform* player_open(const PlayerHost& host, const PlayerOptions& options) {
    player = Player{};
    player.host = host;
    player.options = options;
    player.ups = 1000 * int64_t(std::max(1, options.demo_fps));
    if (!player.options.overlay) player.host.show_overlay = nullptr;
    player.picture_delay_us = delay_estimate_us();
    demo_clock = {};
    demo_clock.fps = std::max(1, options.demo_fps);
    player.table = *host.screen;
    player.table.stretch_to_surface = play_present;
    player.table.sleep_ms = play_sleep;
    player.table.read_clock = play_read_clock;
    player.table.take_message = play_take_message;
    player.table.control_message_send = play_message;
    platform = &player.table;
    return &player.table;
}

} // namespace qor
