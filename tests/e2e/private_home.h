#pragma once
// A home of the test process's own: HOME, the XDG base directories and
// TMPDIR in one temporary folder, set in the process's environment before
// anything is started, so that whatever the test starts (Xvfb, openbox, the
// program, Wine, fontconfig) keeps its settings, caches and logs there and
// not in the user's home. Removed, with all in it, at the end.

#include <string>

namespace e2e {

// A template for mkstemp or mkdtemp: `name` and six X's in TMPDIR (the
// private home's, once there is one) or /tmp.
std::string temporaryPath(const std::string& name);

class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string error_;
};

}  // namespace e2e
