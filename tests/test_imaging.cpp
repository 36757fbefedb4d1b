#include "imaging/rows.h"
#include "qor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <vector>

namespace {

using Screen = std::vector<uint32_t>;
Screen screen(uint32_t value = 0) {
    return Screen(qor::SCREEN_WORDS, value);
}
// Leaves the top byte 0. Arguments must be 0 to 255, as a larger one would spill into the channel
// above.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}
// Row-major index with no range check, so x and y must be on the screen: (5, 4) is word 4 * 320 +
// 5 = 1285.
uint32_t& at(Screen& s, int x, int y) {
    return s[size_t(y) * 320 + size_t(x)];
}

TEST(ScreenOps, FillPutGetCarryAll32Bits) {
    Screen s = screen();
    qor::fill_screen(0x7FFFFFFF, s.data());
    for (uint32_t w : s) ASSERT_EQ(w, 0x7FFFFFFFu);
    qor::put_pixel(319, 199, 0xAB123456, s.data());
    EXPECT_EQ(qor::get_pixel(319, 199, s.data()), 0xAB123456u);
    EXPECT_EQ(s.back(), 0xAB123456u);
}

// (0, 200) is word 64000, one past the end, and (-1, 0) is word -1. The buffer is filled with 5 so
// that the 0 from get_pixel can only be its out-of-range answer, not a pixel it read.
TEST(ScreenOps, PixelAccessOutsideTheBufferIsSkipped) {
    Screen s = screen(5);
    qor::put_pixel(0, 200, 1, s.data());
    qor::put_pixel(-1, 0, 1, s.data());
    EXPECT_EQ(qor::get_pixel(0, -1, s.data()), 0u);
    for (uint32_t w : s) ASSERT_EQ(w, 5u);
}

TEST(ScreenOps, BlitRunsPastColumn319IntoTheNextRow) {
    Screen src = screen(), dst = screen();
    // Each source word holds its own index, so a copied value tells where it came from.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i);
    // The ten words are 1275 to 1284: five end row 3 at columns 315 to 319, the other five open
    // row 4 at columns 0 to 4.
    qor::blit_copy(dst.data(), 315, 3, 10, 1, src.data(), 315, 3);
    for (int x = 315; x < 320; ++x) EXPECT_EQ(at(dst, x, 3), uint32_t(3 * 320 + x));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(dst, x, 4), uint32_t(4 * 320 + x));
    EXPECT_EQ(at(dst, 5, 4), 0u);
}

TEST(ScreenOps, BlitRectangleLeavingTheBufferCopiesOnlyWhatExists) {
    Screen src = screen(7), dst = screen();
    // Row 199 of the rectangle begins at word 63990, so ten of its 20 words exist. The five rows
    // below begin at word 64310 or later and have none.
    qor::blit_copy(dst.data(), 310, 195, 20, 10, src.data(), 0, 0);
    EXPECT_EQ(at(dst, 319, 199), 7u);
    EXPECT_EQ(at(dst, 310, 195), 7u);
    EXPECT_EQ(at(dst, 309, 195), 0u);
    qor::blit_copy(dst.data(), 0, 0, 0, 5, src.data(), 0, 0); // empty: nothing happens
    EXPECT_EQ(at(dst, 0, 0), 0u);
}

TEST(ScreenOps, KeyedBlitComparesTheWholeWord) {
    Screen src = screen(), dst = screen(0x42);
    at(src, 0, 0) = 0x00010101;
    at(src, 1, 0) = 0x01010101;
    at(src, 2, 0) = 0x00010100;
    // The key has a zero top byte, so only the first word equals it and leaves 0x42 in place. The
    // second differs in the top byte alone and the third in the lowest bit alone; both are copied,
    // top byte included.
    qor::blit_keyed(dst.data(), 0, 0, 3, 1, src.data(), 0, 0, 0x010101);
    EXPECT_EQ(at(dst, 0, 0), 0x42u);
    EXPECT_EQ(at(dst, 1, 0), 0x01010101u);
    EXPECT_EQ(at(dst, 2, 0), 0x00010100u);
}

TEST(ScreenOps, AdditiveBlitSaturatesPerChannelAndClearsTheTopByte) {
    Screen src = screen(0xFF000000u | rgb(200, 100, 255)),
           dst = screen(0xFF000000u | rgb(100, 100, 1));
    // Red is 200 + 100 = 300, held at 255; green is 200; blue is 255 + 1 = 256, held at 255 with
    // no carry into green. The two top bytes of 0xFF do not reach the result, while the untouched
    // pixel at (3, 4) keeps its own.
    qor::blit_add(dst.data(), 4, 4, 2, 2, src.data(), 0, 0);
    EXPECT_EQ(at(dst, 5, 5), rgb(255, 200, 255));
    EXPECT_EQ(at(dst, 3, 4), 0xFF000000u | rgb(100, 100, 1));
}

TEST(ScreenOps, FadeStepsEachChannelByOne) {
    Screen dst = screen(rgb(10, 200, 30)), target = screen(rgb(12, 100, 30));
    dst[1] = 0xFF000000u | rgb(12, 100, 30);
    qor::fade_toward(dst.data(), target.data());
    EXPECT_EQ(dst[0], rgb(11, 199, 30));
    EXPECT_EQ(dst[1], rgb(12, 100, 30)); // equal colours: only the top byte clears

    Screen black = screen(0), white = screen(0xFFFFFF);
    // One step a call: 254 calls bring 0 to 254 (0xFE), and the 255th reaches the target.
    for (int i = 0; i < 254; ++i) qor::fade_toward(black.data(), white.data());
    EXPECT_EQ(black[0], 0xFEFEFEu);
    qor::fade_toward(black.data(), white.data());
    EXPECT_EQ(black[0], 0xFFFFFFu);
}

// 171 shows whether the four samples are summed before the division: 4 * 171 / 4 gives 171 back,
// but dividing first would give 4 * 42 = 168. The last two rows must keep what the destination
// held.
TEST(ScreenOps, BlurOfAUniformPictureKeepsItAndLeavesTheLastTwoRows) {
    Screen src = screen(rgb(72, 171, 248)), dst = screen(0x123456);
    qor::blur_screen(dst.data(), src.data());
    EXPECT_EQ(at(dst, 0, 0), rgb(72, 171, 248));
    EXPECT_EQ(at(dst, 319, 197), rgb(72, 171, 248));
    EXPECT_EQ(at(dst, 0, 198), 0x123456u);
    EXPECT_EQ(at(dst, 319, 199), 0x123456u);
}

// An output word averages the pixel itself and the three below it, so a lit (100, 50) shows at its
// own place and at columns 99 to 101 of row 49, each time as 255 / 4 = 63. No output depends on an
// earlier word, which is why a front-to-back pass can overwrite its own source.
TEST(ScreenOps, BlurSpreadsAPixelUpwardAndWorksInPlace) {
    Screen src = screen();
    at(src, 100, 50) = 0xFFFFFF;
    Screen dst = screen(), same = src;
    qor::blur_screen(dst.data(), src.data());
    qor::blur_screen(same.data(), same.data());
    const uint32_t quarter = rgb(63, 63, 63);
    for (int y = 0; y < 198; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool lit = (x == 100 && y == 50) || (y == 49 && x >= 99 && x <= 101);
            ASSERT_EQ(at(dst, x, y), lit ? quarter : 0u) << x << "," << y;
        }
    // 63360 is 198 * 320, the words that the blur writes.
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 63360, same.begin()));
}

TEST(ScreenOps, BlurNeighboursWrapByLinearIndex) {
    Screen src = screen();
    at(src, 319, 9) = 0xFF; // "below-left" of (0, 9) is the end of its own row
    Screen dst = screen();
    qor::blur_screen(dst.data(), src.data());
    // (0, 9) is word 2880, and its below-left neighbour is word 2880 + 319 = 3199, which is (319,
    // 9).
    EXPECT_EQ(at(dst, 0, 9), 63u);
}

// Words whose bytes are mostly the edge values 0, 1, 254 and 255, so that
// equal channels, saturation and the key all occur.
Screen noise(uint32_t seed) {
    // The standard fixes the output of mt19937 for a given seed, so taking raw draws gives the
    // same picture on every platform; the library's distributions would not promise that.
    std::mt19937 gen(seed);
    const uint32_t edge[4] = {0, 1, 254, 255};
    Screen s(qor::SCREEN_WORDS);
    for (uint32_t& w : s) {
        w = 0;
        for (int b = 0; b < 4; ++b) {
            const uint32_t r = gen();
            // The low three bits choose the kind of byte: 0 to 3 pick from the edge table, 4 to 7
            // take bits 8 to 15 of the draw. A draw of 2 gives 254, a draw of 0x3705 gives 0x37.
            w |= ((r & 7) < 4 ? edge[r & 3] : (r >> 8) & 0xFF) << (8 * b);
        }
        if (gen() % 8 == 0) w = 0x010101; // the key of the keyed blits below
    }
    return s;
}

// Runs op on fresh copies of the inputs at every simd level this machine has
// and expects the words of the plain level.
struct Levels : ::testing::Test {
    // The level is global and outlives the test, so it is put back even when an assertion has cut
    // a comparison short.
    void TearDown() override { qor::simd_level = qor::simd_supported(); }
    // op(a, b): a is written, b read (or written too, when it is a).
    const Screen a0 = noise(1), b0 = noise(2), over = noise(9);
    // op runs once for the plain level and once more per further level, so it must itself set any
    // global that the routine changes. Both buffers are compared, which also catches a level that
    // writes to its input. If the machine supports no level above 0, the loop has nothing to
    // compare.
    void expect_same_at_every_level(const std::function<void(uint32_t*, uint32_t*)>& op,
                                    const std::string& what) {
        qor::simd_level = qor::SIMD_PLAIN;
        Screen want_a = a0, want_b = b0;
        op(want_a.data(), want_b.data());
        for (int32_t level = 1; level <= qor::simd_supported(); ++level) {
            qor::simd_level = level;
            Screen a = a0, b = b0;
            op(a.data(), b.data());
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i], want_a[i]) << what << ", level " << level << ", word " << i;
                ASSERT_EQ(b[i], want_b[i]) << what << ", level " << level << ", word " << i;
            }
        }
    }
};

TEST_F(Levels, WholeBufferOperationsAgreeWithThePlainForm) {
    expect_same_at_every_level([](uint32_t* a, uint32_t*) { qor::fill_screen(0xAB123456, a); },
                               "fill");
    expect_same_at_every_level([](uint32_t* a, uint32_t* b) { qor::fade_toward(a, b); }, "fade");
    // With destination and target the same buffer, all channels already match, so only the top
    // bytes change.
    expect_same_at_every_level([](uint32_t* a, uint32_t*) { qor::fade_toward(a, a); }, "fade self");
    expect_same_at_every_level([](uint32_t* a, uint32_t* b) { qor::blur_screen(a, b); }, "blur");
    expect_same_at_every_level([](uint32_t* a, uint32_t*) { qor::blur_screen(a, a); },
                               "blur in place");
    // Cross-fade weights (overlay, background) out of 256, from t: inside the
    // 16-bit lanes (192, 64), (249, 6), (128, 128) and at their limits
    // (255, 0), (0, 255); just past them (256, 0), (0, 256), (257, -1),
    // (-1, 257); the 32-bit lanes (-896, 1152), (32742, -32486) up to their
    // limits (32768, -32512), (-32512, 32768); past those the word loop.
    for (float t : {0.75f, 0.975f, 0.5f, 0.999f, 0.001f, 1.0f, 0.0f, 1.004f, -0.004f, -3.5f, 127.9f,
                    128.0f, -127.0f, 128.01f, 200.0f, 1e6f}) {
        expect_same_at_every_level(
            [&](uint32_t* a, uint32_t* b) {
                // Set inside op because crossfade_screen moves the weight on: set once outside,
                // the second level would blend with a different weight than the first.
                qor::crossfade_weight = t;
                qor::crossfade_screen(a, over.data(), b);
            },
            "crossfade " + std::to_string(t));
        expect_same_at_every_level(
            [t](uint32_t* a, uint32_t* b) {
                // Here the destination is also the overlay, so a pixel must be read before its
                // result is stored over it.
                qor::crossfade_weight = t;
                qor::crossfade_screen(a, a, b);
            },
            "crossfade into its overlay " + std::to_string(t));
    }
    // Converge offsets: each side of the two blended ranges meeting (a row
    // is 320 = start + pairs + |offset|; 160 and -160 leave no pixel blended
    // twice, 159 and -159 leave one and two, 160 and -161 a gap), the ends of
    // the range and past them.
    for (int32_t s :
         {318, 317,  200,  161,  160,  159,  9,    5,    2,   1,   0,         -1,       -2,
          -7,  -100, -159, -160, -161, -318, -319, -320, 319, 400, INT32_MIN, INT32_MAX}) {
        expect_same_at_every_level(
            [&](uint32_t* a, uint32_t* b) {
                // Set on each run for the same reason as the cross-fade weight: a call lowers the
                // offset by 4.
                qor::converge_offset = s;
                qor::converge_overlay(a, over.data(), b);
            },
            "converge " + std::to_string(s));
        expect_same_at_every_level(
            [s](uint32_t* a, uint32_t* b) {
                qor::converge_offset = s;
                qor::converge_overlay(a, a, b);
            },
            "converge onto its overlay " + std::to_string(s));
    }
}

// Each row kernel of every level against the plain table, called directly:
// lengths on each side of the 4-, 8- and 16-word vectors, the output at
// every word offset in a 64-byte line, each input at the output's offset
// (the AVX-512 level's 512-bit path) or a word and a half line off it (its
// AVX2 path), and d == s where a kernel allows it. The whole buffer is
// compared, so a masked head or tail that writes past its row shows.
TEST_F(Levels, RowKernelsAgreeWithThePlainTableAtEveryLengthAndOffset) {
    const int32_t lengths[] = {0,  1,  3,  4,  5,  7,  8,  9,  15, 16,
                               17, 24, 31, 32, 33, 47, 63, 64, 65, 280};
    const int32_t input_shifts[] = {0, 1, 8, 2 * 320 + 5};
    const struct {
        const char* name;
        std::function<void(const qor::RowOps&, uint32_t* d, uint32_t* s, uint32_t* o, int32_t n)>
            run;
    } kernels[] = {
        {"fill", [](const qor::RowOps& r, uint32_t* d, uint32_t*, uint32_t*,
                    int32_t n) { r.fill(d, 0xAB123456, n); }},
        {"keyed", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t*,
                     int32_t n) { r.keyed(d, s, n, 0x010101); }},
        {"add", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t*,
                   int32_t n) { r.add(d, s, n); }},
        {"add_rect", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t*,
                        int32_t n) { r.add_rect(d, s, n, 3); }},
        {"fade", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t*,
                    int32_t n) { r.fade(d, s, n); }},
        {"blur", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t*,
                    int32_t n) { r.blur(d, s, n); }},
        {"blur in place", [](const qor::RowOps& r, uint32_t* d, uint32_t*, uint32_t*,
                             int32_t n) { r.blur(d, d, n); }},
        {"blend_half", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t* o,
                          int32_t n) { r.blend_half(d, s, o, n); }},
        {"blend_half in place", [](const qor::RowOps& r, uint32_t* d, uint32_t*, uint32_t* o,
                                   int32_t n) { r.blend_half(d, d, o, n); }},
        {"mix, 16-bit lanes", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t* o,
                                 int32_t n) { r.mix(d, s, o, n, 192, 64); }},
        {"mix, 32-bit lanes", [](const qor::RowOps& r, uint32_t* d, uint32_t* s, uint32_t* o,
                                 int32_t n) { r.mix(d, s, o, n, -896, 1152); }},
    };
    // Three buffers from one line-aligned block, each enough for the
    // farthest reach (add_rect's third row, 640 words down, from the largest
    // shift).
    constexpr size_t words = 2048;
    std::vector<uint32_t> start(3 * words + 16);
    uint32_t* base = start.data() + (16 - reinterpret_cast<uintptr_t>(start.data()) / 4 % 16) % 16;
    std::copy_n(a0.begin(), words, base);
    std::copy_n(b0.begin(), words, base + words);
    std::copy_n(over.begin(), words, base + 2 * words);
    const std::vector<uint32_t> initial = start;
    for (const auto& k : kernels)
        for (int32_t n : lengths)
            for (int32_t od = 0; od < 16; ++od)
                for (int32_t shift : input_shifts) {
                    const auto run = [&](const qor::RowOps& r) {
                        std::vector<uint32_t> m = initial;
                        uint32_t* b = m.data() + (base - start.data());
                        k.run(r, b + od, b + words + od + shift, b + 2 * words + od + shift, n);
                        return m;
                    };
                    const std::vector<uint32_t> want = run(qor::plain_rows);
                    for (int32_t level = 1; level <= qor::simd_supported(); ++level) {
                        qor::simd_level = level;
                        ASSERT_EQ(run(qor::rows()), want)
                            << k.name << ", level " << level << ", " << n << " words at word " << od
                            << ", inputs " << shift << " words off";
                    }
                }
}

// The blits as the word-by-word walk they are defined by: every pair of words
// inside both buffers, rows top to bottom, words left to right.
void blit_by_words(uint32_t* dst, int64_t dx, int64_t dy, int64_t w, int64_t h, const uint32_t* src,
                   int64_t sx, int64_t sy, const std::function<uint32_t(uint32_t, uint32_t)>& op) {
    // A source word is read only when its turn comes, so with src equal to dst the walk sees words
    // it has already written. Copying 64 words in place from column 0 to column 1 thus spreads the
    // first word over columns 1 to 64, and the blits must reproduce that.
    for (int64_t r = 0; r < h; ++r)
        for (int64_t i = 0; i < w; ++i) {
            // 64-bit arithmetic keeps the index exact for far-off corners. Only the linear index
            // is tested, not the column, so x = -5 in row 1 is word 315, near the end of row 0.
            const int64_t d = (dy + r) * 320 + dx + i, s = (sy + r) * 320 + sx + i;
            if (d >= 0 && d < 64000 && s >= 0 && s < 64000) dst[d] = op(dst[d], src[s]);
        }
}

TEST_F(Levels, BlitsAgreeWithTheWordByWordWalkOnAnyRectangle) {
    struct Case {
        int32_t dx, dy, w, h, sx, sy;
        bool in_place;
    };
    std::vector<Case> cases = {
        {0, 0, 320, 200, 0, 0, false},
        {1, 0, 319, 200, 0, 0, false},
        {3, 7, 17, 9, 5, 2, false},
        {315, 3, 10, 5, 0, 190, false},
        {-5, -3, 23, 11, 310, 195, false},
        {-700, -2, 1400, 5, 0, 0, false},
        {100, 50, 700, 40, 37, 11, false},
        {0, 0, 321, 200, 0, 0, false},
        {0, 0, 640, 3, 1, 0, false},
        {-1000, 150, 2000, 80, -990, 10, false},
        {1, 0, 64, 100, 0, 0, true},
        {0, 0, 64, 100, 1, 0, true},
        {3, 0, 3, 100, 0, 0, true},
        {4, 1, 300, 150, 0, 0, true},
        {0, 1, 320, 150, 0, 0, true},
        {0, 0, 400, 60, 2, 0, true},
        {2, 0, 400, 60, 0, 0, true},
        {0, 0, 0, 5, 0, 0, false},
        {0, 0, 5, -1, 0, 0, false},
        {319, 199, 2, 2, 319, 199, false},
        {0, 200, 10, 10, 0, 0, false},
        {0, 0, 10, 10, 0, -300, false},
        // Glow sprites: 16 words wide, whole or cut at the bottom, inside
        // both buffers.
        {37, 20, 16, 16, 80, 0, false},
        {304, 184, 16, 16, 80, 0, false},
        {150, 190, 16, 10, 80, 0, false},
        // In place, rows wider than the buffer: a hundred rows each repeat
        // the pass over every word, source behind, ahead by 3 or a row.
        {5, -100, 128000, 130, 0, -100, true},
        {0, -100, 128000, 130, 3, -100, true},
        {0, -100, 128000, 130, 0, -99, true},
        {1, -150, 96000, 90, 0, -150, true},
    };
    std::mt19937 gen(7);
    for (int i = 0; i < 120; ++i) {
        const auto pick = [&](int32_t lo, int32_t hi) {
            return int32_t(lo + int32_t(gen() % uint32_t(hi - lo + 1)));
        };
        cases.push_back({pick(-40, 330), pick(-20, 210), pick(1, 60), pick(1, 30), pick(-40, 330),
                         pick(-20, 210), i % 4 == 0});
    }
    constexpr uint32_t key = 0x010101;
    const std::function<uint32_t(uint32_t, uint32_t)> ops[3] = {
        [](uint32_t, uint32_t s) { return s; },
        [](uint32_t d, uint32_t s) { return s == key ? d : s; },
        [](uint32_t d, uint32_t s) {
            uint32_t out = 0;
            for (uint32_t m : {0xFFu, 0xFF00u, 0xFF0000u}) out |= std::min((d & m) + (s & m), m);
            return out;
        }};
    const Screen a0 = noise(3), b0 = noise(4);
    for (const Case& c : cases)
        for (int op = 0; op < 3; ++op) {
            Screen want = a0;
            blit_by_words(want.data(), c.dx, c.dy, c.w, c.h, c.in_place ? want.data() : b0.data(),
                          c.sx, c.sy, ops[op]);
            for (int32_t level = 0; level <= qor::simd_supported(); ++level) {
                qor::simd_level = level;
                Screen a = a0;
                const uint32_t* src = c.in_place ? a.data() : b0.data();
                if (op == 0) qor::blit_copy(a.data(), c.dx, c.dy, c.w, c.h, src, c.sx, c.sy);
                if (op == 1) qor::blit_keyed(a.data(), c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, key);
                if (op == 2) qor::blit_add(a.data(), c.dx, c.dy, c.w, c.h, src, c.sx, c.sy);
                ASSERT_EQ(a, want) << "blit " << op << " level " << level << " at (" << c.dx << ", "
                                   << c.dy << ") " << c.w << " x " << c.h << " from (" << c.sx
                                   << ", " << c.sy << ")" << (c.in_place ? " in place" : "");
            }
        }
}

// In place, rows wider than the buffer, so that each of tens to hundreds
// of rows repeats the pass over every word: words from a small alphabet
// (the key a third of the time, channels of 0 to 2 that take many passes to
// saturate) against the word-by-word walk, source ahead, behind or on the
// word, at every level. These once ran row by row: a fuzzed 2^31-row keyed
// or added blit in place took minutes.
TEST_F(Levels, InPlaceKeyedAndAddedWideRowsAgreeWithTheWordByWordWalk) {
    constexpr uint32_t key = 0x010101;
    std::mt19937 gen(11);
    Screen start(qor::SCREEN_WORDS);
    for (uint32_t& w : start) w = gen() % 3 == 0 ? key : rgb(gen() % 3, gen() % 3, gen() % 3);
    const auto walk = [](uint32_t* buf, int64_t d0, int64_t s0, int64_t w, int64_t h, auto op) {
        for (int64_t r = 0; r < h; ++r)
            for (int64_t i = 0; i < w; ++i) {
                const int64_t d = d0 + r * 320 + i, s = s0 + r * 320 + i;
                if (d >= 0 && d < 64000 && s >= 0 && s < 64000) buf[d] = op(buf[d], buf[s]);
            }
    };
    const auto keyed = [](uint32_t d, uint32_t s) { return s == key ? d : s; };
    const auto added = [](uint32_t d, uint32_t s) {
        uint32_t out = 0;
        for (uint32_t m : {0xFFu, 0xFF00u, 0xFF0000u}) out |= std::min((d & m) + (s & m), m);
        return out;
    };
    for (const int32_t ahead : {1, 7, 321, 0, -5, -320})
        for (const int32_t h : {40, 160}) {
            // Rows from 100 rows above the screen, 96400 words wide: rows 0
            // to 100 each cover every word, the rest of the 160 run out.
            const int32_t dy = -100, dx = 0, sx = ahead, w = 96400;
            Screen want_keyed = start, want_added = start;
            walk(want_keyed.data(), dy * 320 + dx, dy * 320 + sx, w, h, keyed);
            walk(want_added.data(), dy * 320 + dx, dy * 320 + sx, w, h, added);
            for (int32_t level = 0; level <= qor::simd_supported(); ++level) {
                qor::simd_level = level;
                Screen a = start, b = start;
                qor::blit_keyed(a.data(), dx, dy, w, h, a.data(), sx, dy, key);
                qor::blit_add(b.data(), dx, dy, w, h, b.data(), sx, dy);
                ASSERT_EQ(a, want_keyed)
                    << "keyed, source " << ahead << " ahead, " << h << " rows, level " << level;
                ASSERT_EQ(b, want_added)
                    << "added, source " << ahead << " ahead, " << h << " rows, level " << level;
            }
        }
}

TEST(ScreenOps, HugeInPlaceBlitsOfRowsWiderThanTheScreenEnd) {
    // 2^31 - 1 words a row and as many rows, in place: some 6.7 million rows
    // cover the whole buffer. Each blit must end (it ran for minutes), the
    // keyed copy with the source a word ahead leaving every word the last.
    Screen a = noise(8), keyed = noise(8), added = noise(8), same = noise(8);
    const uint32_t last = a[63999], key = 0xDEADBEEF;
    ASSERT_EQ(std::find(a.begin(), a.end(), key), a.end()) << "the key is in no word";
    qor::blit_keyed(keyed.data(), -1000000000, 0, INT32_MAX, INT32_MAX, keyed.data(), -999999999, 0,
                    key);
    for (size_t k = 0; k < keyed.size(); ++k) ASSERT_EQ(keyed[k], last) << "word " << k;
    qor::blit_add(added.data(), -1000000000, 0, INT32_MAX, INT32_MAX, added.data(), -999999999, 0);
    qor::blit_copy(same.data(), -1000000000, 0, INT32_MAX, INT32_MAX, same.data(), -1000000000, 0);
    EXPECT_EQ(same, a) << "a copy of every word onto itself";
}

TEST(ScreenOps, HugeInPlaceCopyOfRowsWiderThanTheScreenEnds) {
    // 2^31 - 1 words a row, in place, source one word ahead: some 6.7 million
    // rows each shift the whole buffer down a word, until every word holds
    // the last one.
    Screen a = noise(8);
    // Word 63999 would need source word 64000, which does not exist, so it is never written and
    // its value moves down one word with each pass. After 63999 passes it fills the buffer.
    const uint32_t last = a[63999];
    // About 2^62 word pairs, far too many to walk, so the call can finish only if it skips the
    // rows and words that change nothing.
    qor::blit_copy(a.data(), -1000000000, 0, INT32_MAX, INT32_MAX, a.data(), -999999999, 0);
    for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], last) << "word " << k;
}

TEST(ScreenOps, HugeBlitMostlyOffScreenClipsBeforeCopying) {
    // 10^6 x 10^6 words, the screen somewhere in its middle: the rows that
    // reach the screen overlap, and every screen word takes source word + 7.
    const int32_t big = 1000000, corner = -500000;
    // Source and destination corners differ by 7 words, so whichever row reaches word i brings
    // source word i + 7. Repeating a copy therefore changes nothing, while repeated adding piles
    // up.
    const Screen src = noise(5), start = noise(6);
    Screen copy = start, keyed = start, added = start;
    qor::blit_copy(copy.data(), corner, corner, big, big, src.data(), corner + 7, corner);
    qor::blit_keyed(keyed.data(), corner, corner, big, big, src.data(), corner + 7, corner,
                    0x010101);
    qor::blit_add(added.data(), corner, corner, big, big, src.data(), corner + 7, corner);
    for (size_t i = 0; i < 64000; ++i) {
        const uint32_t s = i + 7 < 64000 ? src[i + 7] : 0;
        // The last seven words have no source word and must stay as they were, top byte included.
        if (i + 7 >= 64000) {
            ASSERT_EQ(copy[i], start[i]);
            ASSERT_EQ(added[i], start[i]);
            continue;
        }
        ASSERT_EQ(copy[i], s) << i;
        ASSERT_EQ(keyed[i], s == 0x010101 ? start[i] : s) << i;
        // Thousands of rows cover each word: every channel the source lights saturates.
        uint32_t want = 0;
        // A row starts every 320 words and is 10^6 long, so about 3125 rows add to each word. Even
        // a channel of 1 passes 255 that way; a channel of 0 leaves the starting value.
        for (uint32_t m : {0xFFu, 0xFF00u, 0xFF0000u}) want |= (s & m) ? m : (start[i] & m);
        ASSERT_EQ(added[i], want) << i;
    }
}

TEST(Effects, PackAndMix) {
    EXPECT_EQ(qor::pack_rgb(0x12, 0x34, 0x56), 0x123456u);
    // The weights are 192 and 64 out of 256, and each product is cut down on its own: 255 * 192 /
    // 256 gives 191 and 255 * 64 / 256 gives 63, together 254.
    EXPECT_EQ(qor::mix_colour(0xFFFFFF, 0xFFFFFF, 0.75f), rgb(254, 254, 254));
    float t = float(0.75 + 0.025);
    // 0.775 * 256 = 198.4 and 0.225 * 256 = 57.6 are cut to 198 and 57, which add up to 255 rather
    // than 256. The products are then 197 + 56 = 253.
    EXPECT_EQ(qor::mix_colour(0xFFFFFF, 0xFFFFFF, t), rgb(253, 253, 253));
    EXPECT_EQ(qor::mix_colour(0x123456, 0xABCDEF, 0.0f), 0x123456u);
    EXPECT_EQ(qor::mix_colour(0x123456, 0xABCDEF, 1.0f), 0xABCDEFu);
}

// Effect calls change these globals, so each test starts from the same values whatever ran before
// it. The simd level is not set here.
struct EffectsTest : ::testing::Test {
    void SetUp() override {
        qor::converge_offset = 318;
        qor::crossfade_weight = 0.75f;
        qor::close_row = 1;
        qor::rand_state = 1;
    }
};

// At offset 318 one column pair is left on each side: column 1 takes overlay column 319 and column
// 319 takes overlay column 1. Halves are cut before adding, so blue 201 counts as 100 and white as
// 127, on top of 50 from the source.
TEST_F(EffectsTest, FirstConvergeTouchesOnlyColumns1And319BelowRow0) {
    Screen src = screen(rgb(100, 100, 100)), overlay = screen(), dst = screen();
    for (int y = 0; y < 200; ++y) {
        at(overlay, 1, y) = rgb(255, 255, 255);
        at(overlay, 319, y) = rgb(0, 0, 201);
    }
    qor::converge_overlay(dst.data(), overlay.data(), src.data());
    EXPECT_EQ(qor::converge_offset, 314);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint32_t want = rgb(100, 100, 100);
            if (y >= 1 && x == 319) want = rgb(50 + 127, 50 + 127, 50 + 127);
            if (y >= 1 && x == 1) want = rgb(50, 50, 50 + 100);
            ASSERT_EQ(at(dst, x, y), want) << x << "," << y;
        }
}

TEST_F(EffectsTest, ConvergeWhereBothCopiesOverlap) {
    // Offset 2: column 100 is blended first with overlay(102) (the copy
    // shifted left), then with overlay(98) (the copy shifted right), which
    // therefore counts one half and the others one quarter each.
    qor::converge_offset = 2;
    Screen src = screen(rgb(200, 0, 0)), overlay = screen(), dst = screen();
    at(overlay, 98, 5) = rgb(0, 200, 0);
    at(overlay, 102, 5) = rgb(0, 0, 200);
    qor::converge_overlay(dst.data(), overlay.data(), src.data());
    // The first blend gives (100, 0, 100), the second halves that and adds half of the green: (50,
    // 100, 50).
    EXPECT_EQ(at(dst, 100, 5), rgb(50, 100, 50));
    EXPECT_EQ(qor::converge_offset, -2);
}

TEST_F(EffectsTest, ConvergeWithAnOffsetOutOfRangeStaysInsideTheBuffers) {
    Screen src = screen(1), overlay = screen(2), dst = screen();
    for (int32_t s : {-2, 0, 319, 400, -400}) {
        // Set before every call, as the call before has already stepped it.
        qor::converge_offset = s;
        qor::converge_overlay(dst.data(), overlay.data(), src.data());
    }
    EXPECT_EQ(at(dst, 0, 0), 1u);
}

TEST_F(EffectsTest, ConvergeAtTheMostNegativeOffsetDoesNotOverflow) {
    Screen src = noise(1), overlay = noise(2), dst = screen();
    // The magnitude of INT32_MIN does not fit in 32 signed bits, so neither negating it nor
    // subtracting the step of 4 may be done in plain int32_t arithmetic.
    qor::converge_offset = INT32_MIN;
    qor::converge_overlay(dst.data(), overlay.data(), src.data());
    EXPECT_EQ(dst, src);                            // no column pair exists
    EXPECT_EQ(qor::converge_offset, INT32_MAX - 3); // the step wraps
}

TEST_F(EffectsTest, CloseAtTheMostNegativeRowDoesNotOverflow) {
    Screen dst = noise(1), before = dst, patch = screen();
    // The mirror of a row is 200 minus the row, which for INT32_MIN is beyond the int32_t range.
    qor::close_row = INT32_MIN;
    qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(dst, before); // neither the row nor its mirror is on the screen
    EXPECT_EQ(qor::close_row, INT32_MIN + 1);
}

TEST_F(EffectsTest, CrossfadeWeightsOfTheTenCalls) {
    const int overlay_weight[10] = {192, 198, 204, 211, 217, 223, 230, 236, 243, 249};
    const int background_weight[10] = {64, 57, 51, 44, 38, 32, 25, 19, 12, 6};
    // The overlay is pure blue and the background pure red, so each weight can be read from a
    // channel of its own.
    Screen over = screen(rgb(0, 0, 255)), back = screen(rgb(255, 0, 0)), dst = screen();
    for (int i = 0; i < 10; ++i) {
        qor::crossfade_screen(dst.data(), over.data(), back.data());
        EXPECT_EQ(dst[777],
                  rgb((255 * background_weight[i]) >> 8, 0, (255 * overlay_weight[i]) >> 8))
            << "call " << i + 1;
    }
    // Ten steps of 0.025 from 0.75 make 1.0 on paper, yet the stored float must still be below it
    // after the tenth call.
    EXPECT_LT(qor::crossfade_weight, 1.0f);
}

TEST_F(EffectsTest, CrossfadeOfAPictureWithItselfDarkensIt) {
    Screen img = screen(0xFFFFFF), dst = screen();
    // Cutting both products loses up to one unit per channel each, so even equal pictures do not
    // give the same picture back.
    qor::crossfade_screen(dst.data(), img.data(), img.data());
    EXPECT_EQ(dst[0], rgb(254, 254, 254));
    qor::crossfade_screen(dst.data(), img.data(), img.data());
    EXPECT_EQ(dst[0], rgb(253, 253, 253));
}

TEST_F(EffectsTest, CloseRowsThenTheJitteringPatch) {
    Screen dst = screen(0x808080), patch = screen(0);
    // The patch is the 20 by 20 block whose corner is at (1, 101) in its picture; green marks
    // where it lands.
    for (int y = 101; y < 121; ++y)
        for (int x = 1; x < 21; ++x) at(patch, x, y) = 0x00FF00;
    qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(at(dst, 5, 1), 0u);
    EXPECT_EQ(at(dst, 5, 199), 0u);
    EXPECT_EQ(at(dst, 5, 0), 0x808080u);
    EXPECT_EQ(at(dst, 5, 2), 0x808080u);
    // 158 more calls make 159 in all. They black out rows 1 to 159 and the mirrors 199 down to 41,
    // so everything but row 0 is covered.
    for (int i = 1; i < 159; ++i) qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(qor::close_row, 160);
    EXPECT_EQ(at(dst, 5, 0), 0x808080u); // row 0 survives the closing phase
    for (int y = 1; y < 200; ++y) ASSERT_EQ(at(dst, 7, y), 0u);

    // Seeded again so that the next two draws are the ones worked out below, whatever the earlier
    // calls did to the state.
    qor::rand_state = 1;
    // From row 160 on, a call no longer moves close_row; it blackens row 0 as well and draws the
    // patch.
    qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(qor::close_row, 160);
    // r1 = 41, r2 = 18467: corner at (148 + 18467 % 5, 88 + 41 % 5) = (150, 89)
    EXPECT_EQ(at(dst, 5, 0), 0u);
    EXPECT_EQ(at(dst, 150, 89), 0x00FF00u);
    // The far corner is 19 pixels on from (150, 89) in both directions; the columns just outside,
    // 149 and 170, must be black.
    EXPECT_EQ(at(dst, 169, 108), 0x00FF00u);
    EXPECT_EQ(at(dst, 149, 89), 0u);
    EXPECT_EQ(at(dst, 170, 108), 0u);
}

} // namespace
