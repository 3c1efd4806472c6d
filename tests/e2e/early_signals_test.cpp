// SIGTERM and SIGINT ask opros to close from the moment its own code runs,
// not only once its window is up: while it connects to the server (even to
// one that never answers), opens its fonts, makes and paints its window.
// Each ends it with status 0, never by the signal.
//
// The program connects through a display of the test's making, so that the
// test knows when its own code is running: the connection is its first
// dealing with the world, and comes before anything a signal must wait for.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <thread>

#include "fake_display.h"
#include "opros_fixture.h"

namespace e2e {
namespace {

// Waits for a client beyond the first `seen`, closely, so that a delay can
// be counted from its connection.
bool waitForClient(const FakeDisplay& d, int seen, Process& p) {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (d.clients() <= seen) {
        if (std::chrono::steady_clock::now() > deadline || !p.running()) return false;
        std::this_thread::sleep_for(50us);
    }
    return true;
}

TEST(EarlySignalTest, AtAnyMomentOfStartUpEndsItCleanly) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    // Left alone, the server would reset itself each time its last client
    // goes, and hold up the next one.
    XServer server(WindowManager::NoWm, {"-noreset"});
    ASSERT_TRUE(server.ok()) << server.error();
    FakeDisplay relay(server.display());
    ASSERT_TRUE(relay.ok()) << relay.error();

    // From the connection on: the server's answer, fonts, the window, its
    // first paint (up in some 30 ms on an idle machine).
    const int delaysUs[] = {0,    100,  250,  500,   750,   1000,  1500,  2000,  3000,  4000, 5000,
                            6000, 8000, 10000, 13000, 16000, 20000, 25000, 30000, 35000, 40000};
    std::string wrong;
    for (int delay : delaysUs) {
        for (int sig : {SIGTERM, SIGINT}) {
            int seen = relay.clients();
            Process program({programPath()}, environmentWith({"DISPLAY=" + relay.display()}));
            ASSERT_TRUE(program.started()) << program.error();
            ASSERT_TRUE(waitForClient(relay, seen, program))
                << "it did not connect; " << (program.status() ? program.status()->describe() : "") << " "
                << program.stderrText();
            std::this_thread::sleep_until(relay.lastAccepted() + std::chrono::microseconds(delay));
            program.signal(sig);
            auto status = program.wait();
            ASSERT_TRUE(status) << strsignal(sig) << " " << delay << " µs after it connected: still running";
            if (!status->success())
                wrong += std::string("\n  ") + strsignal(sig) + " " + std::to_string(delay) +
                         " µs after it connected: " + status->describe() + " " + program.stderrText();
        }
    }
    EXPECT_TRUE(wrong.empty()) << "each should give exit status 0:" << wrong;
}

// A display that takes the connection and never answers holds the program
// inside the connection's set-up; a signal still ends it.
TEST(EarlySignalTest, WhileTheDisplayNeverAnswers) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        FakeDisplay silent;
        ASSERT_TRUE(silent.ok()) << silent.error();
        Process program({programPath()}, environmentWith({"DISPLAY=" + silent.display()}));
        ASSERT_TRUE(program.started()) << program.error();
        // The set-up request is 12 bytes and more: sent, it waits for the answer.
        ASSERT_TRUE(waitUntil([&] { return silent.received() >= 12 || !program.running(); }))
            << "it did not connect";
        ASSERT_TRUE(program.running()) << program.status()->describe() << "; " << program.stderrText();
        program.signal(sig);
        auto status = program.wait();
        ASSERT_TRUE(status) << "still running, waiting for the server, after the signal";
        EXPECT_TRUE(status->success()) << status->describe() << "; stderr: " << program.stderrText();
    }
}

}  // namespace
}  // namespace e2e
