/*
 * Connects to a D-Bus daemon from a poll loop and exchanges messages with it through libdbus.
 * open() starts a plain non-blocking probe socket; only when the peer answers it is libdbus's own
 * connection opened and the hello sent, and the reply to that moves phase_ to Up. Each round of
 * the loop needs prepare(), a poll, handle() with the same array, then dispatch(), which runs the
 * message callbacks. Errors from any step end in failure_, which keeps the first reason but closes
 * nothing by itself. Signals that libdbus has no room for wait in a ring that handle() empties.
 */
#include "bus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstring>

namespace atspi {

namespace {

// A bus daemon answers the hello in well under a millisecond; one that has
// not in this long is stopped or is no bus.
constexpr int kConnectMs = 3000;
// libdbus's outgoing queue beyond which signals wait in the bridge's own.
constexpr long kOutgoingLimit = 32 * 1024;

// What the socket is tried with: D-Bus's leading NUL byte and an AUTH with
// no mechanism, which any server answers with the mechanisms it has.
constexpr char kProbe[] = {'\0', 'A', 'U', 'T', 'H', '\r', '\n'};

}  // namespace

// Counts from the monotonic clock, so setting the wall clock moves no deadline. Fractions are cut
// off: 12 s and 345678901 ns give 12345.
long long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The first reason wins, since later errors are often only its consequences. The phase stays as it
// was; prepare() sees failure_ and makes the poll return at once.
void Bus::fail(const char* reason) {
    if (failure_.empty()) failure_ = String::format("%s %s", what_, reason);
}

// Reads errno, so it has to be called before anything else can overwrite it.
void Bus::failConnect() { fail(String::format("cannot be connected to: %s", std::strerror(errno)).c_str()); }

void Bus::open(const BusAddress& address) {
    close();
    address_ = address;
    failure_.clear();
    // One deadline covers the probe, the authentication and the hello together; it is not renewed
    // between phases.
    deadline_ = nowMs() + kConnectMs;
    phase_ = Probing;
    probeSent_ = false;
    // Zeroing matters for Unix addresses: the NUL before an abstract name and the one after a path
    // both come from here.
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNIX;
    if (address.kind == BusAddress::Tcp) {
        family = address.ipv6 ? AF_INET6 : AF_INET;
        if (address.ipv6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(std::uint16_t(address.port));
            inet_pton(AF_INET6, address.host.c_str(), &in6->sin6_addr);
            length = sizeof *in6;
        } else {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            in->sin_port = htons(std::uint16_t(address.port));
            inet_pton(AF_INET, address.host.c_str(), &in->sin_addr);
            length = sizeof *in;
        }
    } else {
        auto* un = reinterpret_cast<sockaddr_un*>(&storage);
        un->sun_family = AF_UNIX;
        bool abstract = address.kind == BusAddress::UnixAbstract;
        // The parser has kept the name within sun_path.
        std::memcpy(un->sun_path + abstract, address.path.c_str(), address.path.size());
        // Either kind counts one byte beyond the name. For a 3-byte name, an abstract address has
        // its leading NUL (1 + 3 + 0) and a path its trailing one (0 + 3 + 1). An abstract name is
        // delimited by this length alone, so a trailing NUL counted there would become part of the
        // name.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + abstract + address.path.size() + !abstract);
    }
    probe_ = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe_ < 0) return failConnect();
    if (connect(probe_, reinterpret_cast<sockaddr*>(&storage), length) == 0) {
        // Connected already, but the probe is still unsent, so prepare() waits for the socket to
        // be writable just as it does in Probing.
        phase_ = Greeting;
    } else if (errno == EAGAIN) {
        // A unix socket's listen queue is full: a blocking connect would wait
        // until the peer takes a connection off it, if ever.
        fail("takes no connections: its listen queue is full");
    } else if (errno != EINPROGRESS) {
        // EINPROGRESS is no failure: the phase stays Probing until the socket turns writable, and
        // the send then shows how the connect ended.
        failConnect();
    }
}

// The probe connection has served its purpose once anything comes back; it is never handed to
// libdbus, which makes its own.
void Bus::probeAnswered() {
    ::close(probe_);
    probe_ = -1;
    openLibdbus();
}

void Bus::openLibdbus() {
    DBusError err;
    dbus_error_init(&err);
    // The peer has just answered on a connection of its own: connecting
    // again, libdbus finds room on its listen queue at once.
    conn_ = dbus_connection_open_private(address_.canonical.c_str(), &err);
    if (!conn_) {
        // The message belongs to err, so the text is built before err is freed.
        fail(String::format("cannot be connected to: %s", dbus_error_is_set(&err) ? err.message : "").c_str());
        dbus_error_free(&err);
        return;
    }
    dbus_error_free(&err);
    phase_ = Opening;
    // Losing the bus must not end the process, which libdbus does on a disconnect when this is
    // set.
    dbus_connection_set_exit_on_disconnect(conn_, FALSE);
    // libdbus hands over the watches it already has during this call, so a full table in addWatch
    // makes the setup fail here. Each callback gets this object's address, which must therefore
    // stay valid while the connection lives.
    if (!dbus_connection_set_watch_functions(conn_, addWatch, removeWatch, toggleWatch, this, nullptr) ||
        !dbus_connection_set_timeout_functions(conn_, addTimeout, removeTimeout, toggleTimeout, this, nullptr) ||
        !dbus_connection_add_filter(conn_, onMessage, this, nullptr))
        return fail("cannot be watched: out of memory");
    // Authentication and the hello go out as the loop finds the socket ready.
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (!call(hello, kConnectMs, onHello, this)) fail("cannot be greeted");
}

// Also runs when the hello times out, as libdbus then makes up an error reply, reported as a
// refusal. A return whose signature is not a single string counts as garbage.
void Bus::onHello(DBusPendingCall* call, void* data) {
    auto* self = static_cast<Bus*>(data);
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    const char* name = nullptr;
    DBusMessageIter it;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        std::strcmp(dbus_message_get_signature(reply), "s") == 0 && dbus_message_iter_init(reply, &it))
        dbus_message_iter_get_basic(&it, &name);
    // libdbus has to be told the name because the hello was sent by hand. The name points into the
    // reply, which is therefore released only at the end.
    if (self->conn_ && name && dbus_bus_set_unique_name(self->conn_, name)) {
        // Set before the callback, so that signals emitted from within onUp_ are not dropped.
        self->phase_ = Up;
        self->onUp_();
    } else {
        bool refused = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR;
        self->fail(refused ? "refused the hello" : "answered the hello with garbage");
    }
    if (reply) dbus_message_unref(reply);
}

DBusHandlerResult Bus::onMessage(DBusConnection* c, DBusMessage* m, void* data) {
    auto* self = static_cast<Bus*>(data);
    // libdbus makes this signal itself when the connection is lost; it stops here and does not
    // reach filter_.
    if (dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        self->fail("closed the connection");
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    return self->filter_ ? self->filter_(c, m, nullptr) : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Can be called in any phase, as open() does. Signals still in the ring are dropped, while
// failure_ is kept for whoever asks afterwards.
void Bus::close() {
    if (probe_ >= 0) ::close(probe_);
    probe_ = -1;
    for (; signalCount_ > 0; --signalCount_, signalHead_ = (signalHead_ + 1) % kMaxSignals)
        dbus_message_unref(signals_[signalHead_]);
    if (conn_) {
        // What the socket takes at once goes; a bus that does not read is
        // not waited for.
        for (int i = 0; i < 64 && dbus_connection_has_messages_to_send(conn_); ++i) {
            long before = dbus_connection_get_outgoing_size(conn_);
            // A pass that leaves the queue no smaller ends the flush, and the count of 64 bounds
            // it even when the peer keeps reading.
            if (!dbus_connection_read_write(conn_, 0) || dbus_connection_get_outgoing_size(conn_) >= before) break;
        }
        // A private connection must be closed before its last reference is dropped.
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
        conn_ = nullptr;
    }
    // With polledCount_ at zero, handle() ignores watch results from a poll prepared before the
    // close.
    watchCount_ = polledCount_ = timerCount_ = 0;
    phase_ = Closed;
}

// ---- the loop's side

int Bus::prepare(pollfd* fds, int room, int& timeoutMs) {
    int n = 0;
    polledCount_ = 0;
    // Waits to write until the probe is out, then to read its answer. The probe takes slot 0, and
    // probePolled_ tells handle() to expect it there.
    if (probe_ >= 0 && n < room) fds[n++] = {probe_, short(phase_ == Greeting && probeSent_ ? POLLIN : POLLOUT), 0};
    probePolled_ = n == 1;
    for (int i = 0; i < watchCount_ && n < room; ++i) {
        DBusWatch* w = watches_[i];
        if (!dbus_watch_get_enabled(w)) continue;
        unsigned flags = dbus_watch_get_flags(w);
        short events =
            short(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) | ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
        // polled_ runs parallel to fds after the probe: with a probe and two watches, fds[1]
        // belongs to polled_[0] and fds[2] to polled_[1].
        polled_[polledCount_++] = w;
        fds[n++] = {dbus_watch_get_unix_fd(w), events, 0};
    }
    long long now = nowMs();
    // From -1, a timer due in 250 ms gives 250; a deadline 3000 ms off leaves that alone; a timer
    // 5 ms overdue gives 0.
    auto lower = [&](long long ms) {
        if (ms < 0) ms = 0;
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = int(ms);
    };
    for (int i = 0; i < timerCount_; ++i)
        if (dbus_timeout_get_enabled(timers_[i].timeout)) lower(timers_[i].due - now);
    if (phase_ != Closed && phase_ != Up) lower(deadline_ - now);
    // Messages libdbus has already read no longer make the socket readable, so the poll would
    // sleep on them.
    if (conn_ && dbus_connection_get_dispatch_status(conn_) == DBUS_DISPATCH_DATA_REMAINS) lower(0);
    if (!failure_.empty()) lower(0);
    return n;
}

// Expects the entries in the order prepare() gave them. It moves bytes and runs timers but does
// not dispatch, so dispatch() has to follow for messages to be delivered.
void Bus::handle(const pollfd* fds, int count) {
    int i = 0;
    if (probePolled_ && count > 0) {
        probePolled_ = false;
        short revents = fds[i++].revents;
        if (revents && probe_ >= 0) probeReady(revents);
    }
    for (int k = 0; i < count && k < polledCount_; ++i, ++k) {
        // removeWatch clears an entry when handling an earlier one made libdbus drop that watch.
        if (!fds[i].revents || !polled_[k]) continue;
        unsigned flags = 0;
        if (fds[i].revents & POLLIN) flags |= DBUS_WATCH_READABLE;
        if (fds[i].revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
        if (fds[i].revents & POLLERR) flags |= DBUS_WATCH_ERROR;
        if (fds[i].revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
        dbus_watch_handle(polled_[k], flags);
    }
    polledCount_ = 0;
    // Handling one time-out may remove others: those due are taken first.
    long long now = nowMs();
    DBusTimeout* due[kMaxTimers];
    int dueCount = 0;
    for (int t = 0; t < timerCount_; ++t) {
        Timer& timer = timers_[t];
        if (!dbus_timeout_get_enabled(timer.timeout) || timer.due > now) continue;
        // Rearmed from now, not from the missed time: a 100 ms timer due at 1000 and seen at 1250
        // fires once and is next due at 1350.
        timer.due = now + dbus_timeout_get_interval(timer.timeout);
        due[dueCount++] = timer.timeout;
    }
    for (int d = 0; d < dueCount; ++d)
        for (int t = 0; t < timerCount_; ++t)
            if (timers_[t].timeout == due[d]) {
                // Reached only if the timer is still in the table; one removed by an earlier
                // handler is compared by address but never used.
                dbus_timeout_handle(due[d]);
                break;
            }
    if (phase_ != Closed && phase_ != Up && now >= deadline_)
        fail(String::format("did not answer within %d s", kConnectMs / 1000).c_str());
    // Comes after the watches, whose writes may just have made room in libdbus's queue.
    drainSignals();
}

// Called twice or more for a probe: first to send it, then to read the answer. EAGAIN and EINTR
// leave the state alone, so the next round tries again.
void Bus::probeReady(short revents) {
    if (!probeSent_) {
        // A connection that failed fails the write with its reason.
        phase_ = Greeting;
        // Without MSG_NOSIGNAL, a peer that has already gone would raise SIGPIPE.
        ssize_t n = ::send(probe_, kProbe, sizeof kProbe, MSG_NOSIGNAL);
        if (n == ssize_t(sizeof kProbe)) probeSent_ = true;
        else if (n >= 0) fail("closed the connection at once");
        else if (errno != EAGAIN && errno != EINTR) failConnect();
        return;
    }
    // What the answer says is not looked at; a single byte shows that the peer is serving its
    // connections.
    char answer[64];
    ssize_t n = read(probe_, answer, sizeof answer);
    if (n > 0) probeAnswered();
    else if (n == 0 || (errno != EAGAIN && errno != EINTR) || (revents & (POLLHUP | POLLERR)))
        fail("closed the connection at once");
}

void Bus::dispatch() {
    if (!conn_) return;
    // onMessage and onHello run from within this loop. It also ends when libdbus lacks memory,
    // with the message left queued.
    while (dbus_connection_dispatch(conn_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

// ---- messages

bool Bus::call(DBusMessage* m, int timeoutMs, DBusPendingCallNotifyFunction notify, void* data) {
    // Takes over the caller's reference to m whatever the outcome. A null m, from a failed
    // allocation, is simply reported as not sent.
    if (!m) return false;
    DBusPendingCall* pending = nullptr;
    // libdbus can report success yet leave pending null when the connection is already down, hence
    // the last test.
    bool sent = conn_ && dbus_connection_send_with_reply(conn_, m, &pending, timeoutMs) && pending;
    dbus_message_unref(m);
    if (!sent) {
        if (pending) dbus_pending_call_unref(pending);
        return false;
    }
    dbus_pending_call_set_notify(pending, notify, data, nullptr);
    dbus_pending_call_unref(pending);  // libdbus keeps it until it is answered
    return true;
}

// Takes over m as well. It bypasses the ring, so a message sent here can overtake signals waiting
// there.
void Bus::send(DBusMessage* m) {
    if (!m) return;
    if (conn_) dbus_connection_send(conn_, m, nullptr);
    dbus_message_unref(m);
}

void Bus::emit(DBusMessage* m) {
    if (!m) return;
    if (!conn_ || phase_ != Up) return dbus_message_unref(m);
    // Goes out directly only while the ring is empty; otherwise a new signal would overtake older
    // ones.
    if (signalCount_ == 0 && dbus_connection_get_outgoing_size(conn_) < kOutgoingLimit) return send(m);
    // A full ring gives up its oldest signal. With 4 slots and the head at 3, slot 3 is freed, the
    // head wraps to 0, and the new signal goes to (0 + 3) % 4 = 3, behind the rest.
    if (signalCount_ == kMaxSignals) {
        dbus_message_unref(signals_[signalHead_]);
        signalHead_ = (signalHead_ + 1) % kMaxSignals;
        --signalCount_;
    }
    signals_[(signalHead_ + signalCount_++) % kMaxSignals] = m;
}

void Bus::drainSignals() {
    // The size is checked before each send, so the limit can be passed by the last message, but
    // not by more.
    while (conn_ && signalCount_ > 0 && dbus_connection_get_outgoing_size(conn_) < kOutgoingLimit) {
        DBusMessage* m = signals_[signalHead_];
        signalHead_ = (signalHead_ + 1) % kMaxSignals;
        --signalCount_;
        send(m);
    }
}

// ---- libdbus's watches and timeouts

dbus_bool_t Bus::addWatch(DBusWatch* w, void* data) {
    auto* self = static_cast<Bus*>(data);
    // libdbus treats FALSE as being out of memory.
    if (self->watchCount_ == kMaxWatches) return FALSE;
    self->watches_[self->watchCount_++] = w;
    return TRUE;
}

// The last watch fills the gap, so the order is not kept. Entries in polled_ are nulled instead of
// moved, because handle() matches them to fds by position.
void Bus::removeWatch(DBusWatch* w, void* data) {
    auto* self = static_cast<Bus*>(data);
    for (int i = 0; i < self->watchCount_; ++i)
        if (self->watches_[i] == w) self->watches_[i] = self->watches_[--self->watchCount_];
    for (DBusWatch*& p : self->polled_)
        if (p == w) p = nullptr;
}

dbus_bool_t Bus::addTimeout(DBusTimeout* t, void* data) {
    auto* self = static_cast<Bus*>(data);
    if (self->timerCount_ == kMaxTimers) return FALSE;
    self->timers_[self->timerCount_++] = {t, nowMs() + dbus_timeout_get_interval(t)};
    return TRUE;
}

void Bus::removeTimeout(DBusTimeout* t, void* data) {
    auto* self = static_cast<Bus*>(data);
    // The swap changes indexes, which is why handle() looks its due timers up by address.
    for (int i = 0; i < self->timerCount_; ++i)
        if (self->timers_[i].timeout == t) self->timers_[i] = self->timers_[--self->timerCount_];
}

// Any toggle starts a full interval afresh, read again from libdbus as it may have changed. A
// disabled timer gets a due time too, but prepare() and handle() skip it.
void Bus::toggleTimeout(DBusTimeout* t, void* data) {
    auto* self = static_cast<Bus*>(data);
    for (int i = 0; i < self->timerCount_; ++i)
        if (self->timers_[i].timeout == t) self->timers_[i].due = nowMs() + dbus_timeout_get_interval(t);
}

}  // namespace atspi
