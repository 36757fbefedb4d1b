#include "qor.h"

#include <gtest/gtest.h>

namespace {

TEST(VecMath, CrossUnitNormalizeAndDot) {
    const qor::Point3 x{1, 0, 0}, y{0, 1, 0};
    const qor::Point3 z = qor::vec_cross_unit(x, y), nz = qor::vec_cross_unit(y, x);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(nz.z, -1.0f);
    EXPECT_EQ(z.x, 0.0f);
    qor::Point3 v{3, 0, 4};
    qor::vec_normalize(&v);
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.z, 0.8f);
    qor::Point3 zero{0, 0, 0};
    qor::vec_normalize(&zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    // The dot product stays in double: 0.1f * 0.1f rounded to float differs.
    const qor::Point3 t{0.1f, 0, 0};
    EXPECT_EQ(qor::vec_dot(t, t), double(0.1f) * double(0.1f));
}

} // namespace
