#include "qor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Screen = std::vector<uint32_t>;
Screen screen(uint32_t value = 0) { return Screen(qor::SCREEN_WORDS, value); }
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
uint32_t& at(Screen& s, int x, int y) { return s[size_t(y) * 320 + size_t(x)]; }

TEST(ScreenOps, FillPutGetCarryAll32Bits) {
    Screen s = screen();
    qor::fill_screen(0x7FFFFFFF, s.data());
    for (uint32_t w : s) ASSERT_EQ(w, 0x7FFFFFFFu);
    qor::put_pixel(319, 199, 0xAB123456, s.data());
    EXPECT_EQ(qor::get_pixel(319, 199, s.data()), 0xAB123456u);
    EXPECT_EQ(s.back(), 0xAB123456u);
}

TEST(ScreenOps, PixelAccessOutsideTheBufferIsSkipped) {
    Screen s = screen(5);
    qor::put_pixel(0, 200, 1, s.data());
    qor::put_pixel(-1, 0, 1, s.data());
    EXPECT_EQ(qor::get_pixel(0, -1, s.data()), 0u);
    for (uint32_t w : s) ASSERT_EQ(w, 5u);
}

TEST(ScreenOps, BlitRunsPastColumn319IntoTheNextRow) {
    Screen src = screen(), dst = screen();
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i);
    qor::blit_copy(dst.data(), 315, 3, 10, 1, src.data(), 315, 3);
    for (int x = 315; x < 320; ++x) EXPECT_EQ(at(dst, x, 3), uint32_t(3 * 320 + x));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(dst, x, 4), uint32_t(4 * 320 + x));
    EXPECT_EQ(at(dst, 5, 4), 0u);
}

TEST(ScreenOps, BlitRectangleLeavingTheBufferCopiesOnlyWhatExists) {
    Screen src = screen(7), dst = screen();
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
    qor::blit_keyed(dst.data(), 0, 0, 3, 1, src.data(), 0, 0, 0x010101);
    EXPECT_EQ(at(dst, 0, 0), 0x42u);
    EXPECT_EQ(at(dst, 1, 0), 0x01010101u);
    EXPECT_EQ(at(dst, 2, 0), 0x00010100u);
}

TEST(ScreenOps, AdditiveBlitSaturatesPerChannelAndClearsTheTopByte) {
    Screen src = screen(0xFF000000u | rgb(200, 100, 255)), dst = screen(0xFF000000u | rgb(100, 100, 1));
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
    for (int i = 0; i < 254; ++i) qor::fade_toward(black.data(), white.data());
    EXPECT_EQ(black[0], 0xFEFEFEu);
    qor::fade_toward(black.data(), white.data());
    EXPECT_EQ(black[0], 0xFFFFFFu);
}

TEST(ScreenOps, BlurOfAUniformPictureKeepsItAndLeavesTheLastTwoRows) {
    Screen src = screen(rgb(72, 171, 248)), dst = screen(0x123456);
    qor::blur_screen(dst.data(), src.data());
    EXPECT_EQ(at(dst, 0, 0), rgb(72, 171, 248));
    EXPECT_EQ(at(dst, 319, 197), rgb(72, 171, 248));
    EXPECT_EQ(at(dst, 0, 198), 0x123456u);
    EXPECT_EQ(at(dst, 319, 199), 0x123456u);
}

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
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 63360, same.begin()));
}

TEST(ScreenOps, BlurNeighboursWrapByLinearIndex) {
    Screen src = screen();
    at(src, 319, 9) = 0xFF; // "below-left" of (0, 9) is the end of its own row
    Screen dst = screen();
    qor::blur_screen(dst.data(), src.data());
    EXPECT_EQ(at(dst, 0, 9), 63u);
}

TEST(Effects, PackAndMix) {
    EXPECT_EQ(qor::pack_rgb(0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(qor::mix_colour(0xFFFFFF, 0xFFFFFF, 0.75f), rgb(254, 254, 254));
    float t = float(0.75 + 0.025);
    EXPECT_EQ(qor::mix_colour(0xFFFFFF, 0xFFFFFF, t), rgb(253, 253, 253));
    EXPECT_EQ(qor::mix_colour(0x123456, 0xABCDEF, 0.0f), 0x123456u);
    EXPECT_EQ(qor::mix_colour(0x123456, 0xABCDEF, 1.0f), 0xABCDEFu);
}

struct EffectsTest : ::testing::Test {
    void SetUp() override {
        qor::converge_offset = 318;
        qor::crossfade_weight = 0.75f;
        qor::close_row = 1;
        qor::rand_state = 1;
    }
};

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
    EXPECT_EQ(at(dst, 100, 5), rgb(50, 100, 50));
    EXPECT_EQ(qor::converge_offset, -2);
}

TEST_F(EffectsTest, ConvergeWithAnOffsetOutOfRangeStaysInsideTheBuffers) {
    Screen src = screen(1), overlay = screen(2), dst = screen();
    for (int32_t s : {-2, 0, 319, 400, -400}) {
        qor::converge_offset = s;
        qor::converge_overlay(dst.data(), overlay.data(), src.data());
    }
    EXPECT_EQ(at(dst, 0, 0), 1u);
}

TEST_F(EffectsTest, CrossfadeWeightsOfTheTenCalls) {
    const int overlay_weight[10] = {192, 198, 204, 211, 217, 223, 230, 236, 243, 249};
    const int background_weight[10] = {64, 57, 51, 44, 38, 32, 25, 19, 12, 6};
    Screen over = screen(rgb(0, 0, 255)), back = screen(rgb(255, 0, 0)), dst = screen();
    for (int i = 0; i < 10; ++i) {
        qor::crossfade_screen(dst.data(), over.data(), back.data());
        EXPECT_EQ(dst[777], rgb((255 * background_weight[i]) >> 8, 0, (255 * overlay_weight[i]) >> 8))
            << "call " << i + 1;
    }
    EXPECT_LT(qor::crossfade_weight, 1.0f);
}

TEST_F(EffectsTest, CrossfadeOfAPictureWithItselfDarkensIt) {
    Screen img = screen(0xFFFFFF), dst = screen();
    qor::crossfade_screen(dst.data(), img.data(), img.data());
    EXPECT_EQ(dst[0], rgb(254, 254, 254));
    qor::crossfade_screen(dst.data(), img.data(), img.data());
    EXPECT_EQ(dst[0], rgb(253, 253, 253));
}

TEST_F(EffectsTest, CloseRowsThenTheJitteringPatch) {
    Screen dst = screen(0x808080), patch = screen(0);
    for (int y = 101; y < 121; ++y)
        for (int x = 1; x < 21; ++x) at(patch, x, y) = 0x00FF00;
    qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(at(dst, 5, 1), 0u);
    EXPECT_EQ(at(dst, 5, 199), 0u);
    EXPECT_EQ(at(dst, 5, 0), 0x808080u);
    EXPECT_EQ(at(dst, 5, 2), 0x808080u);
    for (int i = 1; i < 159; ++i) qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(qor::close_row, 160);
    EXPECT_EQ(at(dst, 5, 0), 0x808080u); // row 0 survives the closing phase
    for (int y = 1; y < 200; ++y) ASSERT_EQ(at(dst, 7, y), 0u);

    qor::rand_state = 1;
    qor::close_screen(dst.data(), patch.data());
    EXPECT_EQ(qor::close_row, 160);
    // r1 = 41, r2 = 18467: corner at (148 + 18467 % 5, 88 + 41 % 5) = (150, 89)
    EXPECT_EQ(at(dst, 5, 0), 0u);
    EXPECT_EQ(at(dst, 150, 89), 0x00FF00u);
    EXPECT_EQ(at(dst, 169, 108), 0x00FF00u);
    EXPECT_EQ(at(dst, 149, 89), 0u);
    EXPECT_EQ(at(dst, 170, 108), 0u);
}

} // namespace
