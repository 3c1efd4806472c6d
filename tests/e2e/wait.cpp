/*
 * Polls a condition with doubling pauses until it holds or a steady-clock deadline passes.
 */
#include "wait.h"

#include <algorithm>
#include <thread>

namespace e2e {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (done()) return true;
        // A last look, as the condition may have come true since the check above.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, 20ms);
    }
}

}  // namespace e2e
