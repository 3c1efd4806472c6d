/*
 * Forks and execs a child with its output going to temporary files, then follows it until it is
 * reaped. The constructor returns once the exec has succeeded or failed, and pid_ is set only when
 * no failure was reported. From there running, wait, signal and stop go through reap, which stores
 * the exit status once in status_; that keeps later calls from waiting on or signalling a pid the
 * system may have given to another process.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "private_home.h"

extern char** environ;

namespace e2e {

std::string ExitStatus::describe() const {
    if (exited) return "exit status " + std::to_string(code);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    // Without a '=' find gives npos and substr keeps the whole string, so a bare "HOME" matches
    // "HOME=/root".
    auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool changed = false;
        for (const auto& c : changes) changed = changed || nameOf(c) == nameOf(entry);
        if (!changed) env.push_back(entry);
    }
    for (const auto& c : changes)
        if (c.find('=') != std::string::npos) env.push_back(c);
    return env;
}

namespace {

std::string tempFile(const char* what) {
    std::string path = temporaryPath(std::string("e2e-") + what);
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd) {
    outPath_ = tempFile("stdout");
    errPath_ = tempFile("stderr");
    if (argv.empty() || outPath_.empty() || errPath_.empty()) {
        error_ = argv.empty() ? "no command" : "cannot create files for the output";
        return;
    }
    // Built before the fork, so the child allocates nothing; the pointers borrow from argv and
    // env, which must stay unchanged until the execve.
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);

    // The child reports a failed exec through this pipe, which exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before the prctl, no death signal would come; a changed parent pid
        // shows that case.
        if (getppid() != parent) _exit(127);
        setpgid(0, 0);  // keeps a terminal's ^C for the test alone
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath_.c_str(), O_WRONLY | O_TRUNC);
        int err = open(errPath_.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Clears close-on-exec, in the child's copy of the descriptor only.
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        execve(args[0], args.data(), vars.data());
        int e = errno;
        ssize_t w = write(report[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    // The parent must drop its own write end, or the read would never see the end of file that a
    // successful exec causes. Reading 0 bytes thus counts as started, while sizeof e bytes carry
    // the child's errno.
    close(report[1]);
    int e = 0;
    ssize_t n;
    do n = read(report[0], &e, sizeof e);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == sizeof e) {
        error_ = "cannot run " + argv[0] + ": " + std::strerror(e);
        // Reaps the failed child here, since pid_ stays -1 and no later call would.
        waitpid(pid, nullptr, 0);
        return;
    }
    pid_ = pid;
}

Process::~Process() {
    stop();
    if (!outPath_.empty()) unlink(outPath_.c_str());
    if (!errPath_.empty()) unlink(errPath_.c_str());
}

bool Process::reap(bool block) {
    // True means nothing is left to wait for, which includes a child that never started.
    if (pid_ <= 0 || status_) return true;
    int st = 0;
    pid_t r;
    do r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    // With WNOHANG waitpid gives 0 while the child still runs.
    if (r != pid_) return false;
    ExitStatus s;
    s.exited = WIFEXITED(st);
    s.code = s.exited ? WEXITSTATUS(st) : 0;
    s.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    status_ = s;
    return true;
}

bool Process::running() { return pid_ > 0 && !reap(false); }

std::optional<ExitStatus> Process::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    waitUntil([&] { return reap(false); }, timeout);
    return status_;
}

void Process::signal(int sig) {
    if (running()) ::kill(pid_, sig);
}

void Process::stop(std::chrono::milliseconds grace) {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (wait(grace)) return;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait needs no timeout.
    reap(true);
}

std::string Process::stdoutText() const { return readFile(outPath_); }
std::string Process::stderrText() const { return readFile(errPath_); }

}  // namespace e2e
