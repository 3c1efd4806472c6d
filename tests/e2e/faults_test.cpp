// Faults from outside: the X server going away, signals, and a flood of
// pointer motion. Whatever comes, opros ends cleanly or stays usable.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <set>
#include <utility>

#include "pixels.h"

namespace e2e {
namespace {

// A point of `target` that `cover` leaves free, if there is one.
std::optional<Point> uncovered(Rect target, Rect cover) {
    for (int y = target.y + 2; y < target.y + target.height - 2; y += 3)
        for (int x = target.x + 2; x < target.x + target.width - 2; x += 3)
            if (!cover.contains({x, y})) return Point{x, y};
    return std::nullopt;
}

using testkit::dark;

class FaultTest : public OprosTest {};

// The fixture's own connection would die with the server, and the test
// with it; this test holds its connection only while the window comes up.
class ServerLossTest : public ::testing::TestWithParam<WindowManager> {};

TEST_P(ServerLossTest, ServerKilledEndsItWithAMessage) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    XServer server(GetParam());
    ASSERT_TRUE(server.ok()) << server.error();
    Process program({programPath()}, server.environment());
    ASSERT_TRUE(program.started()) << program.error();
    {
        XClient x(server.display());
        ASSERT_TRUE(x.ok()) << x.error();
        Window form = None;
        ASSERT_TRUE(questionFace(x)) << "no face opens for " << testkit::kQuestionFamily;
        const Rect label = labelBox(*questionFace(x));
        ASSERT_TRUE(waitUntil([&] {
            form = x.findClient(program.pid(), "opros");
            if (form == None || !x.viewable(form)) return false;
            for (Rgb c : x.image(form, label).pixels)
                if (dark(c)) return true;
            return false;
        })) << "the window did not come up; " << program.stderrText();
    }

    server.server().signal(SIGKILL);
    auto status = program.wait();
    ASSERT_TRUE(status) << "opros is still running with its server gone";
    EXPECT_TRUE(status->exited) << "not by a signal, so no core: " << status->describe();
    EXPECT_NE(status->code, 0);
    std::string err = program.stderrText();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(err.find(server.display()), std::string::npos) << "names the display: " << err;
}

INSTANTIATE_TEST_SUITE_P(, ServerLossTest,
                         ::testing::Values(WindowManager::NoWm, WindowManager::Openbox), environmentName);

// Each is a request to close the main window: status 0, nothing on stderr
// (and, under the sanitizers, no leak).
TEST_P(FaultTest, TermAndIntCloseItCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_NO_FATAL_FAILURE(start());
        program().signal(sig);
        EXPECT_TRUE(endsCleanly());
    }
}

// Thousands of motions, each aimed inside "Нет" where it last stood, with
// Shift and Ctrl held: it keeps jumping, never leaves the window, and "Да"
// still answers.
TEST_P(FaultTest, FloodOfMotionWithKeysHeld) {
    auto inside = [](Rect r) { return r.x >= 5 && r.x <= 603 && r.y >= 5 && r.y <= 145 && r.width == 75 && r.height == 25; };
    x().keyDown(XK_Shift_L);
    x().keyDown(XK_Control_L);
    std::set<std::pair<int, int>> places;
    Rect at = place(button2), outside;
    int sent = 0;
    // As fast as the server takes them, for at least 3000 motions and 50
    // places; a slow machine gets more time, not a failure.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((sent < 3000 || places.size() < 50) && std::chrono::steady_clock::now() < deadline) {
        if (sent % 4 == 0) {
            at = place(button2);
            if (!inside(at)) {
                outside = at;
                break;
            }
            places.insert({at.x, at.y});
        }
        moveTo({at.x + 10 + (sent % 2) * 50, at.y + 12});
        ++sent;
    }
    x().keyUp(XK_Control_L);
    x().keyUp(XK_Shift_L);
    ASSERT_EQ(outside, Rect{}) << "after " << sent << " motions Нет is at " << outside;
    EXPECT_GE(places.size(), 50u) << sent << " motions moved Нет to " << places.size() << " places only";
    ASSERT_TRUE(stillRunning());

    // Tab is handled after every motion before it: once the focus shows on
    // "Нет", the flood is behind and "Нет" stays where it is.
    moveTo({2, 2});  // no button ever covers this
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2)) << "the keyboard does not answer";
    Rect last = place(button2);
    EXPECT_TRUE(inside(last)) << last;

    // "Да" ends it: a click where "Нет" leaves it free, or the keyboard.
    if (auto p = uncovered(kButton1, last)) {
        moveTo(*p);
        x().click();
    } else {
        x().tap(XK_Tab, {XK_Shift_L});
        x().tap(XK_Return);
    }
    EXPECT_TRUE(endsCleanly());
}

OPROS_IN_BOTH_ENVIRONMENTS(FaultTest);

}  // namespace
}  // namespace e2e
