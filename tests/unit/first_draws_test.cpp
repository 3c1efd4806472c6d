// The first draws of a run, as Button2MouseMove takes them at the designed
// size: Random(599) for Left, then Random(141) for Top, alternating. This
// executable takes no other draw, so the generator is fresh here.

#include <gtest/gtest.h>

#include "draws.h"
#include "random.h"

namespace {

TEST(Random, FirstDrawsOfARun) {
    static int runs = 0;
    if (runs++) GTEST_SKIP() << "the generator is fresh on the first run only";
    // u: the published first outputs of MT19937 after init_genrand(0).
    // draw: floor(u * n / 2^32), worked out from those.
    struct {
        std::int32_t n;
        std::uint32_t u;
        std::int32_t draw;
    } const first[] = {
        {599, 2357136044u, 328}, {141, 2546248239u, 83},   // "Нет" to (333, 88)
        {599, 3071714933u, 428}, {141, 3626093760u, 119},  // (433, 124)
        {599, 2588848963u, 361}, {141, 3684848379u, 120},  // (366, 125)
        {599, 2340255427u, 326}, {141, 3638918503u, 119},  // (331, 124)
        {599, 1819583497u, 253}, {141, 2678185683u, 87},   // (258, 92)
    };
    testkit::Mt19937 replica(0);
    for (const auto& d : first) {
        ASSERT_EQ(replica.next(), d.u);
        ASSERT_EQ(testkit::DrawOf(d.u, d.n), d.draw);
    }
    int i = 0;
    for (const auto& d : first) EXPECT_EQ(Random(d.n), d.draw) << "draw " << i++;
}

}  // namespace
