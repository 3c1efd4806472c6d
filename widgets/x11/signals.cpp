// SIGTERM and SIGINT close the main form, as a window manager's close does.
// They are caught from the start of the process, before the connection to
// the server is even tried: until the event loop runs, there is nothing to
// close and nothing to lose, and the process ends at once with status 0;
// from then on the loop learns of a signal through a pipe it polls beside
// the connection.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "x11.h"

namespace {

void onSignal(int) {
    x11::Connection& c = x11::conn();
    if (!c.looping) _exit(EXIT_SUCCESS);
    int saved = errno;
    char b = 1;
    ssize_t r = write(c.wakeWrite, &b, 1);
    (void)r;
    errno = saved;
}

bool install() {
    x11::Connection& c = x11::conn();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("cannot create the pipe for signals");
        return false;
    }
    c.wakeRead = fds[0];
    c.wakeWrite = fds[1];
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return true;
}

// Part of the backend's start-up, as the process starts.
const bool installed = install();

}  // namespace

bool x11::takeSignals() {
    if (!installed) return false;
    char buf[64];
    bool any = false;
    while (read(conn().wakeRead, buf, sizeof buf) > 0) any = true;
    return any;
}
