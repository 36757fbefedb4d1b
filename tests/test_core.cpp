#include "qor.h"
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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
    } cases[] = {{159.9, 159},     {-0.5, 0},        {-1.5, -1},       {3e9, INT32_MAX},
                 {-3e9, INT32_MIN}, {INFINITY, INT32_MAX}, {NAN, 0}, {2147483646.7, 2147483646}};
    for (const Case& c : cases) EXPECT_EQ(qor::trunc_to_int32(c.in), c.out) << c.in;
}

TEST(DataFile, BackslashPathsOpenOnPosixAndMissingFilesNameThePath) {
    EXPECT_EQ(qor::native_path("data\\back\\parent1.tga"), "data/back/parent1.tga");
    try {
        qor::open_data_file("no\\such\\file.tga", "rb");
        FAIL() << "expected DataError";
    } catch (const qor::DataError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/file.tga"), std::string::npos) << e.what();
    }
}

} // namespace
