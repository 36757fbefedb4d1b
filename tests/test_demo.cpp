// The whole demo on the headless platform: timing of every entry, the music
// messages, shutdown paths, display-mode negotiation, data errors, and the
// regression records of the headless report and of every presented frame.
//
// Runs in the build folder, where the generated data/ lives.
#include "demo_timing.h"
#include "platform/headless/snapshots.h"
#include "qor.h"
#include "recorded_frames.h"
#include "run_command.h"
#include "shell/headless.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Frames each entry must run at fps on the virtual clock.
std::vector<int64_t> expected_frames(int32_t fps) {
    return qor_test::demo_timing(fps).frames;
}

struct DemoRun {
    int32_t status = -1;
    std::vector<int64_t> frames = std::vector<int64_t>(qor::TIMELINE_LENGTH);
    std::vector<uint64_t> last_hash = std::vector<uint64_t>(qor::TIMELINE_LENGTH);
    // Simulated wall time of each entry's first frame (after its presentation,
    // if shown), from the moment entry 0's first frame was computed.
    std::vector<int64_t> start_us = std::vector<int64_t>(qor::TIMELINE_LENGTH, -1);
    std::vector<std::string> marks_off_screen;
    qor::HeadlessRecord record;
};

// Dots (trail entries) must stay on the screen and sprites (parade entries)
// within columns 8-312, rows 8-192, where the whole 16x16 square fits.
void check_marks(DemoRun& run) {
    const int32_t e = qor::scene_index;
    const bool dots = e == 8 || e == 9;
    const bool sprites = e >= 20 && e <= 34 && e % 2 == 0;
    if (!dots && !sprites) return;
    const int32_t lo_x = sprites ? 8 : 0, hi_x = sprites ? 312 : 319;
    const int32_t lo_y = sprites ? 8 : 0, hi_y = sprites ? 192 : 199;
    for (int32_t v = 0; v < qor::scene_mesh.vertex_count; ++v) {
        const int32_t x = qor::proj_x[v], y = qor::proj_y[v];
        if ((x < lo_x || x > hi_x || y < lo_y || y > hi_y) && run.marks_off_screen.size() < 5)
            run.marks_off_screen.push_back("entry " + std::to_string(e) + " vertex " +
                                           std::to_string(v) + " at (" + std::to_string(x) + ", " +
                                           std::to_string(y) + ")");
    }
}

DemoRun run_demo(qor::HeadlessConfig config) {
    DemoRun run;
    qor::reset_program_state();
    int64_t first_us = 0;
    config.frame_sink = [&run, &first_us, config](const uint32_t* pixels, int32_t, int32_t) {
        const qor::HeadlessRecord& record = qor::headless_record();
        if (record.presents == 1) return; // the loading picture
        const size_t e = size_t(qor::scene_index);
        if (record.presents == 2) first_us = record.wall_us - config.present_us; // shown
        if (run.frames[e]++ == 0) run.start_us[e] = record.wall_us - first_us;
        run.last_hash[e] = qor::frame_hash(pixels);
        check_marks(run);
    };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    run.status = qor::run_program(nullptr, 1);
    run.record = qor::headless_record();
    return run;
}

TEST(Demo, WholeRunAtSeveralFrameRates) {
    for (int32_t fps : {30, 60, 144}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        qor::HeadlessConfig config;
        config.fps = fps;
        const DemoRun run = run_demo(config);
        ASSERT_EQ(run.status, 0);
        const std::vector<int64_t> want = expected_frames(fps);
        for (int32_t e = 0; e < qor::TIMELINE_LENGTH; ++e) {
            const bool setup =
                qor::timeline[e].mode == qor::TIMING_FRAMES && qor::timeline[e].duration == 0;
            EXPECT_EQ(run.frames[size_t(e)], setup ? 0 : want[size_t(e)]) << "entry " << e;
        }
        EXPECT_EQ(qor::scene_index, qor::TIMELINE_LENGTH);
        EXPECT_EQ(
            run.record.player_messages,
            (std::vector<int32_t>{qor::PLAYER_OPEN_FILE, qor::PLAYER_PLAY, qor::PLAYER_STOP}));
        EXPECT_EQ(run.record.player_path, "data\\zik\\east.mp3");
        EXPECT_TRUE(run.record.player_deleted);
        EXPECT_EQ(run.record.mode_restores, 1);
        EXPECT_EQ(run.record.slept_ms, 2000u + 2320u);
        for (const std::string& m : run.marks_off_screen) ADD_FAILURE() << "mark off screen: " << m;
    }
}

// A screen that takes 40 ms for each picture, as a one-core machine's
// software presenter does: every frame is still computed, the same as on a
// fast screen, and every entry starts at its time on the music; only
// presentations are skipped.
TEST(Demo, SlowScreenSkipsPresentationsNotFrames) {
    const DemoRun fast = run_demo({});
    qor::HeadlessConfig config;
    config.present_us = 40000;
    const DemoRun slow = run_demo(config);
    ASSERT_EQ(slow.status, 0);
    EXPECT_EQ(slow.frames, fast.frames);
    EXPECT_EQ(slow.last_hash, fast.last_hash);
    EXPECT_EQ(slow.record.presents, fast.record.presents);
    EXPECT_EQ(fast.record.shown, fast.record.presents);
    EXPECT_LT(slow.record.shown, slow.record.presents / 2);
    EXPECT_GT(slow.record.shown, slow.record.presents / 4) << "about 25 of 60 a second";
    for (int32_t e = 0; e < qor::TIMELINE_LENGTH; ++e) {
        if (fast.start_us[size_t(e)] < 0) continue; // a set-up, nothing shown
        const int64_t late = slow.start_us[size_t(e)] - fast.start_us[size_t(e)];
        EXPECT_GE(late, 0) << "entry " << e;
        EXPECT_LE(late, 40000 + 17000) << "entry " << e;
    }
}

TEST(Demo, StartUpLeavesTheBuffersTheFirstEntriesNeed) {
    qor::reset_program_state();
    qor::headless_configure({});
    qor::platform = &qor::headless_platform;
    qor::demo_start(nullptr, nullptr);
    for (int i = 0; i < 64000; i += 997) {
        EXPECT_EQ(qor::screen_buffers[0][i], 0u);
        EXPECT_EQ(qor::screen_buffers[1][i], 0u);
    }
    std::vector<uint32_t> parent1(64000);
    qor::load_tga(parent1.data(), "data\\back\\parent1.tga");
    EXPECT_TRUE(std::equal(parent1.begin(), parent1.end(), qor::screen_buffers[2]));
    EXPECT_EQ(qor::near_depth, 0x01F40000);
    EXPECT_EQ(qor::bitmap_info.biSize, 40u);
    EXPECT_EQ(qor::bitmap_info.biWidth, 320);
    EXPECT_EQ(qor::bitmap_info.biHeight, -200); // rows top to bottom
    EXPECT_EQ(qor::bitmap_info.biBitCount, 32);
    EXPECT_EQ(qor::bitmap_info.biXPelsPerMeter, 15);
    EXPECT_FLOAT_EQ(qor::light_dir.z, float(100 / std::sqrt(15000.0)));
    // The loading picture was shown before the pause; the clock starts after it.
    EXPECT_EQ(qor::headless_record().presents, 1);
    EXPECT_EQ(qor::clock_prev_ms, 2000u + 1000u / 60u);
    qor::demo_stop();
}

TEST(Demo, WindowDestroyedMidSceneStopsOnce) {
    qor::HeadlessConfig config;
    config.destroy_after_presents = 700; // inside entry 1 or 2
    const DemoRun run = run_demo(config);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.record.presents, 700);
    EXPECT_EQ(run.record.mode_restores, 1);
    EXPECT_EQ(run.record.player_messages.back(), qor::PLAYER_STOP);
    EXPECT_EQ(qor::screen_buffers[0], nullptr); // released
}

TEST(Demo, DisplayModeNegotiation) {
    struct Case {
        uint32_t accepted;
        float scale;
        int32_t width, height;
        uint32_t mode_bits, mode_width;
    } cases[] = {
        {0x3F, 1.0f, 320, 200, 32, 320}, // 32-bit 320x200 accepted: nothing else tried
        {0x3C, 2.0f, 640, 400, 32, 640}, // both 320x200 refused
        {0x20, 2.5f, 800, 500, 16, 640}, // only 16-bit 640x480: a window larger than the screen
        {0x02, 1.0f, 320, 200, 16, 320}, // 16-bit 320x200 keeps the scale of its resolution
    };
    for (const Case& c : cases) {
        qor::reset_program_state();
        qor::HeadlessConfig config;
        config.accepted_modes = c.accepted;
        qor::headless_configure(config);
        qor::platform = &qor::headless_platform;
        qor::WindowHandle w = qor::open_display(nullptr, 1);
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(qor::display_scale, c.scale);
        EXPECT_EQ(qor::headless_record().window_width, c.width);
        EXPECT_EQ(qor::headless_record().window_height, c.height);
        EXPECT_TRUE(qor::headless_record().cursor_hidden);
        ASSERT_EQ(qor::headless_record().mode_requests.size(), 1u);
        const qor::DisplayModeRequest& r = qor::headless_record().mode_requests[0];
        EXPECT_EQ(r.dmSize, 148);
        EXPECT_EQ(r.dmDriverExtra, 0);
        EXPECT_EQ(r.dmFields, 0x001C0000u);
        EXPECT_EQ(r.dmBitsPerPel, c.mode_bits);
        EXPECT_EQ(r.dmPelsWidth, c.mode_width);
    }
    // All six refused: the program ends with 0 before any window exists.
    qor::HeadlessConfig none;
    none.accepted_modes = 0;
    const DemoRun run = run_demo(none);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.record.window_created);
    EXPECT_EQ(run.record.presents, 0);
}

// Every platform shows only the layout the shell presents: 320x200 words,
// rows top to bottom, uncompressed, no palette; any other header is refused.
TEST(Demo, PlatformsTakeOnlyTheScreenWordsLayout) {
    const qor::BitmapInfo shell = {40, 320, -200, 1, 32, 0, 0, 15, 15, 0, 0};
    EXPECT_TRUE(qor::bitmap_is_screen_words(&shell, 320, 200));
    qor::BitmapInfo sized = shell;
    sized.biSizeImage = 256000;
    EXPECT_TRUE(qor::bitmap_is_screen_words(&sized, 320, 200));
    struct Case {
        const char* what;
        void (*change)(qor::BitmapInfo*);
    };
    const Case refused[] = {
        {"rows bottom to top", [](qor::BitmapInfo* b) { b->biHeight = 200; }},
        {"16 bits a pixel", [](qor::BitmapInfo* b) { b->biBitCount = 16; }},
        {"compressed", [](qor::BitmapInfo* b) { b->biCompression = 1; }},
        {"a palette", [](qor::BitmapInfo* b) { b->biClrUsed = 16; }},
        {"another width", [](qor::BitmapInfo* b) { b->biWidth = 640; }},
        {"another image size", [](qor::BitmapInfo* b) { b->biSizeImage = 64000; }},
        {"two planes", [](qor::BitmapInfo* b) { b->biPlanes = 2; }},
        {"another header size", [](qor::BitmapInfo* b) { b->biSize = 108; }},
    };
    for (const Case& c : refused) {
        qor::BitmapInfo info = shell;
        c.change(&info);
        EXPECT_FALSE(qor::bitmap_is_screen_words(&info, 320, 200)) << c.what;
    }
    EXPECT_FALSE(qor::bitmap_is_screen_words(nullptr, 320, 200));
    EXPECT_FALSE(qor::bitmap_is_screen_words(&shell, 0, 200));
}

TEST(Demo, NoWindowRunsStartUpAndShutdownButNoFrame) {
    qor::HeadlessConfig config;
    config.refuse_window = true;
    const DemoRun run = run_demo(config);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.record.presents, 1); // the loading picture only
    EXPECT_EQ(run.record.mode_restores, 1);
}

TEST(Demo, QuitMessageWaitsForTheQueueAndMessagesPostponeFrames) {
    qor::reset_program_state();
    qor::headless_configure({});
    qor::platform = &qor::headless_platform;
    // Messages for no window are taken one per turn before any frame runs.
    for (int i = 0; i < 5; ++i) qor::headless_post({nullptr, 0x0113, 0, 0});
    qor::headless_post({nullptr, qor::MSG_QUIT, 0, 0});
    EXPECT_EQ(qor::run_program(nullptr, 1), 0);
    EXPECT_EQ(qor::headless_record().presents, 1); // only the loading picture
    EXPECT_EQ(qor::scene_index, 0);
}

TEST(Demo, MissingDataEndsWithStatusOneAndRestoresTheDisplay) {
    const fs::path home = fs::current_path();
    const fs::path empty = fs::temp_directory_path() / "qor_demo_no_data";
    fs::create_directories(empty);
    fs::current_path(empty);
    testing::internal::CaptureStderr();
    const DemoRun run = run_demo({});
    const std::string err = testing::internal::GetCapturedStderr();
    fs::current_path(home);
    fs::remove_all(empty);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(err.find("data/back/loading.tga"), std::string::npos) << err;
    EXPECT_NE(err.find("no data folder"), std::string::npos) << err;
    EXPECT_EQ(run.record.mode_restores, 1);
}

TEST(Demo, ClockWrapBetweenTwoFramesKeepsTheFrameTime) {
    qor::HeadlessConfig config;
    config.clock_start_ms = 0xFFFFFFFFull - 2000 - 5000; // wraps early in the run
    const DemoRun wrapped = run_demo(config);
    const DemoRun plain = run_demo({});
    EXPECT_EQ(wrapped.frames, plain.frames);
}

using qor_test::run_command;

// Every entry's frame count and last-frame hash at 60 fps. A deliberate
// change to the pictures updates the record with scripts/update-golden.sh.
TEST(Demo, RegressionRecordOfEveryEntrysLastFrame) {
    int status = 0;
    const std::string out = run_command(std::string(QOR_EXE) + " --headless --fps 60", &status);
    EXPECT_EQ(status, 0);
    std::ifstream golden(QOR_GOLDEN);
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(out, want.str()) << "the demo's pictures changed; if that was meant, run "
                                  "scripts/update-golden.sh and say why in the commit";
}

// QOR_SIMD forces each vector level for a whole run, with the same record;
// a name that is no level is said and ignored.
TEST(Demo, SimdSettingRunsEveryLevelToTheSameRecord) {
    std::ifstream golden(QOR_GOLDEN);
    std::stringstream want;
    want << golden.rdbuf();
    for (const char* level : qor::SIMD_NAMES) {
        int status = 0;
        const std::string out = run_command(
            std::string("QOR_SIMD=") + level + " " + QOR_EXE + " --headless --fps 60", &status);
        EXPECT_EQ(status, 0) << level;
        EXPECT_EQ(out, want.str()) << "QOR_SIMD=" << level;
    }
    int status = 0;
    const std::string said = run_command(std::string("QOR_SIMD=avx-512 ") + QOR_EXE +
                                             " --headless --fps 60 2>&1 >/dev/null",
                                         &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "warning: QOR_SIMD=avx-512: not plain, sse2, avx2 or avx512; ignored\n");
}

using qor_test::FrameHashes;
using qor_test::read_frame_hashes;

// One entry's presentations: how many, a digest of all their hashes in order
// (FNV-1a 64 over the hashes as little-endian bytes), the last one's hash and
// where its first frame sits in the list.
struct EntryFrames {
    int64_t frames = 0;
    uint64_t digest = 0xCBF29CE484222325ull;
    uint64_t last = 0;
    size_t first = 0;
    bool operator==(const EntryFrames& o) const {
        return frames == o.frames && digest == o.digest && last == o.last;
    }
};

std::vector<EntryFrames> entry_frames(const FrameHashes& f) {
    std::vector<EntryFrames> entries(size_t(qor::TIMELINE_LENGTH + 1)); // [0]: loading
    for (size_t i = 0; i < f.hash.size(); ++i) {
        EntryFrames& e = entries[size_t(f.entry[i] + 1)];
        if (e.frames++ == 0) e.first = i;
        for (int shift = 0; shift < 64; shift += 8) {
            e.digest ^= (f.hash[i] >> shift) & 0xFFu;
            e.digest *= 0x100000001B3ull;
        }
        e.last = f.hash[i];
    }
    return entries;
}

std::string hex16(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Runs the demo in this process and writes the pictures of the given
// presentations (numbered from 1) as PNGs under the given names; what was
// written, one path or error a line.
std::string write_presentations(int32_t fps, const std::map<int64_t, fs::path>& pngs) {
    std::string written;
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.fps = fps;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        const auto png = pngs.find(qor::headless_record().presents);
        if (png == pngs.end()) return;
        std::string error;
        written +=
            "  " +
            (qor::write_png(png->second.string(), pixels, &error) ? png->second.string() : error) +
            "\n";
    };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    qor::run_program(nullptr, 1);
    return written;
}

// Every presented frame at 60 fps and at 30, where the entries timed in
// milliseconds run other frames, against tests/golden/frames_*fps.txt: per
// entry the frame count, a digest of all its frames and its last frame. A
// differing entry's first differing frame is written as a PNG for review.
TEST(Demo, RegressionRecordOfEveryFrame) {
    const fs::path diff_folder = fs::current_path() / "golden-diff";
    fs::remove_all(diff_folder);
    for (int32_t fps : {60, 30}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        const std::string name = "frames_" + std::to_string(fps) + "fps.txt";
        const fs::path got_path = fs::current_path() / ("golden-run-" + name);
        int status = 0;
        run_command(std::string(QOR_EXE) + " --headless --fps " + std::to_string(fps) +
                        " --frame-hashes " + got_path.string() + " > /dev/null",
                    &status);
        ASSERT_EQ(status, 0);
        std::string error;
        const FrameHashes got = read_frame_hashes(got_path.string(), &error);
        const FrameHashes want =
            read_frame_hashes(std::string(QOR_GOLDEN_DIR) + "/" + name, &error);
        ASSERT_EQ(error, "");
        const std::vector<EntryFrames> got_entries = entry_frames(got);
        const std::vector<EntryFrames> want_entries = entry_frames(want);
        std::map<int64_t, fs::path> first_differing; // presentation -> PNG
        std::string report;
        for (size_t e = 0; e < got_entries.size(); ++e) {
            const EntryFrames &g = got_entries[e], &w = want_entries[e];
            if (g == w) continue;
            int64_t k = 0;
            while (k < g.frames && k < w.frames &&
                   got.hash[g.first + size_t(k)] == want.hash[w.first + size_t(k)])
                ++k;
            report += "entry " + std::to_string(int(e) - 1) + ": frames " +
                      std::to_string(g.frames) + " digest " + hex16(g.digest) + " last " +
                      hex16(g.last) + ", recorded frames " + std::to_string(w.frames) + " digest " +
                      hex16(w.digest) + " last " + hex16(w.last) +
                      "; first differing frame: " + std::to_string(k + 1) + " of the entry\n";
            char name[64];
            std::snprintf(name, sizeof name, "fps%d_entry%02d_frame%04d.png", fps, int(e) - 1,
                          int(k + 1));
            if (k < g.frames) first_differing[int64_t(g.first) + k + 1] = diff_folder / name;
        }
        if (report.empty()) continue;
        fs::create_directories(diff_folder);
        report += write_presentations(fps, first_differing);
        ADD_FAILURE() << "the demo's pictures changed:\n"
                      << report
                      << "if that was meant, run scripts/update-golden.sh and say why in the "
                         "commit";
    }
}

// How a pixel reads in a fade: as red (the red channel over two and a half
// times both others), as olive or green (green the highest or close to a red
// of at most 180, well above blue; brighter, such a colour is a pale gold),
// or as neither. A channel-wise fade passes through these when a picture's
// channels are far apart; neither picture of the fade shows them.
enum class Reads { Other, Red, Olive };
Reads reads_as(uint32_t p) {
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    if (r >= 60 && 2 * r > 5 * std::max(g, b) + 20) return Reads::Red;
    if (g >= 50 && r <= 180 && g > b + 20 && g * 5 >= r * 4) return Reads::Olive;
    return Reads::Other;
}

// Watched over the whole run at 60 fps with the real data: no pixel of the
// magenta key reaches the screen (a picture keyed on near-black would show
// its magenta as it is); no frame of a fade shows, on more than 1 % of the
// screen, red or olive that neither its start nor its target has at that
// pixel (the pictures of the first version showed up to 6 %); and once the
// closing rows have blackened the picture, its top row, which they leave, is
// black too.
TEST(Demo, PresentedFramesShowNoKeyNoStrayFadeColoursAndCloseToBlack) {
    // Fade entries and the buffer each fades toward.
    const std::map<int32_t, int> fade_target = {{0, 2},  {2, 1},  {4, 5}, {6, 4},
                                                {12, 2}, {16, 2}, {19, 2}};
    std::vector<uint32_t> shown(64000), fade_start(64000);
    int32_t last_entry = -1;
    int64_t entry_frame = 0;
    std::string magenta, stray, top_row;
    double worst_stray = 0;
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.fps = 60;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        const int32_t e = qor::headless_record().presents == 1 ? -1 : qor::scene_index;
        if (e != last_entry) fade_start = shown, entry_frame = 0;
        last_entry = e;
        ++entry_frame;
        const std::string at =
            "entry " + std::to_string(e) + " frame " + std::to_string(entry_frame);
        for (int i = 0; i < 64000; ++i)
            if (pixels[i] == qor::KEY_MAGENTA && magenta.empty())
                magenta =
                    at + " at (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + ")";
        if (const auto f = fade_target.find(e); f != fade_target.end()) {
            const uint32_t* target = qor::screen_buffers[f->second];
            int n = 0;
            for (int i = 0; i < 64000; ++i) {
                const Reads c = reads_as(pixels[i]);
                n += c != Reads::Other && c != reads_as(fade_start[size_t(i)]) &&
                     c != reads_as(target[i]);
            }
            if (n / 64000.0 > worst_stray) {
                worst_stray = n / 64000.0;
                stray = at + ": " + std::to_string(n) + " pixels";
            }
        }
        if (e == 38 && entry_frame > 100)
            for (int x = 0; x < 320; ++x)
                if (pixels[x] != 0 && top_row.empty())
                    top_row = at + " column " + std::to_string(x);
        shown.assign(pixels, pixels + 64000);
    };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    ASSERT_EQ(qor::run_program(nullptr, 1), 0);
    EXPECT_EQ(magenta, "") << "magenta key pixel on screen";
    EXPECT_LT(worst_stray, 0.01) << "most red or olive pixels in a fade: " << stray;
    EXPECT_EQ(top_row, "") << "lit pixel in the top row of the closed picture";
    EXPECT_GT(entry_frame, 100) << "entry 38 never closed the picture";
}

// A run leaves every part of the demo state at its end; after a reset the
// next run in the same process must show exactly the recorded frames, so a
// piece of state that the reset misses shows here whatever the test order.
TEST(Demo, SecondRunInOneProcessShowsTheRecordedFrames) {
    qor::HeadlessConfig quick;
    quick.fps = 10;
    ASSERT_EQ(run_demo(quick).status, 0);
    std::string error;
    const FrameHashes want =
        read_frame_hashes(std::string(QOR_GOLDEN_DIR) + "/frames_30fps.txt", &error);
    ASSERT_EQ(error, "");
    FrameHashes got;
    qor::reset_program_state();
    qor::HeadlessConfig config;
    config.fps = 30;
    config.frame_sink = [&](const uint32_t* pixels, int32_t, int32_t) {
        got.entry.push_back(qor::headless_record().presents == 1 ? -1 : qor::scene_index);
        got.hash.push_back(qor::frame_hash(pixels));
    };
    qor::headless_configure(config);
    qor::platform = &qor::headless_platform;
    ASSERT_EQ(qor::run_program(nullptr, 1), 0);
    const std::vector<EntryFrames> g = entry_frames(got), w = entry_frames(want);
    for (size_t e = 0; e < g.size(); ++e)
        EXPECT_TRUE(g[e] == w[e]) << "entry " << int(e) - 1 << ": frames " << g[e].frames
                                  << " digest " << hex16(g[e].digest) << ", recorded "
                                  << w[e].frames << " digest " << hex16(w[e].digest);
}

TEST(Demo, CommandLineErrorsGiveStatusTwo) {
    const std::array<const char*, 7> bad = {
        "--bogus",      "--fps",          "--fps x",         "--headless --fps 0",
        "--aspect 5:4", "--frame-hashes", "--frame-hashes f"};
    for (const char* args : bad) {
        int status = 0;
        run_command(std::string(QOR_EXE) + " " + args + " 2>/dev/null", &status);
        EXPECT_EQ(status, 2) << args;
    }
    int status = 0;
    const std::string help = run_command(std::string(QOR_EXE) + " --help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("--headless"), std::string::npos);
}

// Run from a folder without data/, qor moves into its own folder to find
// the data; a relative path on its command line still means the folder it
// was typed in.
TEST(Demo, RelativePathsMeanTheFolderTheyWereTypedIn) {
    const fs::path work =
        fs::temp_directory_path() / ("qor_demo_paths_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "here");
    const fs::path exe = fs::absolute(QOR_EXE);
    int status = 0;
    run_command("cd '" + (work / "here").string() + "' && '" + exe.string() +
                    "' --headless --fps 10 --snapshots shots >/dev/null",
                &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(work / "here" / "shots" / "entry00_first.png"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "shots"));
    fs::remove_all(work);
}

} // namespace
