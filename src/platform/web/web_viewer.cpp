// The viewer's controls in the page: the player on the demo's clock
// (shell/player.h) on the web platform's window. The page's <audio> element
// goes to the player's time (currentTime), the overlay is text over the
// canvas, never in it, and the page's own controls (its keys, the seek bar,
// the moment in the address, a hidden tab, the system's media keys) are
// queued by page.js and handed to the player at each look at the messages,
// when page.js also hears where the player stands.
#include "platform/web/web_internal.h"

#include "shell/demo_state.h"
#include "shell/player.h"

#include <emscripten.h>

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
// clang-format on

namespace qor {

namespace {

constexpr int32_t CONTROL_KEY = 1, CONTROL_SEEK = 2, CONTROL_PAUSE = 3;
constexpr int32_t KEY_COUNT = int32_t(PlayerKey::Help) + 1;

struct Viewer {
    Platform screen{};
    bool chapters_sent = false;
};
Viewer viewer;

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

void music_at(MusicPlayer, int64_t position, int64_t units_per_second, bool playing) {
    qor_page_music_at(position < 0 ? -1.0 : double(position) / double(units_per_second),
                      playing ? 1 : 0);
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
    return host;
}

} // namespace qor
