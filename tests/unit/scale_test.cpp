// The one rule by which logical pixels become device pixels on every backend.

#include <gtest/gtest.h>

#include "widgets/core/scale.h"

namespace {

TEST(ScaleTest, PositionsAndSizesRoundHalfAwayFromZero) {
    // For example 75 * 1.5 = 112.5 gives 113 and -75 gives -113, so a distance scales alike on
    // both sides of zero.
    struct {
        double factor;
        int logical, device;
    } const cases[] = {
        {1.0, 393, 393}, {1.0, -7, -7},   {2.0, 333, 666},  {2.0, 88, 176},   {1.5, 333, 500},
        {1.5, 88, 132},  {1.5, 75, 113},  {1.5, -75, -113}, {1.25, 684, 855}, {1.75, 25, 44},
        {1.25, 2, 3},    {1.25, -2, -3},  {1.5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.factor);
        EXPECT_EQ(TScale(c.factor).ToDevice(c.logical), c.device);
    }
}

TEST(ScaleTest, DevicePixelsComeBackToTheirLogicalPlace) {
    // No factor here is below 1, where several logical pixels would share a device pixel and could
    // not all come back.
    for (double f : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
        for (int v = -700; v <= 700; ++v) {
            TScale s(f);
            ASSERT_EQ(s.ToLogical(s.ToDevice(v)), v) << v << " at " << f;
        }
}

TEST(ScaleTest, ARectKeepsItsPlaceAndItsSize) {
    TScale s(1.5);
    TRect r = s.ToDevice(TRect{393, 120, 468, 145});
    EXPECT_EQ(r.Left, 590);
    EXPECT_EQ(r.Top, 180);
    // The width is scaled by itself: 75 * 1.5 = 112.5 gives 113. Rounding both edges would give
    // 702 - 590 = 112, and the size would depend on the place.
    EXPECT_EQ(r.Right - r.Left, 113);
    EXPECT_EQ(r.Bottom - r.Top, 38);
}

TEST(ScaleTest, LinesStayVisibleAndNonsenseScalesAreOne) {
    EXPECT_EQ(TScale(0.5).LineToDevice(1), 1);
    EXPECT_EQ(TScale(1.5).LineToDevice(1), 2);
    EXPECT_EQ(TScale(1.5).LineToDevice(0), 0);
    // The last value is NaN, which fails every ordered comparison.
    for (double bad : {0.0, -2.0, 0.49, 8.5, 1e300, 0.0 / 0.0}) EXPECT_TRUE(TScale(bad).Unity()) << bad;
    // 96 dpi is scale one: 192 / 96 = 2.
    EXPECT_EQ(TScale::FromDpi(192).Factor(), 2.0);
    EXPECT_EQ(TScale::FromDpi(144).Factor(), 1.5);
}

}  // namespace
