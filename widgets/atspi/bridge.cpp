// The bridge's life: finding the accessibility bus, registering with the
// registry, serving the bus from the program's own loop, telling screen
// readers what changed, and routing keys through them.

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <errno.h>  // program_invocation_short_name
#include <time.h>

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "../core/forms.h"
#include "../upcalls.h"
#include "atspi.h"
#include "internal.h"

namespace atspi {

namespace {

// How long a screen reader may take over a key before the form gets it.
constexpr int kKeyTimeoutMs = 1500;
constexpr int kCallTimeoutMs = 10000;
constexpr int kMaxKeys = 64;
constexpr int kMaxTimeouts = kMaxKeys + 16;  // libdbus keeps one per pending call

long long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

struct Timer {
    DBusTimeout* timeout;
    long long due;
};

struct Key {
    XKeyEvent event;
    KeyDelivery deliver;
    DBusPendingCall* call;
    unsigned serial;
    enum { Waiting, Deliver, Drop } verdict;
};

struct Action {
    TControl* control;
    int index;
};

struct State {
    DBusConnection* conn = nullptr;     // the accessibility bus
    DBusConnection* session = nullptr;  // only while asking it for the address
    bool loaded = false;                // libdbus
    bool up = false;                    // registered: events and keys flow
    String failure;                     // set: turn off at the next chance

    DBusWatch* watches[kMaxFds] = {};
    int watchCount = 0;
    DBusWatch* polled[kMaxFds] = {};  // what prepare() handed out, in order
    Timer timers[kMaxTimeouts] = {};
    int timerCount = 0;

    String desktopName = kRegistry;
    String desktopPath = kRootPath;
    std::int32_t appId = 0;

    Key keys[kMaxKeys] = {};
    int keyHead = 0, keyCount = 0;
    unsigned keySerial = 0;

    Action actions[8] = {};
    int actionCount = 0;

    TControl** ids = nullptr;  // a control's id is its index + 1
    int idCount = 0, idCapacity = 0;

    TControl* focused = nullptr;  // as last told to screen readers

    bool wideKeyFields = false;  // NotifyListenersSync's (uiuuisb)

    String address;            // from the session bus
    bool sessionDone = false;  // it has answered
};
// Made only once a bus is found: with none, the bridge costs no work at all.
State* st = nullptr;
bool finished = false;  // turned off for good

void fail(const char* reason) {
    if (st->failure.empty()) st->failure = reason;
}

// ---- the loop's side of libdbus: watches and timeouts

dbus_bool_t addWatch(DBusWatch* w, void*) {
    if (st->watchCount == kMaxFds) return FALSE;
    st->watches[st->watchCount++] = w;
    return TRUE;
}

void removeWatch(DBusWatch* w, void*) {
    for (int i = 0; i < st->watchCount; ++i)
        if (st->watches[i] == w) st->watches[i] = st->watches[--st->watchCount];
    for (DBusWatch*& p : st->polled)
        if (p == w) p = nullptr;
}

void toggleWatch(DBusWatch*, void*) {}  // prepare() reads the enabled flag

dbus_bool_t addTimeout(DBusTimeout* t, void*) {
    if (st->timerCount == kMaxTimeouts) return FALSE;
    st->timers[st->timerCount++] = {t, nowMs() + dbus_timeout_get_interval(t)};
    return TRUE;
}

void removeTimeout(DBusTimeout* t, void*) {
    for (int i = 0; i < st->timerCount; ++i)
        if (st->timers[i].timeout == t) st->timers[i] = st->timers[--st->timerCount];
}

void toggleTimeout(DBusTimeout* t, void*) {
    for (int i = 0; i < st->timerCount; ++i)
        if (st->timers[i].timeout == t) st->timers[i].due = nowMs() + dbus_timeout_get_interval(t);
}

void hookUp(DBusConnection* c) {
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    dbus_connection_set_watch_functions(c, addWatch, removeWatch, toggleWatch, nullptr, nullptr);
    dbus_connection_set_timeout_functions(c, addTimeout, removeTimeout, toggleTimeout, nullptr, nullptr);
}

void dispatchAll(DBusConnection* c) {
    if (!c) return;
    while (dbus_connection_dispatch(c) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

// ---- connecting

// Connects to the bus at `address` and says hello: the bus daemon answers
// that itself, at once.
DBusConnection* connectTo(const char* address) {
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = dbus_connection_open_private(address, &err);
    dbus_error_free(&err);
    if (!c) return nullptr;
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    DBusMessage* reply = hello ? dbus_connection_send_with_reply_and_block(c, hello, 2000, &err) : nullptr;
    if (hello) dbus_message_unref(hello);
    dbus_error_free(&err);
    const char* name = nullptr;
    DBusMessageIter it;
    if (reply && std::strcmp(dbus_message_get_signature(reply), "s") == 0 && dbus_message_iter_init(reply, &it))
        dbus_message_iter_get_basic(&it, &name);
    bool ok = name && dbus_bus_set_unique_name(c, name);
    if (reply) dbus_message_unref(reply);
    if (!ok) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        return nullptr;
    }
    hookUp(c);
    return c;
}

void closeConnection(DBusConnection*& c) {
    if (!c) return;
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
}

bool callAsync(DBusConnection* c, DBusMessage* m, int timeoutMs, DBusPendingCallNotifyFunction notify, void* data) {
    DBusPendingCall* call = nullptr;
    bool sent = m && dbus_connection_send_with_reply(c, m, &call, timeoutMs) && call;
    if (m) dbus_message_unref(m);
    if (!sent) return false;
    dbus_pending_call_set_notify(call, notify, data, nullptr);
    dbus_pending_call_unref(call);  // libdbus keeps it until it is answered
    return true;
}

DBusHandlerResult filter(DBusConnection*, DBusMessage* m, void*) {
    if (dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        fail("the accessibility bus closed");
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* path = dbus_message_get_path(m);
    if (!path || std::strncmp(path, "/org/a11y/atspi/", 16) != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    return serve(m);
}

class Events final : public TAccessibilityBridge {
public:
    void FocusChanged(TControl& control) override;
    void ActivationChanged(TForm& form, bool active) override;
    void BoundsChanged(TControl& control) override;
    void NameChanged(TControl& control) override;
    void Destroyed(TControl& control) override;
};
Events events;

// What a screen reader that starts listening now must hear: the active
// window and its focus.
void announce() {
    if (!Application) return;
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* f = As<TForm>(Application->Components(i));
        if (!f || !f->Active()) continue;
        events.ActivationChanged(*f, true);
        if (TWinControl* c = f->ActiveControl()) events.FocusChanged(*c);
    }
}

void onEmbedded(DBusPendingCall* call, void*) {
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    if (!st) {  // answered as the bridge went
        if (reply) dbus_message_unref(reply);
        return;
    }
    const char* name = nullptr;
    const char* path = nullptr;
    DBusMessageIter it, s;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        std::strcmp(dbus_message_get_signature(reply), "(so)") == 0 && dbus_message_iter_init(reply, &it)) {
        dbus_message_iter_recurse(&it, &s);
        dbus_message_iter_get_basic(&s, &name);
        dbus_message_iter_next(&s);
        dbus_message_iter_get_basic(&s, &path);
    }
    if (name && path) {
        st->desktopName = name;
        st->desktopPath = path;
        st->up = true;
        accessibility::setBridge(&events);
        announce();
    } else {
        fail(reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR
                 ? "the accessibility registry refused the application"
                 : "the accessibility registry answered the registration with garbage");
    }
    if (reply) dbus_message_unref(reply);
}

// False when there is no bus at `address` after all.
bool embed(const char* address) {
    st->conn = connectTo(address);
    if (!st->conn) return false;
    if (!dbus_connection_add_filter(st->conn, filter, nullptr, nullptr)) return false;
    DBusMessage* m = dbus_message_new_method_call(kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed");
    if (m) {
        DBusMessageIter it;
        dbus_message_iter_init_append(m, &it);
        putRef(&it, dbus_bus_get_unique_name(st->conn), kRootPath);
    }
    return callAsync(st->conn, m, kCallTimeoutMs, onEmbedded, nullptr);
}

void onAddress(DBusPendingCall* call, void*) {
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    if (!st) {  // answered as the bridge went
        if (reply) dbus_message_unref(reply);
        return;
    }
    const char* address = nullptr;
    DBusMessageIter it;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        std::strcmp(dbus_message_get_signature(reply), "s") == 0 && dbus_message_iter_init(reply, &it))
        dbus_message_iter_get_basic(&it, &address);
    String copy = address ? address : "";
    if (reply) dbus_message_unref(reply);
    // The session bus is done with; handle() closes it and goes on.
    st->address = copy;
    st->sessionDone = true;
}

// AT_SPI_BUS on the root window, as the bus launcher sets it.
String addressOnRoot(Display* dpy) {
    String address;
    Atom prop = XInternAtom(dpy, "AT_SPI_BUS", True);
    if (prop == None) return address;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), prop, 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 8)
        address = StrView(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return address;
}

bool load() {
    const char* missing = nullptr;
    if (st->loaded) return true;
    if (!loadLibdbus(missing)) {
        std::fprintf(stderr, "%s: no screen reader support: %s is missing\n", program_invocation_short_name,
                     missing);
        return false;
    }
    st->loaded = true;
    return true;
}

// ---- turning off

void deliverKeys(bool all) {
    while (st->keyCount > 0) {
        Key& k = st->keys[st->keyHead];
        if (k.verdict == Key::Waiting && !all) break;
        if (k.call) {
            dbus_pending_call_cancel(k.call);
            dbus_pending_call_unref(k.call);
            k.call = nullptr;
        }
        Key copy = k;
        st->keyHead = (st->keyHead + 1) % kMaxKeys;
        --st->keyCount;
        if (copy.verdict != Key::Drop) copy.deliver(copy.event);
    }
}

void turnOff(bool deliverQueued) {
    accessibility::setBridge(nullptr);
    st->up = false;
    if (deliverQueued) deliverKeys(true);
    st->keyCount = 0;
    st->actionCount = 0;
    closeConnection(st->session);
    if (st->conn) {
        dbus_connection_flush(st->conn);
        closeConnection(st->conn);
    }
    st->watchCount = st->timerCount = 0;
    std::free(st->ids);
    st->ids = nullptr;
    st->idCount = st->idCapacity = 0;
    st->focused = nullptr;
    if (st->loaded) dbus_shutdown();  // libdbus's caches, for the leak checker
    delete st;
    st = nullptr;
    finished = true;
}

// ---- events

enum class Any { Zero, Rect, Name };

void emit(TControl& c, const char* iface, const char* member, const char* detail, int d1, Any any = Any::Zero) {
    if (!st->up) return;
    String path = pathOf(&c);
    DBusMessage* m = dbus_message_new_signal(path.c_str(), iface, member);
    if (!m) return;
    DBusMessageIter it, v, a;
    dbus_message_iter_init_append(m, &it);
    put(&it, detail);
    put(&it, std::int32_t(d1));
    put(&it, std::int32_t(0));
    if (any == Any::Rect) {
        Rect r = screenRect(c);
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "(iiii)", &v);
        DBusMessageIter s;
        dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &s);
        for (int n : {r.x, r.y, r.width, r.height}) put(&s, std::int32_t(n));
        dbus_message_iter_close_container(&v, &s);
    } else if (any == Any::Name) {
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &v);
        put(&v, c.AccessibleName().c_str());
    } else {
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "i", &v);
        put(&v, std::int32_t(0));
    }
    dbus_message_iter_close_container(&it, &v);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &a);
    dbus_message_iter_close_container(&it, &a);
    dbus_connection_send(st->conn, m, nullptr);
    dbus_message_unref(m);
}

constexpr const char* kObjectEvent = "org.a11y.atspi.Event.Object";
constexpr const char* kWindowEvent = "org.a11y.atspi.Event.Window";

void Events::FocusChanged(TControl& control) {
    if (st->focused && st->focused != &control) emit(*st->focused, kObjectEvent, "StateChanged", "focused", 0);
    st->focused = &control;
    emit(control, kObjectEvent, "StateChanged", "focused", 1);
}

void Events::ActivationChanged(TForm& form, bool active) {
    if (!active && st->focused) {
        emit(*st->focused, kObjectEvent, "StateChanged", "focused", 0);
        st->focused = nullptr;
    }
    emit(form, kObjectEvent, "StateChanged", "active", active);
    emit(form, kWindowEvent, active ? "Activate" : "Deactivate", "", 0);
}

void Events::BoundsChanged(TControl& control) { emit(control, kObjectEvent, "BoundsChanged", "", 0, Any::Rect); }

void Events::NameChanged(TControl& control) {
    emit(control, kObjectEvent, "PropertyChange", "accessible-name", 0, Any::Name);
}

void Events::Destroyed(TControl& control) {
    if (st->focused == &control) st->focused = nullptr;
    for (int i = 0; i < st->actionCount; ++i)
        if (st->actions[i].control == &control) st->actions[i].control = nullptr;
    forget(control);
}

// ---- keys

// The key's text, as UTF-8, when it types a character.
bool keyText(std::uint32_t keysym, char (&out)[8]) {
    std::uint32_t u = 0;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) u = keysym;
    else if ((keysym & 0xFF000000u) == 0x01000000u) u = keysym & 0x00FFFFFFu;
    if (u < 0x20 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0x7F && u < 0xA0)) return false;
    int n = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    for (int i = n - 1; i > 0; --i, u >>= 6) out[i] = char(0x80 | (u & 0x3F));
    out[0] = char(n == 1 ? u : (0xF00u >> n) | u);
    out[n] = '\0';
    return true;
}

void onKeyAnswer(DBusPendingCall* call, void* data) {
    unsigned serial = unsigned(reinterpret_cast<std::uintptr_t>(data));
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    if (!st) {  // answered as the bridge went
        if (reply) dbus_message_unref(reply);
        return;
    }
    Key* key = nullptr;
    for (int i = 0; i < st->keyCount; ++i) {
        Key& k = st->keys[(st->keyHead + i) % kMaxKeys];
        if (k.serial == serial) key = &k;
    }
    int type = reply ? dbus_message_get_type(reply) : DBUS_MESSAGE_TYPE_ERROR;
    bool consumed = false;
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        DBusMessageIter it;
        dbus_bool_t b = FALSE;
        if (std::strcmp(dbus_message_get_signature(reply), "b") == 0 && dbus_message_iter_init(reply, &it)) {
            dbus_message_iter_get_basic(&it, &b);
            consumed = b;
        } else {
            fail("the accessibility registry answered a key with garbage");
        }
    }
    if (type == DBUS_MESSAGE_TYPE_ERROR && reply && !st->wideKeyFields &&
        std::strcmp(dbus_message_get_error_name(reply), DBUS_ERROR_INVALID_ARGS) == 0)
        st->wideKeyFields = true;
    if (reply) dbus_message_unref(reply);
    if (!key) return;
    // An error (a time-out too) leaves the key to the form.
    key->verdict = consumed ? Key::Drop : Key::Deliver;
    if (key->call) {
        dbus_pending_call_unref(key->call);
        key->call = nullptr;
    }
}

}  // namespace

// ---- shared with objects.cpp

DBusConnection* connection() { return st->conn; }
const char* desktopName() { return st->desktopName.c_str(); }
const char* desktopPath() { return st->desktopPath.c_str(); }
void setApplicationId(std::int32_t id) { st->appId = id; }
std::int32_t applicationId() { return st->appId; }

bool objectAt(const char* path, Object& out) {
    if (std::strcmp(path, kRootPath) == 0) {
        out.control = nullptr;
        return true;
    }
    const char* prefix = "/org/a11y/atspi/accessible/";
    std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0) return false;
    char* end = nullptr;
    long id = std::strtol(path + n, &end, 10);
    if (!end || *end || end == path + n || id < 1 || id > st->idCount || !st->ids[id - 1]) return false;
    out.control = st->ids[id - 1];
    return true;
}

String pathOf(TControl* control) {
    int id = 0;
    for (int i = 0; i < st->idCount && !id; ++i)
        if (st->ids[i] == control) id = i + 1;
    if (!id) {
        if (st->idCount == st->idCapacity) {
            int cap = st->idCapacity ? st->idCapacity * 2 : 16;
            void* grown = std::realloc(st->ids, sizeof(TControl*) * std::size_t(cap));
            if (!grown) return String(kNullPath);
            st->ids = static_cast<TControl**>(grown);
            st->idCapacity = cap;
        }
        st->ids[st->idCount++] = control;
        id = st->idCount;
    }
    return String::format("/org/a11y/atspi/accessible/%d", id);
}

void forget(TControl& control) {
    for (int i = 0; i < st->idCount; ++i)
        if (st->ids[i] == &control) st->ids[i] = nullptr;
}

void queueAction(TControl& control, int index) {
    if (st->actionCount < int(sizeof st->actions / sizeof *st->actions))
        st->actions[st->actionCount++] = {&control, index};
}

// ---- the backend's side

void start(Display* dpy) {
    if (st || finished) return;
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0) return;
    String address = addressOnRoot(dpy);
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Asking the session bus starts no bus: libdbus would launch one for an
    // unset or "autolaunch:" address, so those are not asked.
    bool askSession = session && *session && !std::strstr(session, "autolaunch:");
    if (address.empty() && !askSession) return;
    st = new State;
    if (!st) return;
    if (!address.empty()) {
        if (!load() || !embed(address.c_str())) turnOff(false);
        return;
    }
    if (!load()) return turnOff(false);
    st->session = connectTo(session);
    DBusMessage* m = st->session ? dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                               "GetAddress")
                                : nullptr;
    if (!st->session || !callAsync(st->session, m, kCallTimeoutMs, onAddress, nullptr)) turnOff(false);
}

int prepare(pollfd* fds, int& timeoutMs) {
    if (!st) return 0;
    int n = 0;
    for (int i = 0; i < st->watchCount; ++i) {
        DBusWatch* w = st->watches[i];
        if (!dbus_watch_get_enabled(w)) continue;
        unsigned flags = dbus_watch_get_flags(w);
        short events =
            short(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) | ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
        st->polled[n] = w;
        fds[n++] = {dbus_watch_get_unix_fd(w), events, 0};
    }
    for (int i = n; i < kMaxFds; ++i) st->polled[i] = nullptr;
    long long now = nowMs();
    auto lower = [&](long long ms) {
        if (ms < 0) ms = 0;
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = int(ms);
    };
    for (int i = 0; i < st->timerCount; ++i)
        if (dbus_timeout_get_enabled(st->timers[i].timeout)) lower(st->timers[i].due - now);
    for (DBusConnection* c : {st->conn, st->session})
        if (c && dbus_connection_get_dispatch_status(c) == DBUS_DISPATCH_DATA_REMAINS) lower(0);
    if (!st->failure.empty()) lower(0);
    return n;
}

void handle(const pollfd* fds, int count) {
    if (!st) return;
    for (int i = 0; i < count && i < kMaxFds; ++i) {
        if (!fds[i].revents || !st->polled[i]) continue;
        unsigned flags = 0;
        if (fds[i].revents & POLLIN) flags |= DBUS_WATCH_READABLE;
        if (fds[i].revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
        if (fds[i].revents & POLLERR) flags |= DBUS_WATCH_ERROR;
        if (fds[i].revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
        dbus_watch_handle(st->polled[i], flags);
    }
    // Handling one time-out may remove others: those due are taken first.
    long long now = nowMs();
    DBusTimeout* due[kMaxTimeouts];
    int dueCount = 0;
    for (int i = 0; i < st->timerCount; ++i) {
        Timer& t = st->timers[i];
        if (!dbus_timeout_get_enabled(t.timeout) || t.due > now) continue;
        t.due = now + dbus_timeout_get_interval(t.timeout);
        due[dueCount++] = t.timeout;
    }
    for (int i = 0; i < dueCount; ++i)
        for (int j = 0; j < st->timerCount; ++j)
            if (st->timers[j].timeout == due[i]) {
                dbus_timeout_handle(due[i]);
                break;
            }
    dispatchAll(st->session);
    dispatchAll(st->conn);
    if (st->sessionDone) {
        st->sessionDone = false;
        closeConnection(st->session);
        // No accessibility bus after all: as if none had been looked for.
        if (st->address.empty() || !embed(st->address.c_str())) return turnOff(false);
    }

    // What the messages asked for, now that they are answered.
    for (int i = 0; i < st->actionCount; ++i) {
        Action a = st->actions[i];
        if (a.control) upcall::accessibleAction(*a.control, a.index);
    }
    st->actionCount = 0;
    deliverKeys(false);

    if (!st->failure.empty()) {
        std::fprintf(stderr, "%s: screen readers no longer see this window: %s\n", program_invocation_short_name,
                     st->failure.c_str());
        turnOff(true);
    } else if (st->session && !dbus_connection_get_is_connected(st->session)) {
        turnOff(false);  // the session bus went away before it gave the address
    }
}

bool takeKey(const XKeyEvent& key, KeyDelivery deliver) {
    if (!st || !st->up || !st->failure.empty()) return false;
    if (st->keyCount == kMaxKeys) {  // the screen reader is far behind
        Key& head = st->keys[st->keyHead];
        if (head.verdict == Key::Waiting) head.verdict = Key::Deliver;
        deliverKeys(false);
        if (st->keyCount == kMaxKeys) return false;
    }
    XKeyEvent copy = key;
    char buf[16];
    KeySym keysym = NoSymbol;
    XLookupString(&copy, buf, sizeof buf, &keysym, nullptr);
    char text[8];
    bool isText = keyText(std::uint32_t(keysym), text);
    const char* name = XKeysymToString(keysym);
    const char* string = isText ? text : name ? name : "";

    DBusMessage* m = dbus_message_new_method_call(kRegistry, "/org/a11y/atspi/registry/deviceeventcontroller",
                                                  "org.a11y.atspi.DeviceEventController", "NotifyListenersSync");
    Key& k = st->keys[(st->keyHead + st->keyCount) % kMaxKeys];
    k = {key, deliver, nullptr, ++st->keySerial, Key::Waiting};
    bool sent = false;
    if (m) {
        DBusMessageIter it, s;
        dbus_message_iter_init_append(m, &it);
        dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &s);
        putUint(&s, key.type == KeyPress ? 0 : 1);  // ATSPI_KEY_PRESSED_EVENT, ..._RELEASED_EVENT
        put(&s, std::int32_t(keysym));
        // Debian 12's registry reads the key code and the modifiers as 16-bit
        // numbers (uinnisb), whatever its introspection says (uiuuisb); one
        // that turns those down gets 32-bit ones from then on.
        if (st->wideKeyFields) {
            putUint(&s, key.keycode);
            putUint(&s, key.state);
        } else {
            dbus_int16_t code = dbus_int16_t(key.keycode), mods = dbus_int16_t(key.state);
            dbus_message_iter_append_basic(&s, DBUS_TYPE_INT16, &code);
            dbus_message_iter_append_basic(&s, DBUS_TYPE_INT16, &mods);
        }
        put(&s, std::int32_t(key.time));
        put(&s, string);
        putBool(&s, isText);
        dbus_message_iter_close_container(&it, &s);
        sent = dbus_connection_send_with_reply(st->conn, m, &k.call, kKeyTimeoutMs) && k.call;
        dbus_message_unref(m);
    }
    if (sent) {
        dbus_pending_call_set_notify(k.call, onKeyAnswer, reinterpret_cast<void*>(std::uintptr_t(k.serial)), nullptr);
    } else {
        if (k.call) dbus_pending_call_unref(k.call);
        k.call = nullptr;
        if (st->keyCount == 0) return false;  // nothing ahead of it: straight to the form
        k.verdict = Key::Deliver;
    }
    ++st->keyCount;
    return true;
}

void stop() {
    if (st) turnOff(false);
}

}  // namespace atspi
