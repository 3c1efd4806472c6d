#pragma once
// One connection to a bus that never waits on its peer. libdbus connects in
// blocking mode and authenticates as the connection is first read and
// written: so the socket is first tried without blocking and the peer made
// to answer once (a peer that answers has taken the connection off its
// listen queue), and then libdbus's own connection is driven by the
// descriptors and timeouts of the program's poll, under a deadline of its
// own until the bus has said hello. What is queued for a bus that does not
// read is bounded, and closing sends only what goes without waiting.

#include <poll.h>

#include "libdbus.h"
#include "wire.h"

namespace atspi {

long long nowMs();

class Bus {
public:
    // `what` names it in messages ("the session bus"). `onUp` is called once
    // the bus has said hello; `filter` sees every message that comes.
    Bus(const char* what, void (*onUp)(), DBusHandleMessageFunction filter) : what_(what), onUp_(onUp),
                                                                               filter_(filter) {}
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    ~Bus() { close(); }

    // Starts connecting; a failure is reported through failure().
    void open(const BusAddress& address);
    // Sends what goes without waiting, and lets go.
    void close();

    bool opened() const { return phase_ != Closed; }
    bool up() const { return phase_ == Up; }
    // Set once the connection failed or the peer missed a deadline; the
    // owner closes it.
    const String& failure() const { return failure_; }
    DBusConnection* connection() const { return conn_; }

    // Around poll, as atspi::prepare and atspi::handle.
    int prepare(pollfd* fds, int room, int& timeoutMs);
    void handle(const pollfd* fds, int count);
    void dispatch();

    // A call whose answer goes to `notify` (an error reply when it times
    // out); false when it could not be sent. Takes `m`.
    bool call(DBusMessage* m, int timeoutMs, DBusPendingCallNotifyFunction notify, void* data);
    // A reply or a call that needs no answer: never dropped. Takes `m`.
    void send(DBusMessage* m);
    // A signal: while the bus is not reading, the oldest waiting are dropped
    // for newer ones. Takes `m`.
    void emit(DBusMessage* m);

private:
    enum Phase { Closed, Probing, Greeting, Opening, Up };
    static constexpr int kMaxWatches = 3;
    static constexpr int kMaxTimers = 40;  // libdbus keeps one for each call waiting for its answer
    static constexpr int kMaxSignals = 32;
    struct Timer {
        DBusTimeout* timeout;
        long long due;
    };

    void fail(const char* reason);
    void failConnect();  // with errno's reason
    void probeReady(short revents);
    void probeAnswered();
    void openLibdbus();
    void drainSignals();
    static void onHello(DBusPendingCall* call, void* data);
    static DBusHandlerResult onMessage(DBusConnection*, DBusMessage* m, void* data);
    static dbus_bool_t addWatch(DBusWatch* w, void* data);
    static void removeWatch(DBusWatch* w, void* data);
    static void toggleWatch(DBusWatch*, void*) {}  // prepare() reads the enabled flag
    static dbus_bool_t addTimeout(DBusTimeout* t, void* data);
    static void removeTimeout(DBusTimeout* t, void* data);
    static void toggleTimeout(DBusTimeout* t, void* data);

    const char* what_;
    void (*onUp_)();
    DBusHandleMessageFunction filter_;
    Phase phase_ = Closed;
    BusAddress address_;
    String failure_;
    long long deadline_ = 0;  // until Up
    int probe_ = -1;
    bool probeSent_ = false;
    bool probePolled_ = false;
    DBusConnection* conn_ = nullptr;

    DBusWatch* watches_[kMaxWatches] = {};
    int watchCount_ = 0;
    DBusWatch* polled_[kMaxWatches] = {};  // what prepare() handed out, in order
    int polledCount_ = 0;
    Timer timers_[kMaxTimers] = {};
    int timerCount_ = 0;

    DBusMessage* signals_[kMaxSignals] = {};  // oldest first, from signalHead_
    int signalHead_ = 0, signalCount_ = 0;
};

}  // namespace atspi
