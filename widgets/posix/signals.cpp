#include "signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "../platform.h"

namespace {

// A signal handler reads these at any moment, from the first instruction
// on and through the exit: they are set before any code runs and never
// destroyed.
int wakeRead = -1;
int wakeWrite = -1;
std::atomic<bool> looping{false};
std::atomic<bool> ending{false};  // the deadline is set
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");
static_assert(std::is_trivially_destructible<std::atomic<bool>>::value, "it outlives every destructor");
timer_t deadline;

// Long enough for any end that does not wait, on a loaded machine and
// under the sanitizers; short beside the seconds a session gives its
// programs to end.
constexpr long kEndWithinMs = 250;

void onSignal(int) {
    if (!looping) _exit(EXIT_SUCCESS);
    int saved = errno;
    char b = 1;
    ssize_t r = write(wakeWrite, &b, 1);
    (void)r;
    if (!ending.exchange(true)) {
        itimerspec once = {};
        once.it_value.tv_nsec = kEndWithinMs * 1000000;
        timer_settime(deadline, 0, &once, nullptr);
    }
    errno = saved;
}

void onDeadline(int) { _exit(EXIT_SUCCESS); }

// Without them the window could not be closed cleanly by its session: no
// way on is worth that.
bool install() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        platform::fatal(String::format("cannot create the pipe for signals: %s", std::strerror(errno)));
    wakeRead = fds[0];
    wakeWrite = fds[1];
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    const int caught[] = {SIGTERM, SIGINT};
    for (int sig : caught)
        if (sigaction(sig, &sa, nullptr) != 0)
            platform::fatal(String::format("cannot catch %s: %s", strsignal(sig), std::strerror(errno)));
    sa.sa_handler = onDeadline;
    sigevent expiry = {};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGALRM;
    if (sigaction(SIGALRM, &sa, nullptr) != 0 || timer_create(CLOCK_MONOTONIC, &expiry, &deadline) != 0)
        platform::fatal(String::format("cannot set a deadline for the end: %s", std::strerror(errno)));
    return true;
}

// As the process starts.
[[maybe_unused]] const bool installed = install();

}  // namespace

int posix::signalFd() { return wakeRead; }

void posix::setLooping(bool v) { looping = v; }

void posix::liftEndDeadline() {
    itimerspec never = {};
    timer_settime(deadline, 0, &never, nullptr);
}

bool posix::takeSignals() {
    char buf[64];
    bool any = false;
    while (read(wakeRead, buf, sizeof buf) > 0) any = true;
    return any;
}
