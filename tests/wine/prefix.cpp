#include "prefix.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "private_home.h"

namespace wine {

std::string findInPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

Prefix::Prefix(const std::vector<std::string>& xvfbOptions) {
    wine_ = findInPath("wine");
    wineserver_ = findInPath("wineserver");
    if (wine_.empty() || wineserver_.empty()) {
        error_ = "wine and wineserver are not in PATH (Debian's wine and wine64: scripts/deps wine)";
        return;
    }
    std::string dir = e2e::temporaryPath("opros-wine");
    if (!mkdtemp(dir.data())) {
        error_ = "cannot create a folder for the Wine prefix";
        return;
    }
    dir_ = dir;
    server_ = std::make_unique<e2e::XServer>(e2e::WindowManager::Openbox, xvfbOptions);
    if (!server_->ok()) {
        error_ = "X server: " + server_->error();
        return;
    }
    std::error_code e;
    if (!std::filesystem::create_directory(dir_ + "/prefix", e)) {
        error_ = "cannot create the Wine prefix's folder: " + e.message();
        return;
    }
    // One server for the whole run, so that each program starts at once (it
    // outlives its last program by 30 s, so that it goes even if the test
    // does not stop it); then the prefix, and Windows' narrow face, which the
    // question asks for and which is not installed here: Liberation's has
    // the same metrics.
    if (!startServer() || !step({wine_, "wineboot", "-i"}, "wineboot -i") ||
        !step({wine_, "reg", "add", "HKCU\\Software\\Wine\\Fonts\\Replacements", "/v", "Arial Narrow", "/d",
               "Liberation Sans Narrow", "/f"},
              "registering the font replacement"))
        return;
}

bool Prefix::setSystemDpi(int dpi) {
    dpi_ = 0;
    return step({wine_, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                 std::to_string(dpi), "/f"},
                "setting LogPixels");
}

bool Prefix::setDpi(int dpi) {
    if (dpi == dpi_) return true;
    if (!setSystemDpi(dpi) || !restartServer()) return false;
    dpi_ = dpi;
    return true;
}

bool Prefix::startServer() { return step({wineserver_, "-p30"}, "starting a lasting wineserver"); }

// Every program of the prefix ends with its server; the next one starts the
// desktop anew, which lists the displays.
bool Prefix::restartServer() {
    e2e::Process kill({wineserver_, "-k"}, environment());  // fails when it has already gone
    kill.wait();
    return step({wineserver_, "-w"}, "waiting for the wineserver to end") && startServer();
}

Prefix::~Prefix() {
    if (!dir_.empty()) {
        if (!wineserver_.empty()) {
            e2e::Process kill({wineserver_, "-k"}, environment());
            kill.wait();
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::vector<std::string> Prefix::environment(const std::vector<std::string>& changes) const {
    std::vector<std::string> all = {"WINEPREFIX=" + dir_ + "/prefix", "WINEDEBUG=-all",
                                    kDllOverrides, "WINEARCH=win64",
                                    // Wine 10's wineserver dies of a bad free() when TMPDIR is set.
                                    "TMPDIR"};
    // The caller's change of a variable replaces the prefix's own.
    for (const std::string& c : changes) {
        std::string name = c.substr(0, c.find('=')) + "=";
        all.erase(std::remove_if(all.begin(), all.end(), [&](const std::string& a) { return a.rfind(name, 0) == 0; }),
                  all.end());
        all.push_back(c);
    }
    return server_ ? server_->environment(all) : e2e::environmentWith(all);
}

bool Prefix::step(const std::vector<std::string>& programAndArgs, const char* what) {
    std::vector<std::string> argv = programAndArgs;
    e2e::Process p(argv, environment());
    // A new prefix takes some seconds; a loaded machine many more.
    std::optional<e2e::ExitStatus> s = p.started() ? p.wait(std::chrono::minutes(3)) : std::nullopt;
    if (!s || !s->success()) {
        error_ = std::string(what) + ": " + (p.started() ? (s ? s->describe() : "did not end in 3 minutes") : p.error()) +
                 "\n" + p.stderrText();
        return false;
    }
    return true;
}

std::unique_ptr<e2e::Process> Prefix::start(const std::vector<std::string>& programAndArgs,
                                            const std::vector<std::string>& changes) {
    std::vector<std::string> argv = {wine_};
    argv.insert(argv.end(), programAndArgs.begin(), programAndArgs.end());
    return std::make_unique<e2e::Process>(argv, environment(changes));
}

std::optional<Run> Prefix::run(const std::vector<std::string>& programAndArgs) {
    std::unique_ptr<e2e::Process> p = start(programAndArgs);
    // A Wine program may take many seconds to start on a loaded machine.
    std::optional<e2e::ExitStatus> s = p->started() ? p->wait(std::chrono::minutes(1)) : std::nullopt;
    if (!s) return std::nullopt;
    return Run{*s, p->stdoutText(), p->stderrText()};
}

}  // namespace wine
