/*
 * Sets up the desktop that a test runs in: an X server, a client connection to look at it, a
 * settings daemon and the program itself. The fixture's startServer must succeed before
 * startProgram, which uses the server's environment and the connection. Failures are handed back
 * as assertion results or kept in error_, so that the test can report them. The remaining
 * functions set the resolution and scale design sizes to device pixels.
 */
#include <gtest/gtest.h>  // before Xlib, whose None would clash with GoogleTest's

#include "desktop.h"
#include "layout.h"
#include "session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace e2e {

SettingsManager::SettingsManager(const XServer& server, XClient& x, const std::string& settings) : x_(x) {
    char dir[] = "/tmp/opros-xsettings-XXXXXX";
    if (!mkdtemp(dir)) {
        error_ = "cannot make a folder for xsettingsd's configuration";
        return;
    }
    // Set only once the folder exists; the destructor skips whatever was never made.
    dir_ = dir;
    config_ = dir_ + "/xsettingsd.conf";
    if (!write(settings)) return;
    process_ = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/xsettingsd", "-c", config_},
                                         server.environment());
    if (!process_->started()) {
        error_ = "xsettingsd (Debian package xsettingsd): " + process_->error();
        return;
    }
    // A started process may not have published yet, so wait until its settings can be read.
    if (!waitUntil([&] { return !published().empty(); }))
        error_ = "xsettingsd published no settings; " + process_->stderrText();
}

SettingsManager::~SettingsManager() {
    // The daemon goes first, as it reads the file removed next; rmdir then needs the folder empty.
    process_.reset();
    if (!config_.empty()) unlink(config_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
}

bool SettingsManager::write(const std::string& settings) {
    std::ofstream out(config_, std::ios::trunc);
    out << settings << "\n";
    // Closing flushes the buffer, so a failed write shows in the stream's state before it is
    // tested.
    out.close();
    if (!out) error_ = "cannot write " + config_;
    return bool(out);
}

std::string SettingsManager::published() const {
    Window owner = x_.selectionOwner("_XSETTINGS_S0");
    return owner == None ? std::string() : x_.property(owner, "_XSETTINGS_SETTINGS").bytes;
}

::testing::AssertionResult SettingsManager::change(const std::string& settings) {
    // Read before the signal: taken later, it might already be the new value, and the wait below
    // would never see a change.
    std::string before = published();
    if (!write(settings)) return ::testing::AssertionFailure() << error_;
    // xsettingsd reads its file again on SIGHUP, and bumps the serial.
    process_->signal(SIGHUP);
    if (waitUntil([&] { return published() != before; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xsettingsd did not publish the new settings; "
                                         << process_->stderrText();
}

void SettingsManager::stop() {
    process_->stop();
    // The X server drops a selection's owner when that client's connection closes, which may come
    // slightly after the process ends.
    waitUntil([&] { return x_.selectionOwner("_XSETTINGS_S0") == None; });
}

::testing::AssertionResult DesktopFixture::startServer(WindowManager wm, const std::string& size) {
    server_ = std::make_unique<XServer>(wm, std::vector<std::string>{}, 24, size);
    if (!server_->ok()) return ::testing::AssertionFailure() << server_->error();
    x_ = std::make_unique<XClient>(server_->display());
    if (!x_->ok()) return ::testing::AssertionFailure() << x_->error();
    if (!questionFace(*x_)) return ::testing::AssertionFailure() << "no face opens for " << testkit::kQuestionFamily;
    face = *questionFace(*x_);
    // The label's box depends on the face found on this server, so it is worked out here and not
    // taken as a constant.
    label = labelBox(face);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DesktopFixture::startProgram(const std::string& path) {
    if (path.empty()) return ::testing::AssertionFailure() << "no --program=PATH given";
    program_ = std::make_unique<Process>(std::vector<std::string>{path}, server_->environment());
    if (!program_->started()) return ::testing::AssertionFailure() << program_->error();
    form = waitForClient(*x_, program_->pid(), "opros");
    if (form == None) return ::testing::AssertionFailure() << "no window of opros appeared; " << program_->stderrText();
    auto kids = x_->children(form);
    if (kids.size() != 2) return ::testing::AssertionFailure() << "the form should have a window for each button";
    // The buttons are told apart only by their order in the list.
    yes = kids[0];
    no = kids[1];
    return ::testing::AssertionSuccess();
}

void setResourceDpi(XClient& x, double dpi) {
    char line[64];
    std::snprintf(line, sizeof line, "Xft.dpi:\t%g\n", dpi);
    x.setText(x.root(), "RESOURCE_MANAGER", line);
}

int device(int logical, double scale) {
    double v = logical * scale;
    // Rounds halves away from zero: 75 at 1.5 is 112.5 and gives 113, and -1 at 1.5 gives -2.
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Place and size are rounded separately, so a right edge can differ from the edge scaled by
// itself: x 1 and width 1 at 1.5 end at 4, while 2 scales to 3.
Rect device(Rect r, double scale) {
    return {device(r.x, scale), device(r.y, scale), device(r.width, scale), device(r.height, scale)};
}

}  // namespace e2e
