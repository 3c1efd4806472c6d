// The bridge's life: finding the accessibility bus without starting
// anything, registering with the registry once assistive technology is on,
// serving the bus from the program's own loop, telling screen readers what
// changed, and routing keys through them.

#include <errno.h>  // program_invocation_short_name

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../core/forms.h"
#include "../upcalls.h"
#include "atspi.h"
#include "bus.h"
#include "internal.h"

namespace atspi {

namespace {

// How long a key waits for the registry's answer before the form gets it.
// A screen reader that works answers within tens of milliseconds, even on a
// busy machine; one that has not answered in a second is stuck, and a key
// held longer makes the program seem frozen. Only the first key of a stall
// pays it: keys after it are told to the registry without waiting, until
// it has answered every one.
constexpr int kKeyDeadlineMs = 1000;
// How long the answer to a key is still counted on after its deadline.
constexpr int kLateKeyMs = 20000;
constexpr int kMaxLateKeys = 16;
// Registration may start the registry on the accessibility bus.
constexpr int kCallTimeoutMs = 10000;

constexpr const char* kA11yBus = "org.a11y.Bus";
constexpr const char* kA11yBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

constexpr std::uint32_t kKeyPressed = 0;   // ATSPI_KEY_PRESSED_EVENT
constexpr std::uint32_t kKeyReleased = 1;  // ATSPI_KEY_RELEASED_EVENT

struct Waiting {
    Key key;
    KeyDelivery deliver;
    unsigned serial;
    long long due;
    enum { Asked, Deliver, Drop } verdict;
};

struct Action {
    TControl* control;
    int index;
};

void sessionUp();
void busUp();
DBusHandlerResult onSession(DBusConnection*, DBusMessage* m, void*);
DBusHandlerResult onAccessibility(DBusConnection*, DBusMessage* m, void*);

struct State {
    Bus session{"the session bus", sessionUp, onSession};
    Bus bus{"the accessibility bus", busUp, onAccessibility};
    int sessionFds = 0, busFds = 0;  // as prepare() handed them out
    bool loaded = false;              // libdbus
    bool registered = false;          // events and keys flow
    bool looked = false;              // the accessibility bus has been looked for
    bool sessionDone = false;         // close it at the next chance
    bool quit = false;                // no screen reader: let go of everything, quietly
    String failure;                   // turn off at the next chance, with one line

    bool haveRoot = false;  // the backend found the address
    BusAddress root;
    bool isEnabled = false, screenReaderEnabled = false;

    String desktopName = kRegistry;
    String desktopPath = kRootPath;
    std::int32_t appId = 0;

    Waiting waiting{};
    bool hasWaiting = false;
    unsigned keySerial = 0;
    int lateKeys = 0;  // told to the registry, delivered, their answers still to come
    bool wideKeyFields = false;  // NotifyListenersSync's (uiuuisb)

    Action actions[8] = {};
    int actionCount = 0;

    TControl** ids = nullptr;  // a control's id is its index + 1
    int idCount = 0, idCapacity = 0;

    TControl* focused = nullptr;  // as last told to screen readers

    // Moved or resized since the loop last slept: each is told once, at the
    // place it ends at (a jump sets Left, then Top).
    TControl* moved[8] = {};
    int movedCount = 0;
};
// Made only once there is a bus to ask: with none, the bridge costs no work.
State* st = nullptr;
bool finished = false;  // turned off for good

void fail(const char* reason) {
    if (st->failure.empty()) st->failure = reason;
}

void say(const char* what, const char* reason) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, reason);
}

bool isReturn(DBusMessage* reply, const char* signature) {
    return reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
           std::strcmp(dbus_message_get_signature(reply), signature) == 0;
}

// A call on the session bus, with its one argument if any, which never
// starts a service for it.
DBusMessage* sessionCall(const char* dest, const char* path, const char* iface, const char* member,
                         const char* arg = nullptr) {
    DBusMessage* m = dbus_message_new_method_call(dest, path, iface, member);
    if (!m) return nullptr;
    dbus_message_set_auto_start(m, FALSE);
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    if (arg) put(&it, arg);
    return m;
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

// ---- the accessibility bus

void onEmbedded(DBusPendingCall* call, void*) {
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    const char* name = nullptr;
    const char* path = nullptr;
    DBusMessageIter it, s;
    if (st && isReturn(reply, "(so)") && dbus_message_iter_init(reply, &it)) {
        dbus_message_iter_recurse(&it, &s);
        dbus_message_iter_get_basic(&s, &name);
        dbus_message_iter_next(&s);
        dbus_message_iter_get_basic(&s, &path);
    }
    if (!st) {
    } else if (name && path) {
        st->desktopName = name;
        st->desktopPath = path;
        st->registered = true;
        st->sessionDone = true;  // nothing more to hear from it
        accessibility::setBridge(&events);
        announce();
    } else {
        fail(reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR
                 ? "the accessibility registry refused the application"
                 : "the accessibility registry answered the registration with garbage");
    }
    if (reply) dbus_message_unref(reply);
}

void busUp() {
    DBusMessage* m = dbus_message_new_method_call(kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed");
    if (m) {
        DBusMessageIter it;
        dbus_message_iter_init_append(m, &it);
        putRef(&it, dbus_bus_get_unique_name(st->bus.connection()), kRootPath);
    }
    if (!st->bus.call(m, kCallTimeoutMs, onEmbedded, nullptr)) fail("the accessibility registry cannot be called");
}

DBusHandlerResult onAccessibility(DBusConnection*, DBusMessage* m, void*) {
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* path = dbus_message_get_path(m);
    if (!path || std::strncmp(path, "/org/a11y/atspi/", 16) != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    return serve(m);
}

void openBus(const BusAddress& address) {
    st->looked = true;
    st->bus.open(address);
}

// ---- the session bus: is there an accessibility bus, and is it wanted?

void onAddress(DBusPendingCall* call, void*) {
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    const char* text = nullptr;
    DBusMessageIter it;
    if (st && isReturn(reply, "s") && dbus_message_iter_init(reply, &it)) dbus_message_iter_get_basic(&it, &text);
    BusAddress address;
    String error;
    if (!st) {
    } else if (!text) {
        fail("org.a11y.Bus gave no address");
    } else if (!parseAddress(text, address, error)) {
        fail(String::format("the accessibility bus's address is refused: %s", error.c_str()).c_str());
    } else {
        openBus(address);
    }
    if (reply) dbus_message_unref(reply);
}

// Assistive technology is on: the bus is found and registered with.
void lookForBus() {
    if (st->looked || !(st->isEnabled || st->screenReaderEnabled)) return;
    if (st->haveRoot) return openBus(st->root);
    st->looked = true;
    DBusMessage* m = sessionCall(kA11yBus, kA11yBusPath, kA11yBus, "GetAddress");
    if (!st->session.call(m, kCallTimeoutMs, onAddress, nullptr)) fail("the session bus cannot be called");
}

// org.a11y.Status's properties, from GetAll or PropertiesChanged (a{sv}).
void readStatus(DBusMessageIter* dict) {
    if (dbus_message_iter_get_arg_type(dict) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter entries, entry, v;
    for (dbus_message_iter_recurse(dict, &entries); dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        dbus_message_iter_recurse(&entries, &entry);
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);  // a{sv}: checked by the caller's signature
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &v);
        dbus_bool_t b = FALSE;
        if (dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_BOOLEAN) continue;
        dbus_message_iter_get_basic(&v, &b);
        if (std::strcmp(name, "IsEnabled") == 0) st->isEnabled = b;
        else if (std::strcmp(name, "ScreenReaderEnabled") == 0) st->screenReaderEnabled = b;
    }
}

void onStatus(DBusPendingCall* call, void*) {
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    DBusMessageIter it;
    if (!st) {
    } else if (isReturn(reply, "a{sv}") && dbus_message_iter_init(reply, &it)) {
        readStatus(&it);
        lookForBus();  // or wait for the status to change
    } else {
        fail("org.a11y.Bus did not say whether assistive technology is on");
    }
    if (reply) dbus_message_unref(reply);
}

void onHasOwner(DBusPendingCall* call, void*) {
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    DBusMessageIter it;
    dbus_bool_t owned = FALSE;
    bool answered = st && isReturn(reply, "b") && dbus_message_iter_init(reply, &it);
    if (answered) dbus_message_iter_get_basic(&it, &owned);
    if (!st) {
    } else if (!answered) {
        fail("the session bus did not say whether an accessibility bus runs");
    } else if (!owned) {
        st->quit = true;  // no accessibility bus: as if none had been looked for
    } else {
        DBusMessage* m = sessionCall(kA11yBus, kA11yBusPath, kProperties, "GetAll", kStatus);
        if (!st->session.call(m, kCallTimeoutMs, onStatus, nullptr)) fail("the session bus cannot be called");
    }
    if (reply) dbus_message_unref(reply);
}

void sessionUp() {
    // Changes of the status first, so that none is missed after asking.
    DBusMessage* match = sessionCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch",
                                     "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                     "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                     "arg0='org.a11y.Status'");
    if (match) dbus_message_set_no_reply(match, TRUE);
    st->session.send(match);
    DBusMessage* m = sessionCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner", kA11yBus);
    if (!st->session.call(m, kCallTimeoutMs, onHasOwner, nullptr)) fail("the session bus cannot be called");
}

DBusHandlerResult onSession(DBusConnection*, DBusMessage* m, void*) {
    if (!dbus_message_is_signal(m, kProperties, "PropertiesChanged") ||
        std::strcmp(dbus_message_get_signature(m), "sa{sv}as") != 0 || !dbus_message_get_path(m) ||
        std::strcmp(dbus_message_get_path(m), kA11yBusPath) != 0)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessageIter it;
    const char* iface = nullptr;
    dbus_message_iter_init(m, &it);
    dbus_message_iter_get_basic(&it, &iface);
    if (std::strcmp(iface, kStatus) != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_message_iter_next(&it);
    readStatus(&it);
    lookForBus();
    return DBUS_HANDLER_RESULT_HANDLED;
}

bool load() {
    const char* missing = nullptr;
    if (st->loaded) return true;
    if (!loadLibdbus(missing)) {
        say("no screen reader support", String::format("%s is missing", missing).c_str());
        return false;
    }
    st->loaded = true;
    return true;
}

// ---- turning off

void deliverWaiting() {
    if (!st->hasWaiting) return;
    Waiting w = st->waiting;
    st->hasWaiting = false;
    if (w.verdict != Waiting::Drop) w.deliver(w.key);
}

void turnOff() {
    accessibility::setBridge(nullptr);
    st->registered = false;
    if (st->hasWaiting && st->waiting.verdict == Waiting::Asked) st->waiting.verdict = Waiting::Deliver;
    deliverWaiting();
    st->actionCount = 0;
    st->session.close();
    st->bus.close();
    std::free(st->ids);
    bool loaded = st->loaded;
    delete st;
    st = nullptr;
    finished = true;
    if (loaded) {
        dbus_shutdown();  // libdbus's caches, for the leak checker
        unloadLibdbus();
    }
}

// ---- events

enum class Any { Zero, Rect, Name };

void emit(TControl& c, const char* iface, const char* member, const char* detail, int d1, Any any = Any::Zero) {
    if (!st->registered) return;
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
    st->bus.emit(m);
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

void tellMoved() {
    for (int i = 0; i < st->movedCount; ++i) emit(*st->moved[i], kObjectEvent, "BoundsChanged", "", 0, Any::Rect);
    st->movedCount = 0;
}

void Events::BoundsChanged(TControl& control) {
    for (int i = 0; i < st->movedCount; ++i)
        if (st->moved[i] == &control) return;
    if (st->movedCount == int(sizeof st->moved / sizeof *st->moved)) tellMoved();
    st->moved[st->movedCount++] = &control;
}

void Events::NameChanged(TControl& control) {
    emit(control, kObjectEvent, "PropertyChange", "accessible-name", 0, Any::Name);
}

void Events::Destroyed(TControl& control) {
    if (st->focused == &control) st->focused = nullptr;
    for (int i = 0; i < st->movedCount; ++i)
        if (st->moved[i] == &control) st->moved[i--] = st->moved[--st->movedCount];
    for (int i = 0; i < st->actionCount; ++i)
        if (st->actions[i].control == &control) st->actions[i].control = nullptr;
    forget(control);
}

// ---- keys

void onKeyAnswer(DBusPendingCall* call, void* data) {
    unsigned serial = unsigned(reinterpret_cast<std::uintptr_t>(data));
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    if (!st) {
        if (reply) dbus_message_unref(reply);
        return;
    }
    int type = reply ? dbus_message_get_type(reply) : DBUS_MESSAGE_TYPE_ERROR;
    bool consumed = false;
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        DBusMessageIter it;
        dbus_bool_t b = FALSE;
        if (isReturn(reply, "b") && dbus_message_iter_init(reply, &it)) {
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
    if (st->hasWaiting && st->waiting.serial == serial) {
        // An error (a time-out too) leaves the key to the form.
        st->waiting.verdict = consumed ? Waiting::Drop : Waiting::Deliver;
    } else if (st->lateKeys > 0) {
        --st->lateKeys;
    }
}

DBusMessage* keyMessage(const Key& key) {
    DBusMessage* m = dbus_message_new_method_call(kRegistry, "/org/a11y/atspi/registry/deviceeventcontroller",
                                                  "org.a11y.atspi.DeviceEventController", "NotifyListenersSync");
    if (!m) return nullptr;
    DBusMessageIter it, s;
    dbus_message_iter_init_append(m, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &s);
    putUint(&s, key.pressed ? kKeyPressed : kKeyReleased);
    put(&s, std::int32_t(key.keysym));
    // Debian 12's registry reads the key code and the modifiers as 16-bit
    // numbers (uinnisb), whatever its introspection says (uiuuisb); one
    // that turns those down gets 32-bit ones from then on.
    if (st->wideKeyFields) {
        putUint(&s, key.code);
        putUint(&s, key.modifiers);
    } else {
        dbus_int16_t code = dbus_int16_t(key.code), mods = dbus_int16_t(key.modifiers);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_INT16, &code);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_INT16, &mods);
    }
    put(&s, std::int32_t(key.time));
    char text[sizeof key.text];
    std::memcpy(text, key.text, sizeof text);
    text[sizeof text - 1] = '\0';
    put(&s, text);
    putBool(&s, key.typed);
    dbus_message_iter_close_container(&it, &s);
    return m;
}

// The key that waited: to the form once answered or past its deadline.
void settleWaiting() {
    if (!st->hasWaiting) return;
    Waiting& w = st->waiting;
    if (w.verdict == Waiting::Asked && nowMs() >= w.due) {
        w.verdict = Waiting::Deliver;
        ++st->lateKeys;  // its answer, when it comes, is counted off
    }
    if (w.verdict != Waiting::Asked) deliverWaiting();
}

}  // namespace

// ---- shared with objects.cpp

DBusConnection* connection() { return st->bus.connection(); }
void sendMessage(DBusMessage* m) { st->bus.send(m); }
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
    errno = 0;
    long id = std::strtol(path + n, &end, 10);
    if (errno || !end || *end || end == path + n || id < 1 || id > st->idCount || !st->ids[id - 1]) return false;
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

void start(const char* address) {
    if (st || finished) return;
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0) return;
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    bool haveSession = session && *session;
    bool haveRoot = address && *address;
    if (!haveSession && !haveRoot) return;
    BusAddress root, sessionBus;
    String error;
    finished = true;  // unless all is well below
    if (haveRoot && !parseAddress(address, root, error)) {
        return say("no screen reader support",
                   String::format("the accessibility bus's address is refused: %s", error.c_str()).c_str());
    }
    if (haveSession && !parseAddress(session, sessionBus, error)) {
        return say("no screen reader support",
                   String::format("DBUS_SESSION_BUS_ADDRESS is refused: %s", error.c_str()).c_str());
    }
    st = new State;
    if (!st || !load()) {
        delete st;
        st = nullptr;
        return;
    }
    finished = false;
    st->haveRoot = haveRoot;
    st->root = root;
    if (haveSession) {
        st->session.open(sessionBus);
    } else {
        // No session bus to ask whether assistive technology is on: the
        // desktop that named the bus has it running.
        st->isEnabled = true;
        lookForBus();
    }
}

int prepare(pollfd* fds, int& timeoutMs) {
    if (!st) return 0;
    tellMoved();
    st->sessionFds = st->session.prepare(fds, kMaxFds, timeoutMs);
    st->busFds = st->bus.prepare(fds + st->sessionFds, kMaxFds - st->sessionFds, timeoutMs);
    if (st->hasWaiting) {
        long long ms = st->waiting.due - nowMs();
        if (ms < 0) ms = 0;
        if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = int(ms);
    }
    if (!st->failure.empty() || st->quit || st->sessionDone) timeoutMs = 0;
    return st->sessionFds + st->busFds;
}

void handle(const pollfd* fds, int count) {
    if (!st) return;
    int sessionFds = count < st->sessionFds ? count : st->sessionFds;
    st->session.handle(fds, sessionFds);
    st->bus.handle(fds + sessionFds, count - sessionFds);
    st->session.dispatch();
    st->bus.dispatch();

    // What the messages asked for, now that they are answered.
    for (int i = 0; i < st->actionCount; ++i) {
        Action a = st->actions[i];
        if (a.control) upcall::accessibleAction(*a.control, a.index);
    }
    st->actionCount = 0;
    settleWaiting();

    if (st->failure.empty()) {
        for (Bus* b : {&st->session, &st->bus})
            if (!b->failure().empty()) st->failure = b->failure();
    }
    if (!st->failure.empty()) {
        say(st->registered ? "screen readers no longer see this window" : "no screen reader support",
            st->failure.c_str());
        return turnOff();
    }
    if (st->quit) return turnOff();
    if (st->sessionDone) {
        st->sessionDone = false;
        st->session.close();
    }
}

bool takeKey(const Key& key, KeyDelivery deliver) {
    if (!st || !st->registered || !st->failure.empty() || st->hasWaiting || st->lateKeys >= kMaxLateKeys)
        return false;
    unsigned serial = ++st->keySerial;
    if (!st->bus.call(keyMessage(key), kLateKeyMs, onKeyAnswer, reinterpret_cast<void*>(std::uintptr_t(serial))))
        return false;
    if (st->lateKeys > 0) {
        // The registry is behind: it hears the key, and the form has it now.
        ++st->lateKeys;
        return false;
    }
    st->waiting = {key, deliver, serial, nowMs() + kKeyDeadlineMs, Waiting::Asked};
    st->hasWaiting = true;
    return true;
}

bool holdsInput() { return st && st->hasWaiting; }

void stop() {
    if (!st) return;
    tellMoved();
    st->hasWaiting = false;  // the program is ending: the form has no use for it
    turnOff();
}

}  // namespace atspi
