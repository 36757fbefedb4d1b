// The player's controls for a platform's own widgets (a seek bar, the
// system's media keys, a page hidden and shown again): a seek to a time in
// ms, an explicit pause or resume, and the position they are shown from,
// through the shell on a fake clock, against the record of every frame at
// 60 fps (tests/golden/frames_60fps.txt). Runs in the build folder.
#include "demo_timing.h"
#include "fake_player_host.h"
#include "qor.h"
#include "recorded_frames.h"
#include "shell/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using qor_test::fake;

TEST(PlayerControls, SeekToATimePauseResumeAndThePositionShown) {
    const std::vector<uint64_t> want = qor_test::recorded_frames(60).hash;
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
    fake = qor_test::FakeHost{};
    fake.steps = {{1000, look},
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
                  {5600, look}};
    fake.close_at_ms = 6000;
    ASSERT_EQ(qor_test::run_fake_player(qor::PlayerOptions{}), 0);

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
    ASSERT_FALSE(fake.music.empty());
    const auto held =
        std::find_if(fake.music.begin(), fake.music.end(),
                     [&](const qor_test::FakeMusic& m) { return m.position == at_units - 121000; });
    ASSERT_NE(held, fake.music.end()) << "no music held at 63.5 s";
    EXPECT_FALSE(held->playing);
    EXPECT_TRUE(fake.music.back().playing);
}

} // namespace
