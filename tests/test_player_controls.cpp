// The player's controls for a platform's own widgets (a seek bar, the
// system's media keys, a page hidden and shown again): a seek to a time in
// ms, an explicit pause or resume, and the position they are shown from,
// through the shell on a fake clock, against the record of every frame at
// 60 fps (tests/golden/frames_60fps.txt). Runs in the build folder.
#include "demo_timing.h"
#include "qor.h"
#include "shell/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<uint64_t> recorded_hashes() {
    std::ifstream in(std::string(QOR_GOLDEN_DIR) + "/frames_60fps.txt");
    std::vector<uint64_t> hashes;
    int64_t seq = 0;
    int32_t entry = 0;
    std::string hex;
    while (in >> seq >> entry >> hex) hashes.push_back(std::stoull(hex, nullptr, 16));
    return hashes;
}

struct Shown {
    int64_t at_us;
    uint64_t hash;
};
struct Step {
    int64_t at_ms;
    std::function<void()> act;
};

// The fake clock moves only when the player waits; each step acts at the
// first look at the messages at or after its time.
struct Fake {
    int64_t now = 0;
    std::vector<Shown> shows;
    std::vector<Step> steps;
    size_t next = 0;
    int64_t close_at_ms = 0;
    std::vector<int64_t> music_positions; // each call's, -1 for silence
    std::vector<bool> music_playing;
};
Fake fake;

int64_t fake_now() {
    return fake.now;
}
void fake_wait(int64_t us) {
    fake.now = std::max(fake.now, us);
}
void fake_music(qor::MusicPlayer, int64_t position, int64_t, bool playing) {
    fake.music_positions.push_back(position);
    fake.music_playing.push_back(playing);
}
void fake_show(qor::DeviceContext, int32_t, int32_t, int32_t, int32_t, const uint32_t* pixels,
               const qor::BitmapInfo*) {
    fake.shows.push_back({fake.now, qor::frame_hash(pixels)});
}
bool fake_closing() {
    return fake.now >= fake.close_at_ms * 1000;
}
bool fake_take(qor::WindowMessage* m) {
    while (fake.next < fake.steps.size() && fake.steps[fake.next].at_ms * 1000 <= fake.now)
        fake.steps[fake.next++].act();
    return qor::headless_platform.take_message(m);
}

void play(std::vector<Step> steps, int64_t close_at_ms) {
    fake = Fake{};
    fake.steps = std::move(steps);
    fake.close_at_ms = close_at_ms;
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.interrupted = fake_closing;
    qor::headless_configure(config);
    qor::Platform screen = qor::headless_platform;
    screen.stretch_to_surface = fake_show;
    screen.take_message = fake_take;
    qor::PlayerHost host;
    host.screen = &screen;
    host.now_us = fake_now;
    host.wait_until_us = fake_wait;
    host.music_at = fake_music;
    qor::player_open(host, qor::PlayerOptions{});
    ASSERT_EQ(qor::run_program(nullptr, 1), 0);
    qor::platform = &qor::headless_platform;
}

TEST(PlayerControls, SeekToATimePauseResumeAndThePositionShown) {
    const std::vector<uint64_t> want = recorded_hashes();
    const std::vector<int64_t> times = qor_test::demo_timing(60).shown;
    ASSERT_EQ(times.size(), want.size());
    // The picture on the screen at 63.5 s after the loading picture (1000
    // units, demo clock units of 1 / 60000 s).
    const int64_t at_units = 1000 + 63500 * 60;
    size_t p = 0;
    while (p + 1 < times.size() && times[p + 1] <= at_units) ++p;

    std::vector<qor::PlayerPosition> seen;
    const auto look = [&] { seen.push_back(qor::player_position()); };
    size_t shows_at_seek = 0;
    play({{1000, look},
          {3000,
           [&] {
               shows_at_seek = fake.shows.size();
               qor::player_set_paused(true);
               qor::player_seek_ms(90000); // overtaken by the next one
               qor::player_seek_ms(63500);
           }},
          {3500, [&] { qor::player_set_paused(true); }}, // paused already: stays so
          {3600, look},
          {4600, look},
          {4600, [&] { qor::player_set_paused(false); }},
          {5600, look}},
         6000);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].ready);
    EXPECT_FALSE(seen[0].paused);
    const std::vector<qor::Chapter>& chapters = qor::player_chapters();
    ASSERT_FALSE(chapters.empty());
    EXPECT_GT(seen[0].length_ms, 100000);

    // Paused at 63.5 s on its picture, and still there a second later.
    for (const qor::PlayerPosition& s : {seen[1], seen[2]}) {
        EXPECT_TRUE(s.paused);
        EXPECT_EQ(s.ms, 63500);
        EXPECT_EQ(s.picture, int64_t(p));
        EXPECT_EQ(chapters[size_t(s.chapter)].name, "duet");
    }
    // Resumed: a second later, a second further.
    EXPECT_FALSE(seen[3].paused);
    EXPECT_GE(seen[3].ms, 64490);
    EXPECT_LE(seen[3].ms, 64520);

    // The first picture after the seek is the record's of that time, and
    // the music was held there.
    ASSERT_GT(fake.shows.size(), shows_at_seek);
    EXPECT_EQ(fake.shows[shows_at_seek].hash, want[p]);
    EXPECT_EQ(fake.shows[shows_at_seek].at_us, 3000000);
    ASSERT_FALSE(fake.music_positions.empty());
    const auto held =
        std::find(fake.music_positions.begin(), fake.music_positions.end(), at_units - 121000);
    ASSERT_NE(held, fake.music_positions.end()) << "no music held at 63.5 s";
    EXPECT_FALSE(fake.music_playing[size_t(held - fake.music_positions.begin())]);
    EXPECT_TRUE(fake.music_playing.back());
}

} // namespace
