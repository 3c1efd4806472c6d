// SIGTERM while the X server reads nothing from opros: another client holds
// a grab of the server, or the server is stopped. opros ends at once with
// status 0 all the same, whether it was idle or waiting for an answer, and
// the server, let go, carries on without it.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <signal.h>

#include <chrono>

namespace e2e {
namespace {

class HeldServerTest : public OprosTest {};

TEST_P(HeldServerTest, TermEndsItWithoutWaitingForTheServer) {
    enum class Hold { Grab, Stop };
    const struct {
        const char* name;
        Hold hold;
        bool asking;  // opros made to wait for an answer the server holds back
    } cases[] = {
        {"a grab, opros idle", Hold::Grab, false},
        {"a grab, opros asking the server", Hold::Grab, true},
        {"the server stopped, opros idle", Hold::Stop, false},
        {"the server stopped, opros asking the server", Hold::Stop, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        Display* d = x().display();
        if (c.asking) {
            // Mapped again, it asks whether a window manager runs before it
            // takes the keyboard: a round trip, which the hold keeps waiting.
            XUnmapWindow(d, form);
            XMapWindow(d, form);
        }
        if (c.hold == Hold::Grab) XGrabServer(d);
        x().sync();
        Process& xvfb = session().server().server();
        if (c.hold == Hold::Stop) xvfb.signal(SIGSTOP);
        // Whatever happens below, the server goes on before the next case.
        struct Resume {
            Process& server;
            bool stopped;
            ~Resume() {
                if (stopped) server.signal(SIGCONT);
            }
        } resume{xvfb, c.hold == Hold::Stop};
        waitUntil([&] { return !program().running(); }, 200ms);  // time to get into the wait

        auto asked = std::chrono::steady_clock::now();
        program().signal(SIGTERM);
        auto status = program().wait(1s);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        EXPECT_TRUE(status) << "still running a second after SIGTERM";
        if (status) {
            EXPECT_TRUE(status->success()) << status->describe() << " after " << took.count()
                                           << " ms; stderr: " << program().stderrText();
        }

        if (c.hold == Hold::Stop) {
            xvfb.signal(SIGCONT);
            resume.stopped = false;
        } else {
            XUngrabServer(d);
        }
        // The server answers, and has let go of what opros had made.
        x().sync();
        EXPECT_TRUE(waitUntil([&] { return !x().viewable(form); })) << "its window outlives it";
    }
}

INSTANTIATE_TEST_SUITE_P(, HeldServerTest, ::testing::Values(WindowManager::NoWm), environmentName);

}  // namespace
}  // namespace e2e
