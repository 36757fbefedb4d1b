// The demo state as one value and seeking on a tape of states, against the
// record of every frame at 60 fps (tests/golden/frames_60fps.txt): after a
// restore or a seek the demo must show exactly the recorded pictures.
//
// Runs in the build folder, where the generated data/ lives.
#include "demo_timing.h"
#include "shell/headless.h"
#include "qor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The recorded hash of every presentation: hashes[k - 1] is presentation k's.
std::vector<uint64_t> recorded_hashes() {
    std::ifstream in(std::string(QOR_GOLDEN_DIR) + "/frames_60fps.txt");
    std::vector<uint64_t> hashes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int64_t seq = 0;
        int32_t entry = 0;
        std::string hex;
        words >> seq >> entry >> hex;
        hashes.push_back(std::stoull(hex, nullptr, 16));
    }
    return hashes;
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

std::vector<int32_t> recorded_entries() {
    std::ifstream in(std::string(QOR_GOLDEN_DIR) + "/frames_60fps.txt");
    std::vector<int32_t> entries;
    int64_t seq;
    int32_t entry;
    std::string hex;
    while (in >> seq >> entry >> hex) entries.push_back(entry);
    return entries;
}

constexpr int64_t RUN_ON = 6; // pictures after each saved state

TEST(DemoState, SaveRunOnRestoreRunOnAgainAtEveryEntry) {
    const std::vector<uint64_t> want = recorded_hashes();
    ASSERT_EQ(want.size(), 6916u);
    const std::vector<int64_t> at = boundaries(recorded_entries());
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
    const std::vector<uint64_t> want = recorded_hashes();
    const std::vector<int32_t> entries = recorded_entries();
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

std::string run_command(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// qor --headless --start: the record is the whole run's from the picture on
// the screen at that time, or from the chapter's first picture, at any rate.
TEST(Start, HeadlessRecordIsTheWholeRunsFromThatFrame) {
    const std::string dir = ::testing::TempDir();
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
        }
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

} // namespace
