// The demo state as one value and seeking on a tape of states, against the
// record of every frame at 60 fps (tests/golden/frames_60fps.txt): after a
// restore or a seek the demo must show exactly the recorded pictures.
//
// Runs in the build folder, where the generated data/ lives.
#include "demo_timing.h"
#include "fake_player_host.h"
#include "qor.h"
#include "recorded_frames.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using qor_test::fake;
using qor_test::FakeHost;
using qor_test::FakeMusic;
using qor_test::FakeShow;

// The recorded hash of every presentation: hashes[k - 1] is presentation k's.
std::vector<uint64_t> recorded_hashes() {
    return qor_test::recorded_frames(60).hash;
}

// The demo on the demo clock, every presentation hashed into `shown`.
std::vector<uint64_t> shown;
std::vector<uint32_t> last_picture(qor::SCREEN_WORDS);
void hash_present(qor::DeviceContext, int32_t, int32_t, int32_t, int32_t, const uint32_t* pixels,
                  const qor::BitmapInfo*) {
    ++qor::demo_clock.presents;
    shown.push_back(qor::frame_hash(pixels));
    last_picture.assign(pixels, pixels + qor::SCREEN_WORDS);
}

struct DemoOnItsClock {
    qor::Platform table = qor::headless_platform;
    DemoOnItsClock() {
        table.stretch_to_surface = hash_present;
        table.sleep_ms = qor::demo_clock_sleep;
        table.read_clock = qor::demo_clock_read;
        qor::reset_program_state();
        qor::demo_clock = {};
        shown.clear();
        qor::headless_configure({});
        qor::platform = &table;
        qor::demo_start(qor::open_display(nullptr, 1), nullptr);
    }
    ~DemoOnItsClock() {
        qor::demo_stop();
        qor::platform = &qor::headless_platform;
    }
    // Runs frames until `presents` pictures have been presented.
    void run_to(int64_t presents) {
        while (qor::demo_clock.presents < presents &&
               uint32_t(qor::scene_index) < uint32_t(qor::TIMELINE_LENGTH))
            qor::run_frame();
    }
};

// Presentations (1 = the loading picture) whose boundary the table saves at:
// the last picture of each entry and one in its middle, so that every run on
// crosses into the next entry or runs inside one; set-ups follow the
// pictures before them.
std::vector<int64_t> boundaries(const std::vector<int32_t>& entries) {
    std::vector<int64_t> at = {1};
    for (size_t k = 1; k + 1 < entries.size(); ++k)
        if (entries[k] != entries[k + 1]) at.push_back(int64_t(k) + 1);
    const size_t ends = at.size();
    for (size_t i = 1; i + 1 < ends; ++i) at.push_back((at[i] + at[i + 1]) / 2);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

constexpr int64_t RUN_ON = 6; // pictures after each saved state

TEST(DemoState, SaveRunOnRestoreRunOnAgainAtEveryEntry) {
    const qor_test::FrameHashes record = qor_test::recorded_frames(60);
    const std::vector<uint64_t>& want = record.hash;
    ASSERT_EQ(want.size(), 6916u);
    const std::vector<int64_t> at = boundaries(record.entry);
    DemoOnItsClock demo;
    qor::SavedState before;
    for (int64_t k : at) {
        if (qor::demo_clock.presents > k) continue; // within the last run on
        demo.run_to(k);
        SCOPED_TRACE("saved after presentation " + std::to_string(k) + ", entry " +
                     std::to_string(qor::scene_index));
        const qor::SavedState saved = qor::save_demo_state(&before, nullptr);
        EXPECT_EQ(qor::save_demo_state(&saved, nullptr).own_bytes, 0u) << "nothing changed";
        const int64_t end = std::min<int64_t>(k + RUN_ON, int64_t(want.size()));
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) qor::restore_demo_state(saved);
            shown.resize(size_t(k));
            demo.run_to(end);
            ASSERT_EQ(shown.size(), size_t(end)) << "pass " << pass;
            for (int64_t i = k; i < end; ++i)
                ASSERT_EQ(shown[size_t(i)], want[size_t(i)])
                    << "pass " << pass << ", presentation " << i + 1;
        }
        before = saved;
    }
}

// Seeks in an order that goes forward, back, to either end, into the
// strobe's sleeps and across entries; each lands on the recorded picture and
// runs on with the recorded ones.
TEST(Seek, EveryTargetShowsTheRecordedPictureAndRunsOnAsRecorded) {
    const qor_test::FrameHashes record = qor_test::recorded_frames(60);
    const std::vector<uint64_t>& want = record.hash;
    const std::vector<int32_t>& entries = record.entry;
    ASSERT_EQ(want.size(), 6916u);
    DemoOnItsClock demo;
    qor::TapeSpacing spacing;
    spacing.max_us = int64_t(1) << 40;
    spacing.max_pictures = 250;
    const qor::DemoTape tape = qor::record_tape({last_picture.data(), 1000, -1}, spacing);
    ASSERT_EQ(qor::demo_clock.presents, 1) << "the tape leaves the demo where it stood";
    ASSERT_EQ(tape.picture_units.size(), want.size());
    EXPECT_EQ(tape.states.size(), size_t(1 + (want.size() - 1) / 250));
    for (size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(tape.picture_entry[i], entries[i]) << "picture " << i;
    const int64_t last = int64_t(want.size()) - 1;
    const std::vector<int64_t> targets = {3000,     40,   0,    last, 1,     510, 505,  511,
                                          2999,     3001, last, 250,  249,   251, 6000, 4,
                                          last - 1, 1200, 0,    6915, 99999, -5};
    for (int64_t p : targets) {
        SCOPED_TRACE("picture " + std::to_string(p));
        shown.clear();
        const uint32_t* picture = qor::seek_to_picture(tape, p);
        const int64_t q = std::clamp<int64_t>(p, 0, last);
        ASSERT_EQ(qor::demo_clock.presents, q + 1);
        ASSERT_EQ(qor::frame_hash(picture), want[size_t(q)]);
        const int64_t end = std::min<int64_t>(q + 1 + RUN_ON, int64_t(want.size()));
        demo.run_to(end);
        for (size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(shown[i], want[size_t(q + 1) + i]) << "picture " << q + 1 + int64_t(i);
    }
    // Each picture's time is the demo clock's when it was presented.
    EXPECT_EQ(qor::picture_at(tape, 0), 0);
    EXPECT_EQ(qor::picture_at(tape, tape.picture_units[1] - 1), 0);
    EXPECT_EQ(qor::picture_at(tape, tape.picture_units[1]), 1);
    EXPECT_EQ(qor::picture_at(tape, tape.end_units + 100000), last);
}

using qor_test::run_command;

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// qor --headless --start: the record is the whole run's from the picture on
// the screen at that time, or from the chapter's first picture, at any rate.
TEST(Start, HeadlessRecordIsTheWholeRunsFromThatFrame) {
    // This process's own names: other test runs may share the folder.
    const std::string dir = ::testing::TempDir() + "qor_seek_" + std::to_string(getpid()) + "_";
    struct Case {
        const char* start;
        double seconds; // < 0: a chapter, starting with entry `entry`
        int32_t entry;
    };
    const Case cases[] = {{"63.5", 63.5, 0},
                          {"2.017", 2.017, 0},
                          {"parade", -1, 19},
                          {"13", -1, 36},
                          {"3:19.9", 199.9, 0}};
    for (int32_t fps : {30, 60, 144}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        const std::string whole_path = dir + "qor_whole_" + std::to_string(fps) + ".txt";
        int status = 0;
        run_command(std::string(QOR_EXE) + " --headless --fps " + std::to_string(fps) +
                        " --frame-hashes " + whole_path + " >/dev/null",
                    &status);
        ASSERT_EQ(status, 0);
        const std::vector<std::string> whole = lines_of(whole_path);
        const std::vector<int64_t> shown = qor_test::demo_timing(fps).shown;
        ASSERT_EQ(whole.size(), shown.size());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("--start ") + c.start);
            const std::string path = dir + "qor_start.txt";
            const std::string report =
                run_command(std::string(QOR_EXE) + " --headless --fps " + std::to_string(fps) +
                                " --start " + c.start + " --frame-hashes " + path,
                            &status);
            ASSERT_EQ(status, 0);
            const std::vector<std::string> got = lines_of(path);
            ASSERT_FALSE(got.empty());
            const size_t first = size_t(std::stoll(got[0])) - 1;
            // Where the record must begin.
            size_t want = 0;
            if (c.seconds >= 0) {
                const int64_t units = 1000 + int64_t(c.seconds * 1000 + 0.5) * fps;
                while (want + 1 < shown.size() && shown[want + 1] <= units) ++want;
            } else {
                while (c.entry >= 0 &&
                       std::stoi(whole[want].substr(whole[want].find(' '))) < c.entry)
                    ++want;
            }
            EXPECT_EQ(first, want);
            ASSERT_EQ(got.size(), whole.size() - first);
            for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], whole[first + i]);
            EXPECT_NE(report.find("last frame"), std::string::npos);
            std::remove(path.c_str());
        }
        std::remove(whole_path.c_str());
    }
}

TEST(Start, ChapterListAndBadStartPoints) {
    int status = 0;
    const std::string list = run_command(std::string(QOR_EXE) + " --chapters", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.substr(0, 17), "0:00.000 opening\n");
    EXPECT_NE(list.find(" parade: object 3\n"), std::string::npos);
    EXPECT_NE(list.find(" finale\n"), std::string::npos);
    for (const char* bad : {"--start", "--start x", "--start 1:75", "--start -3", "--start 1.",
                            "--headless --loop", "--headless --demo-fps 30"}) {
        run_command(std::string(QOR_EXE) + " " + bad + " 2>/dev/null", &status);
        EXPECT_EQ(status, 2) << bad;
    }
}

// --- The player on the demo clock, through the shell, with a fake clock, a
// recording music layer and keys at fixed times.

// The sound is heard fake_latency_us after each music call.
int64_t fake_latency_us = 0;
int64_t fake_latency() {
    return fake_latency_us;
}

// An output that knows its delay only once it has taken the music: before
// any music its estimate; after a music_at that plays, -1 until known_after
// us have passed (never when negative), then `measured`.
struct LaterLatency {
    int64_t estimate, known_after, measured;
};
LaterLatency later_latency;
int64_t later_latency_us() {
    int64_t asked = -1;
    for (const FakeMusic& m : fake.music)
        if (m.playing && m.position >= 0) asked = m.at_us;
    if (asked < 0) return later_latency.estimate;
    if (later_latency.known_after < 0 || fake.now < asked + later_latency.known_after) return -1;
    return later_latency.measured;
}

// The demo through the shell and the player on the fake host, until
// fake.close_at_ms; the exit status.
int run_fake_player(const qor::PlayerOptions& options, int64_t (*latency)() = fake_latency) {
    return qor_test::run_fake_player(options, latency);
}

// What the viewer must see and hear: demo time runs with the fake clock from
// where each key put it; every picture shown is the record's picture at the
// demo time it is shown at, and every music call puts the soundtrack at the
// demo time less the music's start (121000 units, 2016.67 ms), playing
// unless paused.
void seek_table(int32_t fps) {
    const std::vector<uint64_t> want = recorded_hashes();
    const std::vector<int64_t> times = qor_test::demo_timing(60).shown;
    ASSERT_EQ(times.size(), want.size());
    const int64_t end_units = times.back(), music_start = 121000;
    const auto picture_at = [&](int64_t u) {
        size_t p = 0;
        while (p + 1 < times.size() && times[p + 1] <= u) ++p;
        return p;
    };
    using K = qor::PlayerKey;
    struct Press {
        int64_t at_ms;
        K key;
        int32_t digit;
    };
    const std::vector<Press> presses = {
        {3000, K::Forward, 0},
        {4000, K::PauseResume, 0},
        {5000, K::FrameForward, 0},
        {5100, K::FrameForward, 0},
        {5200, K::FrameBack, 0},
        {6000, K::PauseResume, 0},
        {6500, K::NextChapter, 0},
        {7000, K::Back, 0},
        {7500, K::Percent, 9},
        {8000, K::LastChapter, 0},
        {8500, K::Restart, 0},
        {9000, K::PauseResume, 0},
        {9100, K::NextChapter, 0},
        {9200, K::PreviousChapter, 0},
        {9300, K::PauseResume, 0},
        {12000, K::Percent, 0},
        {12500, K::Forward, 0},
        {12700, K::PauseResume, 0},
        {12800, K::FrameForward, 0},
        {12900, K::PauseResume, 0},
        {13500, K::Percent, 5},
        {14000, K::FrameBack, 0},
        {14100, K::NextChapter, 0},
        {14200, K::Back, 0},
        // Into the strobe's pauses (10 % is 11.96 s), paused and stepped there.
        {14300, K::Percent, 1},
        {14350, K::PauseResume, 0},
        {14400, K::FrameForward, 0},
        {14450, K::FrameBack, 0},
        {14500, K::PauseResume, 0},
        // Past the end: the last picture, then the demo ends.
        {14700, K::Percent, 9},
        {14750, K::Forward, 0},
        {14800, K::Forward, 0},
        {14850, K::Forward, 0},
    };
    fake = FakeHost{};
    for (const Press& k : presses)
        fake.steps.push_back(qor_test::key_step(k.at_ms, k.key, k.digit));
    fake.close_at_ms = 20000; // the demo ends before, at the last key
    qor::PlayerOptions options;
    options.fps = fps;
    ASSERT_EQ(run_fake_player(options), 0);

    // The test's own model of the demo's time against the fake clock.
    const std::vector<qor::Chapter> chapters = qor::demo_chapters();
    const auto chapter_units = [&](size_t c) { return 1000 + chapters[c].start_ms * 60; };
    const auto chapter_of = [&](int64_t u) {
        size_t c = 0;
        while (c + 1 < chapters.size() && chapter_units(c + 1) <= u) ++c;
        return c;
    };
    int64_t origin = -16666; // the loading picture (1000 units) appears at 0
    bool paused = false;
    int64_t paused_at = 0;
    const auto demo_time = [&](int64_t us) {
        const int64_t scaled = (us - origin) * 60000; // in units, rounded up
        return paused ? paused_at : scaled > 0 ? (scaled + 999999) / 1000000 : scaled / 1000000;
    };
    const auto seek = [&](int64_t u, int64_t us) {
        u = std::clamp<int64_t>(u, 1000, end_units);
        origin = us - u * 1000000 / 60000;
        paused_at = u;
    };
    size_t key = 0, music = 0;
    int64_t shown_picture = 0;
    std::string events;
    const auto check_music_before = [&](int64_t seq) {
        for (; music < fake.music.size() && fake.music[music].seq < seq; ++music) {
            const FakeMusic& m = fake.music[music];
            const int64_t mu = demo_time(m.at_us);
            const bool audible = mu >= music_start && mu < end_units;
            EXPECT_EQ(m.position, audible ? mu - music_start : -1) << "music at " << m.at_us;
            EXPECT_EQ(m.playing, !paused) << "music at " << m.at_us;
            EXPECT_EQ(m.units_per_second, 60000);
        }
    };
    for (const FakeShow& s : fake.shows) {
        while (key < fake.steps.size() && fake.steps[key].seq >= 0 && fake.steps[key].seq < s.seq) {
            check_music_before(fake.steps[key].seq);
            // Keys act at the first take_message at or after their time.
            const int64_t at = fake.steps[key].acted_us;
            const Press& k = presses[key++];
            const int64_t now = std::max(demo_time(at), times[size_t(shown_picture)]);
            switch (k.key) {
            case K::PauseResume:
                if (paused) origin = at - paused_at * 1000000 / 60000;
                paused_at = now;
                paused = !paused;
                break;
            case K::Forward:
                seek(now + 300000, at);
                break;
            case K::Back:
                seek(now - 300000, at);
                break;
            case K::NextChapter:
                if (chapter_of(now) + 1 < chapters.size())
                    seek(chapter_units(chapter_of(now) + 1), at);
                break;
            case K::PreviousChapter:
                seek(chapter_units(chapter_of(now) > 0 ? chapter_of(now) - 1 : 0), at);
                break;
            case K::Restart:
                seek(1000, at);
                break;
            case K::LastChapter:
                seek(chapter_units(chapters.size() - 1), at);
                break;
            case K::Percent:
                seek(1000 + (end_units - 1000) * k.digit / 10, at);
                break;
            case K::FrameForward:
            case K::FrameBack: {
                if (!paused) break; // only while paused
                const size_t p = size_t(shown_picture) + (k.key == K::FrameForward ? 1 : 0) -
                                 (k.key == K::FrameBack ? 1 : 0);
                seek(times[p], at);
                break;
            }
            case K::Help:
                break;
            }
            events += " key" + std::to_string(key - 1);
        }
        check_music_before(s.seq);
        const int64_t u = demo_time(s.at_us);
        const size_t p = picture_at(u);
        ASSERT_EQ(s.hash, want[p])
            << "shown at " << s.at_us << " us, demo time " << u << " units, keys so far:" << events;
        shown_picture = int64_t(p);
    }
    EXPECT_EQ(key, fake.steps.size()) << "every key acted";
    EXPECT_EQ(fake.shows.back().hash, want.back()) << "a seek past the end shows the last picture";
    EXPECT_GE(music, 10u);
    ASSERT_FALSE(fake.music.empty());
    EXPECT_EQ(fake.music[0].position, 0) << "the music starts at its beginning";
    EXPECT_EQ(fake.music[0].at_us, 2000000) << "2 s after the loading picture";
    // 15 s, of which about 4 paused and 2 in the loading pause, at most
    // one picture per demo frame.
    EXPECT_GT(fake.shows.size(), size_t(std::min(fps, 60)) * 6) << "about fps pictures a second";
    EXPECT_LT(fake.shows.size(), size_t(std::min(fps, 60)) * 11);
}

// The presentation rate only chooses which of the demo's pictures are shown.
TEST(Player, SeekTableThroughTheShellWithAFakeClock) {
    for (int32_t fps : {60, 30, 144}) {
        SCOPED_TRACE("--fps " + std::to_string(fps));
        seek_table(fps);
    }
}

} // namespace

namespace {

// --start finale --loop: after the last picture, one demo frame later, the
// loading picture again at the music's start, the music from its beginning
// that moment, and the opening's first picture a frame after.
TEST(Player, LoopStartsAgainAtTheMusicsStart) {
    const std::vector<uint64_t> want = recorded_hashes();
    const std::vector<int64_t> times = qor_test::demo_timing(60).shown;
    fake = FakeHost{};
    fake.close_at_ms = 12000;
    qor::PlayerOptions options;
    options.start_chapter = 12; // the finale
    options.loop = true;
    ASSERT_EQ(run_fake_player(options), 0);

    // The show of the demo's last picture (the closing frames repeat
    // pictures: its last showing).
    size_t last = fake.shows.size();
    while (last > 0 && fake.shows[last - 1].hash != want.back()) --last;
    ASSERT_GT(last, 0u);
    --last;
    ASSERT_LT(last + 2, fake.shows.size()) << "the demo did not go on after its end";
    EXPECT_EQ(fake.shows[last + 1].hash, want[0]) << "the loading picture at the music's start";
    EXPECT_NEAR(double(fake.shows[last + 1].at_us - fake.shows[last].at_us), 16666, 1);
    EXPECT_EQ(fake.shows[last + 2].hash, want[1]);
    EXPECT_NEAR(double(fake.shows[last + 2].at_us - fake.shows[last + 1].at_us),
                double((times[1] - 121000) * 1000000 / 60000), 1);
    bool restarted = false;
    for (const FakeMusic& m : fake.music)
        if (m.at_us == fake.shows[last + 1].at_us && m.position == 0 && m.playing) restarted = true;
    EXPECT_TRUE(restarted) << "the music from its start as the loop begins";
}

} // namespace

namespace {

// A sound layer that is heard 40 ms after it is given its samples, and
// --av-offset 10: the music starts at its moment, every picture 50 ms after
// its own.
TEST(Player, PicturesWaitForTheSoundsDelayAndTheOffset) {
    const std::vector<uint64_t> want = recorded_hashes();
    fake = FakeHost{};
    fake.close_at_ms = 3000;
    fake_latency_us = 40000;
    qor::PlayerOptions options;
    options.av_offset_ms = 10;
    const int status = run_fake_player(options);
    fake_latency_us = 0;
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(fake.music.empty());
    EXPECT_EQ(fake.music[0].at_us, 2000000);
    EXPECT_EQ(fake.music[0].position, 0);
    ASSERT_GT(fake.shows.size(), 10u);
    EXPECT_EQ(fake.shows[0].at_us, 50000) << "the loading picture";
    for (size_t k = 1; k < 10; ++k) {
        EXPECT_EQ(fake.shows[k].hash, want[k]);
        EXPECT_NEAR(double(fake.shows[k].at_us), 2000000 + double(k) * 1e6 / 60 + 50000, 1) << k;
    }
}

} // namespace

namespace {

// The output tells its delay only once it has taken the music (30 ms after
// the start here): the pictures from the music's start on wait for the
// delay it then tells, plus --av-offset; an output that never tells leaves
// them on its estimate, 250 ms later at most.
TEST(Player, PicturesTakeTheDelayTheOutputTellsOnceItHasTheMusic) {
    const std::vector<uint64_t> want = recorded_hashes();
    // Pictures `first` to `first` + 9 are checked: while the player waits
    // for an output that never tells, the pictures are late, then catch up.
    const struct {
        LaterLatency output;
        int64_t picture_delay_us; // of the pictures after the music's start
        size_t first;
    } cases[] = {
        {{20000, 30000, 37000}, 37000 + 5000, 1},
        {{20000, -1, 0}, 20000 + 5000, 40},
    };
    for (const auto& c : cases) {
        fake = FakeHost{};
        fake.close_at_ms = 3000;
        later_latency = c.output;
        qor::PlayerOptions options;
        options.av_offset_ms = 5;
        const int status = run_fake_player(options, later_latency_us);
        ASSERT_EQ(status, 0);
        ASSERT_FALSE(fake.music.empty());
        EXPECT_EQ(fake.music[0].at_us, 2000000);
        ASSERT_FALSE(fake.shows.empty());
        EXPECT_EQ(fake.shows[0].at_us, 25000) << "the loading picture on the estimate";
        size_t s = 0;
        for (size_t k = c.first; k < c.first + 10; ++k) {
            while (s < fake.shows.size() && fake.shows[s].hash != want[k]) ++s;
            ASSERT_LT(s, fake.shows.size()) << "picture " << k << " not shown";
            EXPECT_NEAR(double(fake.shows[s].at_us),
                        2000000 + double(k) * 1e6 / 60 + double(c.picture_delay_us), 1)
                << k << " (known after " << c.output.known_after << " us)";
        }
    }
}

} // namespace
