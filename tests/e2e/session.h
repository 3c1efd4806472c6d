#pragma once
// A program under test on an X server of its own: the server (and window
// manager), an inspecting client, and the program, started in that order
// and stopped in the reverse one.

#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "xclient.h"
#include "xserver.h"

namespace e2e {

class Session {
public:
    // Starts it all; ok() tells whether it came up. `argv` starts with the
    // program's path; `env` changes the test's environment (see
    // environmentWith), after DISPLAY is set to the new server.
    Session(WindowManager wm, const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~Session();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    XServer& server() { return *server_; }
    XClient& x() { return *x_; }
    Process& program() { return *program_; }

    // The program's client window (by its pid, or by WM_CLASS `instance`)
    // once it is mapped and viewable; None if that does not happen in time.
    Window waitForWindow(const std::string& instance, std::chrono::milliseconds timeout = kTimeout);

private:
    std::unique_ptr<XServer> server_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<Process> program_;
    std::string error_;
};

// The client window of `pid` (or of WM_CLASS `instance`) once it is mapped
// and viewable; None if that does not happen in time.
Window waitForClient(XClient& x, pid_t pid, const std::string& instance, std::chrono::milliseconds timeout = kTimeout);

}  // namespace e2e
