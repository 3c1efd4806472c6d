#pragma once
// Waiting for a condition that another process brings about.

#include <chrono>
#include <functional>

namespace e2e {

using namespace std::chrono_literals;

// Long enough for a loaded shared machine; a passing test never waits it out.
constexpr std::chrono::milliseconds kTimeout = 10s;

// Polls `done` until it is true (returns true) or `timeout` has passed
// (returns false). The first polls come quickly, then they back off.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kTimeout);

}  // namespace e2e
