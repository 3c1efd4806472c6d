/*
 * Makes a fresh folder, points the process's environment variables into it and deletes the whole
 * tree when the object goes; the order matters, as the folder's own path is built from the old
 * TMPDIR before that is replaced.
 */
#include "private_home.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace e2e {

std::string temporaryPath(const std::string& name) {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
}

PrivateHome::PrivateHome() {
    std::string tmpl = temporaryPath("e2e-home");
    // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
    // nothing.
    if (!mkdtemp(tmpl.data())) {
        error_ = "cannot create " + tmpl + ": " + std::strerror(errno);
        return;
    }
    path_ = tmpl;
    const struct {
        const char* variable;
        const char* dir;
    } dirs[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},  // 0700, as the base directory rules require
        {"TMPDIR", "/tmp"},
    };
    for (const auto& d : dirs) {
        std::string dir = path_ + d.dir;
        std::error_code e;
        std::filesystem::create_directories(dir, e);
        // The chmod overrides the umask. Stopping at the first failure leaves path_ set, so the
        // destructor still clears what was made.
        if (e || chmod(dir.c_str(), 0700) != 0 || setenv(d.variable, dir.c_str(), 1) != 0) {
            error_ = "cannot make " + dir + " the test's " + d.variable;
            return;
        }
    }
}

PrivateHome::~PrivateHome() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
