// The viewer's controls in the page: the player on the demo's clock
// (shell/player.h) on the web platform's window. The page's <audio> element
// goes to the player's time (currentTime); how late it is heard is its
// start, measured from its currentTime against performance.now() after each
// start (platform/common/start_delay.h), plus the latency that its output
// tells: the pictures wait as long. The overlay is text over the canvas,
// never in it, and the page's own controls (its keys, the seek bar,
// the moment in the address, a hidden tab, the system's media keys) are
// queued by page.js and handed to the player at each look at the messages,
// when page.js also hears where the player stands.
#include "platform/web/web_internal.h"

#include "platform/common/start_delay.h"
#include "shell/demo_state.h"
#include "shell/player.h"

#include <emscripten.h>

#include <cmath>
#include <string>

// clang-format off

// The page's next control: 0 none, 1 a key (value: PlayerKey + 256 * digit),
// 2 a seek (value: ms after the loading picture), 3 pause (value 1) or
// resume (0).
EM_JS(int32_t, qor_page_take_control, (int32_t* value), {
    const control = qorPage.takeControl();
    HEAP32[value >> 2] = control[1];
    return control[0];
});
EM_JS(void, qor_page_position,
      (double ms, double length_ms, double picture, int32_t chapter, int32_t paused),
      { qorPage.position(ms, length_ms, picture, chapter, paused !== 0); });
// The chapters, a line each: "START_MS NAME".
EM_JS(void, qor_page_chapters, (const char* lines), { qorPage.chapters(UTF8ToString(lines)); });
EM_JS(void, qor_page_overlay, (const char* text), { qorPage.overlay(UTF8ToString(text)); });
// The soundtrack at `seconds`, playing or held; negative: silence.
EM_JS(void, qor_page_music_at, (double seconds, int32_t playing),
      { qorPage.musicAt(seconds, playing !== 0); });
// The page's next reading of the <audio> element since the last start:
// 1 and performance.now() in ms and currentTime in s; 0: none waiting; 2:
// the browser refused to play (until a click or a key), so it never moves.
EM_JS(int32_t, qor_page_take_music_reading, (double* clock_ms, double* position_s), {
    const reading = qorPage.takeMusicReading();
    if (!reading) return 0;
    if (reading === 'refused') return 2;
    HEAPF64[clock_ms >> 3] = reading[0];
    HEAPF64[position_s >> 3] = reading[1];
    return 1;
});
// ms from the sound's output taking a sample to its being heard, as the
// browser tells (0: it does not).
EM_JS(double, qor_page_output_latency_ms, (), { return qorPage.outputLatencyMs(); });
// The start is timed (delay in ms; negative: it never moved): no more readings.
EM_JS(void, qor_page_music_timed, (double delay_ms), { qorPage.musicTimed(delay_ms); });
// clang-format on

namespace qor {

namespace {

constexpr int32_t CONTROL_KEY = 1, CONTROL_SEEK = 2, CONTROL_PAUSE = 3;
constexpr int32_t KEY_COUNT = int32_t(PlayerKey::Help) + 1;

struct Viewer {
    Platform screen{};
    bool chapters_sent = false;
    StartDelay start;          // of the last start of the music
    bool timing = false;       // readings of that start still to come
    int64_t last_delay_us = 0; // the last start's delay known (0 before any)
};
Viewer viewer;

int64_t page_clock_us() {
    return std::llround(emscripten_get_now() * 1000.0);
}

void music_at(MusicPlayer, int64_t position, int64_t units_per_second, bool playing) {
    const double seconds = position < 0 ? -1.0 : double(position) / double(units_per_second);
    const int64_t asked_us = page_clock_us();
    qor_page_music_at(seconds, playing ? 1 : 0);
    viewer.timing = playing && seconds >= 0;
    if (viewer.timing) viewer.start = start_delay_asked(asked_us, std::llround(seconds * 1e6));
}

// How late the last start is heard, in us: the element's start delay
// (platform/common/start_delay.h) plus its output's latency; -1 while the
// element has not yet moved on from where it was asked to play; the last
// delay known (0 before any) when no start is being timed, the browser
// refused to play it, or the element never moved within a second.
int64_t output_latency_us() {
    if (!viewer.timing) return viewer.last_delay_us;
    constexpr int32_t READING = 1, REFUSED = 2;
    double clock_ms = 0, position_s = 0;
    int64_t delay = -1;
    int32_t got = 0;
    while (delay < 0 && !viewer.start.given_up &&
           (got = qor_page_take_music_reading(&clock_ms, &position_s)) == READING)
        delay = start_delay_read(&viewer.start, std::llround(clock_ms * 1000.0),
                                 std::isfinite(position_s) ? std::llround(position_s * 1e6) : -1);
    if (delay < 0 && !viewer.start.given_up && got != REFUSED) return -1;
    viewer.timing = false;
    if (delay >= 0) delay += std::llround(qor_page_output_latency_ms() * 1000.0);
    qor_page_music_timed(double(delay) / 1000.0);
    if (delay >= 0) viewer.last_delay_us = delay;
    return viewer.last_delay_us;
}

void take_controls() {
    int32_t value = 0;
    for (int32_t kind; (kind = qor_page_take_control(&value)) != 0;) {
        if (kind == CONTROL_KEY && value % 256 >= 0 && value % 256 < KEY_COUNT)
            player_key(PlayerKey(value % 256), value / 256);
        else if (kind == CONTROL_SEEK && value >= 0)
            player_seek_ms(value);
        else if (kind == CONTROL_PAUSE)
            player_set_paused(value != 0);
    }
}

void tell_position() {
    const PlayerPosition p = player_position();
    if (!p.ready) return;
    qor_page_position(double(p.ms), double(p.length_ms), double(p.picture), p.chapter,
                      p.paused ? 1 : 0);
    if (viewer.chapters_sent) return;
    viewer.chapters_sent = true;
    std::string lines;
    for (const Chapter& c : player_chapters())
        lines += std::to_string(c.start_ms) + " " + c.name + "\n";
    qor_page_chapters(lines.c_str());
}

bool viewer_take_message(WindowMessage* message) {
    take_controls();
    tell_position();
    // The start is timed at every look at the messages, whether the player
    // asks or not, so the page's readings never wait long.
    if (viewer.timing) output_latency_us();
    return web_take_message(message);
}

// The picture the player hands over: the demo clock stands right after it.
void viewer_show(DeviceContext, int32_t, int32_t, int32_t src_width, int32_t src_height,
                 const uint32_t* pixels, const BitmapInfo* info) {
    if (!pixels || src_width != screen_width || src_height != screen_height ||
        !bitmap_is_screen_words(info, src_width, src_height))
        return;
    web_show_picture(pixels, demo_clock.presents - 1);
}

void show_overlay(const std::string& text) {
    qor_page_overlay(text.c_str());
}

} // namespace

PlayerHost web_player_host() {
    viewer = Viewer{};
    viewer.screen = *web_screen();
    viewer.screen.stretch_to_surface = viewer_show;
    viewer.screen.take_message = viewer_take_message;
    PlayerHost host;
    host.screen = &viewer.screen;
    host.now_us = web_now_us;
    host.wait_until_us = web_wait_until_us;
    host.music_at = music_at;
    host.show_overlay = show_overlay;
    host.output_latency_us = output_latency_us;
    return host;
}

} // namespace qor
