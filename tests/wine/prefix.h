#pragma once
// A Wine prefix of the tests' own, made afresh in a temporary folder, on an
// X server of their own with a window manager. Making it takes seconds, so
// one serves every test of an executable run.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "xserver.h"

namespace wine {

struct Run {
    e2e::ExitStatus status;
    std::string out, err;
};

// Mono and Gecko not offered, the desktop's menus left alone; a caller that
// overrides more DLLs starts from these.
constexpr const char* kDllOverrides = "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d";

class Prefix {
public:
    // Xvfb (with any further options given) and openbox, `wineboot -i`, the
    // font replacements, and a wineserver that stays until the end. ok()
    // tells whether all came up.
    explicit Prefix(const std::vector<std::string>& xvfbOptions = {});
    // Stops the wineserver of the prefix, then the X server, and removes the
    // folder.
    ~Prefix();
    Prefix(const Prefix&) = delete;
    Prefix& operator=(const Prefix&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    e2e::XServer& server() { return *server_; }

    // Starts a Windows program in the prefix: `wine PROGRAM ARGS...`, with
    // the environment's `changes` (see e2e::environmentWith) on top of the
    // prefix's own.
    std::unique_ptr<e2e::Process> start(const std::vector<std::string>& programAndArgs,
                                        const std::vector<std::string>& changes = {});
    // Runs one to its end; nothing when it has not ended in time.
    std::optional<Run> run(const std::vector<std::string>& programAndArgs);

    // Programs started from now on are at `dpi`: the system's DPI and every
    // monitor's. Wine 8 takes both from LogPixels as each program starts;
    // Wine 10 gives each monitor the DPI of the process that first lists the
    // displays, and the server keeps it while it runs, so the server is
    // started anew. False, and the prefix no longer ok(), when that fails.
    bool setDpi(int dpi);
    // LogPixels alone, which the next programs take for the system's DPI
    // (GetDpiForSystem, a screen DC's LOGPIXELSX). Under Wine 10 the monitors
    // keep the DPI they had: a window is at another DPI than the system.
    bool setSystemDpi(int dpi);

private:
    std::vector<std::string> environment(const std::vector<std::string>& changes = {}) const;
    bool step(const std::vector<std::string>& programAndArgs, const char* what);
    bool startServer();
    bool restartServer();

    std::string dir_;
    std::string wine_, wineserver_;
    int dpi_ = 96;  // of the system and the monitors alike; 0 when they may differ
    std::unique_ptr<e2e::XServer> server_;
    std::string error_;
};

// The full path of a program in PATH; empty when there is none.
std::string findInPath(const std::string& name);

}  // namespace wine
