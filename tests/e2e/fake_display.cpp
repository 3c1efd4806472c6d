/*
 * Poses as an X display: it claims a free number, listens on that number's two sockets and moves
 * bytes on a thread of its own. The constructor claims the number and then starts run(), which
 * accepts clients, opens one server connection for each when relaying, and copies both ways until
 * the destructor writes to the wake pipe. The test's thread follows progress through atomics and
 * reads recorded bytes under recordLock_. Listeners and paths are set before the thread starts, so
 * they need no lock.
 */
#include "fake_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace e2e {

namespace {

constexpr const char* kSocketDir = "/tmp/.X11-unix";

std::string socketPath(int number) { return std::string(kSocketDir) + "/X" + std::to_string(number); }

// Binds a listening Unix socket; an abstract name starts with a NUL.
int listenOn(const std::string& name, bool abstract) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::size_t offset = abstract ? 1 : 0;
    std::memcpy(a.sun_path + offset, name.c_str(), name.size());
    // In an abstract name every byte counted belongs to the name, so no closing NUL is included,
    // while a path's NUL is. For the 20 characters of /tmp/.X11-unix/X5000 both come to 21 bytes
    // after the offset: 1 + 20 + 0 and 0 + 20 + 1.
    socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// send may take part of the data, so this goes on from where it stopped; false means the receiving
// side can no longer be written to.
bool writeAll(int fd, const char* data, ssize_t n) {
    while (n > 0) {
        ssize_t w = send(fd, data, size_t(n), MSG_NOSIGNAL);  // a client may be gone
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= w;
    }
    return true;
}

}  // namespace

FakeDisplay::FakeDisplay(const std::string& relayTo, bool record) : relayTo_(relayTo), record_(record) {
    mkdir(kSocketDir, 01777);
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // listenAt sets display_ when it succeeds, which ends the search at the first number it gets.
    for (int n = 5000; n < 6000 && display_.empty(); ++n) listenAt(n);
    if (display_.empty()) {
        error_ = "no free display number between :5000 and :6000";
        return;
    }
    thread_ = std::thread([this] { run(); });
}

// Claims one number or leaves nothing of its own behind. An existing socket file rules the number
// out first; then O_EXCL makes creating the lock file the deciding step, since of two processes
// trying at once one fails.
bool FakeDisplay::listenAt(int number) {
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    struct stat st;
    if (stat(socketPath(number).c_str(), &st) == 0) return false;
    int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) return false;
    char pid[16];
    int len = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
    bool written = write(fd, pid, size_t(len)) == len;
    close(fd);
    listeners_[0] = written ? listenOn(socketPath(number), true) : -1;
    listeners_[1] = listeners_[0] >= 0 ? listenOn(socketPath(number), false) : -1;
    // The second listener is tried after the first succeeds, so this one test covers a failed lock
    // write and either failed bind.
    if (listeners_[1] < 0) {
        if (listeners_[0] >= 0) close(listeners_[0]);
        listeners_[0] = -1;
        unlink(lock.c_str());
        return false;
    }
    // Recorded on success alone, so the destructor never unlinks files that belong to another
    // display.
    lockPath_ = lock;
    socketPath_ = socketPath(number);
    display_ = ":" + std::to_string(number);
    return true;
}

FakeDisplay::~FakeDisplay() {
    if (thread_.joinable()) {
        char b = 0;
        ssize_t w = write(wake_[1], &b, 1);
        (void)w;
        // The join comes before the closes below, because run() polls these descriptors until it
        // sees the wake byte.
        thread_.join();
    }
    for (int fd : {listeners_[0], listeners_[1], wake_[0], wake_[1]})
        if (fd >= 0) close(fd);
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
    if (!lockPath_.empty()) unlink(lockPath_.c_str());
}

std::chrono::steady_clock::time_point FakeDisplay::lastAccepted() const {
    // The atomic holds the clock's bare tick count; before the first client this gives the clock's
    // epoch.
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(acceptedAt_.load()));
}

std::chrono::steady_clock::time_point FakeDisplay::lastReceived() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(receivedAt_.load()));
}

std::string FakeDisplay::sent(int index) const {
    // The copy is made under the lock, as run() may be appending to the same string.
    std::lock_guard<std::mutex> hold(recordLock_);
    return index >= 0 && std::size_t(index) < sent_.size() ? sent_[std::size_t(index)] : std::string();
}

void FakeDisplay::run() {
    // Each client, and its server when relayed (-1 when never answered).
    struct Link {
        int client, server;
        std::size_t index;  // in order of acceptance
    };
    std::size_t accepted = 0;
    std::vector<Link> links;
    // Skips the colon: ":5003" leads to the socket X5003.
    std::string target = relayTo_.empty() ? "" : socketPath(std::atoi(relayTo_.c_str() + 1));
    for (;;) {
        // Slots 0 to 2 are the wake pipe and the listeners; link k then has its client at 3 + 2k
        // and its server at 4 + 2k. The code below relies on this layout.
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listeners_[0], POLLIN, 0}, {listeners_[1], POLLIN, 0}};
        for (const Link& l : links) {
            fds.push_back({l.client, POLLIN, 0});
            // poll skips a negative descriptor and reports no events for it, so an unanswered
            // client still keeps its pair of slots.
            fds.push_back({l.server, short(l.server >= 0 ? POLLIN : 0), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) break;
        for (int i = 1; i <= 2; ++i) {
            if (!(fds[std::size_t(i)].revents & POLLIN)) continue;
            int c = accept4(listeners_[i - 1], nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            int s = target.empty() ? -1 : connectTo(target);
            // With no server to relay to, the client is dropped uncounted.
            if (!target.empty() && s < 0) {
                close(c);
                continue;
            }
            // Stored before the count goes up, so a test that sees the new count in clients()
            // reads a time at least as recent from lastAccepted().
            acceptedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
            ++clients_;
            links.push_back({c, s, accepted++});
            if (record_) {
                std::lock_guard<std::mutex> hold(recordLock_);
                sent_.emplace_back();
            }
        }
        // Copies what came in; a link that closes on either side is dropped.
        std::vector<Link> open;
        // The bound stops at links that were polled: two of them make 7 slots, so k = 1 passes (6
        // < 7) and a link just accepted, k = 2, does not (8 < 7).
        for (std::size_t k = 0; k < links.size() && 3 + 2 * k + 1 < fds.size(); ++k) {
            Link l = links[k];
            bool alive = true;
            char buf[65536];
            for (int side = 0; side < 2 && alive; ++side) {
                short ev = fds[3 + 2 * k + std::size_t(side)].revents;
                // A hang-up is read like data, so bytes still waiting are passed on before a read
                // of 0 ends the link.
                if (!(ev & (POLLIN | POLLHUP | POLLERR))) continue;
                int from = side == 0 ? l.client : l.server, to = side == 0 ? l.server : l.client;
                ssize_t n = read(from, buf, sizeof buf);
                if (n <= 0) {
                    alive = false;
                    break;
                }
                if (side == 0) {
                    received_ += n;
                    receivedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
                    if (record_) {
                        std::lock_guard<std::mutex> hold(recordLock_);
                        // The index is the order of acceptance, so it stays right when earlier
                        // links close and positions in links shift.
                        sent_[l.index].append(buf, std::size_t(n));
                    }
                }
                // Without a server the client's bytes are counted and recorded, then go nowhere.
                if (to >= 0 && !writeAll(to, buf, n)) alive = false;
            }
            if (alive) {
                open.push_back(l);
            } else {
                close(l.client);
                if (l.server >= 0) close(l.server);
            }
        }
        // Links accepted in this round had no slot in fds yet.
        for (std::size_t k = (fds.size() - 3) / 2; k < links.size(); ++k) open.push_back(links[k]);
        links = open;
    }
    // The links are local to this thread, so it closes them itself on the way out.
    for (const Link& l : links) {
        close(l.client);
        if (l.server >= 0) close(l.server);
    }
}

}  // namespace e2e
