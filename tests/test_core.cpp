#include "core/frame_hash.h"
#include "core/numeric.h"
#include "qor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// FNV-1a 64 written from its definition over the frame's bytes in memory
// order (little-endian on every machine qor runs on).
uint64_t fnv1a_bytes(const std::vector<uint32_t>& frame) {
    std::vector<uint8_t> bytes(frame.size() * 4);
    std::memcpy(bytes.data(), frame.data(), bytes.size());
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

// The side-by-side form gives each frame's own hash, for every count of
// frames, on frames of random words, all zeros, all ones, and one frame
// repeated in several lanes.
TEST(FrameHash, SideBySideLanesGiveEachFramesOwnHash) {
    std::mt19937 random(25);
    std::vector<std::vector<uint32_t>> frames(qor::FRAME_HASH_LANES,
                                              std::vector<uint32_t>(qor::SCREEN_WORDS));
    for (auto& frame : frames)
        for (uint32_t& word : frame) word = random();
    std::fill(frames[1].begin(), frames[1].end(), 0u);
    std::fill(frames[2].begin(), frames[2].end(), 0xFFFFFFFFu);
    frames[5] = frames[3];
    std::vector<const uint32_t*> pointers;
    for (const auto& frame : frames) pointers.push_back(frame.data());
    for (int32_t count = 0; count <= qor::FRAME_HASH_LANES; ++count) {
        std::vector<uint64_t> out(qor::FRAME_HASH_LANES, 0);
        qor::frame_hashes(pointers.data(), count, out.data());
        for (int32_t k = 0; k < count; ++k) {
            EXPECT_EQ(out[size_t(k)], qor::frame_hash(pointers[size_t(k)]))
                << count << " frames, lane " << k;
            EXPECT_EQ(out[size_t(k)], fnv1a_bytes(frames[size_t(k)])) << k;
        }
    }
}

TEST(Random, FirstValuesOfTheSequenceFromStateOne) {
    qor::rand_state = 1;
    // state 1 -> 2745024, whose bits 16-30 are 41.
    EXPECT_EQ(qor::rand_next(), 41u);
    EXPECT_EQ(qor::rand_next(), 18467u);
    EXPECT_EQ(qor::rand_next(), 6334u);
    EXPECT_EQ(qor::rand_next(), 26500u);
}

TEST(Random, StaysWithin15BitsWhenTheStateWraps) {
    qor::rand_state = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; ++i) EXPECT_LE(qor::rand_next(), 32767u);
}

TEST(Numeric, TruncatesTowardZeroAndClampsOutsideInt32) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{159.9, 159},      {-0.5, 0},
                 {-1.5, -1},        {3e9, INT32_MAX},
                 {-3e9, INT32_MIN}, {INFINITY, INT32_MAX},
                 {NAN, 0},          {2147483646.7, 2147483646}};
    for (const Case& c : cases) EXPECT_EQ(qor::trunc_to_int32(c.in), c.out) << c.in;
}

// The double division must give exactly the integer quotient. The hardest
// cases are numerators one away from a multiple of a large denominator, where
// the quotient lies closest to a whole number.
TEST(Numeric, DoubleDivisionGivesTheIntegerQuotient) {
    const auto check = [](int32_t n, int32_t d) {
        // Integer n / d is undefined for these pairs: INT32_MIN / -1 would be 2147483648, one past
        // INT32_MAX.
        if (d == 0 || (n == INT32_MIN && d == -1)) return;
        // A failed ASSERT here leaves only the lambda, so the loops carry on with the next pair.
        ASSERT_EQ(qor::divide_toward_zero(n, d), n / d) << n << " / " << d;
    };
    const int32_t edges[] = {
        INT32_MIN, INT32_MIN + 1, -65536 * 200, -65537,        -65536,   -199, -2, -1, 0, 1, 2, 199,
        65536,     65537,         65536 * 320,  INT32_MAX - 1, INT32_MAX};
    for (int32_t n : edges)
        for (int32_t d : edges) check(n, d);
    std::mt19937 rng(2024);
    for (int i = 0; i < 200000; ++i) {
        // The shift of 0 to 30 bits varies the size of d; a shift of 30 leaves just -2 to 1, hence
        // the zero check.
        const int32_t d = int32_t(rng()) >> (rng() % 31);
        if (d == 0) continue;
        const int64_t q = int64_t(int32_t(rng())) / d; // keeps q * d in range
        for (int64_t r : {-1, 0, 1}) {
            // Needs 64 bits: q = INT32_MAX, d = 1, r = 1 gives 2147483648, which the range test
            // then drops.
            const int64_t n = q * d + r;
            if (n >= INT32_MIN && n <= INT32_MAX) check(int32_t(n), d);
        }
        check(int32_t(rng()), d);
    }
}

TEST(DataFile, BackslashPathsOpenOnPosixAndMissingFilesNameThePath) {
    EXPECT_EQ(qor::native_path("data\\back\\parent1.tga"), "data/back/parent1.tga");
    try {
        qor::open_data_file("no\\such\\file.tga", "rb");
        // Reached only if the open returns without throwing.
        FAIL() << "expected DataError";
    } catch (const qor::DataError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/file.tga"), std::string::npos) << e.what();
    }
}

} // namespace
