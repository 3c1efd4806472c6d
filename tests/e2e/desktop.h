#pragma once
// The desktop's settings on the test's server, as a desktop gives them: an
// XSETTINGS manager (Debian's xsettingsd) and the root window's resources.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "face.h"
#include "process.h"
#include "xclient.h"
#include "xserver.h"

namespace e2e {

// An XSETTINGS manager for screen 0. Settings are xsettingsd's lines:
// `Xft/DPI 196608`, `Net/ThemeName "HighContrast"`.
class SettingsManager {
public:
    // Starts it with `settings` and waits until it owns the screen's
    // selection and has published them; ok() tells whether it did.
    SettingsManager(const XServer& server, XClient& x, const std::string& settings);
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Replaces the settings and waits until the manager has published them.
    ::testing::AssertionResult change(const std::string& settings);
    // Stops it: its window goes, and with it the settings.
    void stop();

private:
    // The manager's published settings, as stored.
    std::string published() const;
    bool write(const std::string& settings);

    XClient& x_;
    std::string dir_, config_;
    std::unique_ptr<Process> process_;
    std::string error_;
};

// opros on a server of the test's own, whose desktop's settings the test
// sets before the program starts: the server, the inspecting client, the
// test's settings manager if it starts one, the program and its windows.
class DesktopFixture {
protected:
    // The server (and window manager) with one screen of `size`, the
    // client, and the question's face as the server's fonts make it.
    ::testing::AssertionResult startServer(WindowManager wm, const std::string& size = "1280x1024");
    // The program at `path`, its window mapped and its two buttons found.
    ::testing::AssertionResult startProgram(const std::string& path);

    std::unique_ptr<XServer> server_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<SettingsManager> manager_;
    std::unique_ptr<Process> program_;
    Window form = None, yes = None, no = None;
    Face face;           // the question's, at scale 1
    testkit::Rect label;  // its box at scale 1 (labelBox)
};

// The root window's RESOURCE_MANAGER with only `Xft.dpi` in it, as xrdb
// leaves it.
void setResourceDpi(XClient& x, double dpi);

// A device pixel of a logical one at `scale`: rounded half away from zero.
int device(int logical, double scale);
Rect device(Rect logical, double scale);

}  // namespace e2e
