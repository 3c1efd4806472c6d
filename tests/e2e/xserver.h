#pragma once
// An X server of the test's own: Xvfb on a display number that Xvfb picks
// itself, with or without a window manager (openbox) on it; or the Xwayland
// of a Wayland compositor of the test's own (sway, headless), which manages
// the X clients' windows itself. Nothing here touches any other display.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "process.h"
#include "wayland_pointer.h"

namespace e2e {

enum class WindowManager { NoWm, Openbox, Sway };

// "NoWm", "Openbox" or "Sway": fit for a test name.
const char* name(WindowManager wm);
void PrintTo(WindowManager wm, std::ostream* out);  // for GoogleTest's messages

class XServer {
public:
    // Starts Xvfb (one screen of `size`, `depth` bits deep, no TCP, and any
    // further Xvfb options given) and, when asked, openbox, waiting until
    // openbox manages the screen. For Sway, starts sway with one headless
    // output of 1280x1024 and its Xwayland (24 bits deep; no options), as
    // an unprivileged user when the test runs as root, and waits until it
    // manages the X screen. ok() tells whether all of it came up.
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

    // Xvfb, or the compositor whose Xwayland it is.
    Process& server() { return *server_; }

    // Under sway, puts the compositor's own pointer at a point of the
    // screen: Xwayland gives X clients pointer events, XTEST's too, only
    // while it is over one of their windows. Elsewhere there is nothing to do.
    bool placeCompositorPointer(int x, int y);

private:
    bool startXvfb(const std::vector<std::string>& options, int depth, const std::string& size);
    bool startOpenbox();
    bool startSway();

    WindowManager wm_;
    std::string display_;
    std::string error_;
    std::string configHome_;  // an empty one, so that no user's settings apply
    std::string swayDir_;     // the compositor's home, runtime folder and configuration
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> openbox_;
    std::unique_ptr<WaylandPointer> pointer_;  // sway's
};

}  // namespace e2e
