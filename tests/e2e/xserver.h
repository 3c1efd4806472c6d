#pragma once
// An X server of the test's own: Xvfb on a display number that Xvfb picks
// itself, with or without a window manager (openbox) on it. Nothing here
// touches any other display.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "process.h"

namespace e2e {

enum class WindowManager { NoWm, Openbox };

// "NoWm" or "Openbox": fit for a test name.
const char* name(WindowManager wm);
void PrintTo(WindowManager wm, std::ostream* out);  // for GoogleTest's messages

class XServer {
public:
    // Starts Xvfb (one screen of `size`, `depth` bits deep, no TCP, and any
    // further Xvfb options given) and, when asked, openbox, waiting until
    // openbox manages the screen. ok() tells whether all of it came up.
    explicit XServer(WindowManager wm = WindowManager::NoWm, std::vector<std::string> xvfbOptions = {},
                     int depth = 24, const std::string& size = "1280x1024");
    // Stops the window manager, then the server, each by its own pid.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::string& display() const { return display_; }  // ":N"
    WindowManager windowManager() const { return wm_; }
    // The test's environment with DISPLAY set to this server and no session
    // bus, plus `changes` (see environmentWith).
    std::vector<std::string> environment(std::vector<std::string> changes = {}) const;

    Process& server() { return *xvfb_; }
    Process* windowManagerProcess() { return openbox_.get(); }

private:
    bool startXvfb(const std::vector<std::string>& options, int depth, const std::string& size);
    bool startOpenbox();

    WindowManager wm_;
    std::string display_;
    std::string error_;
    std::string configHome_;  // an empty one, so that no user's settings apply
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> openbox_;
};

}  // namespace e2e
