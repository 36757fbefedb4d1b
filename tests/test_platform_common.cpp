// What the players share, without SDL or any system library: where the
// picture lands in the output and how it is scaled, how late a sound output
// starts (platform/common), and the frame pacer that keeps every player's pictures to the music
// (shell/frame_pacer.h).
#include "platform/common/picture_layout.h"
#include "platform/common/picture_scale.h"
#include "platform/common/start_delay.h"
#include "qor.h"
#include "shell/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor {

// Readable failures.
void PrintTo(const Size& s, std::ostream* os) {
    *os << s.w << "x" << s.h;
}
void PrintTo(const Rect& r, std::ostream* os) {
    *os << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
}

} // namespace qor

namespace {

using qor::Aspect;
using qor::PresentPlan;
using qor::Rect;
using qor::ScaleFilter;
using qor::ScaleMethod;
using qor::Size;

constexpr Size SOURCE{320, 200};

// --- Where the picture lands

// The 320x200 canvas presented whole, as the demo presents every frame.
struct LayoutCase {
    const char* what;
    Size output;
    Aspect aspect;
    ScaleFilter filter;
    int32_t max_texture;
    Rect box; // the picture fills it
    ScaleMethod method;
    Size intermediate;
};

TEST(PictureLayout, BoxFilterAndIntermediate) {
    const auto A43 = Aspect::Crt4x3, A1610 = Aspect::Square16x10;
    const auto Auto = ScaleFilter::Auto;
    const auto Nearest = ScaleMethod::Nearest, Sharp = ScaleMethod::Sharp;
    // clang-format off
    const LayoutCase cases[] = {
        {"16:10 on 1080p: whole-number 5x, letterboxed",
         {1920, 1080}, A1610, Auto, 0, {160, 40, 1600, 1000}, Nearest, {}},
        {"16:10 on 1280x800: exactly 4x",
         {1280, 800}, A1610, Auto, 0, {0, 0, 1280, 800}, Nearest, {}},
        {"4:3 on 1080p: pillarboxed, sharp via 5x6",
         {1920, 1080}, A43, Auto, 0, {240, 0, 1440, 1080}, Sharp, {1600, 1200}},
        {"4:3 on 1280x800: 1066.7 wide rounds to 1067",
         {1280, 800}, A43, Auto, 0, {106, 0, 1067, 800}, Sharp, {1280, 800}},
        {"4:3 at exactly 5x6 needs no smoothing",
         {1600, 1200}, A43, Auto, 0, {0, 0, 1600, 1200}, Nearest, {}},
        {"HiDPI 16:10: a 640x400-point window at 2x is 4x in pixels",
         {1280, 800}, A1610, Auto, 0, {0, 0, 1280, 800}, Nearest, {}},
        {"HiDPI 4:3: a 640x480-point window at 2x",
         {1280, 960}, A43, Auto, 0, {0, 0, 1280, 960}, Sharp, {1280, 1000}},
        {"8K 4:3: the intermediate stays within the texture limit",
         {7680, 4320}, A43, Auto, 4096, {960, 0, 5760, 4320}, Sharp, {3840, 4000}},
        {"--filter linear, 16:10: fills the height",
         {1920, 1080}, A1610, ScaleFilter::Linear, 0, {96, 0, 1728, 1080}, ScaleMethod::Linear, {}},
        {"--filter sharp, 16:10",
         {1920, 1080}, A1610, ScaleFilter::Sharp, 0, {96, 0, 1728, 1080}, Sharp, {1920, 1200}},
        {"--filter nearest, 4:3: uneven rows, as asked",
         {1920, 1080}, A43, ScaleFilter::Nearest, 0, {240, 0, 1440, 1080}, Nearest, {}},
        {"a screen smaller than the picture shrinks it to fit",
         {300, 200}, A1610, Auto, 0, {0, 6, 300, 188}, Nearest, {}},
        {"shrinking needs no nearest stage",
         {300, 200}, A43, Auto, 0, {16, 0, 267, 200}, ScaleMethod::Linear, {}},
    };
    // clang-format on
    for (const LayoutCase& t : cases) {
        SCOPED_TRACE(t.what);
        const PresentPlan plan = qor::plan_presentation(t.output, SOURCE, SOURCE, SOURCE, t.aspect,
                                                        t.filter, t.max_texture);
        EXPECT_EQ(plan.box, t.box);
        EXPECT_EQ(plan.picture, t.box);
        EXPECT_EQ(plan.method, t.method);
        EXPECT_EQ(plan.intermediate, t.intermediate);
    }
}

// The 640x480 mode: its 800x500 window is larger than the screen, so the
// picture overhangs the box (which clips it) by a quarter.
TEST(PictureLayout, PictureLargerThanTheModeOverhangsTheBox) {
    const PresentPlan plan = qor::plan_presentation({1280, 960}, {640, 480}, {800, 500}, SOURCE,
                                                    Aspect::Crt4x3, ScaleFilter::Auto, 0);
    EXPECT_EQ(plan.box, (Rect{0, 0, 1280, 960}));
    EXPECT_EQ(plan.picture, (Rect{0, 0, 1600, 1000}));
    EXPECT_EQ(plan.method, ScaleMethod::Nearest) << "exactly 5x";
}

TEST(PictureLayout, WindowScaleThatFitsTheDesktop) {
    struct Case {
        Size desktop;
        Aspect aspect;
        int32_t n;
        Size window;
    };
    const Case cases[] = {
        {{1920, 1080}, Aspect::Crt4x3, 4, {1280, 960}},
        {{1920, 1080}, Aspect::Square16x10, 5, {1600, 1000}},
        {{1920, 1200}, Aspect::Square16x10, 6, {1920, 1200}}, // exactly fits
        {{800, 600}, Aspect::Crt4x3, 2, {640, 480}},
        {{300, 150}, Aspect::Crt4x3, 1, {320, 240}}, // never below 1
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.desktop.w) + "x" + std::to_string(t.desktop.h));
        const int32_t n = qor::largest_window_scale(t.desktop, SOURCE, t.aspect);
        EXPECT_EQ(n, t.n);
        EXPECT_EQ(qor::window_size(SOURCE, n, t.aspect), t.window);
    }
}

// --- The picture scaled by the CPU

// Noise: every pixel different from its neighbours, all channels busy.
std::vector<uint32_t> noise_picture() {
    std::vector<uint32_t> p(qor::SCREEN_WORDS);
    uint32_t x = 12345;
    for (uint32_t& w : p) {
        x = x * 1664525u + 1013904223u;
        w = x >> 8;
    }
    return p;
}

TEST(PictureScale, RowCopiesMatchThePlainFormBitForBit) {
    struct Case {
        const char* what;
        Size output, canvas, dst;
        Aspect aspect;
        ScaleFilter filter;
    };
    // clang-format off
    const Case cases[] = {
        {"4:3 sharp on 1080p", {1920, 1080}, SOURCE, SOURCE, Aspect::Crt4x3, ScaleFilter::Auto},
        {"16:10 whole 5x", {1920, 1080}, SOURCE, SOURCE, Aspect::Square16x10, ScaleFilter::Auto},
        {"linear", {1366, 768}, SOURCE, SOURCE, Aspect::Crt4x3, ScaleFilter::Linear},
        {"shrunk below the source", {300, 200}, SOURCE, SOURCE, Aspect::Crt4x3, ScaleFilter::Auto},
        {"the 640x480 mode's picture overhangs the box", {1280, 960}, {640, 480}, {800, 500},
         Aspect::Crt4x3, ScaleFilter::Auto},
        {"a mode the picture does not fill", {1024, 768}, {640, 480}, SOURCE, Aspect::Crt4x3,
         ScaleFilter::Sharp},
    };
    // clang-format on
    const std::vector<uint32_t> src = noise_picture();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const PresentPlan plan =
            qor::plan_presentation(t.output, t.canvas, t.dst, SOURCE, t.aspect, t.filter, 0);
        qor::PictureScaler scaler;
        qor::scaler_prepare(&scaler, plan, SOURCE);
        const int32_t pitch = plan.box.w + 3;
        std::vector<uint32_t> fast(size_t(pitch) * size_t(plan.box.h), 0xDEADBEEF);
        std::vector<uint32_t> plain = fast;
        qor::scale_to_box(&scaler, src.data(), fast.data(), pitch);
        qor::scale_to_box_plain(scaler, src.data(), plain.data(), pitch);
        ASSERT_EQ(fast, plain);
        EXPECT_EQ(fast[size_t(pitch) - 1], 0xDEADBEEF) << "nothing past the box's width";
    }
}

TEST(PictureScale, SamplesOfEachMethod) {
    // One axis of 4 source pixels onto 10 (Nearest and Linear) or through
    // an enlargement of 12 (Sharp): which source pixel, and the weight of
    // the next one.
    struct Case {
        ScaleMethod method;
        Size intermediate;
        std::vector<int32_t> index;
        std::vector<uint32_t> weight;
    };
    // Centres at (i + 0.5) * 0.4 source pixels; Linear blends around the
    // centre less half a pixel, Sharp the same in pixels of the enlargement
    // (each source pixel 3 wide), where only i = 2 and 7 straddle an edge.
    // clang-format off
    const Case cases[] = {
        {ScaleMethod::Nearest, {}, {0, 0, 1, 1, 1, 2, 2, 3, 3, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {ScaleMethod::Linear, {}, {0, 0, 0, 0, 1, 1, 2, 2, 2, 3},
         {0, 25, 128, 230, 76, 179, 25, 128, 230, 0}},
        {ScaleMethod::Sharp, {12, 12}, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3},
         {0, 0, 128, 0, 0, 0, 0, 128, 0, 0}},
    };
    // clang-format on
    for (const Case& t : cases) {
        PresentPlan plan{};
        plan.box = plan.picture = {0, 0, 10, 10};
        plan.method = t.method;
        plan.intermediate = t.intermediate;
        qor::PictureScaler scaler;
        qor::scaler_prepare(&scaler, plan, {4, 4});
        EXPECT_EQ(scaler.columns.index, t.index) << int(t.method);
        EXPECT_EQ(scaler.columns.weight, t.weight) << int(t.method);
    }
}

// --- Frame pacing

// A player's loop on a fake wall clock, as the demo drives it: the loading
// picture, a 2000 ms pause, the first clock reading, then `frames` frames,
// each computed in draw_us and, when shown, presented in present_us. A stall
// of stall_us comes before frame stall_at.
struct PaceCase {
    const char* what;
    int32_t fps;
    int64_t draw_us, present_us;
    int32_t frames;
    int32_t stall_at = -1;
    int64_t stall_us = 0;
};

struct PacedRun {
    qor::FramePacer pacer;
    int64_t start_us = 0;             // wall time of the first clock reading
    std::vector<int64_t> shown_at;    // wall times the shown frames appeared
    std::vector<int64_t> due;         // paced due time of each of them
    std::vector<int64_t> dropped;     // stalls given up on
    int64_t end_us = 0, clock_ms = 0; // after the last frame
};

PacedRun pace(const PaceCase& t) {
    PacedRun r;
    r.pacer.fps = t.fps;
    int64_t now = 5000000;
    const auto frame = [&](int64_t draw) {
        now += draw;
        const qor::PaceStep step = qor::pacer_frame(&r.pacer, now);
        if (step.dropped_us) r.dropped.push_back(step.dropped_us);
        if (!step.show) return;
        now += step.wait_us;
        r.shown_at.push_back(now);
        now += t.present_us;
    };
    frame(0);
    now += qor::pacer_sleep(&r.pacer, 2000, now);
    qor::pacer_clock_ms(&r.pacer, now);
    r.start_us = now;
    for (int32_t i = 0; i < t.frames; ++i) {
        if (i == t.stall_at) now += t.stall_us;
        frame(t.draw_us);
        r.clock_ms = qor::pacer_clock_ms(&r.pacer, now);
    }
    r.end_us = now;
    return r;
}

TEST(FramePacer, EveryFrameCountsOnlyTheLatestDueIsShown) {
    struct Want {
        int64_t shown_min, shown_max; // of the frames after the loading picture
        int64_t behind_max_us;        // wall time after the last frame minus its paced time
    };
    // clang-format off
    const std::pair<PaceCase, Want> cases[] = {
        {{"a fast screen shows every frame on the 60 Hz grid", 60, 100, 1000, 600},
         {600, 600, 1000}},
        {{"a screen that takes 40 ms a picture: about 25 a second", 60, 100, 40000, 600},
         {230, 260, 40100}},
        {{"the same at 30 fps", 30, 100, 40000, 300}, {230, 260, 40100}},
        {{"frames slower to compute than their time are shown, late", 60, 18000, 1000, 120},
         {60, 120, 2400 * 120}},
    };
    // clang-format on
    for (const auto& [t, want] : cases) {
        SCOPED_TRACE(t.what);
        const PacedRun r = pace(t);
        const int64_t shown = int64_t(r.shown_at.size()) - 1;
        EXPECT_GE(shown, want.shown_min);
        EXPECT_LE(shown, want.shown_max);
        EXPECT_EQ(r.pacer.frames, t.frames + 1) << "every frame is counted";
        EXPECT_EQ(r.pacer.shown + r.pacer.skipped, r.pacer.frames);
        // The timeline reads the paced time: the same as a headless run.
        EXPECT_EQ(r.clock_ms, (t.frames + 1) * 1000 / t.fps + 2000);
        const int64_t paced_end = r.start_us + int64_t(t.frames) * 1000000 / t.fps;
        EXPECT_GE(r.end_us - paced_end, -1000000 / t.fps);
        EXPECT_LE(r.end_us - paced_end, want.behind_max_us);
        EXPECT_TRUE(r.dropped.empty());
        if (t.present_us < 1000000 / t.fps && t.draw_us < 1000000 / t.fps) {
            // The first frame is due at the first clock reading; it appears
            // as soon as it is computed, the rest on their slots.
            for (size_t i = 2; i < r.shown_at.size(); ++i)
                ASSERT_EQ(r.shown_at[i],
                          r.start_us - 1000000 / t.fps + int64_t(i) * 1000000 / t.fps)
                    << "frame " << i;
        }
    }
}

TEST(FramePacer, ShortStallsAreCaughtUpLongOnesGivenUp) {
    const PacedRun caught = pace({"0.3 s stall", 60, 100, 1000, 120, 30, 300000});
    EXPECT_TRUE(caught.dropped.empty());
    EXPECT_EQ(caught.pacer.skipped, 17) << "the frames of the stall are computed, not shown";
    EXPECT_LE(caught.end_us - (caught.start_us + 120 * 1000000 / 60), 1000);

    const PacedRun given_up = pace({"2 s stall", 60, 100, 1000, 120, 30, 2000000});
    ASSERT_EQ(given_up.dropped.size(), 1u);
    EXPECT_NEAR(double(given_up.dropped[0]), 2000000 - 1000000 / 60.0, 2000);
    EXPECT_EQ(given_up.pacer.skipped, 0);
    EXPECT_NEAR(double(given_up.end_us - (given_up.start_us + 120 * 1000000 / 60)),
                double(given_up.dropped[0]), 1000000 / 60.0)
        << "the schedule moved on by the stall";
}

TEST(FramePacer, SleepsKeepToThePacedTimeAndUnpacedIsTheWallClock) {
    qor::FramePacer p;
    p.fps = 50;
    EXPECT_EQ(qor::pacer_sleep(&p, 2000, 0), 2000000) << "before the schedule: as asked";
    EXPECT_EQ(qor::pacer_clock_ms(&p, 3000000), 2000);
    EXPECT_TRUE(qor::pacer_frame(&p, 3000000).show);
    // Shown at once, so the sleep also waits out the frame's 20 ms.
    EXPECT_EQ(qor::pacer_sleep(&p, 300, 3001000), 319000);
    EXPECT_EQ(qor::pacer_sleep(&p, 100, 3500000), 0) << "late: no sleep";
    EXPECT_EQ(qor::pacer_clock_ms(&p, 3500000), 20 + 2400);

    qor::FramePacer unpaced;
    unpaced.fps = 0;
    EXPECT_EQ(qor::pacer_clock_ms(&unpaced, 7654321), 7654);
    EXPECT_EQ(qor::pacer_sleep(&unpaced, 30, 0), 30000);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(qor::pacer_frame(&unpaced, 1000 * i).show);
}

// --- How late a sound output starts

TEST(StartDelay, TheMomentThePositionAskedForWasPlayedLessTheAsk) {
    struct Reading {
        int64_t clock_us, position_us;
    };
    struct DelayCase {
        const char* what;
        int64_t from_us;               // asked at clock 0
        std::vector<Reading> readings; // in order
        std::vector<int64_t> want;     // start_delay_read after each
    };
    // clang-format off
    const DelayCase cases[] = {
        {"still, then moving: the first moved reading, traced back", 10000000,
         {{100, 10000000}, {16000, 10000000}, {33000, 10012000}, {50000, 10029000}},
         {-1, -1, 21000, 21000}},
        {"a device that reports whole ms: late by under one, never early", 5030000,
         {{0, 5030000}, {40700, 5031000}},
         {-1, 39700}},
        {"seeked to a frame before the position: the delay is that position's", 20000000,
         {{0, 19974000}, {30000, 19974000}, {60000, 19998000}, {75000, 20013000}},
         {-1, -1, -1, 62000}},
        {"seeked to a frame past it, standing there: only moving counts", 20000000,
         {{0, 20026000}, {30000, 20026000}, {60000, 20040000}},
         {-1, -1, 20000}},
        {"moving at the first reading already", 0,
         {{5000, 4000}, {21000, 20000}},
         {-1, 1000}},
        {"a reading that cannot say is passed over", 1000000,
         {{0, -1}, {10000, 1000000}, {30000, 1010000}},
         {-1, -1, 20000}},
        {"a position ahead of the clock means no delay, not a negative one", 0,
         {{0, 0}, {10000, 25000}},
         {-1, 0}},
        {"never moving: given up after a second, unknown from then on", 3000000,
         {{0, 3000000}, {500000, 3000000}, {1000001, 3000000}, {1200000, 3500000}},
         {-1, -1, -1, -1}},
    };
    // clang-format on
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.what);
        qor::StartDelay d = qor::start_delay_asked(0, c.from_us);
        for (size_t i = 0; i < c.readings.size(); ++i)
            EXPECT_EQ(qor::start_delay_read(&d, c.readings[i].clock_us, c.readings[i].position_us),
                      c.want[i])
                << "reading " << i;
    }
    // On a clock that is not at 0: the ask's own moment is taken off.
    qor::StartDelay late = qor::start_delay_asked(7000000, 0);
    qor::start_delay_read(&late, 7000000, 0);
    EXPECT_EQ(qor::start_delay_read(&late, 7050000, 20000), 30000);
}

} // namespace
