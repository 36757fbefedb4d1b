// The flash meter on made-up sequences whose flashes are known: strobes at
// and over the limit, changes too small, too bright or too small in area to
// count, a texture sliding without changing the light, red flashes, and a
// slow fade. The demo itself is measured by the `flashes` test (qor_flashes).
#include "flash_meter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using qor::flashes::FlashMeter;
using qor::flashes::RuleResult;

constexpr int32_t W = 64, H = 40, FPS = 60;

// Frame n's pixel (x, y) as 0x00RRGGBB.
using Picture = std::function<uint32_t(int32_t n, int32_t x, int32_t y)>;

FlashMeter measure(const Picture& picture, int32_t frames) {
    FlashMeter m;
    qor::flashes::flash_meter_start(&m, W, H, FPS);
    std::vector<uint32_t> words(size_t(W) * H);
    for (int32_t n = 0; n < frames; ++n) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) words[size_t(y) * W + size_t(x)] = picture(n, x, y);
        qor::flashes::flash_meter_add(&m, words.data());
    }
    return m;
}

// Two colours swapping every `half` frames, over the pixels `inside` picks.
Picture strobe(uint32_t a, uint32_t b, int32_t half,
               std::function<bool(int32_t, int32_t)> inside = nullptr) {
    return [=](int32_t n, int32_t x, int32_t y) {
        if (inside && !inside(x, y)) return 0x202020u;
        return n / half % 2 ? b : a;
    };
}

TEST(FlashMeter, CountsTheOpposingChangesOfSequencesWithKnownFlashes) {
    struct Case {
        const char* name;
        Picture picture;
        int32_t general, red; // most transitions in any second
    };
    const uint32_t black = 0x000000, white = 0xFFFFFF, red = 0xFF0000;
    const Case cases[] = {
        {"black and white every 10 frames: 3 flashes a second", strobe(black, white, 10), 6, 0},
        {"black and white every 8 frames: 3.75 a second", strobe(black, white, 8), 8, 0},
        {"every frame", strobe(black, white, 1), 60, 0},
        {"a change of 8% of the light", strobe(0x606060, 0x6A6A6A, 2), 0, 0},
        {"between white and light grey (darker state above 0.8)", strobe(white, 0xECECEC, 2), 0, 0},
        {"in a corner of 2% of the picture",
         strobe(black, white, 2, [](int32_t x, int32_t y) { return x < 9 && y < 6; }), 0, 0},
        {"in a sixth of the picture",
         strobe(black, white, 2, [](int32_t x, int32_t y) { return x < 32 && y < 14; }), 30, 0},
        {"stripes sliding a pixel a frame",
         [](int32_t n, int32_t x, int32_t) { return (x + n) / 2 % 2 ? 0xFFFFFFu : 0u; }, 0, 0},
        {"saturated red and black every 10 frames", strobe(black, red, 10), 6, 6},
        {"saturated red and black every 6 frames", strobe(black, red, 6), 10, 10},
        {"two saturated reds of nearly the same light: the red rule only",
         strobe(0xC00000, 0xA05000, 5), 0, 12},
        {"a two-second fade to white and back",
         [](int32_t n, int32_t, int32_t) {
             const int32_t level = n < 60 ? n * 255 / 60 : std::max(0, 255 - (n - 60) * 255 / 60);
             return uint32_t(level) * 0x010101u;
         },
         2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlashMeter m = measure(c.picture, 3 * FPS);
        EXPECT_EQ(m.general_result.transitions, c.general);
        EXPECT_EQ(m.red_result.transitions, c.red);
        EXPECT_EQ(qor::flashes::within_limit(m.general_result), c.general <= 6);
    }
}

// The worst second is found where it is: a strobe of 4 flashes a second
// from 2 s to 3 s into a still picture.
TEST(FlashMeter, SaysWhereTheWorstSecondEnds) {
    const Picture picture = [](int32_t n, int32_t, int32_t) {
        return n >= 120 && n < 180 && (n - 120) / 7 % 2 ? 0xFFFFFFu : 0u;
    };
    const RuleResult r = measure(picture, 5 * FPS).general_result;
    EXPECT_EQ(r.transitions, 8); // changes at frames 127, 134, ..., 176
    EXPECT_EQ(r.end_frame, 176); // the first second that holds all eight
    EXPECT_FALSE(qor::flashes::within_limit(r));
}

} // namespace
