#pragma once
// A child process of the test: started with a given environment, its output
// captured, its end awaited with a timeout, and stopped by its own pid.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "wait.h"

namespace e2e {

// How a process ended.
struct ExitStatus {
    bool exited = false;  // by exit(); otherwise by a signal
    int code = 0;         // the exit status, when exited
    int signal = 0;       // the signal, when not

    bool success() const { return exited && code == 0; }
    std::string describe() const;  // "exit status 0", "killed by signal 11 (Segmentation fault)"
};

// The test's own environment with changes: "NAME=value" sets NAME, a bare
// "NAME" removes it.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes);

class Process {
public:
    // Starts argv[0], a path, with argv and env. Its standard output and
    // standard error go to files that stdoutText() and stderrText() read. A
    // descriptor in keepFd is left open in the child (all others close on
    // exec). The child dies with the test process, so nothing outlives a
    // crashed test.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1);
    // Stops it, if it is still running.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when it could not be started; error() says why.
    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }

    bool running();
    // Waits for it to end: its status, or nothing when it is still running
    // after `timeout`.
    std::optional<ExitStatus> wait(std::chrono::milliseconds timeout = kTimeout);
    // Its status once it has ended (after running() or wait() saw it go).
    const std::optional<ExitStatus>& status() const { return status_; }

    void signal(int sig);
    // SIGTERM, then SIGKILL if it has not ended within `grace`; reaped.
    void stop(std::chrono::milliseconds grace = 2s);

    std::string stdoutText() const;
    std::string stderrText() const;

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    std::string error_;
    std::string outPath_, errPath_;
};

}  // namespace e2e
