// The fake player host of fake_player_host.h: the player's clock, screen,
// messages and music, each recording into `fake`.
#include "fake_player_host.h"

#include <algorithm>

namespace qor_test {

// Nothing here resets it: `closing`, `next_step` and `seq` carry over from one run to the next.
FakeHost fake;

namespace {

int64_t fake_now() {
    return fake.now;
}
void fake_wait(int64_t us) {
    // A time already past leaves the clock alone: at 5000 us, a wait until 3000 stays at 5000.
    fake.now = std::max(fake.now, us);
}
void fake_music(qor::MusicPlayer, int64_t position, int64_t ups, bool playing) {
    fake.music.push_back({fake.now, position, ups, playing, fake.seq++});
}
void fake_show(qor::DeviceContext, int32_t, int32_t, int32_t, int32_t, const uint32_t* pixels,
               const qor::BitmapInfo*) {
    fake.shows.push_back({fake.now, qor::frame_hash(pixels), fake.seq++});
}
bool fake_closing() {
    return fake.closing;
}
bool fake_take(qor::WindowMessage* m) {
    // Steps act in vector order, so they must be sorted by at_ms; a later one in front holds back
    // those behind it.
    while (fake.next_step < fake.steps.size() &&
           fake.steps[fake.next_step].at_ms * 1000 <= fake.now) {
        FakeStep& s = fake.steps[fake.next_step++];
        // Stamped before the act runs, so music calls it causes get higher numbers.
        s.acted_us = fake.now;
        s.seq = fake.seq++;
        s.act();
    }
    // Tested after the steps, so a step due at the closing time still acts.
    if (fake.now >= fake.close_at_ms * 1000) fake.closing = true;
    return qor::headless_platform.take_message(m);
}

} // namespace

FakeStep key_step(int64_t at_ms, qor::PlayerKey key, int32_t digit) {
    return {at_ms, [key, digit] { qor::player_key(key, digit); }};
}

int run_fake_player(const qor::PlayerOptions& options, int64_t (*output_latency)()) {
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.interrupted = fake_closing;
    qor::headless_configure(config);
    // A copy, so the two replacements below leave the global headless platform unchanged.
    qor::Platform screen = qor::headless_platform;
    screen.stretch_to_surface = fake_show;
    screen.take_message = fake_take;
    qor::PlayerHost host;
    host.screen = &screen;
    host.now_us = fake_now;
    host.wait_until_us = fake_wait;
    host.music_at = fake_music;
    host.output_latency_us = output_latency;
    qor::player_open(host, options);
    const int status = qor::run_program(nullptr, 1);
    // `screen` and `host` end with this function, so the global pointer must not be left on them.
    qor::platform = &qor::headless_platform;
    return status;
}

} // namespace qor_test
