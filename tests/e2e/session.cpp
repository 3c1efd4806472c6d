/*
 * Builds the server, then the client and the program on that server's display, and stops at the
 * first failure, leaving the later pointers null; so x(), program() and waitForWindow() need ok()
 * to hold first.
 */
#include "session.h"

namespace e2e {

Session::Session(WindowManager wm, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    server_ = std::make_unique<XServer>(wm);
    if (!server_->ok()) {
        error_ = server_->error();
        return;
    }
    x_ = std::make_unique<XClient>(server_->display());
    if (!x_->ok()) {
        error_ = x_->error();
        return;
    }
    program_ = std::make_unique<Process>(argv, server_->environment(env));
    if (!program_->started()) error_ = program_->error();
}

Session::~Session() {
    program_.reset();
    x_.reset();  // before its server goes
    server_.reset();
}

Window Session::waitForWindow(const std::string& instance, std::chrono::milliseconds timeout) {
    return waitForClient(*x_, program_->pid(), instance, timeout);
}

Window waitForClient(XClient& x, pid_t pid, const std::string& instance, std::chrono::milliseconds timeout) {
    Window found = None;
    waitUntil(
        [&] {
            found = x.findClient(pid, instance);
            return found != None && x.viewable(found);
        },
        timeout);
    // After a timeout found may hold a window that exists but is not viewable yet, so it is
    // checked again before it is returned.
    return found != None && x.viewable(found) ? found : None;
}

}  // namespace e2e
