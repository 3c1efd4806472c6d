// Random(n): the program's Mersenne Twister draws, checked draw by draw
// against a replica written from the definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "draws.h"
#include "random.h"

namespace {

using testkit::DrawOf;
using testkit::Draws;
using testkit::Mt19937;

// The first outputs of MT19937 after init_genrand(0): the reference values
// published for seed 0 (the same ones std::mt19937(0) must give).
const std::uint32_t kSeed0[] = {2357136044u, 2546248239u, 3071714933u, 3626093760u, 2588848963u,
                                3684848379u, 2340255427u, 3638918503u, 1819583497u, 2678185683u};

TEST(Mt19937Replica, GivesThePublishedOutputs) {
    // The C++ standard fixes the 10000th output from the default seed 5489.
    Mt19937 standard(5489);
    for (int i = 1; i < 10000; ++i) standard.next();
    EXPECT_EQ(standard.next(), 4123659995u);

    Mt19937 replica(0);
    std::mt19937 library(0);
    for (std::uint32_t u : kSeed0) {
        EXPECT_EQ(replica.next(), u);
        EXPECT_EQ(library(), u);
    }
    // Past the first refill of the state, too.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(replica.next(), library()) << i;
}

TEST(Random, IsTheUpperHalfOfTheProduct) {
    // floor(u * n / 2^32) by hand, for the reference outputs above.
    EXPECT_EQ(DrawOf(2357136044u, 599), 328);
    EXPECT_EQ(DrawOf(2546248239u, 141), 83);
    EXPECT_EQ(DrawOf(4294967295u, 599), 598);
    EXPECT_EQ(DrawOf(0u, 599), 0);
    EXPECT_EQ(DrawOf(4294967295u, INT32_MAX), INT32_MAX - 1);
    // n < 0: n + 1 .. 0, rounded down.
    EXPECT_EQ(DrawOf(4294967295u, -35), -34);
    EXPECT_EQ(DrawOf(1u, -35), -1);
    EXPECT_EQ(DrawOf(0u, -35), 0);
    EXPECT_EQ(DrawOf(4294967295u, -1), 0);
    EXPECT_EQ(DrawOf(4294967295u, INT32_MIN), INT32_MIN + 1);
}

TEST(Random, FollowsTheGeneratorWithinEachRange) {
    Draws replica = Draws::inStepWith(Random);
    struct {
        std::int32_t n;
        std::int32_t low, high;
    } const cases[] = {
        {0, 0, 0},     // still takes a draw
        {1, 0, 0},
        {2, 0, 1},
        {141, 0, 140},
        {599, 0, 598},
        {INT32_MAX, 0, INT32_MAX - 1},
        // Raised by one and floored: 0 only for u = 0, which these draws
        // do not meet.
        {-1, 0, 0},
        {-2, -1, -1},
        {-35, -34, -1},
        {INT32_MIN, INT32_MIN + 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        std::int32_t least = INT32_MAX, most = INT32_MIN;
        for (int i = 0; i < 3000; ++i) {
            std::int32_t r = Random(c.n);
            ASSERT_EQ(r, replica.random(c.n)) << "draw " << replica.count();
            least = std::min(least, r);
            most = std::max(most, r);
        }
        EXPECT_GE(least, c.low);
        EXPECT_LE(most, c.high);
        if (std::int64_t(c.high) - c.low < 2) {  // a small range is seen whole
            EXPECT_EQ(least, c.low);
            EXPECT_EQ(most, c.high);
        } else {  // and a large one is spread wide
            EXPECT_LT(least, c.low + (std::int64_t(c.high) - c.low) / 16);
            EXPECT_GT(most, c.high - (std::int64_t(c.high) - c.low) / 16);
        }
    }
}

TEST(Random, ZeroGivesZeroAndStillTakesADraw) {
    Draws replica = Draws::inStepWith(Random);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Random(0), 0);
        replica.random(0);
    }
    // Had a draw been skipped, the generator would be behind the replica.
    EXPECT_EQ(Random(INT32_MAX), replica.random(INT32_MAX));
}

}  // namespace
